// The downfold renderer judged by sox's decoding of its files and by a NumPy
// re-derivation of the panning gains.
#include "core/jobs.h"
#include "core/speaker_layout.h"
#include "formats/render/downfold.h"
#include "formats_fixtures.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <random>

namespace downfold_test {

using namespace fmt_test;

namespace {

// The order is the channel order of the beds and of the rendered files. The tests index by it: in
// 5.1, channel 4 is Ls and channel 5 is Rs.
const std::vector<std::string> k714{"L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs", "Ltf", "Rtf", "Ltb", "Rtb"};
const std::vector<std::string> k51{"L", "R", "C", "LFE", "Ls", "Rs"};

// Planes of exact 24-bit values (n / 2^23), as a 24-bit file reads.
std::vector<std::vector<float>> randomPlanes(size_t channels, size_t frames, std::vector<std::vector<int32_t>>* ints) {
  std::mt19937 random(7);
  // The range is symmetric and stops at ±(2^23 − 1), the largest positive 24-bit value.
  std::uniform_int_distribution<int32_t> value(-8388607, 8388607);
  std::vector<std::vector<float>> planes(channels, std::vector<float>(frames));
  ints->assign(channels, std::vector<int32_t>(frames));
  for (size_t c = 0; c < channels; ++c)
    for (size_t f = 0; f < frames; ++f) {
      (*ints)[c][f] = value(random);
      // A float holds 24 significant bits and dividing by 2^23 changes only the exponent, so
      // nothing is rounded. This is what lets the copies be compared for equality.
      planes[c][f] = static_cast<float>((*ints)[c][f]) / 8388608.0f;
    }
  return planes;
}

std::vector<float> constant(size_t frames, float value) { return std::vector<float>(frames, value); }

}  // namespace

// A bed of the target layout passes bit for bit: 7.1.4 into 7.1.4, 5.1 into 5.1
// (whose surrounds the old vocabulary could not name), over more than one block.
TEST(Downfold, MatchingBedsAreExactCopies) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  ASSERT_TRUE(testenv::toolInstalled("ffprobe"));
  const std::string dir = freshFolder("downfold/copy");
  for (const auto& [key, labels] : {std::pair{"7.1.4", k714}, std::pair{"5.1", k51}}) {
    SCOPED_TRACE(key);
    // The length is passed in seconds and must come back as exactly 40000 frames, because whole
    // channels are compared below.
    constexpr size_t kFrames = 40000;
    std::vector<std::vector<int32_t>> ints;
    const std::string in = dir + "/in_" + key + ".wav";
    testenv::writeFloatWav(in, randomPlanes(labels.size(), kFrames, &ints));
    const std::string out = dir + "/out_" + key + ".wav";
    ASSERT_TRUE(downfoldScene(sceneOf({bedOf("bed", in, labels)}, kFrames / 48000.0), key, out));
    EXPECT_EQ(ffprobe(out, "codec_name,sample_rate,channels"),
              "pcm_s24le\n48000\n" + std::to_string(labels.size()) + "\n");
    EXPECT_EQ(soxSamples(out, labels.size()), ints);
  }
}

