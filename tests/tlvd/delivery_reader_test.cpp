// The package reader: opening both forms, refusing indexes that do not fit the
// data (without sizing a buffer by them), slice reads with limits, header
// parsing defaults and PCM decoding.
#include "core/settings_mirrors.h"
#include "support/allocation_counter.h"
#include "support/log_capture.h"
#include "tlvd/delivery_reader.h"
#include "tlvd/stored_zip.h"
#include "tlvd_fixture.h"

#include <gtest/gtest.h>

namespace delivery_reader_test {

using namespace tlvdtest;
using nlohmann::json;

namespace {

// The index stays a JSON value until it is written, so a test can remove or spoil a single member
// and then write the package in either form.
struct Package {
  std::vector<uint8_t> data;
  json index;
};

// Records back to back (an empty record stands for a slice without one) and
// the index the writer would give them.
Package packageOf(const std::vector<std::vector<uint8_t>>& records, double sliceSec = 4.0) {
  Package p;
  json list = json::array();
  for (size_t i = 0; i < records.size(); ++i) {
    // The offset is the size of the data so far, so the entry has to be added before its record is
    // appended. An empty record gets length 0 and shares its offset with the record after it.
    list.push_back({{"i", i},
                    {"t", sliceSec * static_cast<double>(i)},
                    {"off", p.data.size()},
                    {"len", records[i].size()},
                    {"l0", records[i].size()}});
    p.data.insert(p.data.end(), records[i].begin(), records[i].end());
  }
  p.index = {{"duration", sliceSec}, {"count", records.size()}, {"container", "single"}, {"file", "data.bin"},
             {"list", list}};
  return p;
}

// Returns the path so that the call can be nested in openDelivery. Leaving out the index gives an
// archive that is well formed as a ZIP but is no readable package.
std::string writeArchive(const std::string& path, const Package& p, bool withIndex = true) {
  std::vector<TLVZipEntry> entries{TLVZipEntry::fromBytes("manifest.json", bytesOf("{}"))};
  if (withIndex) entries.push_back(TLVZipEntry::fromBytes("index.json", bytesOf(p.index.dump(2))));
  entries.push_back(TLVZipEntry::fromBytes("data.bin", p.data));
  EXPECT_TRUE(writeStoredZip(entries, path));
  return path;
}

// The old folder is removed first because tests write to the same path repeatedly, and a leftover
// slice file could hide a failure. The data file is named slices/data.tlvd here, not data.bin as
// in the archive.
std::string writeFolder(const std::string& path, const Package& p) {
  fs::remove_all(path);
  writeFile(path + "/slices/index.json", p.index.dump(2));
  writeFile(path + "/slices/data.tlvd", p.data);
  return path;
}

// Payload byte k holds k + i, wrapped to eight bits, so records with different i also differ in
// their payload. The single blob covers the whole payload.
std::vector<uint8_t> simpleRecord(int i, size_t payloadBytes = 30) {
  std::vector<uint8_t> payload(payloadBytes);
  for (size_t k = 0; k < payloadBytes; ++k) payload[k] = static_cast<uint8_t>(k + static_cast<size_t>(i));
  return sliceRecord({{"i", i}, {"t", 4.0 * i}, {"codec", "pcm24"},
                      {"blobs", json::array({{{"o", "a"}, {"l", 0}, {"off", 0}, {"len", payloadBytes}}})}},
                     payload);
}

}  // namespace

TEST(DeliveryReader, OpensArchiveAndFolderWithTheirDefaults) {
  const std::string folder = freshFolder("reader-open");
  Package p = packageOf({simpleRecord(0), {}, simpleRecord(2)});
  const auto zipped = openDelivery(writeArchive(folder + "/a.TLVD", p));  // extension compared lower-cased
  ASSERT_TRUE(zipped);
  EXPECT_EQ(zipped->zipURL, folder + "/a.TLVD");
  EXPECT_FALSE(zipped->dir);
  EXPECT_EQ(zipped->file, "data.bin");
  EXPECT_EQ(zipped->count, 3);
  ASSERT_EQ(zipped->entries.size(), 3u);
  // The empty slice lies between two records of equal length, so its offset is half of the data.
  EXPECT_EQ(zipped->entries[1], (TLVIndexEntry{1, 4.0, static_cast<int64_t>(p.data.size() / 2), 0, 0}));
  const auto directory = readZipDirectory(folder + "/a.TLVD");
  // Entry offsets count from the start of the data. For an archive zipBase adds where data.bin
  // begins in the file; for a folder it is 0.
  EXPECT_EQ(zipped->zipBase, static_cast<int64_t>(directory->at("data.bin").offset));

  // Without "count" the archive counts its list and the folder says 0; without
  // "l0" an entry takes its "len"; "container" and "file" of an archive are fixed.
  p.index.erase("count");
  p.index.erase("duration");
  p.index["container"] = "per-slice";
  p.index["list"][2].erase("l0");
  const auto a = openDelivery(writeArchive(folder + "/b.tlvd", p));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->count, 3);
  EXPECT_EQ(a->duration, 4.0);
  EXPECT_EQ(a->container, "single");
  EXPECT_EQ(a->entries[2].l0, a->entries[2].len);
  // Unlike the archive, the folder form goes by the container member, so it has to be "single"
  // again to select the one data file.
  p.index["container"] = "single";
  const auto f = openDelivery(writeFolder(folder + "/unpacked", p));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->count, 0);
  EXPECT_EQ(f->dir, folder + "/unpacked");
  EXPECT_EQ(f->file, "slices/data.tlvd");
  EXPECT_EQ(f->zipBase, 0);

  // A folder index without "list" opens empty; one that is not JSON does not open.
  writeFile(folder + "/nolist/slices/index.json", std::string("{\"count\":0}"));
  const auto empty = openDelivery(folder + "/nolist");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->entries.empty());
  // The array is cut off before its closing bracket, so parsing fails.
  writeFile(folder + "/broken/slices/index.json", std::string("[1,2"));
  EXPECT_FALSE(openDelivery(folder + "/broken"));
}

