// What leaves the studio moves and fades as it does in the studio. An object
// on the Circle pattern and one on a live path are exported as ADM, IAB,
// Ambisonics and binaural: their positions, read from each file by an
// independent reading (our BS.2076-2 checker, our IAB reader, NumPy's
// direction of the B-format and the ILD of the headphone pair), follow the
// motion driver's. A volume fade exported as ADM, IAB, a downfold and binaural
// keeps, per 100 ms as NumPy measures it, the level of the lane applied to the
// source.
#include "formats/adm/adm_bwf_reader.h"
#include "formats/adm/adm_bwf_writer.h"
#include "formats/bridge/project_scene.h"
#include "formats/iab/iab_writer.h"
#include "formats/render/ambisonics_render.h"
#include "formats/render/binaural_render.h"
#include "formats/render/element_eval.h"
#include "formats_fixtures.h"
#include "import/iab/iab_extract.h"
#include "import/iab/iab_import.h"
#include "studio_fixture.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <sstream>

namespace export_motion_test {

using namespace fmt_test;
using namespace studio_test;

namespace {

constexpr double kLength_s = 4;

// Uncorrelated noise, one file per track, in the project's "tracks" folder.
void writeNoise(const std::string& path, uint32_t seed, float level = 0.25f) {
  std::vector<float> noise(static_cast<size_t>(48000 * kLength_s));
  for (float& v : noise) {
    seed = seed * 1664525u + 1013904223u;
    v = level * static_cast<float>(static_cast<int32_t>(seed)) / 2147483648.0f;
  }
  testenv::writeFloatWav(path, {noise});
}

struct Scene {
  Studio studio;
  std::string dir;
  TALVENNeutralScene scene;
  std::map<std::string, std::vector<TALVENPosition>> driven;  // every 10 ms

  Scene(const std::string& name, std::vector<EditTrack> tracks) : dir(freshFolder("motion/" + name)) {
    studio.project.resetProject(QString::fromStdString(dir));
    uint32_t seed = 7;
    for (EditTrack& t : tracks) {
      t.duration = kLength_s;
      writeNoise(dir + "/tracks/" + t.filename, seed += 1000);
    }
    studio.context.livePaths->setPath("path", aroundTheListener());
    studio.project.setTracks(tracks);
    scene = projectToNeutralScene(studio.project, name);
    driven = studio.drive(0.01, kLength_s);
  }

  // The scene of one element alone, for renders that mix whatever they get.
  TALVENNeutralScene only(size_t element) const {
    TALVENNeutralScene one = scene;
    one.elements = {scene.elements[element]};
    return one;
  }
  // The element with the driver's own positions every 10 ms as its keys.
  TALVENNeutralScene drivenOnly(size_t element) const {
    TALVENNeutralScene one = only(element);
    std::vector<TALVENNeutralKey> keys;
    const auto& at = driven.at(one.elements[0].id);
    for (size_t k = 0; k < at.size(); ++k) keys.push_back({0.01 * static_cast<double>(k), at[k].x, at[k].y, at[k].z, 0});
    one.elements[0].trajectory = keys;
    return one;
  }
};

// The scripts' readers: 24-bit files as NumPy decodes their data chunk, float
// files as SciPy reads them.
std::string readers() {
  return R"(
import json, sys, warnings, numpy as np
from scipy.io import wavfile
sys.path.insert(0, ')" + testenv::sourceFile("tests/support") + R"(')
from wave_data import pcm24
warnings.simplefilter('ignore', wavfile.WavFileWarning)
def int24(path):
    return pcm24(path) / 2.0 ** 23
def floats(path):
    return wavfile.read(path)[1].astype(np.float64)
)";
}

std::string cText(float value) {
  char digits[32];
  return std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// The numbers a script printed.
std::vector<double> numbers(const std::string& text) {
  std::vector<double> out;
  std::istringstream in(text);
  for (double v; in >> v;) out.push_back(v);
  return out;
}

}  // namespace

TEST(ExportMotion, ADMAndIABFollowTheDriver) {
  Scene s("files", {circleTrack(), pathTrack()});
  ASSERT_EQ(s.scene.elements.size(), 2u);

  const std::string adm = s.dir + "/motion.wav";
  ASSERT_TRUE(writeADMBWF(s.scene, adm, false));
  const nlohmann::json reading = bs2076Reading(adm, true);
  EXPECT_EQ(reading["problems"], nlohmann::json::array()) << reading["problems"].dump(1);
  ASSERT_EQ(reading["objects"].size(), 2u);
  const std::optional<TALVENNeutralScene> back = readADMBWF(adm);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->elements.size(), 2u);

