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
  // Beyond the speakers, inside the project's room.
  moving.trajectory = {{0.25, -4, 0, 3, 0}, {0.5, 0, 0.5f, 0, 0}, {1.25, 0.75f, 2.5f, -5, 0}};
  TALVENNeutralElement still = element("still", "object", mono);
  still.trajectory = {{3, 0.25f, 0, 0.5f, 0}};
  const std::string out = dir + "/scene.wav";
  TALVENNeutralScene scene = sceneOf({bed, moving, still}, 2);
  scene.meta.title = "Round trip";
  ASSERT_TRUE(writeADMBWF(scene, out, false));
  EXPECT_EQ(bs2076Problems(out), "");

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
  expectKey(m.trajectory[0], 0.25, -4, 0, 3);
  expectKey(m.trajectory[1], 0.5, 0, 0.5f, 0);
  expectKey(m.trajectory[2], 1.25, 0.75f, 2.5f, -5);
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
  // Blocks without a duration move nowhere: each holds until the next one's
  // start and jumps there. Objects stand in the project's room (±5).
  // The first block ("62.5" is no time: 0) holds until the second starts.
  ASSERT_EQ(flyby.trajectory.size(), 4u);
  expectKey(flyby.trajectory[0], 0.5, 1.25f, 3.75f, 2.5f);
  expectKey(flyby.trajectory[1], 0.5, 2.5f, 0, 4.330127f);  // 24,000 samples at 48 kHz
  expectKey(flyby.trajectory[2], 62.5, 2.5f, 0, 4.330127f);
  expectKey(flyby.trajectory[3], 62.5, -5, 0, 0);
  EXPECT_EQ(scene->meta.duration, 62.5);

  const TALVENNeutralElement& ambience = scene->elements[3];
  EXPECT_EQ(ambience.kind, "object");  // HOA
  EXPECT_EQ(channelsOf(ambience), std::vector<int>{7});
  ASSERT_EQ(ambience.trajectory.size(), 1u);
  expectKey(ambience.trajectory[0], 0, 0, 0, 5);  // no position: the polar defaults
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
                                           {"data", std::string(600, '\0'), {}},
                                           {"chna", std::string(44, '\0'), 0x7FFFFFF0u}};
    const std::string path = dir + "/liar.wav";
    std::ofstream(path, std::ios::binary) << testenv::waveBytes("RIFF", chunks);
    EXPECT_TRUE(readADMBWF(path));
  }
}

namespace {

// A document of one Objects object per entry of `objects`, each over its own
// track; every object refers to the channel format its entry names, and each
// channel format of `formats` holds the given blocks.
std::string objectsDocument(const std::vector<std::string>& objects,
                            const std::vector<std::pair<std::string, std::string>>& formats) {
  std::string x = "<?xml version=\"1.0\"?><ebuCoreMain><coreMetadata><format><audioFormatExtended>\n";
  for (size_t i = 0; i < objects.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    x += "<audioObject audioObjectID=\"AO_" + n + "\" audioObjectName=\"o" + n + "\" start=\"00:00:00.00000\" "
         "duration=\"00:00:04.00000\"><audioPackFormatIDRef>AP_" + n + "</audioPackFormatIDRef>"
         "<audioTrackUIDRef>ATU_00000001</audioTrackUIDRef></audioObject>\n"
         "<audioPackFormat audioPackFormatID=\"AP_" + n + "\" typeDefinition=\"Objects\">"
         "<audioChannelFormatIDRef>" + objects[i] + "</audioChannelFormatIDRef></audioPackFormat>\n";
  }
  for (const auto& [id, blocks] : formats)
    x += "<audioChannelFormat audioChannelFormatID=\"" + id + "\" typeDefinition=\"Objects\">" + blocks +
         "</audioChannelFormat>\n";
  return x + "</audioFormatExtended></format></coreMetadata></ebuCoreMain>";
}

std::string block(const std::string& rtime, const std::string& duration, const std::string& inner) {
  static int number = 0;
  return "<audioBlockFormat audioBlockFormatID=\"AB_" + std::to_string(++number) + "\" rtime=\"" + rtime +
         "\" duration=\"" + duration + "\">" + inner + "</audioBlockFormat>";
}

// "00:00:ss.sssss" of a time below a minute given in milliseconds.
std::string secondsText(int ms) {
  char text[32];
  std::snprintf(text, sizeof text, "00:00:%02d.%03d00", ms / 1000, ms % 1000);
  return text;
}

std::string cartesian(const std::string& x, const std::string& y, const std::string& z) {
  return "<cartesian>1</cartesian><position coordinate=\"X\">" + x + "</position><position coordinate=\"Y\">" + y +
         "</position><position coordinate=\"Z\">" + z + "</position>";
}

}  // namespace

