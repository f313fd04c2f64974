// Reading ADM BWF files: our own writer's files round trip, a foreign BW64 file
// written by a Python script, the failure table and hostile input.
#include "formats/adm/adm_bwf_reader.h"
#include "formats/adm/adm_bwf_writer.h"
#include "formats/adm/adm_common_definitions.h"
#include "core/speaker_layout.h"
#include "formats_fixtures.h"
#include "support/log_capture.h"
#include "support/wave_bytes.h"

#include <gtest/gtest.h>

#include <random>
#include "support/test_env.h"

namespace adm_bwf_reader_test {

using namespace fmt_test;

namespace {

std::vector<int> channelsOf(const TALVENNeutralElement& e) { return e.audio.channels; }

void expectKey(const TALVENNeutralKey& key, double time, float x, float y, float z) {
  EXPECT_NEAR(key.time, time, 1e-9);
  EXPECT_NEAR(key.x, x, 1e-5);
  EXPECT_NEAR(key.y, y, 1e-5);
  EXPECT_NEAR(key.z, z, 1e-5);
}

// A WAVE file with the given axml and chna bodies (none: no chunk) around a little silence.
std::string admFile(const std::string& path, const std::optional<std::string>& axml,
                    const std::optional<std::string>& chna = std::nullopt) {
  std::vector<testenv::WaveChunk> chunks{{"fmt ", testenv::fmtBody(1, 2, 48000, 24), {}}};
  if (chna) chunks.push_back({"chna", *chna, {}});
  if (axml) chunks.push_back({"axml", *axml, {}});
  chunks.push_back({"data", std::string(600, '\0'), {}});
  std::ofstream(path, std::ios::binary) << testenv::waveBytes("RIFF", chunks);
  return path;
}

const std::string kMinimalAFE = R"(<?xml version="1.0"?><ebuCoreMain><coreMetadata><format><audioFormatExtended>
<audioProgramme audioProgrammeName="P"></audioProgramme>
<audioObject audioObjectID="AO_1001"><audioPackFormatIDRef>AP_00039999</audioPackFormatIDRef></audioObject>
</audioFormatExtended></format></coreMetadata></ebuCoreMain>)";

}  // namespace

TEST(ADMBWFReader, ReadsOurOwnFilesBack) {
  const std::string dir = freshFolder("admread/round");
  const std::string bedFile = dir + "/bed.wav";
  const std::string mono = dir + "/mono.wav";
  testenv::writeFloatWav(bedFile, std::vector<std::vector<float>>(6, std::vector<float>(480)));
  testenv::writeFloatWav(mono, {std::vector<float>(480)});
  TALVENNeutralElement bed = bedOf("bed", bedFile, {"L", "R", "C", "LFE", "Ls", "Rs"});
  TALVENNeutralElement moving = element("moving", "object", mono);
  moving.trajectory = {{0, -1, 0, 1, 0}, {0.5, 0, 0.5f, 0, 0}, {1.25, 0.75f, 1, -1, 0}};
  TALVENNeutralElement still = element("still", "object", mono);
  still.trajectory = {{3, 0.25f, 0, 0.5f, 0}};
  const std::string out = dir + "/scene.wav";
  TALVENNeutralScene scene = sceneOf({bed, moving, still}, 2);
  scene.meta.title = "Round trip";
  ASSERT_TRUE(writeADMBWF(scene, out, false));

  const auto read = readADMBWF(out);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->meta.title, "Round trip");
  EXPECT_EQ(read->meta.sampleRate, 48000);
  EXPECT_EQ(read->meta.bitDepth, 24);
  ASSERT_EQ(read->elements.size(), 3u);
  const TALVENNeutralElement& b = read->elements[0];
  EXPECT_EQ(b.id, "AO_1001");
  EXPECT_EQ(b.kind, "bed");
  EXPECT_EQ(channelsOf(b), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(b.speakerLabels, (std::vector<std::string>{"L", "R", "C", "LFE", "Ls", "Rs"}));
  ASSERT_EQ(b.bedPositions.size(), 6u);
  expectKey(b.bedPositions[4], 0, -1, 0, -0.36397f);
  expectKey(b.bedPositions[3], 0, -1, -1, 1);
  EXPECT_EQ(b.audio.fileURL, out);
  const TALVENNeutralElement& m = read->elements[1];
  EXPECT_EQ(m.id, "AO_1007");
  EXPECT_EQ(m.kind, "object");
  EXPECT_EQ(channelsOf(m), std::vector<int>{6});
  ASSERT_EQ(m.trajectory.size(), 3u);
  expectKey(m.trajectory[0], 0, -1, 0, 1);
  expectKey(m.trajectory[1], 0.5, 0, 0.5f, 0);
  expectKey(m.trajectory[2], 1.25, 0.75f, 1, -1);
  const TALVENNeutralElement& s = read->elements[2];
  EXPECT_EQ(s.id, "AO_1008");
  ASSERT_EQ(s.trajectory.size(), 1u);
  expectKey(s.trajectory[0], 0, 0.25f, 0, 0.5f);  // a single block carries no time
  // The scene lasts as long as the file's audio (3 s: the still object's key
  // time when written), not only to its last key read back (1.25 s).
  EXPECT_EQ(read->meta.duration, 3);
}

