// The stored ZIP container: byte layout judged by Info-ZIP, libarchive and
// Python's zipfile; the directory reader's edge cases; the 32-bit limit.
#include "support/log_capture.h"
#include "tlvd/stored_zip.h"
#include "tlvd_fixture.h"

#include <gtest/gtest.h>

#include <random>

namespace stored_zip_test {

using namespace tlvdtest;

namespace {

// Covers both sources of an entry, bytes and a file, and puts a zero-length entry in the middle,
// where a wrong offset would shift the data behind it.
std::vector<TLVZipEntry> packageEntries(const std::string& dataFile) {
  std::vector<TLVZipEntry> entries;
  entries.push_back(TLVZipEntry::fromBytes("manifest.json", bytesOf("{\"audio\":{}}")));
  entries.push_back(TLVZipEntry::fromBytes("index.json", bytesOf("{\"list\":[]}")));
  entries.push_back(TLVZipEntry::fromBytes("spatial.json", bytesOf("{\"tracks\":[]}")));
  entries.push_back(TLVZipEntry::fromBytes("envelope.bin", {}));
  entries.push_back(TLVZipEntry::fromFile("data.bin", dataFile));
  return entries;
}

}  // namespace

TEST(StoredZip, CRCMatchesTheCheckValueAndZlib) {
  EXPECT_EQ(zipCRC32(bytesOf("123456789")), 0xCBF43926u);
  EXPECT_EQ(zipCRC32({}), 0u);
  // The fixed seed gives the same data on each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string script = "import zlib\n";
  std::vector<uint32_t> ours;
  // Sizes on both sides of 8 bytes and one past 64 KiB reach the leftover bytes of a checksum that
  // works in blocks. For n = 1 the split leaves an empty first half, which must not change the
  // value.
  for (const size_t n : {1u, 7u, 8u, 9u, 1000u, 65537u}) {
    std::vector<uint8_t> data(n);
    for (auto& b : data) b = static_cast<uint8_t>(random());
    ours.push_back(zipCRC32(data));
    // Continuing over a split gives the same value as one pass.
    EXPECT_EQ(zipCRC32(std::span(data).subspan(n / 2), zipCRC32(std::span(data).first(n / 2))), ours.back());
    std::string hex;
    for (const uint8_t b : data) hex += "0123456789abcdef"[b >> 4], hex += "0123456789abcdef"[b & 15];
    script += "print(zlib.crc32(bytes.fromhex('" + hex + "')))\n";
  }
  std::string out;
  ASSERT_EQ(testenv::runPython(script, &out), 0);
  std::istringstream lines(out);
  for (const uint32_t crc : ours) {
    // Python prints one decimal number per size in the same order. If a line is missing, the value
    // stays 0 and the comparison fails.
    uint64_t theirs = 0;
    lines >> theirs;
    EXPECT_EQ(crc, theirs);
  }
}

TEST(StoredZip, PackageArchivePassesIndependentReaders) {
  const std::string folder = freshFolder("zip-package");
  std::string data(300'000, '\0');
  // As 31 is odd, 256 bytes in a row hold each byte value once, including zero and line ends, so a
  // text conversion on the way would show.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 + 7);
  writeFile(folder + "/data.tlvd", data);
  const std::string archive = folder + "/p.tlvd";
  ASSERT_TRUE(writeStoredZip(packageEntries(folder + "/data.tlvd"), archive));

  EXPECT_NE(testenv::commandOutput("unzip -t " + quoted(archive)).find("No errors detected"), std::string::npos);
  const std::string listing = testenv::commandOutput("zipinfo " + quoted(archive));
  for (const char* name : {"manifest.json", "index.json", "spatial.json", "envelope.bin", "data.bin"}) {
    const size_t at = listing.find(name);
    ASSERT_NE(at, std::string::npos) << name;
    // Looks just at the part of the line before the name, where zipinfo prints the method, so that
    // each entry is judged by its own line.
    const size_t lineStart = listing.rfind('\n', at);
    EXPECT_NE(listing.substr(lineStart, at - lineStart).find(" stor "), std::string::npos) << name;
  }
  EXPECT_EQ(testenv::commandOutput("bsdtar -tf " + quoted(archive)),
            "manifest.json\nindex.json\nspatial.json\nenvelope.bin\ndata.bin\n");
  EXPECT_EQ(testenv::commandOutput("unzip -p " + quoted(archive) + " data.bin"), data);

  // Every field the format fixes, as Python's zipfile reads them, and the
  // directory offsets equal local header offset + 30 + name length.
  const auto directory = readZipDirectory(archive);
  ASSERT_TRUE(directory);
  std::string expected;
  for (const auto& [name, range] : *directory)
    expected += name + " " + std::to_string(range.offset) + " " + std::to_string(range.length) + "\n";
  // The script sorts its lines because the texts are compared whole and the directory is walked in
  // name order. testzip() reads all entries again and returns None when their CRCs match.
  const std::string script =
      "import zipfile\n"
      "z=zipfile.ZipFile('" + archive + "')\n"
      "assert z.comment==b''\n"
      "names=[]\n"
      "for i in z.infolist():\n"
      "  assert (i.create_version,i.extract_version,i.flag_bits,i.compress_type)==(20,20,0,0),i\n"
      "  assert i.date_time==(1980,0,0,0,0,0) and i.extra==b'' and i.comment==b''\n"
      "  assert (i.internal_attr,i.external_attr,i.volume)==(0,0,0)\n"
      "  names.append('%s %d %d'%(i.filename,i.header_offset+30+len(i.filename),i.file_size))\n"
      "assert z.testzip() is None\n"
      "print('\\n'.join(sorted(names)))\n";
  std::string out;
  ASSERT_EQ(testenv::runPython(script, &out), 0) << out;
  EXPECT_EQ(out, expected);
}

TEST(StoredZip, EmptyAndZeroLengthEntries) {
  const std::string folder = freshFolder("zip-empty");
  ASSERT_TRUE(writeStoredZip({}, folder + "/empty.zip"));
  const std::string bytes = readFile(folder + "/empty.zip");
  // An archive without entries is just the 22-byte end record: a 4-byte signature and 18 zero
  // bytes. The reader gives no directory for it.
  EXPECT_EQ(bytes, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  EXPECT_FALSE(readZipDirectory(folder + "/empty.zip"));

  ASSERT_TRUE(writeStoredZip({TLVZipEntry::fromBytes("a", {}), TLVZipEntry::fromBytes("b", bytesOf("xy"))},
                             folder + "/zero.zip"));
  const auto directory = readZipDirectory(folder + "/zero.zip");
  ASSERT_TRUE(directory);
  // The local header takes 30 bytes and the name 1, so the data of "a" would start at 31. As it is
  // empty, the header of "b" starts there too, and its data at 62.
  EXPECT_EQ(directory->at("a"), (TLVZipRange{31, 0}));
  EXPECT_EQ(directory->at("b"), (TLVZipRange{31 + 31, 2}));
  const std::string zero = readFile(folder + "/zero.zip");
  EXPECT_EQ(zero.substr(14, 12), std::string(12, '\0'));  // CRC and both sizes of the empty entry
}

TEST(StoredZip, DirectoryReaderEdgeCases) {
  const std::string folder = freshFolder("zip-reader");
  ASSERT_TRUE(writeStoredZip({TLVZipEntry::fromBytes("one", bytesOf("1")), TLVZipEntry::fromBytes("two", bytesOf("22"))},
                             folder + "/good.zip"));
  const std::string good = readFile(folder + "/good.zip");
  const size_t end = good.size() - 22;
  // Walks back from the end: 22 bytes of end record, then two directory entries of 46 bytes plus a
  // 3-letter name. The patches below count from these two positions.
  const size_t dir = end - 2 * (46 + 3);
  auto variant = [&](const std::string& name, std::string bytes) {
    writeFile(folder + "/" + name, bytes);
    return readZipDirectory(folder + "/" + name);
  };
  // One byte less than the smallest possible end record.
  EXPECT_FALSE(variant("short", good.substr(good.size() - 21)));
  EXPECT_FALSE(variant("no-end", good.substr(0, end) + std::string(22, 'x')));
  // The end record is found if it starts within the last 65536 bytes: 22 + 65514 just fits, and
  // one byte more does not.
  EXPECT_TRUE(variant("comment-ok", good + std::string(65514, 'c')));
  EXPECT_FALSE(variant("comment-long", good + std::string(65515, 'c')));
  EXPECT_FALSE(readZipDirectory(folder + "/missing.zip"));
  EXPECT_FALSE(readZipDirectory(folder));

  std::string beyond = good;  // the first entry's local header offset points past the end
  // The offset is a little-endian field at byte 42 of the directory entry. These two bytes make it
  // 0xFFF0 = 65520, in a file of 189 bytes. The bad entry is dropped and the other one kept.
  beyond[dir + 42] = '\xF0';
  beyond[dir + 43] = '\xFF';
  const auto skipped = variant("beyond", beyond);
  ASSERT_TRUE(skipped);
  EXPECT_FALSE(skipped->contains("one"));
  EXPECT_TRUE(skipped->contains("two"));

  std::string badName = good;  // "one" → an invalid UTF-8 byte
  badName[dir + 46] = '\xFF';
  const auto renamed = variant("bad-name", badName);
  ASSERT_TRUE(renamed);
  // A name that is not valid UTF-8 becomes an empty key, but the entry stays with its range: 30 +
  // 3 = 33, length 1.
  EXPECT_EQ(renamed->at(""), (TLVZipRange{33, 1}));

  std::string farDir = good;  // the directory offset lies past the end of the file
  // Byte 19 is the top byte of the directory offset in the end record, so the offset jumps to
  // about 2 GB.
  farDir[end + 19] = '\x7F';
  EXPECT_FALSE(variant("far-dir", farDir));
}

TEST(StoredZip, WriterRefusesWhatPassesTheLimitAndKeepsTheOldFile) {
  const std::string folder = freshFolder("zip-limit");
  const std::string big = folder + "/big.bin";
  { std::ofstream(big, std::ios::binary); }
  // The 30-byte local header, the 8 letters of "data.bin" and the contents together come to one
  // byte more than the limit.
  fs::resize_file(big, storedZipLimit - 30 - 8 + 1);  // sparse: no disk space used
  {
    LogCapture log;
    EXPECT_FALSE(writeStoredZip({TLVZipEntry::fromFile("data.bin", big)}, folder + "/out.tlvd"));
    EXPECT_TRUE(log.contains("tlvd_too_big"));
  }
  EXPECT_FALSE(fs::exists(folder + "/out.tlvd"));

  writeFile(folder + "/keep.tlvd", std::string("old"));
  {
    // A new capture for this step, so that the message of the step before can't satisfy the check.
    LogCapture log;
    // The first entry is good and the second names a folder, so the failure comes from a later
    // entry and the old archive must still be whole.
    EXPECT_FALSE(writeStoredZip({TLVZipEntry::fromBytes("a", bytesOf("new")), TLVZipEntry::fromFile("b", folder)},
                                folder + "/keep.tlvd"));
    EXPECT_TRUE(log.contains("tlvd-ZIP nicht schreibbar: "));
  }
  EXPECT_EQ(readFile(folder + "/keep.tlvd"), "old");
  // The writer does not create missing folders for its target.
  EXPECT_FALSE(writeStoredZip({}, folder + "/no/such/folder/x.tlvd"));
  // No temporary file is left behind.
  for (const auto& e : fs::directory_iterator(folder))
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

}  // namespace stored_zip_test
