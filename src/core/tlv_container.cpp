#include "core/tlv_container.h"

#include "core/package_types.h"
#include "core/stored_zip.h"
#include "core/zip_closers.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

std::string tlvLowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string zipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// A package document of a folder; refused unread when it is larger than the limit.
std::string readDocumentFile(const fs::path& path) {
  const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) throw TALVENError::unknown("Could not read " + path.string());
  const auto tooLarge = [&] {
    return TALVENError::invalidFormat(path.filename().string() + " larger than " +
                                      std::to_string(kPackageDocumentMaxBytes >> 20) + " MiB");
  };
  if (struct stat info {}; ::fstat(::fileno(file.get()), &info) == 0 &&
                           static_cast<uint64_t>(info.st_size) > kPackageDocumentMaxBytes)
    throw tooLarge();
  std::string bytes;
  std::array<char, 65536> chunk;
  size_t n = 0;
  while ((n = std::fread(chunk.data(), 1, chunk.size(), file.get())) > 0) {
    bytes.append(chunk.data(), n);
    if (bytes.size() > kPackageDocumentMaxBytes) throw tooLarge();  // grew while being read
  }
  // A read error part-way is a failure, never a shorter document.
  if (std::ferror(file.get())) throw TALVENError::unknown("Could not read " + path.string());
  return bytes;
}

// A document of the package root: its bytes, or invalidFormat when it is absent.
template <typename Reader>
std::string requireDocument(std::string_view name, bool present, Reader read) {
  if (!present) throw TALVENError::invalidFormat(std::string(name) + " not found");
  return read();
}

}  // namespace

bool talvenIsPackageFile(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec) && tlvLowerAscii(path.extension().string()) == ".tlv";
}

TALVENPackageArchive::TALVENPackageArchive(const fs::path& file) : path_(file.string()) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) throw TALVENError::fileNotFound(path_);
  int code = 0;
  archive_ = zip_open(path_.c_str(), ZIP_RDONLY, &code);
  if (archive_ == nullptr) throw TALVENError::unzipFailed(zipErrorText(code));
  try {
    entries_ = checkedZipEntries(archive_);
  } catch (const TALVENZipRefusal& refusal) {
    zip_discard(std::exchange(archive_, nullptr));
    throw TALVENError::unzipFailed(refusal.what());
  }
}

TALVENPackageArchive::~TALVENPackageArchive() {
  if (archive_ != nullptr) zip_discard(archive_);
}

TALVENPackageArchive::TALVENPackageArchive(TALVENPackageArchive&& other) noexcept
    : archive_(std::exchange(other.archive_, nullptr)),
      path_(std::move(other.path_)),
      entries_(std::move(other.entries_)) {}

TALVENPackageArchive& TALVENPackageArchive::operator=(TALVENPackageArchive&& other) noexcept {
  if (this != &other) {
    if (archive_ != nullptr) zip_discard(archive_);
    archive_ = std::exchange(other.archive_, nullptr);
    path_ = std::move(other.path_);
    entries_ = std::move(other.entries_);
  }
  return *this;
}

std::vector<std::string> TALVENPackageArchive::entryNames() const {
  std::vector<std::string> names;
  for (const TALVENZipEntry& entry : entries_) names.push_back(entry.name);
  return names;
}

bool TALVENPackageArchive::contains(std::string_view name) const {
  return std::ranges::any_of(entries_, [&](const TALVENZipEntry& entry) { return entry.name == name; });
}

std::string TALVENPackageArchive::read(std::string_view name, uint64_t maxBytes) const {
  const auto entry = std::ranges::find(entries_, name, &TALVENZipEntry::name);
  if (entry == entries_.end()) throw TALVENError::unzipFailed(std::string(name) + ": no such entry");
  try {
    return readZipEntry(archive_, *entry, maxBytes);
  } catch (const std::exception& error) {  // refused as damaged, or too large to read
    throw TALVENError::unzipFailed(error.what());
  }
}

