#pragma once
// The entries of a ZIP archive as the readers of .tlv packages take them: the
// unpacking and the in-process reading check the same list, so that no reader
// sees another document than the one that plays. Plain C++; any thread but the
// render thread.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

struct zip;

struct TALVENZipEntry {
  uint64_t index = 0;              // libzip's entry index
  std::string name;                // as stored
  std::vector<std::string> parts;  // path components; "." and empty ones dropped
  bool directory = false;          // the name ends with "/"
  uint64_t size = 0;               // declared uncompressed size, bytes
};

// Why an archive is refused as a whole.
class TALVENZipRefusal : public std::runtime_error {
 public:
  enum class Kind { damaged, unsafe };
  TALVENZipRefusal(Kind kind, const std::string& entry, const std::string& why)
      : std::runtime_error(entry + ": " + why), kind_(kind), entry_(entry), why_(why) {}
  Kind kind() const { return kind_; }
  const std::string& entry() const { return entry_; }
  const std::string& why() const { return why_; }

 private:
  Kind kind_;
  std::string entry_;
  std::string why_;
};

// Every entry with a path, in archive order. Throws TALVENZipRefusal for an
// entry whose name or size cannot be read (damaged), and for an absolute name,
// a ".." component, a symbolic link, or two entries that name the same path
// (unsafe).
std::vector<TALVENZipEntry> checkedZipEntries(zip* archive);

// The bytes of one entry, read whole. Throws TALVENZipRefusal (damaged) when the
// entry cannot be read or inflates to more or fewer bytes than it declares, and
// std::length_error when it declares more than maxBytes (before anything is read).
std::string readZipEntry(zip* archive, const TALVENZipEntry& entry, uint64_t maxBytes);