TEST(DeliveryReader, ArchiveFailuresLogTheirLines) {
  const std::string folder = freshFolder("reader-fail");
  const Package p = packageOf({simpleRecord(0)});
  struct Case {
    const char* name;
    std::string path;
    const char* line;
  };
  Package noList = p;
  noList.index.erase("list");
  Package listOfNumbers = p;
  listOfNumbers.index["list"] = json::array({1, 2});
  // The suffix alone decides that a path is taken as an archive, so a directory with this name
  // fails as a ZIP that has no entries.
  fs::create_directories(folder + "/folder.tlvd");
  const std::vector<Case> cases{
      {"no index.json", writeArchive(folder + "/noindex.tlvd", p, false), "ZIP-Eintraege nicht gefunden"},
      {"folder named .tlvd", folder + "/folder.tlvd", "ZIP-Eintraege nicht gefunden"},
      {"index without list", writeArchive(folder + "/nolist.tlvd", noList), "index.json im ZIP nicht lesbar"},
      {"list of numbers", writeArchive(folder + "/numbers.tlvd", listOfNumbers), "index.json im ZIP nicht lesbar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    EXPECT_FALSE(openDelivery(c.path));
    EXPECT_TRUE(log.contains(c.line));
  }
}

// An index whose records pass the data, or whose count promises more slices
// than it lists, is refused at open without a buffer of that size.
TEST(DeliveryReader, CraftedIndexIsRefusedWithoutALargeAllocation) {
  const std::string folder = freshFolder("reader-crafted");
  const Package good = packageOf({simpleRecord(0), simpleRecord(1)});
  const int64_t dataSize = static_cast<int64_t>(good.data.size());
  struct Case {
    const char* name;
    const char* key;
    json value;
  };
  // The first five changes but the count go to the second entry and leave its other members alone.
  // An offset equal to the data size is already too far, since the record still has its length.
  // The value 1 << 40 is one TiB, far beyond the few hundred bytes of the package.
  const std::vector<Case> cases{
      {"offset past the data", "off", dataSize},
      {"length past the data", "len", int64_t{1} << 40},
      {"negative length", "len", -5},
      {"negative offset", "off", -1},
      {"huge count", "count", int64_t{1} << 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Package p = good;
    if (std::string(c.key) == "count")
      p.index["count"] = c.value;
    else
      p.index["list"][1][c.key] = c.value;
    writeArchive(folder + "/c.tlvd", p);
    writeFolder(folder + "/c", p);
    // Recording starts after both forms are written, so the limit of 64 KiB applies to opening
    // them and not to building the input.
    testalloc::startRecording();
    EXPECT_FALSE(openDelivery(folder + "/c.tlvd"));
    EXPECT_FALSE(openDelivery(folder + "/c"));
    EXPECT_LT(testalloc::largestRequest(), size_t{1} << 16);
  }
  // A hand-built package (as the system check makes one) is still bounded by the file.
  const auto zipped = openDelivery(writeArchive(folder + "/ok.tlvd", good));
  const auto unpacked = openDelivery(writeFolder(folder + "/okf", good));
  ASSERT_TRUE(zipped && unpacked);
  testalloc::startRecording();
  // These packages opened properly, so the reads are given offsets and lengths of their own that
  // the index check has not seen. Each must be compared with the real file size before a buffer is
  // made.
  EXPECT_FALSE(readSliceBytes(*zipped, 0, 0, int64_t{1} << 40, -1));
  EXPECT_FALSE(readFileRangeParallel(folder + "/ok.tlvd", 0, int64_t{1} << 40));
  EXPECT_FALSE(readSliceBytes(*unpacked, 0, int64_t{1} << 40, 100, -1));
  // The range starts inside the data, 10 bytes before its end, and runs past it: a check of the
  // offset alone would let it through.
  EXPECT_FALSE(readSliceBytes(*unpacked, 0, dataSize - 10, 1000, -1));
  EXPECT_FALSE(readSliceBytes(*unpacked, 0, dataSize - 10, int64_t{1} << 40, -1));
  EXPECT_LT(testalloc::largestRequest(), size_t{1} << 16);
}

TEST(DeliveryReader, SliceBytesHonourLengthAndLimit) {
  const std::string folder = freshFolder("reader-bytes");
  // The second payload is longer, so the two records differ in length and a mix-up of entries
  // would show.
  const Package p = packageOf({simpleRecord(0), simpleRecord(1, 100)});
  for (const std::string& url : {writeArchive(folder + "/p.tlvd", p), writeFolder(folder + "/p", p)}) {
    SCOPED_TRACE(url);
    const auto d = openDelivery(url);
    ASSERT_TRUE(d);
    const TLVIndexEntry& e = d->entries[1];
    const std::vector<uint8_t> record(p.data.begin() + e.off, p.data.begin() + e.off + e.len);
    EXPECT_FALSE(readSliceBytes(*d, 1, e.off, 0, -1));
    // A limit below the record's length cuts the read to its first bytes; 12 is the size of the
    // fixed header before the JSON.
    const auto head = readSliceBytes(*d, 1, e.off, e.len, 12);
    ASSERT_TRUE(head);
    EXPECT_EQ(std::vector<uint8_t>(head->span().begin(), head->span().end()),
              std::vector<uint8_t>(record.begin(), record.begin() + 12));
    // -1 means no limit, and a limit above the length must not add bytes. In the archive more
    // bytes do follow this last record, namely the ZIP directory, so reading e.len + 5 would
    // succeed and give a wrong result.
    for (const int64_t limit : {int64_t{-1}, e.len, e.len + 5}) {
      const auto whole = readSliceBytes(*d, 1, e.off, e.len, limit);
      ASSERT_TRUE(whole);
      EXPECT_EQ(std::vector<uint8_t>(whole->span().begin(), whole->span().end()), record);
    }
  }
  // The per-slice file form reads "slices/s%05d.tlvs" whatever the offset.
  Package perSlice = p;
  perSlice.index["container"] = "files";
  writeFolder(folder + "/files", perSlice);
  writeFile(folder + "/files/slices/s00001.tlvs", simpleRecord(1, 100));
  const auto d = openDelivery(folder + "/files");
  ASSERT_TRUE(d);
  // Neither the offset 999 nor the length 1000 fits this file, which holds one record with a
  // payload of 100 bytes. The read starts at the beginning of the slice's own file and the limit
  // of 20 sets the size.
  const auto bytes = readSliceBytes(*d, 1, 999, 1000, 20);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 20u);
}

TEST(DeliveryReader, ParallelReadLanesAndRanges) {
  // The lane count is a global setting that outlives this test, so its value is kept and put back
  // at the end.
  const int64_t savedLanes = readLaneCount;
  struct Case {
    int64_t length, setting, lanes;
  };
  // The expected lanes are the length divided by deliveryLaneBytes, rounded up, then held between
  // 1 and the setting. One byte more than a lane already needs two, 10 MiB needs three even when
  // eight are allowed, and 100 MiB is capped at eight. A setting of 0 or less still gives one
  // lane.
  for (const Case& c : {Case{deliveryLaneBytes + 1, 8, 2}, Case{deliveryLaneBytes, 8, 1}, Case{10 << 20, 3, 3},
                        Case{10 << 20, 1, 1}, Case{10 << 20, 0, 1}, Case{10 << 20, -2, 1}, Case{10 << 20, 8, 3},
                        Case{100 << 20, 8, 8}}) {
    readLaneCount = c.setting;
    EXPECT_EQ(deliveryReadLanes(c.length), c.lanes) << c.length << " with " << c.setting;
  }
  // Several lanes together return exactly the file's bytes; a range past the end returns nothing.
  const std::string folder = freshFolder("reader-lanes");
  std::string data(3 * deliveryLaneBytes + 12345, '\0');
  // The bytes are scrambled by position, so a lane that lands in the wrong place changes the
  // result.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 2654435761u) >> 13);
  writeFile(folder + "/big", data);
  readLaneCount = 8;
  // Starting at byte 7 keeps the lanes off round file positions. The range ends exactly at the end
  // of the file, and what is left over after three full lanes needs a fourth, shorter one.
  const auto bytes = readFileRangeParallel(folder + "/big", 7, static_cast<int64_t>(data.size()) - 7);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size()), data.substr(7));
  // Offset 8 with the same length ends one byte past the file.
  EXPECT_FALSE(readFileRangeParallel(folder + "/big", 8, static_cast<int64_t>(data.size()) - 7));
  EXPECT_FALSE(readFileRangeParallel(folder + "/big", 0, 0));
  EXPECT_FALSE(readFileRangeParallel(folder + "/missing", 0, 10));
  readLaneCount = savedLanes;
}

