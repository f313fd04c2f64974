/*
 * Writes uncompressed ZIP archives and reads back where each entry's data lies. Writing runs in
 * two passes: the first fixes all sizes and checks the limits, the second emits each local header
 * with its data and remembers CRC, size and offset. Those records then become the central
 * directory, followed by the end record that points at it. Reading goes the other way, from the
 * end record to the directory to each local header. The only shared state is the constant CRC
 * table set, which both in-memory and streamed entries go through.
 */
#include "tlvd/stored_zip.h"

#include "core/localized_text.h"
#include "core/log.h"
#include "tlvd/delivery_format.h"
#include "tlvd/posix_file.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

namespace {

constexpr uint32_t localSignature = 0x04034B50;
constexpr uint32_t centralSignature = 0x02014B50;
constexpr uint32_t endSignature = 0x06054B50;
constexpr uint16_t zipVersion = 20;
// Size of the fixed fields, before the name. An entry at offset 0 with a 5-byte name and no extra
// field has its data at 30 + 5 = 35.
constexpr size_t localHeaderBytes = 30;
constexpr size_t centralHeaderBytes = 46;
constexpr size_t endRecordBytes = 22;
// The end record is searched for within this many bytes at the end of the file.
constexpr size_t tailBytes = 65536;
// The end record holds the entry count in 16 bits, and the headers hold the name length in 16
// bits, hence both limits.
constexpr size_t maxEntries = 65535;
constexpr size_t maxNameBytes = 65535;

// Slicing-by-8 tables of the reflected polynomial; the result equals the
// bit-by-bit definition.
struct CRCTables {
  std::array<std::array<uint32_t, 256>, 8> t{};
  CRCTables() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    // Entry t[s][i] is the effect of byte i followed by s zero bytes, so each table builds on the
    // one before and t[0] must be complete first.
    for (uint32_t i = 0; i < 256; ++i)
      for (size_t s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  }
};
const CRCTables crcTables;

// The name as the directory hands it out: the bytes when they are valid UTF-8,
// else the empty name.
std::string decodedName(const std::string& bytes) {
  size_t i = 0;
  const size_t n = bytes.size();
  while (i < n) {
    const auto c = static_cast<uint8_t>(bytes[i]);
    size_t extra = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return {};
    }
    // The last continuation byte sits at i + extra and must lie inside the string; a sequence cut
    // off at the end makes the whole name invalid.
    if (i + extra >= n) return {};
    for (size_t k = 1; k <= extra; ++k) {
      const auto d = static_cast<uint8_t>(bytes[i + k]);
      if ((d & 0xC0) != 0x80) return {};
      cp = cp << 6 | (d & 0x3F);
    }
    // Smallest code point that needs this many bytes. The overlong pair C0 80 decodes to 0, which
    // is below 0x80, and is refused; surrogates and values above 0x10FFFF are refused too.
    const uint32_t least = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
    i += extra + 1;
  }
  return bytes;
}

void logUnwritable(int error) {
  talvenLog(TALVENLogLevel::error, std::string("tlvd-ZIP nicht schreibbar: ") + std::strerror(error));
}

void logTooBig() {
  talvenLog(TALVENLogLevel::error, talvenLocalized(QStringLiteral("tlvd_too_big")).toStdString());
}

// Appends to `out`. The size goes in twice because stored data has equal compressed and
// uncompressed lengths. The name must already be within 65535 bytes, or its length would be
// truncated.
void putLocalHeader(std::vector<uint8_t>& out, uint32_t crc, uint32_t size, const std::string& name) {
  tlvd::putU32(out, localSignature);
  tlvd::putU16(out, zipVersion);
  tlvd::putU16(out, 0);  // flags
  tlvd::putU16(out, 0);  // stored
  tlvd::putU16(out, 0);  // time
  tlvd::putU16(out, 0);  // date
  tlvd::putU32(out, crc);
  tlvd::putU32(out, size);
  tlvd::putU32(out, size);
  tlvd::putU16(out, static_cast<uint16_t>(name.size()));
  tlvd::putU16(out, 0);  // extra
  out.insert(out.end(), name.begin(), name.end());
}

struct CentralRecord {
  // Borrowed from the caller's entry list, which must outlive the record.
  const std::string* name;
  uint32_t crc;
  uint32_t size;
  uint32_t localOff;
};

void putCentralHeader(std::vector<uint8_t>& out, const CentralRecord& cd) {
  tlvd::putU32(out, centralSignature);
  tlvd::putU16(out, zipVersion);  // made by
  tlvd::putU16(out, zipVersion);  // needed
  tlvd::putU16(out, 0);           // flags
  tlvd::putU16(out, 0);           // stored
  tlvd::putU16(out, 0);           // time
  tlvd::putU16(out, 0);           // date
  tlvd::putU32(out, cd.crc);
  tlvd::putU32(out, cd.size);
  tlvd::putU32(out, cd.size);
  tlvd::putU16(out, static_cast<uint16_t>(cd.name->size()));
  tlvd::putU16(out, 0);  // extra
  tlvd::putU16(out, 0);  // comment
  tlvd::putU16(out, 0);  // disk
  tlvd::putU16(out, 0);  // internal attributes
  tlvd::putU32(out, 0);  // external attributes
  tlvd::putU32(out, cd.localOff);
  out.insert(out.end(), cd.name->begin(), cd.name->end());
}