// A 7.1.4 bed into 5.1: the front four straight, the side pair onto the
// surrounds, the rear pair and the heights panned at their own directions with
// the gains NumPy derives. Each input channel carries one impulse of its own.
TEST(Downfold, BedFoldsByLabelThenByDirection) {
  const std::string dir = freshFolder("downfold/fold");
  constexpr size_t kFrames = 1400;
  std::vector<std::vector<float>> planes(12, std::vector<float>(kFrames));
  // Channel c has its impulse at frame 100c + 10: 10 for L, 1110 for Rtb. The six output samples
  // at that frame are then the gains of this one input channel.
  for (size_t c = 0; c < 12; ++c) planes[c][100 * c + 10] = 0.5f;
  const std::string in = dir + "/bed.wav";
  testenv::writeFloatWav(in, planes);
  const std::string out = dir + "/out.wav";
  TALVENPanSnapshot pan;  // focus 2, centre skipped
  ASSERT_TRUE(downfoldScene(sceneOf({bedOf("bed", in, k714)}, kFrames / 48000.0), "5.1", out, {}, pan));
  std::string result;
  // The shift by 8 brings sox's 32-bit samples back to 24-bit steps. A speaker's gain is 1/d² for
  // its distance d, with d at least 0.1, and the gains are then scaled so that their squares sum
  // to 1; C and LFE stay at 0. For Lrs at (−1, 0, −1), Ls is 0.636 away and L is 2 away, which
  // gives about 0.99 and 0.10. The weight w acts only on rows with sy above 0.5, and 5.1 has none.
  ASSERT_EQ(testenv::runPython(R"(
import subprocess, numpy as np
raw = subprocess.run(['sox', ')" + out + R"(', '-t', 's32', '-'], check=True, capture_output=True).stdout
out = (np.frombuffer(raw, dtype='<i4').reshape(-1, 6).T >> 8).astype(np.float64)
rows = [('L',-1,0,1),('R',1,0,1),('C',0,0,1),('LFE',-1,-1,1),('Ls',-1,0,-0.36397),('Rs',1,0,-0.36397)]
def gains(x, y, z, focus=2.0):
    g = np.zeros(len(rows))
    w = 1.0 if y >= -0.4 else (0.0 if y <= -0.5 else (y + 0.5) / 0.1)
    for i, (name, sx, sy, sz) in enumerate(rows):
        if 'LFE' in name.upper() or name.upper() == 'C': continue
        d = np.sqrt((x-sx)**2 + (y-sy)**2 + (z-sz)**2)
        g[i] = 1 / max(d, 0.1)**focus * (w if sy > 0.5 else 1)
    n = np.sqrt((g*g).sum())
    return g / n if n > 0 else g
unit = lambda i: np.eye(6)[i]
expected = [unit(0), unit(1), unit(2), unit(3), unit(4), unit(5),
            gains(-1,0,-1), gains(1,0,-1), gains(-1,1,1), gains(1,1,1), gains(-1,1,-1), gains(1,1,-1)]
worst = 0.0
for c, e in enumerate(expected):
    got = out[:, 100*c + 10] / (0.5 * 8388608)
    worst = max(worst, np.abs(got - e).max())
others = np.delete(out, [100*c + 10 for c in range(12)], axis=1)
print('%.3g %d' % (worst, np.abs(others).max()))
)",
                               &result),
            0);
  // Both start at values that fail the checks below, so empty output from the script cannot pass.
  std::istringstream read(result);
  double worst = 1;
  int stray = -1;
  read >> worst >> stray;
  // One 24-bit step is about 2.4e-7 of the half-scale impulse, so the limit allows roughly four
  // steps of rounding.
  EXPECT_LE(worst, 1e-6) << result;
  // Every frame without an impulse must be exactly 0 in all six channels.
  EXPECT_EQ(stray, 0) << result;
}