  const std::string iab = s.dir + "/motion.iab";
  ASSERT_TRUE(writeIAB(s.scene, iab, 24));
  const std::string handOff = s.dir + "/iab";
  fs::create_directories(handOff);
  ASSERT_EQ(talven_iab_extract(iab.c_str(), handOff.c_str()), 0);
  const std::optional<TALVENIABJSON> extracted = readIABJSON(handOff);
  ASSERT_TRUE(extracted);
  ASSERT_EQ(extracted->tracks.size(), 2u);

  for (size_t e = 0; e < 2; ++e) {
    const TALVENNeutralElement& element = s.scene.elements[e];
    SCOPED_TRACE(element.id);
    const std::vector<TALVENPosition>& driven = s.driven.at(element.id);
    // ADM: the checker's positions per 10 ms, mapped back from the cube (±5 units is ±1).
    const nlohmann::json& positions = reading["objects"]["AO_" + std::string(e == 0 ? "1001" : "1002")]["positions"];
    ASSERT_GE(positions.size(), driven.size());
    double worst = 0;
    for (size_t k = 0; k < driven.size(); ++k) {
      const nlohmann::json& p = positions[k];
      worst = std::max({worst, std::fabs(5 * p[0].get<double>() - driven[k].x),
                        std::fabs(5 * p[2].get<double>() - driven[k].y), std::fabs(5 * p[1].get<double>() - driven[k].z)});
    }
    EXPECT_LE(worst, 0.011);
    // Our reader maps the cube back onto the room and finds the scene's motion.
    worst = 0;
    for (int k = 0; k <= static_cast<int>(kLength_s * 100); ++k) {
      const TALVENPosition p = positionAt(back->elements[e], 0.01 * k), q = positionAt(element, 0.01 * k);
      worst = std::max<double>({worst, std::fabs(p.x - q.x), std::fabs(p.y - q.y), std::fabs(p.z - q.z)});
    }
    EXPECT_LE(worst, 1e-3);
    // IAB: the keys our reader takes from the bitstream, one at the start of
    // each pan sub-block (every 1/192 s), against the driver up to the last one;
    // between sub-blocks the bitstream cuts a path's corners a little.
    TALVENNeutralElement read;
    read.trajectory = extracted->tracks[e].keys;
    worst = 0;
    for (size_t k = 0; 0.01 * static_cast<double>(k) <= read.trajectory.back().time; ++k) {
      const TALVENPosition p = positionAt(read, 0.01 * static_cast<double>(k));
      worst = std::max<double>({worst, std::fabs(p.x - driven[k].x), std::fabs(p.y - driven[k].y), std::fabs(p.z - driven[k].z)});
    }
    EXPECT_LE(worst, 0.02);
  }
}

// The B-format's direction per 100 ms against the driver's; the headphone
// pair's ILD per 100 ms against the same render of the driver's own positions.
TEST(ExportMotion, AmbisonicsAndBinauralFollowTheDriver) {
  Scene s("renders", {circleTrack(), pathTrack()});
  for (size_t e = 0; e < 2; ++e) {
    const std::string id = s.scene.elements[e].id;
    SCOPED_TRACE(id);
    const std::string foa = s.dir + "/" + id + "_foa.wav";
    ASSERT_TRUE(renderAmbisonics(s.only(e), 1, foa));
    std::string driven;  // in the C locale: the script reads full stops
    for (const TALVENPosition& p : s.driven.at(id)) driven += cText(p.x) + " " + cText(p.y) + " " + cText(p.z) + "\n";
    std::string out;
    ASSERT_EQ(testenv::runPython(readers() + R"(
b = int24(')" + foa + R"(')
at = np.array([[float(v) for v in line.split()] for line in """)" + driven + R"(""".strip().split('\n')])
worst = 0
for w in range(int(len(b) / 4800)):
    block = b[w * 4800:(w + 1) * 4800]
    d = block[:, 1:4].T @ block[:, 0]          # Y (left), Z (up), X (front) against W
    got = np.array([-d[0], d[1], d[2]])        # as x right, y up, z front
    ref = at[w * 10:(w + 1) * 10].mean(axis=0)
    cos = got @ ref / np.linalg.norm(got) / np.linalg.norm(ref)
    worst = max(worst, np.degrees(np.arccos(min(1, cos))))
print(worst)
)",
                                 &out),
              0)
        << out;
    EXPECT_LE(testenv::numberIn(out), 3.0) << out;

    const std::string exported = s.dir + "/" + id + "_bin.wav", studio = s.dir + "/" + id + "_studio.wav";
    out.clear();
    ASSERT_TRUE(renderBinaural(s.only(e), "7.1.4", exported, binauralHead("")));
    ASSERT_TRUE(renderBinaural(s.drivenOnly(e), "7.1.4", studio, binauralHead("")));
    ASSERT_EQ(testenv::runPython(readers() + R"(
def ild(path):
    x = int24(path)
    n = len(x) // 4800
    e = (x[:n * 4800] ** 2).reshape(n, 4800, 2).sum(axis=1)
    return 10 * np.log10(e[:, 0] / e[:, 1])
a, b = ild(')" + exported + R"('), ild(')" + studio + R"(')
print(np.abs(a - b).max(), np.ptp(b))
)",
                                 &out),
              0)
        << out;
    const std::vector<double> ild = numbers(out);
    ASSERT_EQ(ild.size(), 2u) << out;
    EXPECT_LE(ild[0], 0.3) << out;
    EXPECT_GE(ild[1], 6.0) << out;  // the studio's render moves from side to side
  }
}

