#include "core/packed_folder.h"

#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

namespace {

struct PackedFolder {
  fs::path package;
  TALVENFolderStamp::File packageFile;
  fs::path folder;
  TALVENFolderStamp stamp;
};

std::mutex packedMutex;
std::optional<PackedFolder> lastPacked;  // guarded by packedMutex

std::optional<TALVENFolderStamp::File> stampFile(const fs::path& path) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  const fs::file_time_type modified = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return TALVENFolderStamp::File{size, modified};
}

}  // namespace

std::optional<TALVENFolderStamp> stampFolder(const fs::path& folder) {
  TALVENFolderStamp stamp;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    if (entry.is_symlink() || !entry.is_regular_file()) continue;
    const std::optional<TALVENFolderStamp::File> file = stampFile(entry.path());
    if (!file) return std::nullopt;
    stamp.files.emplace(entry.path().lexically_relative(folder).generic_string(), *file);
  }
  if (ec) return std::nullopt;
  return stamp;
}

void rememberPackedFolder(const fs::path& package, const fs::path& folder, TALVENFolderStamp stamp) {
  const std::optional<TALVENFolderStamp::File> packageFile = stampFile(package);
  const std::scoped_lock lock(packedMutex);
  lastPacked.reset();
  if (packageFile) lastPacked = PackedFolder{package.lexically_normal(), *packageFile, folder, std::move(stamp)};
}

std::optional<fs::path> unchangedPackedFolder(const fs::path& package) {
  std::optional<PackedFolder> packed;
  {
    const std::scoped_lock lock(packedMutex);
    packed = lastPacked;
  }
  if (!packed || packed->package != package.lexically_normal()) return std::nullopt;
  if (stampFile(package) != packed->packageFile) return std::nullopt;
  if (stampFolder(packed->folder) != packed->stamp) return std::nullopt;
  return packed->folder;
}