// Three ways an object reaches the speakers: panned from a fixed position, sent whole to one
// channel by the bed map, and panned along a moving path. All share one source of constant 0.5, so
// any change in an output channel comes from the gains and not from the signal.
TEST(Downfold, ObjectsPanRouteAndStep) {
  const std::string dir = freshFolder("downfold/objects");
  const std::string dc = dir + "/dc.wav";
  // 3000 frames are 0.0625 s at 48 kHz, the length of each scene below.
  testenv::writeFloatWav(dc, {constant(3000, 0.5f)});
  TALVENPanSnapshot pan;

  {
    SCOPED_TRACE("static front object, centre skipped");
    TALVENNeutralElement object = element("obj", "object", dc);
    // At (0, 0, 1) the object is 1 away from both L and R, and about 1.69 from both surrounds.
    // With 1/d² the surrounds get about 0.35 of the front level, which gives the equal pairs and
    // the order checked below.
    object.trajectory = {{0, 0, 0, 1, 0}};
    const std::string out = dir + "/static.wav";
    ASSERT_TRUE(downfoldScene(sceneOf({object}, 0.0625), "5.1", out, {}, pan));
    const auto s = soxSamples(out, 6);
    EXPECT_EQ(s[0][100], s[1][100]);
    EXPECT_GT(s[0][100], 0);
    EXPECT_EQ(s[4][100], s[5][100]);
    EXPECT_GT(s[4][100], 0);
    EXPECT_LT(s[4][100], s[0][100]);
    // The object sits exactly at the centre speaker, yet C must stay silent in every frame, as
    // must the LFE.
    EXPECT_EQ(s[2], std::vector<int32_t>(3000, 0));
    EXPECT_EQ(s[3], std::vector<int32_t>(3000, 0));
  }
  {
    SCOPED_TRACE("an object routed by the bed map");
    TALVENNeutralElement object = element("trk_1", "object", dc);
    // The keys lead from right behind to left, above and ahead, so panning would spread the object
    // over several channels. Only the bed map's entry for this element id can explain all of it
    // landing in L.
    object.trajectory = {{0, 1, 0, -1, 0}, {0.05, -1, 1, 1, 0}};
    TALVENPanSnapshot routed = pan;
    routed.bedMap["trk_1"] = "L";
    const std::string out = dir + "/routed.wav";
    ASSERT_TRUE(downfoldScene(sceneOf({object}, 0.0625), "5.1", out, {}, routed));
    const auto s = soxSamples(out, 6);
    // 0.5 × 2^23 = 4194304: the routed object keeps its level, with no panning gain.
    EXPECT_EQ(s[0], std::vector<int32_t>(3000, 4194304));
    for (size_t c = 1; c < 6; ++c) EXPECT_EQ(s[c], std::vector<int32_t>(3000, 0)) << c;
  }
  {
    SCOPED_TRACE("a moving object steps every 512 frames");
    TALVENNeutralElement object = element("obj", "object", dc);
    // x goes from −1 to 1 over the whole scene. The position is taken at each block's start: the
    // second block starts at frame 512 of 3000, so x = −1 + 2 × 0.1707 = −0.659 for all of its
    // frames.
    object.trajectory = {{0, -1, 0, 0.5f, 0}, {0.0625, 1, 0, 0.5f, 0}};
    const std::string out = dir + "/moving.wav";
    ASSERT_TRUE(downfoldScene(sceneOf({object}, 0.0625), "5.1", out, {}, pan));
    std::string result;
    // The result is compared for equality, so the script repeats the calculation in single
    // precision, in an order of operations that must be kept. It drops gains up to 0.0001 and
    // truncates samples towards zero, as int() does. Loading libm.so.6 ties this case to Linux
    // with glibc.
    ASSERT_EQ(testenv::runPython(R"(
import ctypes, subprocess, numpy as np
f32 = np.float32
# The C library's single-precision power, as the renderer's float arithmetic uses it.
libm = ctypes.CDLL('libm.so.6')
libm.powf.restype = ctypes.c_float
libm.powf.argtypes = [ctypes.c_float, ctypes.c_float]
raw = subprocess.run(['sox', ')" + out + R"(', '-t', 's32', '-'], check=True, capture_output=True).stdout
out = (np.frombuffer(raw, dtype='<i4').reshape(-1, 6).T >> 8).astype(np.int64)
rows = [('L',-1,0,1),('R',1,0,1),('C',0,0,1),('LFE',-1,-1,1),('Ls',-1,0,-0.36397),('Rs',1,0,-0.36397)]
def gains(x, y, z):
    g = [f32(0)] * 6
    total = f32(0)
    for i, (name, sx, sy, sz) in enumerate(rows):
        if name in ('C', 'LFE'): continue
        dx, dy, dz = x - f32(sx), y - f32(sy), z - f32(sz)
        d = np.sqrt(dx*dx + dy*dy + dz*dz)
        g[i] = f32(1) / f32(libm.powf(max(d, f32(0.1)), 2.0))
        total = total + g[i]*g[i]
    n = np.sqrt(total)
    return [v / n for v in g]
expected = np.zeros((6, 3000), dtype=np.int64)
for start in range(0, 3000, 512):
    frac = f32((start / 48000) / max(0.0625, 0.0001))
    x = f32(-1) + (f32(1) - f32(-1)) * frac
    for c, g in enumerate(gains(x, f32(0), f32(0.5))):
        v = (f32(1) * f32(0.5)) * g
        expected[c, start:start+512] = int(v * f32(8388608)) if g > 0.0001 else 0
diff = np.argwhere(out != expected)
print(int(np.abs(out - expected).max()), len(np.unique(out[0])), diff[:4].tolist(),
      [(int(out[c, f]), int(expected[c, f])) for c, f in diff[:4]])
)",
                                 &result),
              0);
    // No sample differs, L takes six different values, and both lists of mismatches are empty. Six
    // is the number of blocks in 3000 frames: five of 512 and a last one of 440.
    EXPECT_EQ(result, "0 6 [] []\n");
  }
}

