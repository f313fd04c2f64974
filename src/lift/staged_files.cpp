#include "lift/staged_files.h"

#include <filesystem>
#include <system_error>

StagedFiles::~StagedFiles() {
  if (renamed_ < entries_.size()) discard();
}

std::string StagedFiles::stage(const std::string& finalPath) {
  const std::filesystem::path path(finalPath);
  // A hidden name in the same folder, so the rename stays on one file system.
  std::string staged = (path.parent_path() / ("." + path.filename().string() + ".part")).string();
  entries_.push_back({finalPath, staged});
  return staged;
}

bool StagedFiles::commit() {
  for (; renamed_ < entries_.size(); ++renamed_) {
    std::error_code error;
    // Replacing a stem of an earlier render under the same name is intended.
    std::filesystem::rename(entries_[renamed_].stagedPath, entries_[renamed_].finalPath, error);
    if (error) {
      discard();
      return false;
    }
  }
  return true;
}

void StagedFiles::discard() {
  for (size_t i = 0; i < entries_.size(); ++i) {
    std::error_code ignored;
    std::filesystem::remove(i < renamed_ ? entries_[i].finalPath : entries_[i].stagedPath, ignored);
  }
  entries_.clear();
  renamed_ = 0;
}
