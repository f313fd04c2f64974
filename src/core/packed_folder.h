#pragma once
// The package this process packed last from a folder, remembered so that
// opening it again can read the folder's files where they lie instead of
// unpacking a copy of them, as long as neither the package nor any file of
// the folder has changed since it was packed. Any thread.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

// The regular files of a folder (symbolic links left out, as packing leaves
// them out): name relative to the folder → size and modification time.
struct TALVENFolderStamp {
  struct File {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified;
    bool operator==(const File&) const = default;
  };
  std::map<std::string, File> files;
  bool operator==(const TALVENFolderStamp&) const = default;
};

// Takes the stamp of a folder; none when it cannot be listed whole.
std::optional<TALVENFolderStamp> stampFolder(const std::filesystem::path& folder);

// Remembers that package was packed from folder while the folder looked like
// stamp (taken before packing, so a change while packing shows as a change).
// Replaces the package remembered before.
void rememberPackedFolder(const std::filesystem::path& package, const std::filesystem::path& folder,
                          TALVENFolderStamp stamp);

// The folder the package was packed from when it is the package remembered last
// and neither it nor the folder has changed since; otherwise none.
std::optional<std::filesystem::path> unchangedPackedFolder(const std::filesystem::path& package);