// Where clips start and end in frames, how the key picks the layout, what happens above full
// scale, and which scenes are refused. One log serves all cases.
TEST(Downfold, TimingLengthAndClipping) {
  ASSERT_TRUE(testenv::toolInstalled("ffprobe"));
  LogCapture log;
  const std::string dir = freshFolder("downfold/timing");
  const std::string ramp = dir + "/ramp.wav";
  std::vector<float> values(1000);
  // Frame f holds f + 1 steps, so an output sample minus 1 names the file frame it came from. The
  // ramp never holds 0, so a 0 in the output means that no clip plays there.
  for (size_t f = 0; f < values.size(); ++f) values[f] = static_cast<float>(f + 1) / 8388608.0f;
  testenv::writeFloatWav(ramp, {values});

  {
    SCOPED_TRACE("clip 0 plays to the file's end; a negative start drops what lies before 0");
    // Times in binary fractions of a second, so that the frames they give are
    // known exactly: 1/1024 s is 46.875 frames, truncated to 46.
    TALVENNeutralElement a = bedOf("a", ramp, {"L"});
    // Scene frame 46 plays file frame 93. The file's last frame, 999, is 906 frames further on and
    // lands at 46 + 906 = 952, so 953 is silent.
    a.audio.startOffset = 1.0 / 1024;  // frame 46
    a.audio.trimStart = 1.0 / 512;     // file frame 93
    TALVENNeutralElement b = bedOf("b", ramp, {"R"});
    // −187.5 frames truncate towards zero to −187. Those 187 frames of the clip fall before the
    // scene, and 375 − 187 = 188 remain, at scene frames 0 to 187.
    b.audio.startOffset = -1.0 / 256;  // frame −187
    b.audio.clipLen = 1.0 / 128;       // 375 frames
    const std::string out = dir + "/timing.wav";
    ASSERT_TRUE(downfoldScene(sceneOf({a, b}, 1.0 / 32), "2.0", out));
    const auto s = soxSamples(out, 2);
    // The scene's 1/32 s decides the length, 1500 frames, although both clips end earlier.
    ASSERT_EQ(s[0].size(), 1500u);
    EXPECT_EQ(s[0][45], 0);
    EXPECT_EQ(s[0][46], 94);     // file frame 93
    EXPECT_EQ(s[0][952], 1000);  // the file's last frame
    EXPECT_EQ(s[0][953], 0);
    EXPECT_EQ(s[1][0], 188);  // file frame 187 at scene frame 0
    EXPECT_EQ(s[1][187], 375);
    EXPECT_EQ(s[1][188], 0);  // the clip ends after 375 frames
    EXPECT_TRUE(log.has(TALVENLogLevel::info, "Downfold 2.0: timing.wav — 2ch, 0.0s"));
  }
  {
    SCOPED_TRACE("an unknown key renders stereo and is named as given");
    const std::string out = dir + "/unknown.wav";
    // Only success, format and the log line are checked here, not the level a C bed gets in
    // stereo.
    ASSERT_TRUE(downfoldScene(sceneOf({bedOf("a", ramp, {"C"})}), "quad", out));
    EXPECT_EQ(ffprobe(out, "codec_name,channels"), "pcm_s24le\n2\n");
    EXPECT_TRUE(log.has(TALVENLogLevel::info, "Downfold quad: unknown.wav — 2ch, 0.0s"));
  }
  {
    SCOPED_TRACE("two full-scale sources clip, warn and still succeed");
    const std::string loud = dir + "/loud.wav";
    // 480 frames outlast the scene's 1/128 s (375 frames), so both sources sound to the end and
    // every sample of L is a sum of 2.0.
    testenv::writeFloatWav(loud, {constant(480, 1.0f)});
    const std::string out = dir + "/clip.wav";
    log.clear();
    ASSERT_TRUE(downfoldScene(sceneOf({bedOf("a", loud, {"L"}), bedOf("b", loud, {"L"})}, 1.0 / 128), "2.0", out));
    // The sum is held at 2^23 − 1 = 8388607, the highest 24-bit value, and does not wrap round to
    // a negative one.
    EXPECT_EQ(soxSamples(out, 2)[0], std::vector<int32_t>(375, 8388607));
    EXPECT_TRUE(log.has(TALVENLogLevel::warning, "Downfold: hat geclippt — Summe über 0 dBFS"));
  }
  {
    SCOPED_TRACE("rate 0");
    TALVENNeutralScene scene = sceneOf({bedOf("a", ramp, {"L"})}, 1);
    // The scene is 1 s long, but at rate 0 that is 0 frames, which is refused before a file
    // appears.
    scene.meta.sampleRate = 0;
    const std::string out = dir + "/none.wav";
    EXPECT_FALSE(downfoldScene(scene, "2.0", out));
    EXPECT_TRUE(log.has(TALVENLogLevel::error, "Downfold: 0 Frames"));
    EXPECT_FALSE(fs::exists(out));
  }
  {
    SCOPED_TRACE("no channels");
    EXPECT_FALSE(downfoldScene(sceneOf({}, 1), "2.0", dir + "/none.wav"));
    EXPECT_TRUE(log.has(TALVENLogLevel::error, "Downfold: keine Kanäle"));
  }
}

