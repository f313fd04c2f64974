// The left/right and mid/side renderers: the stems against NumPy's sums and
// sox's own mid/side mix, their format as soxi reads it, and the sources and
// failures that must give no stems and leave no files.
#include "core/jobs.h"
#include "lift/lrms_render.h"
#include "platform/audio_file.h"
#include "support/file_size_limit.h"
#include "support/float_wav.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>

namespace lrms_render_test {

namespace {

namespace fs = std::filesystem;

// 70000 = 65536 + 4464, so a render passes through one full block and one short one. Code that
// handles a single block or a partial last block wrongly shows up in the sample comparisons.
constexpr size_t kFrames = 70000;  // more than one block of 65,536
constexpr double kRate = 44100;

// The channels differ in frequency, phase and level, so swapped or mixed channels cannot compare
// equal. Each peaks at 0.8 or less, which keeps their half sum and half difference below full
// scale too.
std::vector<std::vector<float>> stereoSignal(size_t frames = kFrames) {
  std::vector<std::vector<float>> planes(2, std::vector<float>(frames));
  for (size_t i = 0; i < frames; ++i) {
    const auto t = static_cast<double>(i);
    planes[0][i] = static_cast<float>(0.6 * std::sin(t * 0.031) + 0.2 * std::sin(t * 0.37));
    planes[1][i] = static_cast<float>(0.5 * std::sin(t * 0.017 + 1) - 0.3 * std::sin(t * 0.29));
  }
  return planes;
}

// Gives an empty vector when the file does not open, is not mono or reads short, so a comparison
// with real samples then fails. The reader takes an array of plane pointers; for one channel the
// address of a single pointer is enough.
std::vector<float> readMono(const std::string& path) {
  auto reader = AudioFileReader::open(path);
  if (!reader || reader->channelCount() != 1) return {};
  std::vector<float> samples(static_cast<size_t>(reader->length()));
  float* plane = samples.data();
  return reader->read(&plane, reader->length()) == reader->length() ? samples : std::vector<float>{};
}

// Every entry of the folder, hidden ones too; empty when it does not exist.
std::vector<std::string> entriesOf(const std::string& folder) {
  std::vector<std::string> names;
  // With an error code the iterator of a missing folder is simply at its end instead of throwing.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename().string());
  // Directory order is unspecified, so the names are sorted by byte value; expected lists must be
  // in that order, as in M, R, Side_L.
  std::ranges::sort(names);
  return names;
}

std::vector<std::string> tagsOf(const std::vector<TLVSeparatorPart>& parts) {
  std::vector<std::string> tags;
  for (const auto& part : parts) tags.push_back(part.tag);
  return tags;
}

// Compared in order: the tests index the returned parts by these positions.
const std::vector<std::string> kLR{"left", "right"};
const std::vector<std::string> kMS{"mid", "side_l", "side_r"};

class LRMSRender : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counter gives each test its own case folder. The output folder is only named here, not
    // created, and entriesOf reads a missing one as empty.
    static int cases = 0;
    root_ = testenv::scratchFolder("lrms_render") + "/case" + std::to_string(++cases);
    out_ = root_ + "/out";
  }
  // The cancel flag is global. A test may end with it set, and the renders of the next test would
  // then be refused.
  void TearDown() override { jobCancelRequested = false; }

  // The source "song.wav" (replaced on every call); planes of no frames give a
  // WAV header without audio.
  std::string source(const std::vector<std::vector<float>>& planes) {
    // The name is fixed because the stems take the source's base name: song.wav becomes
    // song_L.wav, song_M.wav and so on.
    const std::string path = root_ + "/src/song.wav";
    if (!planes[0].empty()) {
      testenv::writeFloatWav(path, planes, kRate);
      return path;
    }
    fs::create_directories(root_ + "/src");
    AudioFileWriteSettings settings;
    settings.sampleRate = kRate;
    settings.channelCount = static_cast<int>(planes.size());
    settings.bitsPerChannel = 32;
    settings.isFloat = true;
    auto writer = AudioFileWriter::create(path, settings);
    EXPECT_TRUE(writer && writer->close());
    return path;
  }

  std::string root_, out_;
};