TEST(ADMBWFReader, ReadsAForeignFile) {
  LogCapture log(TALVENLogLevel::info);
  const std::string path = freshFolder("admread/foreign") + "/foreign.wav";
  ASSERT_EQ(testenv::runPythonFile(testenv::sourceFile("tests/formats/foreign_adm.py"), "'" + path + "'"), 0);
  const auto scene = readADMBWF(path);
  ASSERT_TRUE(scene);
  EXPECT_EQ(scene->meta.title, "Foreign & Co");
  ASSERT_EQ(scene->elements.size(), 4u);  // the object without a pack of its own is left out

  const TALVENNeutralElement& surround = scene->elements[0];
  EXPECT_EQ(surround.kind, "bed");
  EXPECT_EQ(channelsOf(surround), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(surround.speakerLabels, (std::vector<std::string>{"M+030", "M-030", "M+000", "LFE1", "M+110", "M-110"}));
  expectKey(surround.bedPositions[4], 0, -1, 0, -0.36397f);

  const TALVENNeutralElement& side = scene->elements[1];
  EXPECT_EQ(side.kind, "bed");
  EXPECT_EQ(side.id, "AO_1002");
  EXPECT_EQ(channelsOf(side), std::vector<int>{2});  // from the chna, not from the UID's digits
  EXPECT_EQ(side.speakerLabels, std::vector<std::string>{"M+110"});
  ASSERT_EQ(side.bedPositions.size(), 1u);
  expectKey(side.bedPositions[0], 0, -0.9396926f, 0, -0.3420201f);

  const TALVENNeutralElement& flyby = scene->elements[2];
  EXPECT_EQ(flyby.kind, "object");
  EXPECT_EQ(channelsOf(flyby), std::vector<int>{9});
  ASSERT_EQ(flyby.trajectory.size(), 3u);
  expectKey(flyby.trajectory[0], 0, 0.25f, 0.75f, 0.5f);  // "62.5" is no time: 0
  expectKey(flyby.trajectory[1], 0.5, 0.5f, 0, 0.8660254f);  // 24,000 samples at 48 kHz
  expectKey(flyby.trajectory[2], 62.5, -1, 0, 0);
  EXPECT_EQ(scene->meta.duration, 62.5);

  const TALVENNeutralElement& ambience = scene->elements[3];
  EXPECT_EQ(ambience.kind, "object");  // HOA
  EXPECT_EQ(channelsOf(ambience), std::vector<int>{7});
  ASSERT_EQ(ambience.trajectory.size(), 1u);
  expectKey(ambience.trajectory[0], 0, 0, 0, 1);  // no position: the polar defaults
  EXPECT_TRUE(log.contains("ADM parsed → TALVENNeutralScene \"Foreign & Co\" — 2 beds, 2 objects, 9ch, 62.5s"));
}

TEST(ADMBWFReader, PiecesOfTheFormat) {
  const std::pair<const char*, double> times[] = {
      {"00:01:02.50000", 62.5}, {"00:00:00.24000S48000", 0.5}, {"01:00:02.00480S96000", 3602.005},
      {"62.5", 0},              {"", 0},                        {"00:00:xx", 0},
      {"00:00:01.5S0", 0},      {"::00:00:03.25", 3.25}};
  for (const auto& [text, seconds] : times) EXPECT_NEAR(admRTime(text), seconds, 1e-9) << text;

  std::string chna = testenv::le(2, 2) + testenv::le(3, 2);
  for (const auto& [index, uid] : {std::pair{1, "ATU_00000001"}, {2, "\0ATU_0002  \0"}, {5, "ATU_00000009"}})
    chna += testenv::le(index, 2) + std::string(uid, 12) + std::string(14 + 11 + 1, 'x');
  const auto bytes = [](const std::string& s) { return std::optional<std::vector<uint8_t>>(std::in_place, s.begin(), s.end()); };
  EXPECT_EQ(parseChnaTable(bytes(chna)),
            (std::map<std::string, int>{{"ATU_00000001", 0}, {"ATU_0002", 1}, {"ATU_00000009", 4}}));
  EXPECT_EQ(parseChnaTable(bytes(chna.substr(0, 4 + 40 + 39))).size(), 1u);  // only whole entries
  EXPECT_TRUE(parseChnaTable(bytes("ab")).empty());
  EXPECT_TRUE(parseChnaTable(std::nullopt).empty());

  // Every common pack lists as many channels as its layout has speakers.
  for (const std::string_view key : speakerLayoutTableKeys) {
    const auto pack = admPackFormatID(key);
    if (!pack) continue;
    const auto channels = admCommonPackChannels(*pack);
    ASSERT_TRUE(channels) << key;
    EXPECT_EQ(channels->size(), speakerLayout(key).size()) << key;
    for (const std::string& id : *channels) EXPECT_TRUE(admCommonChannel(id)) << id;
  }
  EXPECT_FALSE(admCommonChannel("AC_00010007"));
  EXPECT_EQ(admCommonChannel("ac_0001000d")->label, "U+030");
}

TEST(ADMBWFReader, FailureTable) {
  LogCapture log;
  const std::string dir = freshFolder("admread/fail");
  EXPECT_FALSE(readADMBWF(admFile(dir + "/plain.wav", std::nullopt)));
  EXPECT_TRUE(log.has(TALVENLogLevel::warning, "ADM: keine axml im File — kein ADM-BWF: plain.wav"));
  log.clear();
  EXPECT_FALSE(readADMBWF(admFile(dir + "/latin1.wav", std::string("<a>\xE9t\xE9</a>"))));
  EXPECT_TRUE(log.has(TALVENLogLevel::warning, "ADM: keine axml im File — kein ADM-BWF: latin1.wav"));
  EXPECT_FALSE(readADMBWF(admFile(dir + "/broken.wav", std::string("<ebuCoreMain><unclosed></ebuCoreMain>"))));
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "ADM: XML nicht parsebar"));
  EXPECT_FALSE(readADMBWF(admFile(dir + "/other.wav", std::string("<ebuCoreMain><format></format></ebuCoreMain>"))));
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "ADM: kein audioFormatExtended"));
  const auto empty = readADMBWF(admFile(dir + "/empty.wav", kMinimalAFE));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->elements.empty());
  EXPECT_EQ(empty->meta.title, "P");
  EXPECT_FALSE(readADMBWF(dir + "/missing.wav"));
}