// A 1 → 0 fade over 2 s (the volume lane, linear in gain, as the studio plays
// it) from 1 s on, on a still object ahead: per 100 ms, the exported level is
// within 0.1 dB of the source's with the lane applied, down to −60 dB.
TEST(ExportMotion, AFadeKeepsTheLanesLevel) {
  EditTrack fading = movingTrack("fade");
  fading.patternOn = false;
  fading.x = 0, fading.y = 0, fading.z = 2;
  fading.laneVolOn = true;
  fading.laneVol = {{.time = 1, .value = 1}, {.time = 3, .value = 0}};
  Scene s("fade", {fading});
  ASSERT_EQ(s.scene.elements.size(), 1u);
  const std::string source = s.dir + "/tracks/fade.wav";

  TALVENNeutralScene steady = s.scene;
  steady.elements[0].trajectory = {{0, 0, 0, 2, 0}};
  const std::string adm = s.dir + "/fade_adm.wav", iab = s.dir + "/fade.iab", fold = s.dir + "/fade_714.wav",
                    bin = s.dir + "/fade_bin.wav", still = s.dir + "/still_bin.wav", handOff = s.dir + "/iab";
  ASSERT_TRUE(writeADMBWF(s.scene, adm, false));
  ASSERT_TRUE(writeIAB(s.scene, iab, 24));
  fs::create_directories(handOff);
  ASSERT_EQ(talven_iab_extract(iab.c_str(), handOff.c_str()), 0);
  ASSERT_TRUE(downfoldScene(s.scene, "7.1.4", fold));
  ASSERT_TRUE(renderBinaural(s.scene, "7.1.4", bin, binauralHead("")));
  ASSERT_TRUE(renderBinaural(steady, "7.1.4", still, binauralHead("")));

  std::string out;
  ASSERT_EQ(testenv::runPython(readers() + R"(
rate = 48000
src = floats(')" + source + R"(')
t = np.arange(len(src)) / rate
lane = np.clip(1 - (t - 1) / 2, 0, 1)        # 1 until 1 s, to 0 at 3 s
def levels(x):
    n = len(src) // 4800
    return 10 * np.log10((x[:n * 4800] ** 2).reshape(n, 4800, -1).sum(axis=(1, 2)) / 4800 + 1e-30)
expected = levels((src * lane)[:, None])
audible = expected > levels(src[:, None]) - 60
def worst(got):
    return np.abs(got - expected)[audible].max()
# IAB: the object's PCM as extracted, with the gains of its pan sub-blocks going
# straight from one sub-block's start to the next.
keys = np.array(json.load(open(')" + handOff + R"(/iab.json'))['objects'][0]['keys'])
pcm = int24(')" + handOff + R"(/obj_1.wav')[:len(src), 0]
iab = pcm * np.interp(t, keys[:, 0], keys[:, 4])
# Binaural: the still object's render with the lane applied to it.
still = int24(')" + still + R"(')[:len(src)]
print(worst(levels(int24(')" + adm + R"(')[:len(src)])), worst(levels(iab[:, None])),
      worst(levels(int24(')" + fold + R"(')[:len(src)])),
      np.abs(levels(int24(')" + bin + R"(')[:len(src)]) - levels(still * lane[:, None]))[audible].max(), audible.sum())
)",
                               &out),
            0)
      << out;
  const std::vector<double> worst = numbers(out);
  ASSERT_EQ(worst.size(), 5u) << out;
  EXPECT_LE(worst[0], 0.1) << "ADM " << out;
  EXPECT_LE(worst[1], 0.1) << "IAB " << out;
  EXPECT_LE(worst[2], 0.1) << "downfold " << out;
  EXPECT_LE(worst[3], 0.1) << "binaural " << out;
  EXPECT_GE(worst[4], 29) << "windows checked " << out;
}

}  // namespace export_motion_test
