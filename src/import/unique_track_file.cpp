#include "import/unique_track_file.h"

#include <QString>

#include <filesystem>
#include <system_error>

namespace {

bool isForbidden(unsigned char c) {
  switch (c) {
    case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
      return true;
    default:
      // A line break or other control character in a file name breaks listings and scripts.
      return c < 0x20 || c == 0x7F;
  }
}

std::string cleanedName(std::string_view name) {
  std::string cleaned;
  cleaned.reserve(name.size());
  for (const char c : name) cleaned += isForbidden(static_cast<unsigned char>(c)) ? '_' : c;
  // A leading dot would hide the file (and "." or ".." would name a folder).
  cleaned.erase(0, cleaned.find_first_not_of('.'));
  if (cleaned.size() > kTrackFileNameMaxBytes) {
    size_t end = kTrackFileNameMaxBytes;
    // Back off over UTF-8 continuation bytes so no character is cut in two.
    while (end > 0 && (static_cast<unsigned char>(cleaned[end]) & 0xC0) == 0x80) --end;
    cleaned.resize(end);
  }
  return cleaned.empty() ? std::string("track") : cleaned;
}

std::string lowerCased(const std::string& text) { return QString::fromStdString(text).toLower().toStdString(); }

bool lies(const std::string& path) {
  std::error_code error;
  // A dangling link still holds the name.
  return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found && !error;
}

}  // namespace

std::string uniqueTrackFileURL(std::string_view name, std::set<std::string>& used, const std::string& folder) {
  const std::string cleaned = cleanedName(name);
  const auto path = [&folder](const std::string& candidate) { return folder + "/" + candidate + ".wav"; };
  std::string candidate = cleaned;
  for (int n = 2; used.contains(lowerCased(candidate)) || lies(path(candidate)); ++n)
    candidate = cleaned + "_" + std::to_string(n);
  used.insert(lowerCased(candidate));
  return path(candidate);
}
