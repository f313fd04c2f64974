#include "tlvd/delivery_reader.h"

#include "core/json_lenient.h"
#include "core/log.h"
#include "core/settings_mirrors.h"
#include "platform/dispatch.h"
#include "platform/memory_reuse.h"
#include "tlvd/json_fields.h"
#include "tlvd/posix_file.h"
#include "tlvd/stored_zip.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

using nlohmann::json;

bool hasTlvdExtension(const std::string& url) {
  std::string ext = std::filesystem::path(url).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".tlvd";
}

// An element without "l0" takes its "len": the whole record then stands for
// the layer-0 part, so a layer-0 read never comes back empty.
std::vector<TLVIndexEntry> entriesOf(const json& list) {
  std::vector<TLVIndexEntry> entries;
  entries.reserve(list.size());
  for (const json& e : list) {
    TLVIndexEntry entry;
    entry.index = tlvd::integerOr(e, "i", 0);
    entry.tStart = tlvd::numberOr(e, "t", 0);
    entry.off = tlvd::integerOr(e, "off", 0);
    entry.len = tlvd::integerOr(e, "len", 0);
    entry.l0 = tlvd::integerOr(e, "l0", entry.len);
    entries.push_back(entry);
  }
  return entries;
}

// Every record must lie inside the data, and the count may not promise more
// slices than the list holds: a crafted index is refused here, before any
// reader sizes a buffer by it.
bool indexFitsData(const TLVDelivery& d, uint64_t dataLength) {
  if (d.count < 0 || static_cast<uint64_t>(d.count) > d.entries.size()) return false;
  for (const TLVIndexEntry& e : d.entries) {
    if (e.off < 0 || e.len < 0) return false;
    if (static_cast<uint64_t>(e.len) > dataLength || static_cast<uint64_t>(e.off) > dataLength - e.len) return false;
  }
  return true;
}

std::optional<TLVDelivery> openDeliveryFolder(const std::string& folder) {
  const std::string root = std::filesystem::path(folder).string();
  const auto text = readWholeFile(root + "/" + std::string(tlvd::folderIndexFile));
  if (!text) return std::nullopt;
  const std::optional<json> parsed = parseLenientObject(*text);
  if (!parsed) return std::nullopt;
  const json& index = *parsed;
  TLVDelivery d;
  d.duration = tlvd::numberOr(index, "duration", tlvd::defaultSliceSeconds);
  d.count = tlvd::integerOr(index, "count", 0);
  d.container = tlvd::textOf(index, "container").value_or(std::string(tlvd::singleContainer));
  d.file = std::string(tlvd::folderDataFile);
  d.dir = root;
  d.zipBase = 0;
  if (const json* list = tlvd::arrayOfObjects(index, "list")) d.entries = entriesOf(*list);
  if (d.container == tlvd::singleContainer) {
    const PosixFile data = PosixFile::openForReading(root + "/" + d.file);
    if (!indexFitsData(d, data.valid() ? data.size() : 0)) return std::nullopt;
  } else if (d.count < 0 || static_cast<uint64_t>(d.count) > d.entries.size()) {
    return std::nullopt;
  }
  return d;
}

// A record the file does not hold whole is a failure, never a shorter record:
// its blobs would silently lose their tails.
std::optional<TLVBytes> readSequential(const std::string& path, int64_t offset, int64_t n) {
  const PosixFile file = PosixFile::openForReading(path);
  if (!file.valid() || static_cast<uint64_t>(offset) > file.size() ||
      static_cast<uint64_t>(n) > file.size() - static_cast<uint64_t>(offset))
    return std::nullopt;
  TLVBytes bytes = TLVBytes::forOverwrite(static_cast<size_t>(n));
  if (!file.readFully(static_cast<uint64_t>(offset), bytes.data(), bytes.size())) return std::nullopt;
  return bytes;
}

std::optional<TLVBytes> readSliceFile(const std::string& path, int64_t n) {
  const PosixFile file = PosixFile::openForReading(path);
  if (!file.valid() || static_cast<uint64_t>(n) > file.size()) return std::nullopt;
  TLVBytes bytes = TLVBytes::forOverwrite(static_cast<size_t>(n));
  if (!file.readFully(0, bytes.data(), bytes.size())) return std::nullopt;
  return bytes;
}