TEST_F(LRMSRender, StemsAreTheChannelsAndTheirMidAndSideAsNumPyAndSoxJudgeThem) {
  const auto planes = stereoSignal();
  const std::string src = source(planes);
  const auto lr = renderLRStems(src, out_);
  std::vector<double> fractions;
  // The progress callback gets its state through a context pointer, so the lambda captures nothing
  // and finds the vector there.
  const auto ms = renderMSStems(
      src, out_, [](double f, void* context) { static_cast<std::vector<double>*>(context)->push_back(f); },
      &fractions);
  // These must stop the test on a mismatch, since the lines below index the parts.
  ASSERT_EQ(tagsOf(lr), kLR);
  ASSERT_EQ(tagsOf(ms), kMS);
  EXPECT_EQ(lr[0].url, out_ + "/song_L.wav");
  EXPECT_EQ(lr[1].url, out_ + "/song_R.wav");
  EXPECT_EQ(ms[0].url, out_ + "/song_M.wav");
  EXPECT_EQ(ms[1].url, out_ + "/song_Side_L.wav");
  EXPECT_EQ(ms[2].url, out_ + "/song_Side_R.wav");
  for (const auto& part : lr) EXPECT_TRUE(part.band.empty());
  // The exact listing also shows that no temporary file, even a hidden one, stays beside the
  // stems.
  EXPECT_EQ(entriesOf(out_), (std::vector<std::string>{"song_L.wav", "song_M.wav", "song_R.wav", "song_Side_L.wav",
                                                       "song_Side_R.wav"}));
  // One report per block, the last at the whole source.
  EXPECT_EQ(fractions, (std::vector<double>{65536.0 / kFrames, 1.0}));
  // Exact equality holds because source and stems are both 32-bit float and a channel is copied
  // without arithmetic.
  EXPECT_EQ(readMono(lr[0].url), planes[0]);
  EXPECT_EQ(readMono(lr[1].url), planes[1]);

  for (const auto& part : {lr[0], lr[1], ms[0], ms[1], ms[2]}) {
    SCOPED_TRACE(part.url);
    EXPECT_EQ(testenv::commandOutput("soxi -e '" + part.url + "'"), "Floating Point PCM\n");
    EXPECT_EQ(testenv::commandOutput("soxi -c '" + part.url + "'"), "1\n");
    EXPECT_EQ(testenv::commandOutput("soxi -b '" + part.url + "'"), "32\n");
    EXPECT_EQ(testenv::commandOutput("soxi -r '" + part.url + "'"), "44100\n");
    EXPECT_EQ(testenv::commandOutput("soxi -s '" + part.url + "'"), std::to_string(kFrames) + "\n");
  }

  ASSERT_TRUE(testenv::toolInstalled("sox"));
  // The remix adds half of each channel: with l = 0.6 and r = 0.2 the mid is 0.4, and the second
  // command's side is 0.3 − 0.1 = 0.2. The option -D turns dither off, which would add noise to
  // the reference.
  testenv::commandOutput("sox -D '" + src + "' -e floating-point -b 32 '" + root_ + "/sox_mid.wav' remix 1v0.5,2v0.5");
  testenv::commandOutput("sox -D '" + src + "' -e floating-point -b 32 '" + root_ +
                         "/sox_side.wav' remix 1v0.5,2v-0.5");
  // Prints six words in the order in which they are extracted below. The differences are taken in
  // 64-bit so that they add no 32-bit rounding of their own, while the negation is tested on the
  // stored 32-bit samples.
  const std::string script =
      "import numpy as np\n"
      "from scipy.io import wavfile\n"
      "def read(p): return wavfile.read(p)[1]\n"
      "src = read('" + src + "').astype(np.float64)\n"
      "m32, sl32, sr32 = (read('" + out_ + "/song_' + s + '.wav') for s in ('M', 'Side_L', 'Side_R'))\n"
      "m, sl, sr = (x.astype(np.float64) for x in (m32, sl32, sr32))\n"
      "sm, ss = (read('" + root_ + "/sox_' + s + '.wav').astype(np.float64) for s in ('mid', 'side'))\n"
      "print(len(m) == len(src), np.abs(m + sl - src[:, 0]).max(), np.abs(m + sr - src[:, 1]).max(),\n"
      "      np.array_equal(sr32, -sl32), np.abs(m - sm).max(), np.abs(sl - ss).max())\n";
  std::string output;
  ASSERT_EQ(testenv::runPython(script, &output), 0) << output;
  std::istringstream words(output);
  std::string sameLength, negated;
  // Starting at 1 keeps a number missing from the end of the output above its tolerance.
  double leftError = 1, rightError = 1, soxMid = 1, soxSide = 1;
  words >> sameLength >> leftError >> rightError >> negated >> soxMid >> soxSide;
  EXPECT_EQ(sameLength, "True");
  // Below 1.0 a 32-bit float rounds by at most about 3e-8. Mid and side each bring one such error,
  // together about 6e-8, which fits under 1e-7.
  EXPECT_LE(leftError, 1e-7);   // mid + side L = l within float rounding
  EXPECT_LE(rightError, 1e-7);  // mid + side R = r
  EXPECT_EQ(negated, "True");   // side R = −side L exactly
  // sox mixes in its own integer sample format, so its result need not agree to the last bit.
  EXPECT_LE(soxMid, 1e-6);
  EXPECT_LE(soxSide, 1e-6);
}