// Foreign blocks read as BS.2076 times them: the trajectory's positionAt
// equals our own BS.2076 checker's reading of the same blocks at every 10 ms.
TEST(ADMBWFReader, BlocksMoveAsBS2076TimesThem) {
  const std::string dir = freshFolder("admread/blocks");
  const std::string blocks =
      block("00:00:00.00000", "00:00:00.50000", cartesian("-1", "1", "0")) +
      block("00:00:00.50000", "00:00:01.00000", cartesian("1", "1", "0")) +  // glides over its second
      block("00:00:01.50000", "00:00:01.00000",
            cartesian("1", "-1", "0.5") + "<jumpPosition interpolationLength=\"0.25\">1</jumpPosition>") +
      block("00:00:02.50000", "00:00:00.50000", cartesian("0", "0", "1") + "<jumpPosition>1</jumpPosition>") +
      block("00:00:03.50000", "00:00:00.50000", cartesian("-0.5", "0.5", "0"));  // after a gap
  const std::string path = admFile(dir + "/blocks.wav", objectsDocument({"AC_1"}, {{"AC_1", blocks}}));
  const nlohmann::json reading = bs2076Reading(path, true);
  ASSERT_EQ(reading["objects"].size(), 1u);
  const auto scene = readADMBWF(path);
  ASSERT_TRUE(scene);
  ASSERT_EQ(scene->elements.size(), 1u);
  EXPECT_LE(largestPositionError(reading["objects"]["AO_1"], scene->elements[0]), 1e-3);
}

// Numbers as xs:float writes them: a leading "+" and exponents are read;
// values that are not finite are no position (0), and Cartesian values beyond
// BS.2076's ±1 are held at the cube's walls.
TEST(ADMBWFReader, OddNumbers) {
  const std::string dir = freshFolder("admread/numbers");
  const struct {
    const char* coordinate;
    const char* text;
    TALVENPosition expected;  // in the project's room
  } cases[] = {
      {"X", "+1", {5, 0, 0}},        {"X", "1e3", {5, 0, 0}},     {"X", "-1E-1", {-0.5f, 0, 0}},
      {"X", "nan", {0, 0, 0}},       {"X", "inf", {0, 0, 0}},     {"X", "-inf", {0, 0, 0}},
      {"X", "-0", {0, 0, 0}},        {"X", "+-1", {0, 0, 0}},     {"X", " +0.5 ", {2.5f, 0, 0}},
      {"azimuth", "+30", {-2.5f, 0, 4.330127f}}, {"azimuth", "nan", {0, 0, 5}},
      {"elevation", "+90", {0, 5, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.coordinate) + " = \"" + c.text + "\"");
    const std::string position = std::string("<position coordinate=\"") + c.coordinate + "\">" + c.text + "</position>";
    const std::string inner = std::string_view(c.coordinate).size() == 1 ? "<cartesian>1</cartesian>" + position : position;
    const std::string doc =
        objectsDocument({"AC_1"}, {{"AC_1", "<audioBlockFormat audioBlockFormatID=\"AB_1\">" + inner + "</audioBlockFormat>"}});
    const auto scene = readADMBWF(admFile(dir + "/n.wav", doc));
    ASSERT_TRUE(scene);
    ASSERT_EQ(scene->elements.size(), 1u);
    ASSERT_EQ(scene->elements[0].trajectory.size(), 1u);
    expectKey(scene->elements[0].trajectory[0], 0, c.expected.x, c.expected.y, c.expected.z);
  }
}

