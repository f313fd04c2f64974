// Round trips through the bitstream writer: a moving object scene written at
// 24, 48 and 60 fps and extracted, its WAV files judged by NumPy against the
// sources, its keys and the imported rows against the scene's trajectories.
#include "formats/formats_fixtures.h"
#include "core/speaker_labels.h"
#include "formats/adm/adm_bwf_reader.h"
#include "formats/adm/adm_bwf_writer.h"
#include "formats/iab/iab_writer.h"
#include "import/iab/iab_extract.h"
#include "import/iab/iab_import.h"
#include "support/file_text.h"
#include "support/float_wav.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>

namespace iab_round_trip_test {

namespace fs = std::filesystem;

namespace {

constexpr double kLength_s = 0.25;
constexpr size_t kSamples = 12000;  // 0.25 s at 48 kHz
constexpr float kQuietDB = -6.0f;

// Exact 24-bit values: from + step·i, over 2^23.
std::vector<float> ramp(int from, int step) {
  std::vector<float> v(kSamples);
  for (size_t i = 0; i < kSamples; ++i) v[i] = static_cast<float>(from + step * static_cast<int>(i)) / 8388608.0f;
  return v;
}

// Two objects moving straight from their first key to their second across the
// project's room (±5 scene units, the bitstream's cube), the second one 6 dB
// down; at 24 fps a stereo bed behind them.
constexpr double kRoom = 5;
struct Motion {
  TALVENNeutralKey from, to;
};
const Motion kMotions[] = {{{0, -5, 0, 5, 0}, {kLength_s, 5, 2.5f, -5, 0}},
                           {{0, 2.5f, 5, 0, 0}, {kLength_s, -2.5f, 0, 2.5f, 0}}};

TALVENNeutralKey placeAt(const Motion& m, double t) {
  const auto f = static_cast<float>(t / kLength_s);
  return {t, m.from.x + f * (m.to.x - m.from.x), m.from.y + f * (m.to.y - m.from.y), m.from.z + f * (m.to.z - m.from.z),
          0};
}

}  // namespace

TEST(IABRoundTrip, WriterFilesExtractedAndImported) {
  const std::string dir = testenv::scratchFolder("iab_round_trip");
  const std::string sources[] = {dir + "/a.wav", dir + "/b.wav", dir + "/bed.wav"};
  testenv::writeFloatWav(sources[0], {ramp(1, 3)});
  testenv::writeFloatWav(sources[1], {ramp(-5000, -7)});
  testenv::writeFloatWav(sources[2], {ramp(77, 11), ramp(-77, -11)});

  struct Case {
    int fps;
    size_t subBlocks;
    bool bed;
  };
  for (const Case& c : {Case{24, 8, true}, Case{48, 4, false}, Case{60, 4, false}}) {
    SCOPED_TRACE(c.fps);
    TALVENNeutralScene scene = fmt_test::sceneOf({}, kLength_s);
    for (size_t o = 0; o < 2; ++o) {
      TALVENNeutralElement e = fmt_test::element("o" + std::to_string(o), "object", sources[o]);
      e.trajectory = {kMotions[o].from, kMotions[o].to};
      e.gainDB = o == 1 ? kQuietDB : 0.0f;
      scene.elements.push_back(e);
    }
    if (c.bed) {
      TALVENNeutralElement bed = fmt_test::element("bed", "bed", sources[2], 2);
      bed.speakerLabels = {"L", "R"};
      scene.elements.push_back(bed);
    }
    const std::string iab = dir + "/Film.iab";
    ASSERT_TRUE(writeIAB(scene, iab, c.fps));
    const fs::path folder = fs::path(dir) / ("out" + std::to_string(c.fps));
    fs::remove_all(folder);
    fs::create_directories(folder);
    ASSERT_EQ(talven_iab_extract(iab.c_str(), folder.c_str()), 0);

    // The audio, sample for sample (the bed's channels are audio 3 and 4).
    std::string arguments, out;
    const size_t files = c.bed ? 4 : 2;
    const std::string sourceOf[] = {sources[0] + ":0", sources[1] + ":0", sources[2] + ":0", sources[2] + ":1"};
    for (size_t i = 0; i < files; ++i)
      arguments += "'" + (folder / ("obj_" + std::to_string(i + 1) + ".wav")).string() + "=" + sourceOf[i] + "' ";
    ASSERT_EQ(testenv::runPythonFile(testenv::sourceFile("tests/import/iab_wav_check.py"), arguments, &out), 0) << out;
    const nlohmann::json judged = nlohmann::json::parse(out);
    ASSERT_EQ(judged.size(), files);
    for (const nlohmann::json& wav : judged) {
      SCOPED_TRACE(wav.dump());
      EXPECT_EQ(wav["chunks"], "RIFFWAVEfmt data");
      EXPECT_EQ(wav["tag"], 1);
      EXPECT_EQ(wav["channels"], 1);
      EXPECT_EQ(wav["rate"], 48000);
      EXPECT_EQ(wav["byteRate"], 144000);
      EXPECT_EQ(wav["align"], 3);
      EXPECT_EQ(wav["bits"], 24);
      EXPECT_EQ(wav["samples"], kSamples);
      EXPECT_EQ(wav["data"], 3 * kSamples);
      EXPECT_EQ(wav["riff"], 3 * kSamples + 36);
      EXPECT_EQ(wav["fileBytes"], 3 * kSamples + 44);
      EXPECT_TRUE(wav["equal"].get<bool>());
    }

    // The keys: one per sub-block at T + j·d/n, positions and gains within a
    // code step of the scene's; the bed's channels are listed apart.
    const std::string text = readFile((folder / "iab.json").string());
    const nlohmann::json json = nlohmann::json::parse(text);
    const auto frames = static_cast<size_t>(std::lround(kLength_s * c.fps));
    EXPECT_EQ(json["fps"], c.fps);
    EXPECT_EQ(json["frames"], frames);
    ASSERT_EQ(json["objects"].size(), 2u);
    const double step_s = 1.0 / (c.fps * static_cast<double>(c.subBlocks));
    for (size_t o = 0; o < 2; ++o) {
      SCOPED_TRACE(o);
      const nlohmann::json& object = json["objects"][o];
      EXPECT_EQ(object["id"], o + 1);
      ASSERT_EQ(object["keys"].size(), frames * c.subBlocks);
      for (size_t k = 0; k < frames * c.subBlocks; ++k) {
        const nlohmann::json& key = object["keys"][k];
        const TALVENNeutralKey p = placeAt(kMotions[o], static_cast<double>(k) * step_s);
        EXPECT_NEAR(key[0].get<double>(), p.time, 0.00005 + 1e-9) << k;  // four decimals
        EXPECT_NEAR(key[1].get<double>(), (p.x / kRoom + 1) / 2, 1.0 / 65535 + 1e-5) << k;
        EXPECT_NEAR(key[2].get<double>(), (1 - p.z / kRoom) / 2, 1.0 / 65535 + 1e-5) << k;
        EXPECT_NEAR(key[3].get<double>(), p.y / kRoom, 1.0 / 65535 + 1e-5) << k;
        const double gain = o == 1 ? std::pow(10.0, kQuietDB / 20.0) : 1.0;
        EXPECT_NEAR(key[4].get<double>(), gain, gain * (1 - std::exp2(-1.0 / 64))) << k;
      }
    }
    if (c.fps == 24) {
      EXPECT_NE(text.find("],[0.0833,"), std::string::npos) << text;  // the third frame's first
      EXPECT_EQ(json["beds"], nlohmann::json::parse(R"([{"id": 3, "channel": 0}, {"id": 4, "channel": 4}])"));
    }

    // The rows carry the trajectories back in room coordinates.
    const std::string tracks = (fs::path(dir) / ("tracks" + std::to_string(c.fps))).string();
    fs::remove_all(tracks);
    const std::vector<TLVADMClass> rows = importIAB(iab, tracks);
    const size_t beds = c.bed ? 2 : 0;  // first, as L and R
    ASSERT_EQ(rows.size(), beds + 2);
    if (c.bed) {
      EXPECT_EQ(rows[0].name, "L");
      EXPECT_EQ(rows[1].name, "R");
      EXPECT_EQ(rows[1].kind, "bed");
    }
    for (size_t o = 0; o < 2; ++o) {
      SCOPED_TRACE(o);
      const TLVADMClass& row = rows[beds + o];
      EXPECT_EQ(row.name, "Film_obj" + std::to_string(o + 1));
      ASSERT_EQ(row.trajectory.size(), frames * c.subBlocks);
      for (size_t k = 0; k < row.trajectory.size(); ++k) {
        const TALVENNeutralKey& key = row.trajectory[k];
        const TALVENNeutralKey p = placeAt(kMotions[o], static_cast<double>(k) * step_s);
        EXPECT_NEAR(key.time, p.time, 0.00005 + 1e-9) << k;
        EXPECT_NEAR(key.x, p.x, kRoom * (2.0 / 65535 + 2e-5)) << k;
        EXPECT_NEAR(key.y, p.y, kRoom * (1.0 / 65535 + 1e-5)) << k;
        EXPECT_NEAR(key.z, p.z, kRoom * (2.0 / 65535 + 2e-5)) << k;
        EXPECT_NEAR(key.gainDB, o == 1 ? kQuietDB : 0.0f, 0.1) << k;
      }
    }
  }
}

// A 7.1.4 bed read from an ADM file, written as a bitstream and imported: its
// channels come back as a bed with the ADM's labels, sample for sample as
// NumPy decodes the ADM file's data chunk; the object beside it stays an object.
TEST(IABRoundTrip, AnADMBedSurvivesTheBitstream) {
  const std::string dir = testenv::scratchFolder("iab_round_trip/adm");
  const std::vector<std::string> labels{"L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs", "Ltf", "Rtf", "Ltb", "Rtb"};
  std::vector<std::vector<float>> planes;
  for (int c = 0; c < 12; ++c) planes.push_back(ramp(1000 * (c + 1) - 6000, c % 2 == 0 ? 13 : -17));
  testenv::writeFloatWav(dir + "/bed.wav", planes);
  testenv::writeFloatWav(dir + "/vox.wav", {ramp(5, 1)});
  TALVENNeutralElement bed = fmt_test::element("bed", "bed", dir + "/bed.wav", 12);
  bed.speakerLabels = labels;
  for (const std::string& label : labels) bed.bedPositions.push_back(neutralKeyForSpeakerLabel(label));
  TALVENNeutralElement vox = fmt_test::element("vox", "object", dir + "/vox.wav");
  vox.trajectory = {{0, -2, 0, 2, 0}, {kLength_s, 2, 0, 2, 0}};
  const std::string adm = dir + "/session.wav";
  ASSERT_TRUE(writeADMBWF(fmt_test::sceneOf({bed, vox}, kLength_s), adm, false));

  const std::optional<TALVENNeutralScene> read = readADMBWF(adm);
  ASSERT_TRUE(read);
  const std::string iab = dir + "/session.iab";
  ASSERT_TRUE(writeIAB(*read, iab, 24));
  const std::string tracks = dir + "/tracks";
  fs::remove_all(tracks);
  const std::vector<TLVADMClass> rows = importIAB(iab, tracks);
  ASSERT_EQ(rows.size(), 13u);
  std::string pairs;
  for (size_t c = 0; c < 12; ++c) {
    SCOPED_TRACE(labels[c]);
    EXPECT_EQ(rows[c].name, labels[c]);
    EXPECT_EQ(rows[c].kind, "bed");
    pairs += "('" + rows[c].url + "', " + std::to_string(c) + "), ";
  }
  EXPECT_EQ(rows[12].kind, "object");
  EXPECT_EQ(rows[12].name, "session_obj13");

  std::string out;
  ASSERT_EQ(testenv::runPython(R"(
import sys, numpy as np
sys.path.insert(0, ')" + testenv::sourceFile("tests/support") + R"(')
from wave_data import pcm24
adm = pcm24(')" + adm + R"(')
for wav, c in [)" + pairs + R"(]:
    w = pcm24(wav)[:, 0]
    n = len(adm)
    print(int(len(w) >= n and np.array_equal(w[:n], adm[:, c]) and not w[n:].any()), end='')
)",
                               &out),
            0);
  EXPECT_EQ(out, std::string(12, '1'));
}

}  // namespace iab_round_trip_test