// Copies a file's bytes to the archive while computing their CRC. False with
// errno set when it cannot be read, or EIO when it no longer has `size` bytes.
bool streamFile(const std::string& path, uint64_t size, PosixWriter& out, uint32_t& crc) {
  PosixFile in = PosixFile::openForReading(path);
  if (!in.valid()) return false;
  // One buffer of 1 MiB serves the whole copy, so memory use does not grow with the file.
  std::vector<uint8_t> chunk(1 << 20);
  uint64_t done = 0;
  crc = 0;
  while (done < size) {
    // The last piece may be shorter: a file of 1,500,000 bytes is read as 1,048,576 and then
    // 451,424. Bytes appended after the size was taken are not copied, so the header's size stays
    // true.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(chunk.size(), size - done));
    if (!in.readFully(done, chunk.data(), want)) {
      if (errno == 0) errno = EIO;
      return false;
    }
    crc = zipCRC32({chunk.data(), want}, crc);
    if (!out.write(chunk.data(), want)) return false;
    done += want;
  }
  return true;
}

}  // namespace

TLVZipEntry TLVZipEntry::fromBytes(std::string name, std::vector<uint8_t> bytes) {
  return {std::move(name), std::move(bytes), std::nullopt};
}

TLVZipEntry TLVZipEntry::fromFile(std::string name, std::string path) {
  return {std::move(name), {}, std::move(path)};
}

uint32_t zipCRC32(std::span<const uint8_t> bytes, uint32_t crc) {
  const auto& t = crcTables.t;
  // Undoes the final complement of an earlier result, which lets calls be chained; the default 0
  // becomes the usual start value 0xFFFFFFFF.
  uint32_t c = ~crc;
  const uint8_t* p = bytes.data();
  size_t n = bytes.size();
  while (n >= 8) {
    const uint32_t lo = c ^ tlvd::getU32(p);
    const uint32_t hi = tlvd::getU32(p + 4);
    // The first of the eight bytes has seven more behind it and so uses t[7]; the last one uses
    // t[0]. The running CRC is mixed into the first four bytes only.
    c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
        t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    p += 8;
    n -= 8;
  }
  while (n-- > 0) c = t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
  return ~c;
}

bool writeStoredZip(const std::vector<TLVZipEntry>& entries, const std::string& destination) {
  // The whole layout is known from the sizes, so the limits are checked before
  // anything is created.
  if (entries.size() > maxEntries) {
    logTooBig();
    return false;
  }
  std::vector<uint64_t> sizes;
  sizes.reserve(entries.size());
  uint64_t offset = 0;
  for (const TLVZipEntry& e : entries) {
    if (e.name.size() > maxNameBytes) {
      logTooBig();
      return false;
    }
    uint64_t size = e.bytes.size();
    // A source file takes precedence; the in-memory bytes are then ignored.
    if (e.sourceFile) {
      std::error_code ec;
      size = std::filesystem::file_size(*e.sourceFile, ec);
      if (ec) {
        logUnwritable(ec.value());
        return false;
      }
    }
    // The size measured here is used for both headers and for the copy, so they agree even if the
    // file changes in between.
    sizes.push_back(size);
    if (offset + localHeaderBytes + e.name.size() + size > storedZipLimit) {
      logTooBig();
      return false;
    }
    offset += localHeaderBytes + e.name.size() + size;
  }
  if (offset > storedZipLimit) {
    logTooBig();
    return false;
  }

  PosixWriter out = PosixWriter::createBeside(destination);
  if (!out.valid()) {
    logUnwritable(errno);
    return false;
  }
  std::vector<CentralRecord> directory;
  directory.reserve(entries.size());
  std::vector<uint8_t> header;
  for (size_t i = 0; i < entries.size(); ++i) {
    const TLVZipEntry& e = entries[i];
    // Fits 32 bits because the first pass bounded the end of each entry.
    const auto localOff = static_cast<uint32_t>(out.position());
    const auto size = static_cast<uint32_t>(sizes[i]);
    uint32_t crc = e.sourceFile ? 0 : zipCRC32(e.bytes);
    header.clear();
    putLocalHeader(header, crc, size, e.name);
    bool ok = out.write(header.data(), header.size());
    if (ok && e.sourceFile) {
      // The CRC of streamed data is known only after the copy; it goes into the
      // header's field afterwards, so the bytes equal a one-pass write.
      std::vector<uint8_t> crcBytes;
      ok = streamFile(*e.sourceFile, sizes[i], out, crc);
      tlvd::putU32(crcBytes, crc);
      // The CRC field follows the signature (4 bytes) and five 16-bit fields: 4 + 10 = 14.
      ok = ok && out.patch(localOff + 14, crcBytes.data(), crcBytes.size());
    } else if (ok) {
      ok = out.write(e.bytes.data(), e.bytes.size());
    }
    if (!ok) {
      logUnwritable(errno);
      return false;
    }
    directory.push_back({&e.name, crc, size, localOff});
  }
  const uint64_t dirOffset = out.position();
  std::vector<uint8_t> tail;
  for (const CentralRecord& cd : directory) putCentralHeader(tail, cd);
  // Must be taken before the end record is appended to the same buffer, as the field covers the
  // directory alone.
  const auto dirSize = static_cast<uint32_t>(tail.size());
  tlvd::putU32(tail, endSignature);
  tlvd::putU16(tail, 0);
  tlvd::putU16(tail, 0);
  tlvd::putU16(tail, static_cast<uint16_t>(entries.size()));
  tlvd::putU16(tail, static_cast<uint16_t>(entries.size()));
  tlvd::putU32(tail, dirSize);
  tlvd::putU32(tail, static_cast<uint32_t>(dirOffset));
  tlvd::putU16(tail, 0);
  // The destination is replaced by the commit, so the earlier returns leave it untouched.
  if (!out.write(tail.data(), tail.size()) || !out.commit()) {
    logUnwritable(errno);
    return false;
  }
  return true;
}