TEST(DeliveryReader, TruncatedSliceGivesNothing) {
  const std::string folder = freshFolder("reader-truncated");
  const Package p = packageOf({simpleRecord(0), simpleRecord(1)});
  const auto f = openDelivery(writeFolder(folder + "/p", p));
  const auto z = openDelivery(writeArchive(folder + "/p.tlvd", p));
  ASSERT_TRUE(f && z);
  // The files lose their tail after the package was opened.
  fs::resize_file(folder + "/p/slices/data.tlvd", p.data.size() - 3);
  // The archive's data ends at zipBase plus the data size, so this cuts the same three bytes as in
  // the folder and the ZIP directory behind them. The read can still be tried because the package
  // was opened before.
  fs::resize_file(folder + "/p.tlvd", static_cast<uintmax_t>(z->zipBase) + p.data.size() - 3);
  for (const TLVDelivery& d : {*f, *z}) {
    const TLVIndexEntry& e = d.entries[1];
    const auto bytes = readSliceBytes(d, 1, e.off, e.len, -1);
    // Either no bytes come back or their header must not parse. The cut falls in the payload and
    // leaves the header whole, so a shortened record handed back as if complete would fail here.
    EXPECT_FALSE(bytes && parseSliceHeader(bytes->span()));
  }
}

