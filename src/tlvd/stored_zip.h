#pragma once
// The stored ZIP container of streamable packages: every entry uncompressed, so
// a reader takes any entry's bytes (or any range inside "data.bin") straight
// from the archive by offset. One disk, no ZIP64, no timestamps, no comments,
// no encryption, no data descriptors, names without the UTF-8 flag.
// Free functions without shared state; any thread but the render thread.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

// One entry to write: its name and its data, either bytes in memory or a file
// whose contents are streamed into the archive.
struct TLVZipEntry {
  std::string name;
  std::vector<uint8_t> bytes;
  std::optional<std::string> sourceFile;

  static TLVZipEntry fromBytes(std::string name, std::vector<uint8_t> bytes);
  static TLVZipEntry fromFile(std::string name, std::string path);
};

// Where an entry's data lies in the archive file.
struct TLVZipRange {
  uint64_t offset = 0;  // from the start of the file
  uint64_t length = 0;
  friend bool operator==(const TLVZipRange&, const TLVZipRange&) = default;
};

using TLVZipDirectory = std::map<std::string, TLVZipRange>;

// The last byte offset a local header with its name and data may end at.
inline constexpr uint64_t storedZipLimit = 0xFFFFFFFEu;

// Writes the entries in order, then the central directory, then the end record.
// The archive is streamed to a temporary file beside the destination and renamed
// over it, so a failure leaves an existing file whole. False (with a level-1 log
// line) when the archive would pass the 32-bit limits or cannot be written.
bool writeStoredZip(const std::vector<TLVZipEntry>& entries, const std::string& destination);

// Entry name → data range, from the end record and central directory in the
// last 64 KiB of the file; nothing for a file that is no such archive, lists
// no usable entry, or lists two entries of one name. Entry data is not read and
// not checked against the file size.
std::optional<TLVZipDirectory> readZipDirectory(const std::string& archive);

// CRC-32 of the ZIP format (reflected 0xEDB88320, initial and final complement);
// `crc` continues an earlier result over more bytes.
uint32_t zipCRC32(std::span<const uint8_t> bytes, uint32_t crc = 0);
