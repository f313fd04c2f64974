// ADM BWF files judged by independent readers: a Python walk of the chunks with
// its ID cross-check, xmllint, mediainfo, ffprobe and sox; the profile's master
// bed, reduction and temporary folder; failures and cancels.
#include "core/folders.h"
#include "core/jobs.h"
#include "formats/adm/adm_bwf_writer.h"
#include "formats_fixtures.h"
#include "project/path_adm.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <cmath>
#include <nlohmann/json.hpp>
#include "support/test_env.h"

namespace adm_bwf_writer_test {

using namespace fmt_test;

namespace {

// Channel order in which the 5.1 bed test writes its planes: index 3 is LFE and 4 and 5 are the
// surrounds, so the expected samples further down follow from this order.
const std::vector<std::string> k51{"L", "R", "C", "LFE", "Ls", "Rs"};

// The Python checker's verdict: "ok <channels> <chna entries> <bext bytes>";
// our BS.2076-2 checker must find nothing wrong too.
std::string checked(const std::string& path) {
  // Both checks below are EXPECTs, so the verdict is returned even after a failure; the caller's
  // comparison with the "ok ..." text then fails as well and prints what the checker said.
  std::string out;
  EXPECT_EQ(testenv::runPythonFile(testenv::sourceFile("tests/formats/adm_check.py"), "'" + path + "'", &out), 0) << out;
  EXPECT_EQ(bs2076Problems(path), "") << path;
  return out;
}

// Call checked() on the same path first. The .axml file read here does not come from the writer:
// the failure test removes only its good WAV after a successful write and still counts just two
// entries in the folder.
void expectValidXML(const std::string& path) {
  std::string out;
  EXPECT_EQ(testenv::run("xmllint --noout '" + path + ".axml' 2>&1", &out), 0) << out;
}

// Returns the list of tracks, one for the container and one per stream. Output that is no JSON
// makes parse() throw, which ends the test as a failure.
nlohmann::json mediainfo(const std::string& path) {
  const auto doc = nlohmann::json::parse(testenv::commandOutput("mediainfo --Output=JSON '" + path + "'"));
  return doc["media"]["track"];
}

// The first track of mediainfo's list whose @type is `type`.
nlohmann::json trackOf(const nlohmann::json& tracks, const std::string& type) {
  // Without a match the caller gets a null value, and value() on null throws, so a missing track
  // cannot pass unnoticed.
  for (const auto& track : tracks)
    if (track.value("@type", "") == type) return track;
  return {};
}

// The temporary base's folders whose names start with `prefix`.
QStringList tempFolders(const QString& prefix) {
  // Callers take this list before and after an export and compare the two, so a folder left behind
  // shows up by name. Another process working in the same base at that moment would change the
  // list too.
  return QDir(talvenTempFolder()).entryList({prefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot);
}

// Each value is a whole number of 24-bit steps: with a whole-number scale, frame f reads back as
// scale * (f % 1000). Frame 999 gives 999 at scale 1 and -1998 at scale -2, with nothing lost to
// rounding.
std::vector<float> ramp(size_t frames, float scale) {
  std::vector<float> v(frames);
  for (size_t f = 0; f < frames; ++f) v[f] = scale * static_cast<float>(f % 1000) / 8388608.0f;
  return v;
}

}  // namespace

// Written without the profile, a stereo object stays one object with two tracks: no master is
// added and the pair is not split, hence two channels, two chna entries and one object below.
TEST(ADMBWFWriter, StereoObjectJudged) {
  // A missing tool fails the test here instead of letting the judgements below fail for an unclear
  // reason.
  for (const char* tool : {"xmllint", "mediainfo", "ffprobe", "sox"}) ASSERT_TRUE(testenv::toolInstalled(tool));
  LogCapture log(TALVENLogLevel::info);
  const std::string dir = freshFolder("adm/stereo");
  const std::string in = dir + "/pair.wav";
  // The two planes differ in sign and slope, so swapped channels would show in the sample checks.
  testenv::writeFloatWav(in, {ramp(4800, 1), ramp(4800, -2)});
  TALVENNeutralElement pair = element("pair", "object", in, 2);
  // The ampersand has to be escaped in the XML; written raw, it would make xmllint reject the
  // document.
  pair.name = "Pair & Co";
  pair.trajectory = {{0, -1, 0, 1, 0}, {0.05, 1, 0, 1, 0}};
  TALVENNeutralScene scene = sceneOf({pair}, 0.1);
  scene.meta.title = "Session 7";
  const std::string out = dir + "/out.wav";
  ASSERT_TRUE(writeADMBWF(scene, out, false));

  EXPECT_EQ(checked(out), "ok 2 2 640\n");
  expectValidXML(out);
  EXPECT_EQ(ffprobe(out, "codec_name,channels"), "pcm_s24le\n2\n");
  // Skips the chunk's four-byte ID and four-byte size. The 84 bytes are two 16-bit counts and two
  // entries of 40 bytes, each a 2-byte track index, a 12-byte UID, a 14-byte track reference, an
  // 11-byte pack reference and one byte of padding. So the UIDs start at 4 + 2 = 6 and 44 + 2 =
  // 46.
  const std::string chna = readFile(out).substr(readFile(out).find("chna") + 8, 84);
  EXPECT_EQ(chna.substr(6, 12), "ATU_00000001");
  EXPECT_EQ(chna.substr(18, 14), "AT_00031001_01");
  EXPECT_EQ(chna.substr(32, 11), "AP_00031001");
  EXPECT_EQ(chna.substr(46, 12), "ATU_00000002");
  // The second track names the same pack as the first: the pair is one pack of two channels, not
  // two mono packs.
  EXPECT_EQ(chna.substr(72, 11), "AP_00031001");
  const auto samples = soxSamples(out, 2);
  EXPECT_EQ(samples[0][999], 999);
  EXPECT_EQ(samples[1][999], -1998);

  const auto tracks = mediainfo(out);
  const auto general = trackOf(tracks, "General");
  const auto audio = trackOf(tracks, "Audio");
  const auto adm = audio["extra"];
  EXPECT_EQ(audio.value("Channels", ""), "2") << audio.dump(1);
  EXPECT_TRUE(adm.value("Metadata_Format", "").starts_with("ADM")) << adm.dump(1);
  EXPECT_EQ(adm.value("NumberOfObjects", ""), "1");
  EXPECT_EQ(adm.value("NumberOfTrackUIDs", ""), "2");
  // mediainfo reports what it objects to under keys that start with "Conformance", so a clean file
  // must have none.
  for (const auto& [key, value] : adm.items()) EXPECT_FALSE(key.starts_with("Conformance")) << key << value.dump();
  // The bext loudness fields say "not set"; mediainfo shows a field only when it holds a value.
  for (const char* field : {"LoudnessValue", "LoudnessRange", "MaxTruePeakLevel", "MaxMomentaryLoudness",
                            "MaxShortTermLoudness"})
    EXPECT_FALSE(adm.contains(field)) << field << " " << adm.value(field, "");
  EXPECT_EQ(general.value("Description", ""), "Session 7");
  EXPECT_EQ(general.value("Producer", ""), "TALVEN");
  EXPECT_EQ(general.value("Encoded_Library_Settings", ""), "A=PCM,F=48000,W=24,M=multi,T=TALVEN");
  // The size in the log line must be that of the XML that checked() took out of the file, to the
  // byte.
  EXPECT_TRUE(log.has(TALVENLogLevel::info, "ADM-BWF geschrieben: out.wav — 2ch, 0.1s, RIFF, axml " +
                                                std::to_string(readFile(out + ".axml").size()) + "B"));
}

// Objects written as BS.2076 defines motion: the position a BS.2076 reader
// computes from the blocks at every 10 ms is the trajectory's, every block
// fits its interpolation, and every coordinate lies in the cube.
TEST(ADMBWFWriter, MotionReadsAsTheTrajectory) {
  const std::string dir = freshFolder("adm/motion");
  const std::string in = dir + "/mono.wav";
  testenv::writeFloatWav(in, {std::vector<float>(48000 * 3, 0.25f)});
  std::vector<TALVENNeutralKey> circle;
  // Key 39 sits at 0.075 * 39 = 2.925 s and at the full angle, so the circle closes on its first
  // point and the last position is held for the remaining 0.075 s.
  for (int k = 0; k < 40; ++k) {
    const double a = 2 * M_PI * k / 39;
    circle.push_back({0.075 * k, static_cast<float>(3 * std::sin(a)), 0.5f, static_cast<float>(3 * std::cos(a)), 0});
  }
  // Each case covers a different edge: positions right on both walls, many short blocks, a path
  // that starts late and whose last key leaves no time to hold, and an object that never moves.
  const struct {
    const char* what;
    std::vector<TALVENNeutralKey> keys;
  } cases[] = {
      {"a sweep from hard left to hard right", {{0, -5, 0, 5, 0}, {3, 5, 0, 5, 0}}},
      {"a circle of 40 keys at radius 3", circle},
      {"a last key at the clip's end", {{0.5, 0, 0, 5, 0}, {1.5, 2, 1, -2, 0}, {3, -4, 0, 0, 0}}},
      {"a single key", {{1, 2.5f, 1, -1, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TALVENNeutralElement object = element("o", "object", in);
    object.trajectory = c.keys;
    // All cases write to the same path, so from the second on the export also has to replace an
    // existing file.
    const std::string out = dir + "/out.wav";
    ASSERT_TRUE(writeADMBWF(sceneOf({object}, 3), out, false));
    const nlohmann::json reading = bs2076Reading(out, true);
    EXPECT_EQ(reading["problems"], nlohmann::json::array()) << reading["problems"].dump(1);
    ASSERT_EQ(reading["objects"].size(), 1u);
    // The objects are keyed, not indexed, so the only one is reached through begin(); the size
    // check above has to stop the test first if there is none.
    const nlohmann::json& read = reading["objects"].begin().value();
    // One position every 10 ms over 3 s with both ends included: 300 steps, 301 positions.
    EXPECT_EQ(read["positions"].size(), 301u);
    // The XML rounds coordinates to six decimals and times to five, so this limit leaves room for
    // rounding but not for a block that jumps or starts at the wrong key.
    EXPECT_LE(largestPositionError(read, object), 1e-3);
  }
}

TEST(ADMBWFWriter, ProfileShapesTheScene) {
  LogCapture log(TALVENLogLevel::info);
  const std::string dir = freshFolder("adm/profile");
  // Taken before the first export and compared after the last, so a folder left by any of the
  // blocks below fails the test.
  const QStringList before = tempFolders(QStringLiteral("adm-"));

  {
    SCOPED_TRACE("a stereo object under the profile: a silent master and two mono objects");
    const std::string in = dir + "/pair.wav";
    testenv::writeFloatWav(in, {ramp(4800, 1), ramp(4800, 1)});
    TALVENNeutralElement pair = element("pair", "object", in, 2);
    pair.name = "Pair";
    const std::string out = dir + "/pair_out.wav";
    ASSERT_TRUE(writeADMBWF(sceneOf({pair}, 0.1), out, true));
    // Ten channels of the 7.1.2 master, present even without a bed, plus one for each half of the
    // split pair.
    EXPECT_EQ(checked(out), "ok 12 12 640\n");
    expectValidXML(out);
    const std::string axml = readFile(out + ".axml");
    EXPECT_NE(axml.find(R"(audioObjectName="Master")"), std::string::npos);
    EXPECT_NE(axml.find(R"(audioObjectName="Pair L")"), std::string::npos);
    EXPECT_NE(axml.find(R"(audioObjectName="Pair R")"), std::string::npos);
    EXPECT_NE(axml.find("<speakerLabel>RC_Lts</speakerLabel>"), std::string::npos);
    const auto samples = soxSamples(out, 12);
    // The master comes first, on channels 0 to 9, and must be digital silence; the first split
    // object follows on channel 10.
    for (size_t c = 0; c < 10; ++c) EXPECT_EQ(samples[c], std::vector<int32_t>(4800, 0)) << c;
    EXPECT_EQ(samples[10][999], 999);
    EXPECT_TRUE(log.has(TALVENLogLevel::info, "Dolby-Bett: 0/10 Kanäle belegt"));
  }
  {
    SCOPED_TRACE("a 5.1 bed: its surrounds land on the side pair");
    // Without this, a message of the block before could satisfy a log check of this one. The later
    // blocks clear the log for the same reason.
    log.clear();
    const std::string in = dir + "/bed51.wav";
    std::vector<std::vector<float>> planes;
    // Channel c holds (c + 1) / 64, which is (c + 1) * 131072 in 24 bits, so each output sample
    // tells which source channel it came from.
    for (size_t c = 0; c < 6; ++c) planes.push_back(std::vector<float>(4800, static_cast<float>(c + 1) / 64));
    testenv::writeFloatWav(in, planes);
    const std::string out = dir + "/bed51_out.wav";
    ASSERT_TRUE(writeADMBWF(sceneOf({bedOf("bed", in, k51)}, 0.1), out, true));
    EXPECT_EQ(checked(out), "ok 10 10 640\n");
    const auto samples = soxSamples(out, 10);
    // The six source values keep their order: L, R, C and LFE, then Ls and Rs on the side pair at
    // 4 and 5. The other four master channels stay at zero.
    const int32_t expected[10] = {131072, 262144, 393216, 524288, 655360, 786432, 0, 0, 0, 0};
    for (size_t c = 0; c < 10; ++c) EXPECT_EQ(samples[c][100], expected[c]) << c;
    EXPECT_TRUE(log.has(TALVENLogLevel::info, "Dolby-Bett: 6/10 Kanäle belegt"));
  }
  {
    SCOPED_TRACE("two beds on one slot sum, each with its own gain and timing");
    log.clear();
    const std::string in = dir + "/mono.wav";
    testenv::writeFloatWav(in, {std::vector<float>(4800, 0.25f)});
    TALVENNeutralElement first = bedOf("first", in, {"L"});
    // A different label for the same place as "L", so the two beds meet on the master's first
    // channel only if both spellings lead to one slot.
    TALVENNeutralElement second = bedOf("second", in, {"M+030"});
    second.gainDB = -6.0206f;  // half
    // 0.05 s is 2400 frames at 48 kHz. The first channel therefore holds 0.25 up to there and
    // about 0.25 + 0.125 = 0.375 from there on.
    second.audio.startOffset = 0.05;
    const std::string out = dir + "/sum_out.wav";
    ASSERT_TRUE(writeADMBWF(sceneOf({first, second}, 0.1), out, true));
    EXPECT_EQ(bs2076Problems(out), "");
    std::string result;
    // sox delivers 32-bit integers; the shift by 8 brings them back to 24 bits and the division to
    // the range of -1 to 1. Column 0 of the ten channels is the master's left.
    ASSERT_EQ(testenv::runPython(R"(
import subprocess, numpy as np
raw = subprocess.run(['sox', ')" + out + R"(', '-t', 's32', '-'], check=True, capture_output=True).stdout
left = (np.frombuffer(raw, dtype='<i4').reshape(-1, 10)[:, 0] >> 8) / 8388608.0
expected = np.full(len(left), 0.25)
expected[2400:] += 0.25 * 10 ** (-6.0206 / 20)
print(len(left), '%.2e' % np.abs(left - expected).max())
)",
                                 &result),
              0);
    EXPECT_EQ(result.substr(0, 5), "4800 ");
    // One 24-bit step is about 1.2e-7, so the sum may be off by a single step but not by two.
    EXPECT_LE(testenv::numberIn(result.substr(5)), 2e-7) << result;
    EXPECT_TRUE(log.has(TALVENLogLevel::info, "Dolby-Profil: 2 Betten -> zu einem 7.1.2-Master gemischt"));
  }
  {
    SCOPED_TRACE("119 objects reduce, 118 do not");
    const std::string in = dir + "/quiet.wav";
    testenv::writeFloatWav(in, {std::vector<float>(480, 0.1f)});
    // The limit is 128 channels less the master's ten. At 118 all objects stay; at 119 one goes
    // into the bed, and both files end up with 128 channels.
    for (const int count : {118, 119}) {
      std::vector<TALVENNeutralElement> objects;
      for (int i = 0; i < count; ++i) objects.push_back(element("o" + std::to_string(i), "object", in));
      log.clear();
      const std::string out = dir + "/many_out.wav";
      ASSERT_TRUE(writeADMBWF(sceneOf(objects, 0.01), out, true)) << count;
      EXPECT_EQ(checked(out), "ok 128 128 640\n");  // the master and 118 objects either way
      EXPECT_EQ(log.startingWith("ADM: ").size(), count == 119 ? 1u : 0u);
      // The reduced bed is mixed into the master with every other bed.
      EXPECT_EQ(log.has(TALVENLogLevel::info, "Reduktion: 1 Objekte ins Bett, 118 bleiben Objekte"), count == 119);
      // A single object moved into the bed is enough to count all ten master channels as filled,
      // since the reduced bed is 7.1.2 itself.
      EXPECT_EQ(log.has(TALVENLogLevel::info, "Dolby-Bett: 10/10 Kanäle belegt"), count == 119);
    }
  }
  {
    SCOPED_TRACE("150 objects, every fifth stereo, and a 7.1.4 bed: the renderer's 118 objects count split channels");
    log.clear();
    const std::string mono = dir + "/one.wav", stereo = dir + "/two.wav", bed = dir + "/bed714.wav";
    testenv::writeFloatWav(mono, {std::vector<float>(480, 0.1f)});
    testenv::writeFloatWav(stereo, {std::vector<float>(480, 0.1f), std::vector<float>(480, 0.1f)});
    testenv::writeFloatWav(bed, std::vector<std::vector<float>>(12, std::vector<float>(480, 0.01f)));
    std::vector<TALVENNeutralElement> elements{
        bedOf("bed", bed, {"L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs", "Ltf", "Rtf", "Ltb", "Rtb"})};
    // Indices 4, 9, ... 149 are stereo: 30 pairs and 120 mono objects. Split into channels they
    // make 120 + 60 = 180, the number in the log line below.
    for (int i = 0; i < 150; ++i)
      elements.push_back(i % 5 == 4 ? element("s" + std::to_string(i), "object", stereo, 2)
                                    : element("m" + std::to_string(i), "object", mono));
    const std::string out = dir + "/many_stereo.wav";
    ASSERT_TRUE(writeADMBWF(sceneOf(elements, 0.01), out, true));
    const std::string verdict = checked(out);
    // substr(3) drops "ok " so that the channel count is the first number read.
    EXPECT_LE(testenv::numberIn(verdict.substr(3)), 128) << verdict;
    // The document has a default namespace, so a plain element name would match nothing in XPath;
    // local-name() compares without it.
    const std::string objects = testenv::commandOutput(
        "xmllint --xpath \"count(//*[local-name()='audioPackFormat'][@typeDefinition='Objects'])\" '" + out + ".axml'");
    EXPECT_LE(testenv::numberIn(objects), 118) << objects;
    EXPECT_TRUE(log.has(TALVENLogLevel::info, "Reduktion: 180 Objekte -> 118 + Bett (7.1.2)"));
  }
  EXPECT_EQ(tempFolders(QStringLiteral("adm-")), before);
}

TEST(ADMBWFWriter, SilenceFailuresAndCancel) {
  LogCapture log;
  const std::string dir = freshFolder("adm/fail");
  const std::string in = dir + "/mono.wav";
  // 200000 frames last a little over 4 s, so the 4 s export at the end still has work left when it
  // is cancelled after its first block.
  testenv::writeFloatWav(in, {std::vector<float>(200000, 0.5f)});
  const std::string out = dir + "/out.wav";
  const std::string old = "an older delivery";
  // The temporary stream closes at the end of this statement, so the old text is on disk before
  // the first export. Each failure below aims at this file, and it must come through unchanged.
  std::ofstream(out) << old;

  {
    SCOPED_TRACE("a source channel the file lacks is silent");
    TALVENNeutralElement e = element("e", "object", in);
    // The mono file has only channel 0. Source channel 3 still gets its own track, filled with
    // zeros, instead of failing the export.
    e.audio.channels = {0, 3};
    const std::string good = dir + "/good.wav";
    ASSERT_TRUE(writeADMBWF(sceneOf({e}, 0.01), good, false));
    EXPECT_EQ(bs2076Problems(good), "");
    const auto samples = soxSamples(good, 2);
    EXPECT_EQ(samples[0][10], 4194304);
    EXPECT_EQ(samples[1], std::vector<int32_t>(480, 0));
    // Removed so that the entry count at the end covers only the source and the old delivery.
    fs::remove(good);
  }
  EXPECT_FALSE(writeADMBWF(sceneOf({}, 1), out, false));
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "ADM-Writer: keine Kanäle"));
  EXPECT_FALSE(writeADMBWF(sceneOf({element("x", "object", dir + "/x.wav")}, 1), out, false));
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "ADM-Writer: kann x.wav nicht öffnen"));
  TALVENNeutralScene noRate = sceneOf({element("e", "object", in)}, 1);
  // At a rate of 0 any length comes to zero frames, which the writer refuses instead of delivering
  // an empty file.
  noRate.meta.sampleRate = 0;
  EXPECT_FALSE(writeADMBWF(noRate, out, false));
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "ADM-Writer: 0 Frames"));

  int blocks = 0;
  EXPECT_FALSE(writeADMBWF(sceneOf({element("e", "object", in)}, 4), out, false, [&](double) {
    // The flag is raised from within the progress call of the first block; a second call would
    // mean that the writer went on after the cancel.
    if (++blocks == 1) jobCancelRequested = true;
  }));
  // The flag is global, so left set it would also cancel the jobs of later tests.
  jobCancelRequested = false;
  EXPECT_EQ(blocks, 1);
  EXPECT_EQ(readFile(out), old);
  // Only mono.wav and out.wav may remain: no partial file of a failed or cancelled export.
  EXPECT_EQ(entries(dir), 2u);
}