TEST(ADMBWFReader, HostileInput) {
  LogCapture log;
  const std::string dir = freshFolder("admread/hostile");
  {
    SCOPED_TRACE("billion laughs");
    std::string doctype = "<!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    for (int i = 1; i <= 9; ++i) {
      doctype += "<!ENTITY lol" + std::to_string(i) + " \"";
      for (int k = 0; k < 10; ++k) doctype += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
      doctype += "\">";
    }
    doctype += "]>";
    const std::string text = "<?xml version=\"1.0\"?>" + doctype +
                             "<ebuCoreMain><coreMetadata><format><audioFormatExtended>"
                             "<audioProgramme audioProgrammeName=\"&lol9;\"></audioProgramme>"
                             "</audioFormatExtended></format></coreMetadata></ebuCoreMain>";
    const auto scene = readADMBWF(admFile(dir + "/lol.wav", text));
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->meta.title, "&lol9;");  // left as written, never expanded
  }
  {
    SCOPED_TRACE("nesting");
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "<a>";
    for (int i = 0; i < 300; ++i) deep += "</a>";
    log.clear();
    EXPECT_FALSE(readADMBWF(admFile(dir + "/deep.wav", deep)));
    EXPECT_TRUE(log.has(TALVENLogLevel::error, "ADM: XML nicht parsebar"));
    std::string fine;
    for (int i = 0; i < 200; ++i) fine += "<a>";
    for (int i = 0; i < 200; ++i) fine += "</a>";
    EXPECT_TRUE(parseXMLDocument(fine));
  }
  {
    SCOPED_TRACE("a chna size past the end of the file");
    std::vector<testenv::WaveChunk> chunks{{"fmt ", testenv::fmtBody(1, 2, 48000, 24), {}},
                                           {"axml", kMinimalAFE, {}},
                                           {"chna", std::string(44, '\0'), 0x7FFFFFF0u}};
    const std::string path = dir + "/liar.wav";
    std::ofstream(path, std::ios::binary) << testenv::waveBytes("RIFF", chunks);
    EXPECT_TRUE(readADMBWF(path));
  }
}

// Thousands of byte flips and cuts of a valid file: the reader gives a scene or
// nothing, never a crash (the address sanitizer build runs this too).
TEST(ADMBWFReader, MutatedFilesNeverCrash) {
  LogCapture log(TALVENLogLevel::error);
  const std::string dir = freshFolder("admread/mutate");
  const std::string source = dir + "/foreign.wav";
  ASSERT_EQ(testenv::runPythonFile(testenv::sourceFile("tests/formats/foreign_adm.py"), "'" + source + "'"), 0);
  const std::string original = readFile(source);
  std::mt19937 random(2024);
  const std::string path = dir + "/mutant.wav";
  int read = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string bytes = original;
    if (round % 5 == 4) {
      bytes.resize(std::uniform_int_distribution<size_t>(0, bytes.size())(random));
    } else {
      const int flips = std::uniform_int_distribution<int>(1, 8)(random);
      for (int f = 0; f < flips; ++f)
        bytes[std::uniform_int_distribution<size_t>(0, bytes.size() - 1)(random)] =
            static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    read += readADMBWF(path).has_value();
    if (round % 200 == 0) log.clear();
  }
  EXPECT_GT(read, 0);
}

}  // namespace adm_bwf_reader_test