TEST(DeliveryReader, HeaderParsingRejectsAndDefaults) {
  const auto parse = [](const std::vector<uint8_t>& b) { return parseSliceHeader(b); };
  std::vector<uint8_t> ok = sliceRecord(json::object(), {});
  EXPECT_TRUE(parse(ok));
  // The fixed header takes 12 bytes, so 11 are too few to read even the length of the JSON.
  EXPECT_FALSE(parse(std::vector<uint8_t>(ok.begin(), ok.begin() + 11)));
  std::vector<uint8_t> magic = ok;
  magic[3] = 'X';
  EXPECT_FALSE(parse(magic));
  std::vector<uint8_t> shortJSON = sliceRecord(json::object(), {});
  // Byte 8 is the low byte of the JSON length. The header and 100 bytes of JSON need 112, one more
  // than there are.
  shortJSON[8] = 100;  // L = 100 with 111 bytes in all
  shortJSON.resize(111, ' ');
  EXPECT_FALSE(parse(shortJSON));
  EXPECT_TRUE(parse(sliceRecord(json::object(), {}, 2)));  // version 2 is accepted
  EXPECT_FALSE(parse(sliceRecord(json::array(), {})));

  // Members of the wrong type fall back one by one instead of failing the header. The text "late"
  // gives time 0, the fractional rate gives 48000, and a position with two numbers counts as none.
  // A list of plain numbers is stricter: the 2.5 empties all of layers.
  const auto defaults = parse(sliceRecord(
      {{"i", 3},
       {"t", "late"},
       {"sr", 44100.5},
       {"layers", {1, 2.5}},
       {"snap", {{"a", json::object()}, {"b", {{"p", {1, 2}}, {"g", 0.5}}}}},
       {"auto", json::array({{{"o", "a"}, {"t", 0.5}, {"p", {1, 2}}, {"g", true}}, {{"o", "b"}, {"p", {1, 2, 3}}}})},
       {"blobs", json::array({{{"o", "a"}, {"len", 4}}, 7})}},
      {}));
  ASSERT_TRUE(defaults);
  const TLVSliceMeta& m = defaults->meta;
  EXPECT_EQ(m.index, 3);
  EXPECT_EQ(m.tStart, 0.0);
  EXPECT_EQ(m.sampleRate, 48000);
  EXPECT_EQ(m.codec, "pcm16");
  EXPECT_TRUE(m.layers.empty());
  EXPECT_EQ(m.snapshot.at("a"), (TLVSnapshot{{0, 0, 0}, 1.0f}));
  EXPECT_EQ(m.snapshot.at("b"), (TLVSnapshot{{0, 0, 0}, 0.5f}));
  ASSERT_EQ(m.autoKeyframes.size(), 2u);
  // A bad position or gain leaves the keyframe in place with that value unset, so the object and
  // time still count.
  EXPECT_EQ(m.autoKeyframes[0], (TLVAutoKF{"a", 0.5, std::nullopt, std::nullopt}));
  EXPECT_EQ(m.autoKeyframes[1], (TLVAutoKF{"b", 0.0, TALVENPosition{1, 2, 3}, std::nullopt}));
  EXPECT_TRUE(m.blobs.empty());  // one element that is not an object spoils the list
  const auto start = parse(sliceRecord({{"i", 0}}, {9, 9}));
  ASSERT_TRUE(start);
  // The JSON {"i":0} has 7 characters, so the payload starts at 12 + 7 = 19.
  EXPECT_EQ(start->payloadStart, 12u + std::string("{\"i\":0}").size());
}