TALVENPackageDocuments readPackageDocuments(const TALVENPackageArchive& archive) {
  TALVENPackageDocuments documents;
  documents.manifest = decodeManifest(requireDocument("manifest.json", archive.contains("manifest.json"),
                                                      [&] { return archive.read("manifest.json"); }));
  documents.spatial = decodeSpatial(requireDocument("spatial.json", archive.contains("spatial.json"),
                                                    [&] { return archive.read("spatial.json"); }));
  return documents;
}

TALVENPackageDocuments readPackageFolderDocuments(const fs::path& folder) {
  std::error_code ec;
  const fs::path manifest = folder / "manifest.json";
  const fs::path spatial = folder / "spatial.json";
  TALVENPackageDocuments documents;
  documents.manifest = decodeManifest(
      requireDocument("manifest.json", fs::is_regular_file(manifest, ec), [&] { return readDocumentFile(manifest); }));
  documents.spatial = decodeSpatial(
      requireDocument("spatial.json", fs::is_regular_file(spatial, ec), [&] { return readDocumentFile(spatial); }));
  return documents;
}

void writePackageArchive(const fs::path& folderGiven, const fs::path& target) {
  std::error_code ec;
  if (!fs::is_directory(folderGiven, ec)) throw std::runtime_error("not a folder: " + folderGiven.string());
  fs::path folder = fs::absolute(folderGiven, ec).lexically_normal();
  if (!folder.has_filename()) folder = folder.parent_path();  // "a/b/" names the folder b
  std::error_code ignored;
  const fs::path targetAbsolute = fs::weakly_canonical(target, ignored);

  // Folders and regular files only; entry names use "/" and are sorted so the
  // same folder always gives the same archive.
  std::vector<std::pair<std::string, fs::path>> folders, files;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    if (entry.is_symlink()) continue;
    const std::string name = entry.path().lexically_relative(folder).generic_string();
    if (entry.is_directory())
      folders.emplace_back(name, entry.path());
    else if (entry.is_regular_file() && fs::weakly_canonical(entry.path(), ignored) != targetAbsolute)
      files.emplace_back(name, entry.path());
  }
  if (ec) throw std::runtime_error("cannot list " + folder.string() + ": " + ec.message());
  // An archive without entries would make libzip delete the target instead of writing it.
  if (files.empty()) throw std::runtime_error("nothing to archive in " + folder.string());
  std::ranges::sort(folders);
  std::ranges::sort(files);

  std::vector<StoredZipEntry> entries;
  entries.reserve(folders.size() + files.size());
  for (const auto& [name, path] : folders) entries.push_back({name + "/", path, true});
  for (const auto& [name, path] : files) entries.push_back({name, path, false});
  if (writeStoredZip(entries, target)) return;

  // Archives of 4 GiB or more need the 64-bit extension, which libzip writes.
  // libzip writes the archive to a temporary file beside the target and renames
  // it over the target when it is closed; the old target stays until then.
  int code = 0;
  zip* opened = zip_open(target.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (opened == nullptr) throw std::runtime_error(target.string() + ": " + zipErrorText(code));
  std::unique_ptr<zip, ArchiveCloser> archive(opened);
  const auto fail = [&](const std::string& what) {
    throw std::runtime_error(what + ": " + zip_strerror(archive.get()));
  };
  for (const auto& [name, path] : folders)
    if (zip_dir_add(archive.get(), name.c_str(), ZIP_FL_ENC_UTF_8) < 0) fail(name);
  for (const auto& [name, path] : files) {
    zip_source_t* source = zip_source_file(archive.get(), path.c_str(), 0, -1);
    if (source == nullptr) fail(name);
    const zip_int64_t index = zip_file_add(archive.get(), name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      fail(name);
    }
    if (zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) != 0) fail(name);
  }
  if (zip_close(archive.get()) != 0) fail(target.string());
  archive.release();  // closed
}
