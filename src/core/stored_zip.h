#pragma once
// A writer of ZIP archives whose entries are all stored (not compressed), made
// for packing a project folder fast: every file's bytes are read, checksummed
// and written at their final place in the archive side by side on the shared
// background pool, in large pieces, so packing costs little more than copying
// the files once.
#include <filesystem>
#include <string>
#include <vector>

struct StoredZipEntry {
  std::string name;             // "/"-separated; a folder's name ends in "/"
  std::filesystem::path path;   // the file or folder on disk
  bool folder = false;
};

// Writes the entries, in the order given, to a temporary file beside target and
// renames it over target, so a failure leaves an existing target whole. Returns
// false, writing nothing, when the archive would need the 64-bit extension (an
// offset or size of 4 GiB or more, or more than 65,535 entries): the caller
// writes those another way. Throws std::runtime_error with the reason when a
// file cannot be read whole, changes size while it is packed, or the archive
// cannot be written.
bool writeStoredZip(const std::vector<StoredZipEntry>& entries, const std::filesystem::path& target);