std::optional<TALVENPosition> positionOf(const json& v) {
  if (!v.is_array() || v.size() < 3) return std::nullopt;
  for (const json& c : v)
    if (!c.is_number()) return std::nullopt;
  return TALVENPosition{v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

}  // namespace

TLVBytes TLVBytes::forOverwrite(size_t n) {
  TLVBytes b;
  b.data_ = std::make_unique_for_overwrite<uint8_t[]>(n);
  // A whole data file read at once takes more time in faulting its fresh pages
  // one by one than in copying into them.
  adviseHugePages(b.data_.get(), n);
  b.size_ = n;
  return b;
}

TLVBytes TLVBytes::copyOf(std::span<const uint8_t> bytes) {
  TLVBytes b = forOverwrite(bytes.size());
  if (!bytes.empty()) std::memcpy(b.data(), bytes.data(), bytes.size());
  return b;
}

std::optional<TLVDelivery> openDelivery(const std::string& url) {
  if (hasTlvdExtension(url)) return openDeliveryZip(url);
  return openDeliveryFolder(url);
}

std::optional<TLVDelivery> openDeliveryZip(const std::string& archive) {
  const auto directory = readZipDirectory(archive);
  const auto data = directory ? directory->find(std::string(tlvd::dataEntry)) : TLVZipDirectory::const_iterator{};
  const auto idx = directory ? directory->find(std::string(tlvd::indexEntry)) : TLVZipDirectory::const_iterator{};
  if (!directory || data == directory->end() || idx == directory->end()) {
    talvenLog(TALVENLogLevel::error, "tlvd: ZIP-Eintraege nicht gefunden (data.bin/index.json)");
    return std::nullopt;
  }
  const PosixFile file = PosixFile::openForReading(archive);
  if (!file.valid()) return std::nullopt;
  const auto unreadable = [] {
    talvenLog(TALVENLogLevel::error, "tlvd: index.json im ZIP nicht lesbar");
    return std::nullopt;
  };
  const TLVZipRange indexRange = idx->second;
  const TLVZipRange dataRange = data->second;
  const auto inFile = [&](const TLVZipRange& r) {
    return r.offset <= file.size() && r.length <= file.size() - r.offset;
  };
  if (!inFile(indexRange) || !inFile(dataRange)) return unreadable();
  std::string text(indexRange.length, '\0');
  if (!file.readFully(indexRange.offset, text.data(), text.size())) return unreadable();
  const std::optional<json> parsed = parseLenientObject(text);
  const json* list = parsed ? tlvd::arrayOfObjects(*parsed, "list") : nullptr;
  if (!list) return unreadable();
  const json& index = *parsed;

  TLVDelivery d;
  d.duration = tlvd::numberOr(index, "duration", tlvd::defaultSliceSeconds);
  d.count = tlvd::integerOr(index, "count", static_cast<int64_t>(list->size()));
  d.container = std::string(tlvd::singleContainer);
  d.file = std::string(tlvd::dataEntry);
  d.zipURL = archive;
  d.zipBase = static_cast<int64_t>(dataRange.offset);
  d.entries = entriesOf(*list);
  if (!indexFitsData(d, dataRange.length)) return unreadable();
  return d;
}

std::optional<TLVBytes> readSliceBytes(const TLVDelivery& d, int64_t sliceIndex, int64_t offset, int64_t length,
                                       int64_t limit) {
  if (length <= 0 || offset < 0) return std::nullopt;
  const int64_t n = (limit >= 0 && limit < length) ? limit : length;
  if (n == 0) return std::nullopt;
  if (d.zipURL) return readFileRangeParallel(*d.zipURL, d.zipBase + offset, n);
  if (!d.dir) return std::nullopt;
  if (d.container == tlvd::singleContainer) {
    const std::string path = *d.dir + "/" + d.file;
    if (readAccelOn.load(std::memory_order_relaxed) && n >= deliveryLaneBytes)
      return readFileRangeParallel(path, offset, n);
    return readSequential(path, offset, n);
  }
  if (sliceIndex < 0 || sliceIndex > 99999) return std::nullopt;
  char name[32];
  std::snprintf(name, sizeof name, "slices/s%05lld.tlvs", static_cast<long long>(sliceIndex));
  return readSliceFile(*d.dir + "/" + name, n);
}

int64_t deliveryReadLanes(int64_t length) {
  if (length <= 0) return 1;
  const int64_t wanted = (length - 1) / deliveryLaneBytes + 1;
  const int64_t lanes = std::min(wanted, readLaneCount.load(std::memory_order_relaxed));
  return lanes < 2 ? 1 : lanes;
}

std::optional<TLVBytes> readFileRangeParallel(const std::string& path, int64_t offset, int64_t length) {
  if (length <= 0 || offset < 0) return std::nullopt;
  const PosixFile file = PosixFile::openForReading(path);
  if (!file.valid()) return std::nullopt;
  const auto off = static_cast<uint64_t>(offset);
  const auto len = static_cast<uint64_t>(length);
  // A range the file does not hold would fail in a lane anyway; refusing it
  // first keeps a crafted length from sizing the buffer.
  if (off > file.size() || len > file.size() - off) return std::nullopt;
  TLVBytes bytes = TLVBytes::forOverwrite(static_cast<size_t>(len));
  const auto lanes = static_cast<uint64_t>(deliveryReadLanes(length));
  const uint64_t chunk = (len + lanes - 1) / lanes;
  std::atomic<bool> failed{false};
  uint8_t* base = bytes.data();
  concurrentPerform(static_cast<size_t>(lanes), [&](size_t lane) {
    const uint64_t start = lane * chunk;
    const uint64_t end = std::min(len, start + chunk);
    for (uint64_t done = start; done < end && !failed.load(std::memory_order_relaxed);) {
      const int64_t got = file.readUpTo(off + done, base + done, static_cast<size_t>(end - done));
      if (got <= 0) {
        failed.store(true, std::memory_order_relaxed);
        return;
      }
      done += static_cast<uint64_t>(got);
    }
  });
  if (failed.load()) return std::nullopt;
  return bytes;
}

std::optional<TLVParsedSlice> parseSliceHeader(std::span<const uint8_t> bytes) {
  if (bytes.size() < tlvd::sliceHeadBytes || std::memcmp(bytes.data(), tlvd::sliceMagic, 4) != 0)
    return std::nullopt;
  const uint64_t n = tlvd::getU32(bytes.data() + 8);
  if (bytes.size() - tlvd::sliceHeadBytes < n) return std::nullopt;
  const auto* first = bytes.data() + tlvd::sliceHeadBytes;
  const std::optional<json> parsed =
      parseLenientObject(std::string_view(reinterpret_cast<const char*>(first), static_cast<size_t>(n)));
  if (!parsed) return std::nullopt;
  const json& header = *parsed;

  TLVParsedSlice out;
  TLVSliceMeta& m = out.meta;
  m.index = tlvd::integerOr(header, "i", 0);
  m.tStart = tlvd::numberOr(header, "t", 0);
  m.dur = tlvd::numberOr(header, "d", 0);
  m.sampleRate = tlvd::integerOr(header, "sr", tlvd::defaultSampleRate);
  m.codec = tlvd::textOf(header, "codec").value_or(std::string(tlvd::codecPCM16));
  if (const json* layers = tlvd::member(header, "layers"); layers && layers->is_array()) {
    std::vector<int64_t> values;
    for (const json& v : *layers) {
      const auto k = tlvd::integerValue(v);
      if (!k) {
        values.clear();
        break;
      }
      values.push_back(*k);
    }
    m.layers = std::move(values);
  }
  if (const json* snap = tlvd::member(header, "snap"); snap && snap->is_object()) {
    const bool allObjects = std::all_of(snap->begin(), snap->end(), [](const json& v) { return v.is_object(); });
    if (allObjects)
      for (const auto& [id, v] : snap->items()) {
        TLVSnapshot s;
        // Fewer than three numbers (or any element that is not one) count as no position.
        if (const json* p = tlvd::member(v, "p")) s.position = positionOf(*p).value_or(TALVENPosition{});
        s.gain = static_cast<float>(tlvd::numberOr(v, "g", 1.0));
        m.snapshot.emplace(id, s);
      }
  }
  if (const json* list = tlvd::arrayOfObjects(header, "auto"))
    for (const json& v : *list) {
      TLVAutoKF k;
      k.objId = tlvd::textOf(v, "o").value_or("");
      k.t = tlvd::numberOr(v, "t", 0);
      if (const json* p = tlvd::member(v, "p")) k.p = positionOf(*p);
      if (const json* g = tlvd::member(v, "g"); g && g->is_number()) k.g = g->get<float>();
      m.autoKeyframes.push_back(std::move(k));
    }
  if (const json* list = tlvd::arrayOfObjects(header, "blobs"))
    for (const json& v : *list) {
      TLVSliceBlob b;
      b.objId = tlvd::textOf(v, "o").value_or("");
      b.layer = tlvd::integerOr(v, "l", 0);
      b.off = tlvd::integerOr(v, "off", 0);
      b.len = tlvd::integerOr(v, "len", 0);
      b.inSec = tlvd::numberOr(v, "in", 0);
      b.outSec = tlvd::numberOr(v, "out", 0);
      m.blobs.push_back(std::move(b));
    }
  out.payloadStart = tlvd::sliceHeadBytes + static_cast<size_t>(n);
  return out;
}

size_t decodePCM24Blob(float* destination, size_t n, std::span<const uint8_t> bytes, size_t offset) {
  if (offset >= bytes.size()) return 0;
  const size_t count = std::min(n, (bytes.size() - offset) / 3);
  const uint8_t* p = bytes.data() + offset;
  for (size_t i = 0; i < count; ++i, p += 3) {
    // The top byte is placed high and shifted back down, which carries its sign bit.
    const int32_t v = static_cast<int32_t>(uint32_t{p[0]} << 8 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 24) >> 8;
    destination[i] = static_cast<float>(v) * (1.0f / tlvd::pcm24Scale);
  }
  return count;
}

size_t decodePCM16Blob(float* destination, size_t n, std::span<const uint8_t> bytes, size_t offset) {
  if (offset >= bytes.size()) return 0;
  const size_t count = std::min(n, (bytes.size() - offset) / 2);
  const uint8_t* p = bytes.data() + offset;
  for (size_t i = 0; i < count; ++i, p += 2)
    destination[i] = static_cast<float>(static_cast<int16_t>(tlvd::getU16(p))) * (1.0f / tlvd::pcm16Scale);
  return count;
}