TEST_F(LRMSRender, SourcesTheRenderersTakeOrRefuse) {
  const auto stereo = stereoSignal(3000);
  const std::vector<float> silence(3000, 0.0f);
  // The lists lr and ms hold the expected tags; an empty one means that the renderer must refuse
  // the source. A null check is skipped.
  struct Case {
    const char* name;
    std::vector<std::vector<float>> planes;
    bool cancelBefore;
    std::vector<std::string> lr, ms;
    std::function<void(const std::string& out)> check;
  };
  const std::vector<Case> cases{
      {"mono: its channel left, silence right, no mid/side", {stereo[0]}, false, kLR, {},
       [&](const std::string& out) {
         EXPECT_EQ(readMono(out + "/song_L.wav"), stereo[0]);
         EXPECT_EQ(readMono(out + "/song_R.wav"), silence);
       }},
      {"three channels: only the first two reach the stems", {stereo[0], stereo[1], std::vector<float>(3000, 0.9f)},
       false, kLR, kMS,
       [&](const std::string& out) {
         EXPECT_EQ(readMono(out + "/song_R.wav"), stereo[1]);
         // The third channel is a constant 0.9, so any share of it in the mid would break the
         // exact comparison.
         const auto mid = readMono(out + "/song_M.wav");
         ASSERT_EQ(mid.size(), 3000u);
         for (size_t i = 0; i < mid.size(); ++i) ASSERT_EQ(mid[i], (stereo[0][i] + stereo[1][i]) * 0.5f) << i;
       }},
      {"no frames", {{}, {}}, false, {}, {}, nullptr},
      {"identical channels: silent sides, the mid is the channel", {stereo[0], stereo[0]}, false, kLR, kMS,
       [&](const std::string& out) {
         // Float comparison treats −0 and 0 as equal, so a negated silent side still passes.
         EXPECT_EQ(readMono(out + "/song_Side_L.wav"), silence);
         EXPECT_EQ(readMono(out + "/song_Side_R.wav"), silence);
         EXPECT_EQ(readMono(out + "/song_M.wav"), stereo[0]);
       }},
      {"cancel requested before", stereo, true, {}, {}, nullptr},
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.name);
    // A folder for each case keeps the listing free of stems from the cases before.
    const std::string out = out_ + std::to_string(k);
    const std::string src = source(c.planes);
    // Set only after the source is written, and left set for both calls: the second must refuse as
    // well, so the first may not clear the flag.
    jobCancelRequested = c.cancelBefore;
    EXPECT_EQ(tagsOf(renderLRStems(src, out)), c.lr);
    EXPECT_EQ(tagsOf(renderMSStems(src, out)), c.ms);
    jobCancelRequested = false;
    if (c.check) c.check(out);
    // The expected listing is built from the tags, so a refused case expects no file at all, and a
    // mono source only the left and right ones.
    std::vector<std::string> expected;
    for (const auto& tag : c.lr) expected.push_back(tag == "left" ? "song_L.wav" : "song_R.wav");
    if (!c.ms.empty()) expected.insert(expected.end(), {"song_M.wav", "song_Side_L.wav", "song_Side_R.wav"});
    std::ranges::sort(expected);
    EXPECT_EQ(entriesOf(out), expected);
  }
}

TEST_F(LRMSRender, ACancelDuringTheRenderAFailedWriteOrACutShortSourceLeaveNoStems) {
  const std::string src = source(stereoSignal());
  // A cancel after the first block.
  EXPECT_TRUE(renderMSStems(src, out_, [](double, void*) { jobCancelRequested = true; }).empty());
  // Without this reset the renders below would be refused for the cancel, and their own failures
  // would go untested.
  jobCancelRequested = false;
  EXPECT_EQ(entriesOf(out_), std::vector<std::string>{});

  {
    // Each stem needs 280 kB; the disk takes 100 kB per file.
    const testenv::FileSizeLimit limit(100000);
    EXPECT_TRUE(renderLRStems(src, out_).empty());
    EXPECT_TRUE(renderMSStems(src, out_).empty());
  }
  EXPECT_EQ(entriesOf(out_), std::vector<std::string>{});

  // A source whose data ends before the length its header states.
  fs::resize_file(src, fs::file_size(src) / 2);
  EXPECT_TRUE(renderLRStems(src, out_).empty());
  EXPECT_TRUE(renderMSStems(src, out_).empty());
  EXPECT_EQ(entriesOf(out_), std::vector<std::string>{});
}

TEST_F(LRMSRender, ARenderReplacesTheStemsOfAnEarlierOneAndAFailedOneKeepsThem) {
  const std::string src = source(stereoSignal(3000));
  ASSERT_EQ(renderMSStems(src, out_).size(), 3u);
  const auto louder = stereoSignal(4000);
  // Swapping the channels leaves the mid's formula unchanged, so the length, 4000 instead of 3000
  // frames, is what tells the new stem from the old.
  testenv::writeFloatWav(src, {louder[1], louder[0]}, kRate);
  ASSERT_EQ(renderMSStems(src, out_).size(), 3u);
  EXPECT_EQ(readMono(out_ + "/song_M.wav").size(), 4000u);
  EXPECT_EQ(entriesOf(out_), (std::vector<std::string>{"song_M.wav", "song_Side_L.wav", "song_Side_R.wav"}));
  // Set after two good renders, so the refused third one finds finished stems in place; the mid
  // must still have 4000 frames afterwards.
  jobCancelRequested = true;
  EXPECT_TRUE(renderMSStems(src, out_).empty());
  EXPECT_EQ(readMono(out_ + "/song_M.wav").size(), 4000u);
}

}  // namespace

}  // namespace lrms_render_test
