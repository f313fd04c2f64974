#include "analysis/folder_files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string lowerExtension(const fs::path& p) {
  std::string ext = p.extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

std::string trimSlashes(std::string text) {
  const size_t first = text.find_first_not_of('/');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of('/') - first + 1);
}

// Something (a file, a folder, even a dangling link) already has this name.
bool taken(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

}  // namespace

std::string audioNameFilter() {
  std::string filter;
  for (const std::string& ext : audioFileExtensions) filter += (filter.empty() ? "*." : " *.") + ext;
  return filter;
}

std::vector<std::pair<std::string, std::string>> listFolderFiles(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> files;
  const fs::path root = fs::path(folder).lexically_normal();
  std::string rootText = root.string();
  while (rootText.size() > 1 && rootText.back() == '/') rootText.pop_back();
  std::error_code ec;
  fs::recursive_directory_iterator it(rootText, fs::directory_options::skip_permission_denied, ec);
  if (ec) return files;
  for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path& p = it->path();
    if (p.filename().string().starts_with('.')) {
      if (it->is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    if (it->is_directory(ec) || !audioFileExtensions.contains(lowerExtension(p))) continue;
    const std::string parent = p.parent_path().string();
    std::string subfolder;
    if (parent.size() > rootText.size() && parent.starts_with(rootText))
      subfolder = trimSlashes(parent.substr(rootText.size()));
    files.emplace_back(p.string(), subfolder);
  }
  return files;
}

std::string uniqueFileURL(const std::string& path) {
  const fs::path p(path);
  if (!taken(p)) return path;
  const std::string base = p.stem().string();
  std::string ext = p.extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  for (int i = 2;; ++i) {
    const fs::path candidate = p.parent_path() / (base + "_" + std::to_string(i) + "." + ext);
    if (!taken(candidate)) return candidate.string();
  }
}