// A motion path exported through the program's hook: the path editor's export
// and the project's export share one writer.
TEST(ADMBWFWriter, PathExportThroughTheHook) {
  ASSERT_TRUE(testenv::toolInstalled("xmllint"));
  // The hook takes three arguments, so the lambda leaves out the progress callback. It captures
  // nothing and thus holds no reference to this test's locals.
  writeADMBWFHook.fill([](const TALVENNeutralScene& scene, const std::string& destination, bool profile) {
    return writeADMBWF(scene, destination, profile);
  });
  const std::string dir = freshFolder("adm/path");
  const std::string out = dir + "/path.wav";
  const QStringList before = tempFolders(QStringLiteral("tlv_adm_"));
  ASSERT_TRUE(exportPathADM({{0, -1, 0, 1, 0}, {0.5, 0, 1, 0, 0}, {1.0, 1, 0, -1, 0}}, "Swirl", out));
  writeADMBWFHook.clear();
  // Ten master channels and the path's one object: the path export asks for the profile by itself.
  // The object count of 2 below is the master and the path.
  EXPECT_EQ(checked(out), "ok 11 11 640\n");
  const auto audio = trackOf(mediainfo(out), "Audio");
  EXPECT_EQ(audio["extra"].value("NumberOfObjects", ""), "2") << audio.dump(1);
  EXPECT_EQ(audio.value("Channels", ""), "11");
  // A block per key and one that holds the last key to the object's end.
  EXPECT_EQ(testenv::commandOutput("xmllint --xpath \"count(//*[local-name()='audioChannelFormat'][@typeDefinition="
                                   "'Objects']/*[local-name()='audioBlockFormat'])\" '" + out + ".axml'"),
            "4\n");
  EXPECT_EQ(tempFolders(QStringLiteral("tlv_adm_")), before);
  // Stricter than the line above: the list must be empty, so a folder with this prefix left by an
  // earlier run fails here too.
  EXPECT_EQ(tempFolders(QStringLiteral("adm-")), QStringList());
}

}  // namespace adm_bwf_writer_test