// Hostile and failing input never leaves a file, and never touches an older one.
TEST(Downfold, FailuresLeaveNothing) {
  LogCapture log;
  const std::string dir = freshFolder("downfold/fail");
  const std::string out = dir + "/out.wav";
  const std::string old = "an older render";
  // Every render below aims at this path, so its text at the end shows that none of the failures
  // replaced it.
  std::ofstream(out) << old;
  const std::string good = dir + "/good.wav";
  // At 100000 frames the source spans several blocks, which leaves work to be done when the cancel
  // comes after the first.
  testenv::writeFloatWav(good, {constant(100000, 0.25f)});

  // The first source can be opened and only the second is missing, so the failure comes with part
  // of the scene already usable.
  EXPECT_FALSE(downfoldScene(sceneOf({bedOf("a", good, {"L"}), bedOf("b", dir + "/x.wav", {"R"})}), "2.0", out));
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "Downfold: kann x.wav nicht öffnen"));

  // A file whose audio ends long before the length its header states.
  const std::string cut = dir + "/cut.wav";
  const std::string bytes = readFile(good);
  // Half the bytes leave about 50000 frames, a little over 1 s, while the scene asks for 2.5 s.
  // The render therefore runs into the missing audio after it has begun.
  std::ofstream(cut, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
  log.clear();
  EXPECT_FALSE(downfoldScene(sceneOf({bedOf("a", cut, {"L"})}, 2.5), "2.0", out));
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "Downfold: kann cut.wav nicht lesen"));

  // Cancelled after the first block.
  int blocks = 0;
  EXPECT_FALSE(downfoldScene(sceneOf({bedOf("a", good, {"L"})}, 2.5), "2.0", out, [&](double) {
    // The flag is set from inside the first progress report. The count of 1 checked below shows
    // that no further block was reported after it.
    if (++blocks == 1) jobCancelRequested = true;
  }));
  // Cleared for the renders of later tests, which share this global flag.
  jobCancelRequested = false;
  EXPECT_EQ(blocks, 1);

  EXPECT_EQ(readFile(out), old);
  // A partial render left in this folder under another name would be a fourth entry.
  EXPECT_EQ(entries(dir), 3u);  // the older render and the two sources
}

}  // namespace downfold_test