std::optional<TLVZipDirectory> readZipDirectory(const std::string& archive) {
  const PosixFile file = PosixFile::openForReading(archive);
  if (!file.valid()) return std::nullopt;
  const uint64_t size = file.size();
  const size_t tailLength = static_cast<size_t>(std::min<uint64_t>(size, tailBytes));
  if (tailLength < endRecordBytes) return std::nullopt;
  std::vector<uint8_t> tail(tailLength);
  if (!file.readFully(size - tailLength, tail.data(), tailLength)) return std::nullopt;
  std::optional<size_t> end;
  // Searches backwards so that the last signature wins. The post-decrement makes the first
  // position tested tailLength - 22 and the last 0; a 22-byte file is tested once, at 0.
  for (size_t pos = tailLength - endRecordBytes + 1; pos-- > 0;) {
    if (tlvd::getU32(&tail[pos]) == endSignature) {
      end = pos;
      break;
    }
  }
  if (!end) return std::nullopt;
  const uint64_t dirOffset = tlvd::getU32(&tail[*end + 16]);
  // Without this check `size - pos` below would wrap around.
  if (dirOffset > size) return std::nullopt;

  // Each header is read on its own, so a crafted directory offset never makes
  // the reader hold more than one name at a time.
  TLVZipDirectory directory;
  // Holds decoded names, including those of entries left out of the result. Two names that are not
  // valid UTF-8 both decode to the empty name and therefore count as duplicates.
  std::set<std::string> seen;
  uint64_t pos = dirOffset;
  uint8_t h[centralHeaderBytes];
  // The walk ends at the first record without the directory signature, normally the end record;
  // the entry count stored there is not consulted.
  while (size - pos >= centralHeaderBytes && file.readFully(pos, h, centralHeaderBytes) &&
         tlvd::getU32(h) == centralSignature) {
    const uint32_t compressed = tlvd::getU32(h + 20);
    const uint16_t nameLen = tlvd::getU16(h + 28);
    const uint16_t extraLen = tlvd::getU16(h + 30);
    const uint16_t commentLen = tlvd::getU16(h + 32);
    const uint32_t localOff = tlvd::getU32(h + 42);
    if (nameLen > size - pos - centralHeaderBytes) break;
    std::string name(nameLen, '\0');
    if (!file.readFully(pos + centralHeaderBytes, name.data(), nameLen)) break;
    // Two entries of one name: which one a reader takes would decide what
    // plays, so the archive is not read at all.
    const std::string decoded = decodedName(name);
    if (!seen.insert(decoded).second) return std::nullopt;
    uint8_t local[4];
    // Name and extra lengths are taken from the local header, at offsets 26 and 28, since its
    // extra field may differ in length from the directory's. An entry whose local header cannot be
    // read is skipped.
    if (file.readFully(uint64_t{localOff} + 26, local, sizeof local)) {
      const uint64_t dataStart = uint64_t{localOff} + localHeaderBytes + tlvd::getU16(local) +
                                 tlvd::getU16(local + 2);
      directory[decoded] = {dataStart, compressed};
    }
    pos += centralHeaderBytes + nameLen + extraLen + commentLen;
  }
  if (directory.empty()) return std::nullopt;
  return directory;
}