// A file built to amplify: every object refers to one channel format of many
// blocks. Its blocks are read once and the scene is refused by the key cap
// with its log line, fast and without running out of memory; ten times as
// many objects never abort.
TEST(ADMBWFReader, SharedBlocksAreCapped) {
  LogCapture log;
  const std::string dir = freshFolder("admread/shared");
  std::string blocks;
  for (int b = 0; b < 20000; ++b)
    blocks += block(secondsText(b), "00:00:00.00100", cartesian("0." + std::to_string(b % 7), "0", "0"));
  for (const size_t count : {size_t{1000}, size_t{10000}}) {
    SCOPED_TRACE(std::to_string(count) + " objects");
    log.clear();
    const std::string doc = objectsDocument(std::vector<std::string>(count, "AC_1"), {{"AC_1", blocks}});
    EXPECT_FALSE(readADMBWF(admFile(dir + "/shared.wav", doc)));
    EXPECT_EQ(log.startingWith("ADM: mehr als " + std::to_string(doc.size() / 12) + " Positionen für " +
                               std::to_string(doc.size()) + " Bytes XML — Datei abgelehnt")
                  .size(),
              1u);
  }
  // The same blocks for a few objects are read whole.
  const auto few = readADMBWF(admFile(dir + "/few.wav", objectsDocument({"AC_1", "AC_1", "AC_1"}, {{"AC_1", blocks}})));
  ASSERT_TRUE(few);
  ASSERT_EQ(few->elements.size(), 3u);
  EXPECT_EQ(few->elements[2].trajectory, few->elements[0].trajectory);
  EXPECT_GT(few->elements[0].trajectory.size(), 10000u);
}

// A chna entry of track index 0 names no track; a file whose odd chunk lacks
// its pad byte hides its audio and is refused rather than read as a scene of
// no length.
TEST(ADMBWFReader, BrokenChunks) {
  LogCapture log;
  const std::string dir = freshFolder("admread/chunks");
  std::string chna = testenv::le(2, 2) + testenv::le(2, 2);
  for (const auto& [index, uid] : {std::pair{0, "ATU_00000001"}, {2, "ATU_00000002"}})
    chna += testenv::le(index, 2) + std::string(uid, 12) + std::string(14 + 11 + 1, '\0');
  std::string doc = objectsDocument({"AC_1", "AC_1"}, {{"AC_1", "<audioBlockFormat audioBlockFormatID=\"AB_1\"/>"}});
  const size_t second = doc.find("ATU_00000001", doc.find("AO_2"));
  doc.replace(second, 12, "ATU_00000002");
  const auto scene = readADMBWF(admFile(dir + "/zero.wav", doc, chna));
  ASSERT_TRUE(scene);
  ASSERT_EQ(scene->elements.size(), 2u);
  EXPECT_EQ(channelsOf(scene->elements[0]), std::vector<int>{});
  EXPECT_EQ(channelsOf(scene->elements[1]), std::vector<int>{1});

  if (doc.size() % 2 == 0) doc += ' ';  // an odd axml
  const std::string unpadded = dir + "/unpadded.wav";
  std::string bytes = testenv::waveBytes("RIFF", {{"fmt ", testenv::fmtBody(1, 2, 48000, 24), {}},
                                                  {"axml", doc, {}},
                                                  {"data", std::string(600, '\0'), {}}});
  bytes.erase(bytes.find("data") - 1, 1);  // the pad byte after the axml
  std::ofstream(unpadded, std::ios::binary) << bytes;
  EXPECT_FALSE(readADMBWF(unpadded));
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "ADM: kein data-Chunk gefunden — Datei abgelehnt: unpadded.wav"));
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