TEST(DeliveryReader, LayerZeroPrefixHoldsHeaderAndLayerZeroBlobs) {
  const std::vector<uint8_t> payload{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const std::vector<uint8_t> record = sliceRecord(
      {{"codec", "pcm16"},
       {"layers", {1, 2}},
       {"blobs", json::array({{{"o", "bed"}, {"l", 0}, {"off", 0}, {"len", 4}},
                              {{"o", "obj"}, {"l", 1}, {"off", 4}, {"len", 6}}})}},
      payload);
  // The last 6 bytes are the blob of layer 1. Without them the prefix ends right after the 4 bytes
  // of layer 0.
  const size_t l0 = record.size() - 6;
  const auto parsed = parseSliceHeader(std::span(record).first(l0));
  ASSERT_TRUE(parsed);
  // The header still lists both blobs although the bytes of the second are not in the span.
  // Parsing therefore does not hold blobs to the bytes at hand, and a caller using a prefix must
  // check the range itself.
  ASSERT_EQ(parsed->meta.blobs.size(), 2u);
  EXPECT_EQ(parsed->meta.blobs[1].objId, "obj");
  EXPECT_EQ(parsed->payloadStart + 4, l0);
  EXPECT_EQ(parsed->meta.layers, (std::vector<int64_t>{1, 2}));
}

TEST(DeliveryReader, PCMBlobsDecode) {
  struct Case {
    std::vector<uint8_t> bytes;
    float value;
  };
  // Samples are little-endian and signed, and both signs are divided by 8388607. So FF FF 7F is
  // exactly 1 and 01 00 80 exactly -1, while the lowest value, 00 00 80, comes out slightly below
  // -1.
  for (const Case& c : {Case{{0xFF, 0xFF, 0x7F}, 1.0f}, Case{{0x01, 0x00, 0x80}, -1.0f},
                        Case{{0x00, 0x00, 0x80}, -8388608.0f / 8388607.0f}, Case{{0x00, 0x01, 0x00}, 256.0f / 8388607.0f}}) {
    float out = 0;
    EXPECT_EQ(decodePCM24Blob(&out, 1, c.bytes, 0), 1u);
    EXPECT_FLOAT_EQ(out, c.value);
  }
  const std::vector<uint8_t> pcm16{0xAA, 0xFF, 0x7F, 0x00, 0x80, 0x12};  // a blob of 5 bytes at offset 1
  float two[3] = {9, 9, 9};
  // From offset 1 the bytes give 7FFF, which is 32767 and so 1.0, then 8000, which is -32768 /
  // 32767 or about -1.00003. The odd last byte is half a sample and is dropped, so two samples are
  // reported and the third slot keeps its 9.
  EXPECT_EQ(decodePCM16Blob(two, 3, std::span(pcm16).first(6), 1), 2u);
  EXPECT_FLOAT_EQ(two[0], 1.0f);
  EXPECT_LT(two[1], -1.0f);
  EXPECT_GT(two[1], -1.0001f);
  EXPECT_EQ(two[2], 9.0f);
  float none = 7;
  // Fewer bytes than one sample decode to nothing: the count is 0 and the output is left
  // untouched.
  EXPECT_EQ(decodePCM24Blob(&none, 1, std::vector<uint8_t>{1, 2}, 0), 0u);
  EXPECT_EQ(decodePCM16Blob(&none, 1, std::vector<uint8_t>{1}, 0), 0u);
  EXPECT_EQ(none, 7.0f);
}

}  // namespace delivery_reader_test
