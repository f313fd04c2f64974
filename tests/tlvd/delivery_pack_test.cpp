// Packing an export: the manifest and spatial.json rewritten for delivery, the
// entries in their order with the data streamed from its file, and the
// failures when a file the package needs is missing.
#include "support/allocation_counter.h"
#include "support/log_capture.h"
#include "tlvd/delivery_pack.h"
#include "tlvd/stored_zip.h"
#include "tlvd_fixture.h"

#include <gtest/gtest.h>

namespace delivery_pack_test {

using namespace tlvdtest;
using nlohmann::json;

TEST(DeliveryManifest, SetsCodecDeliveryEnvelopeAndLoudness) {
  struct Case {
    std::string name, input, codec;
    json loudness;
    std::string expected;  // JSON, or the input itself when it must come back unchanged
  };
  const json measured = {{"ref", "stereo"}, {"lufs", -14.2}};
  const std::vector<Case> cases{
      {"pcm24 keeps an earlier bit rate but writes none", R"({"audio":{"bitrate_kbps":64,"rate":48000},"title":"T"})",
       "pcm24", json::object(),
       R"({"audio":{"bitrate_kbps":64,"codec":"pcm24","rate":48000},"delivery":{"mode":"packed","slice_sec":4.0},
           "envelope":{"columns":400,"fields":7},"title":"T"})"},
      {"opus with loudness", "{}", "opus", measured,
       R"({"audio":{"bitrate_kbps":96,"codec":"opus"},"delivery":{"mode":"packed","slice_sec":4.0},
           "envelope":{"columns":400,"fields":7},"loudness":{"lufs":-14.2,"ref":"stereo"}})"},
      {"audio of another type is replaced", R"({"audio":"x"})", "pcm16", json::object(),
       R"({"audio":{"codec":"pcm16"},"delivery":{"mode":"packed","slice_sec":4.0},
           "envelope":{"columns":400,"fields":7}})"},
      {"not JSON", "{nope", "opus", measured, "{nope"},
      {"not an object", "[1,2]", "opus", measured, "[1,2]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = updateDeliveryManifest(c.input, c.codec, 96, 4.0, c.loudness);
    if (c.expected == c.input) {
      EXPECT_EQ(out, c.input);
    } else {
      EXPECT_EQ(json::parse(out), json::parse(c.expected));
      EXPECT_EQ(out, json::parse(c.expected).dump(2));  // pretty, sorted keys
    }
  }
}

TEST(DeliverySpatial, DropsFileNamesAndWritesCompactSortedJSON) {
  struct Case {
    std::string name, input, expected;
  };
  const std::vector<Case> cases{
      {"file names removed",
       R"({"version":"1","tracks":[{"id":"a","filename":"a.wav","original_name":"A.wav","name":"A"},{"id":"b"}]})",
       R"({"tracks":[{"id":"a","name":"A"},{"id":"b"}],"version":"1"})"},
      {"no tracks", R"({"version":"1"})", R"({"version":"1"})"},
      {"a track that is no object", R"({"tracks":[{"filename":"a.wav"},3]})", R"({"tracks":[{"filename":"a.wav"},3]})"},
      {"not JSON", "{", "{"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rewriteSpatialForDelivery(c.input), c.expected);
  }
}

namespace {

// A project folder with written slices: spatial.json beside "slices".
std::string slicedFolder(const std::string& name) {
  const std::string folder = freshFolder(name);
  writeFile(folder + "/spatial.json", std::string(R"({"tracks":[{"id":"a","filename":"a.wav"}]})"));
  writeFile(folder + "/slices/index.json", std::string(R"({"list":[]})"));
  writeFile(folder + "/slices/data.tlvd", std::string("TLVS-data"));
  writeFile(folder + "/slices/envelope.bin", std::string("TLVE"));
  return folder;
}

}  // namespace

// The entries in the package's order, the cover of the project folder among
// them, judged by Info-ZIP and by our own directory reader.
TEST(DeliveryPack, WritesTheEntriesInOrder) {
  ASSERT_TRUE(testenv::toolInstalled("unzip"));
  const std::string folder = slicedFolder("pack-order");
  writeFile(folder + "/cover.png", std::string("png"));
  const std::string archive = folder + "/../pack-order.tlvd";
  LogCapture log;
  ASSERT_TRUE(packDelivery(folder + "/slices", "{}", archive));
  EXPECT_TRUE(log.contains("tlvd geschrieben: pack-order.tlvd (0 MB)"));
  EXPECT_NE(testenv::commandOutput("unzip -t " + quoted(archive)).find("No errors detected"), std::string::npos);
  EXPECT_EQ(testenv::commandOutput("unzip -Z1 " + quoted(archive)),
            "manifest.json\nindex.json\nspatial.json\nenvelope.bin\ncover.png\ndata.bin\n");
  EXPECT_EQ(testenv::commandOutput("unzip -p " + quoted(archive) + " spatial.json"), R"({"tracks":[{"id":"a"}]})");
  const auto directory = readZipDirectory(archive);
  ASSERT_TRUE(directory);
  const TLVZipRange data = directory->at("data.bin");
  EXPECT_EQ(readFile(archive).substr(data.offset, data.length), "TLVS-data");
}

TEST(DeliveryPack, RefusesAFolderWithoutItsFiles) {
  struct Case {
    std::string name, removed, line;
  };
  const std::vector<Case> cases{
      {"no data", "slices/data.tlvd", "tlvd: data.tlvd/index.json fehlen"},
      {"no index", "slices/index.json", "tlvd: data.tlvd/index.json fehlen"},
      {"no spatial.json", "spatial.json", "tlvd ABBRUCH: spatial.json fehlt unter "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = slicedFolder("pack-missing");
    fs::remove(folder + "/" + c.removed);
    const std::string archive = folder + "/../pack-missing.tlvd";
    fs::remove(archive);
    LogCapture log;
    EXPECT_FALSE(packDelivery(folder + "/slices", "{}", archive));
    EXPECT_TRUE(log.contains(c.line));
    EXPECT_FALSE(fs::exists(archive));
  }
}

// The data file is streamed: a 256 MiB data file never needs a large
// allocation (the file is sparse, so the test needs no disk for its input).
TEST(DeliveryPack, StreamsALargeDataFile) {
  if (!testalloc::available) GTEST_SKIP() << "the sanitizer owns operator new";
  const std::string folder = slicedFolder("pack-large");
  fs::resize_file(folder + "/slices/data.tlvd", uint64_t{256} << 20);
  const std::string archive = folder + "/../pack-large.tlvd";
  LogCapture log;
  testalloc::startRecording();
  const bool packed = packDelivery(folder + "/slices", "{}", archive);
  const size_t largest = testalloc::largestRequest();
  fs::remove(archive);
  ASSERT_TRUE(packed);
  EXPECT_LE(largest, size_t{16} << 20);
  EXPECT_TRUE(log.contains("tlvd geschrieben: pack-large.tlvd (256 MB)"));
}

}  // namespace delivery_pack_test
