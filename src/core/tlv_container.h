#pragma once
// The .tlv project package: a ZIP of the project folder with stored (not
// compressed) entries at paths relative to the folder — "manifest.json",
// "spatial.json", "tracks/…" and an optional cover image. Reading happens in
// process, entry by entry, without unpacking; writing archives a folder.
// Plain C++; any thread but the render thread.
#include "core/manifest.h"
#include "core/spatial.h"

#include "core/zip_entries.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct zip;

// manifest.json and spatial.json larger than this are refused before they are read.
inline constexpr uint64_t kPackageDocumentMaxBytes = uint64_t{64} << 20;

// True when a file exists at the path and its extension, in lower case, is "tlv".
bool talvenIsPackageFile(const std::filesystem::path& path);

// An open .tlv archive. Opening throws TALVENError fileNotFound when there is no
// file and unzipFailed when it is not a readable ZIP or its entries are refused
// as unpacking refuses them (unsafe names, two entries of one path).
class TALVENPackageArchive {
 public:
  explicit TALVENPackageArchive(const std::filesystem::path& file);
  ~TALVENPackageArchive();
  TALVENPackageArchive(TALVENPackageArchive&& other) noexcept;
  TALVENPackageArchive& operator=(TALVENPackageArchive&& other) noexcept;
  TALVENPackageArchive(const TALVENPackageArchive&) = delete;
  TALVENPackageArchive& operator=(const TALVENPackageArchive&) = delete;

  // Entry names as stored, folders with their trailing "/".
  std::vector<std::string> entryNames() const;
  bool contains(std::string_view name) const;
  // The bytes of one entry; throws TALVENError unzipFailed when it is missing,
  // declares more than maxBytes (refused before reading), or cannot be read
  // whole as declared.
  std::string read(std::string_view name, uint64_t maxBytes = kPackageDocumentMaxBytes) const;

 private:
  zip* archive_ = nullptr;
  std::string path_;
  std::vector<TALVENZipEntry> entries_;
};

// The two documents every player decodes.
struct TALVENPackageDocuments {
  TALVENManifest manifest;
  TALVENSpatial spatial;
};

// Reads and decodes manifest.json, then spatial.json, from the archive's root
// or from an unpacked package folder. A missing document throws TALVENError
// invalidFormat "manifest.json not found" / "spatial.json not found", one
// larger than kPackageDocumentMaxBytes unzipFailed (archive) or invalidFormat
// (folder); a document that does not decode throws its TALVENDecodingError.
TALVENPackageDocuments readPackageDocuments(const TALVENPackageArchive& archive);
TALVENPackageDocuments readPackageFolderDocuments(const std::filesystem::path& folder);

// Archives every file and folder of a project folder into target, entries
// stored uncompressed, named relative to the folder. Symbolic links are left
// out, so nothing outside the folder is packed. The archive is built beside the
// target and renamed over it, so a failure leaves an existing target whole.
// Throws std::runtime_error with the reason.
void writePackageArchive(const std::filesystem::path& folder, const std::filesystem::path& target);
