// Ambisonics: the harmonics against SciPy's spherical harmonics, renders and
// decodes judged by sox's decoding and NumPy references; failures and cancels.
#include "core/jobs.h"
#include "core/speaker_layout.h"
#include "formats/render/ambisonics.h"
#include "formats/render/ambisonics_render.h"
#include "formats_fixtures.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace ambisonics_test {

using namespace fmt_test;

namespace {

// Planes of exact 24-bit values (n / 2^23).
std::vector<std::vector<float>> randomPlanes(size_t channels, size_t frames, int seed) {
  // The fixed seed gives the same planes on each run, so a failure can be repeated, and different
  // seeds give unrelated planes.
  std::mt19937 random(static_cast<unsigned>(seed));
  // Two million steps are about 0.24 of full scale. This leaves headroom: in the 5.1 decode below
  // a speaker's gains add up to at most about 1.24, so no sample can clip and spoil the
  // comparison.
  std::uniform_int_distribution<int32_t> value(-2000000, 2000000);
  std::vector<std::vector<float>> planes(channels, std::vector<float>(frames));
  for (auto& plane : planes)
    for (float& v : plane) v = static_cast<float>(value(random)) / 8388608.0f;
  return planes;
}

// The inverse of randomPlanes: multiplying by 2^23 gives the whole numbers back exactly, so the
// cast cuts nothing off and files can be compared bit for bit.
std::vector<int32_t> ints(const std::vector<float>& plane) {
  std::vector<int32_t> out;
  for (const float v : plane) out.push_back(static_cast<int32_t>(v * 8388608.0f));
  return out;
}

// NumPy's verdict on the file's samples (sox to 32-bit integers, as 24 bits in
// an array `got` of frames × channels) after the `check` lines, which print it.
std::string numpyVerdict(const std::string& path, const std::string& check) {
  std::string out;
  // The shift by 8 keeps the sign and drops the padding of sox's 32-bit samples. `got` is then
  // double precision, so the check can subtract without overflow. The check lines are appended as
  // they are and therefore have to start at the left margin.
  EXPECT_EQ(testenv::runPython("import subprocess, numpy as np\n"
                               "raw = subprocess.check_output(['sox', '" + path + "', '-t', 's32', '-'])\n"
                               "ch = int(subprocess.check_output(['soxi', '-c', '" + path + "']))\n"
                               "got = (np.frombuffer(raw, dtype='<i4').reshape(-1, ch) >> 8).astype(np.float64)\n" +
                                   check,
                               &out),
            0)
      << out;
  return out;
}

}  // namespace

TEST(Ambisonics, CoefficientsAgainstSciPy) {
  // The expected values are in the order W, Y, Z, X. The first three rows show the axes: +z is
  // ahead and fills the fourth value, -x is left and fills the second, +y is up and fills the
  // third.
  struct Case {
    int order;
    float x, y, z;
    std::vector<float> expected;
  };
  for (const Case& c : std::vector<Case>{{1, 0, 0, 1, {1, 0, 0, 1}},
                                         {1, -1, 0, 0, {1, 1, 0, 0}},
                                         {1, 0, 1, 0, {1, 0, 1, 0}},
                                         {1, 0, 0, 0, {1, 0, 0, 1}},   // the origin looks ahead
                                         {1, 0, 0, 5, {1, 0, 0, 1}},   // distance does not count
                                         {0, 0, 0, 1, {1, 0, 0, 1}},
                                         {-2, 0, 0, 1, {1, 0, 0, 1}}}) {
    SCOPED_TRACE(testing::Message() << "order " << c.order << " at " << c.x << ", " << c.y << ", " << c.z);
    EXPECT_EQ(ambisonicsCoefficients(c.order, c.x, c.y, c.z), c.expected);
  }
  // An order n has (n + 1)^2 harmonics: 9 at order 2. Orders outside 1 to 3 are moved to the
  // nearest end, so 7 gives the 16 of order 3, just as 0 and -2 above give the four of order 1.
  EXPECT_EQ(ambisonicsCoefficients(2, 0, 0, 1).size(), 9u);
  EXPECT_EQ(ambisonicsCoefficients(7, 0, 0, 1).size(), 16u);
  EXPECT_EQ(ambisonicsOrderName(7), "HOA3");

  // 200 random directions at orders 1 to 3 against the real SN3D harmonics
  // built from SciPy's complex ones (Condon-Shortley phase taken out).
  std::mt19937 random(11);
  // The points lie at varying distances, not on the unit sphere, so the normalisation is tested
  // along with the harmonics.
  std::uniform_real_distribution<float> coordinate(-2, 2);
  std::ostringstream table;
  // Nine significant digits are enough to carry a float through text without loss, so the
  // comparison sees the very values the code returned.
  table.precision(9);
  for (int i = 0; i < 200; ++i) {
    const float x = coordinate(random), y = coordinate(random), z = coordinate(random);
    const int order = 1 + i % 3;
    table << order << ' ' << x << ' ' << y << ' ' << z;
    for (const float v : ambisonicsCoefficients(order, x, y, z)) table << ' ' << v;
    table << '\n';
  }
  std::string out;
  // The table is pasted into the script as a string, one direction a line. [z, -x, y] turns the
  // program's axes into the usual ones of Ambisonics: X ahead, Y left, Z up. The factor sqrt(4 pi
  // / (2l + 1)) changes SciPy's orthonormal harmonics to SN3D, and each degree m is taken from -l
  // to l, the same order as the coefficients.
  ASSERT_EQ(testenv::runPython("import numpy as np\n"
                               "from scipy.special import sph_harm\n"
                               "worst = 0\n"
                               "for line in '''" + table.str() + "'''.split('\\n'):\n"
                               "    if not line: continue\n"
                               "    v = [float(t) for t in line.split()]\n"
                               "    order, x, y, z, got = int(v[0]), v[1], v[2], v[3], v[4:]\n"
                               "    X, Y, Z = np.array([z, -x, y]) / np.sqrt(x*x + y*y + z*z)\n"
                               "    az, colat = np.arctan2(Y, X), np.arccos(np.clip(Z, -1, 1))\n"
                               "    want = []\n"
                               "    for l in range(order + 1):\n"
                               "        for m in range(-l, l + 1):\n"
                               "            Ylm = sph_harm(abs(m), l, az, colat) * np.sqrt(4 * np.pi / (2 * l + 1))\n"
                               "            cs = (-1) ** abs(m)\n"
                               "            want.append(Ylm.real if m == 0 else np.sqrt(2) * cs * "
                               "(Ylm.real if m > 0 else Ylm.imag))\n"
                               "    assert len(want) == len(got), (len(want), len(got))\n"
                               "    worst = max(worst, np.max(np.abs(np.array(want) - np.array(got))))\n"
                               "print('%.3g' % worst)\n",
                               &out),
            0)
      << out;
  // The code returns floats and SciPy reckons in doubles, so only rounding may separate them; a
  // wrong sign, scale or channel order is off by far more.
  EXPECT_LE(testenv::numberIn(out), 1e-5) << out;
}

TEST(Ambisonics, RenderJudged) {
  LogCapture log;
  const std::string dir = freshFolder("ambi/render");
  constexpr size_t kFrames = 40000;  // more than one block
  const auto planes = randomPlanes(1, kFrames, 3);
  const std::string mono = dir + "/mono.wav";
  testenv::writeFloatWav(mono, planes);
  {
    SCOPED_TRACE("a 0 dB static object ahead: W = X = the source, Y = Z = 0");
    TALVENNeutralElement o = element("o", "object", mono);
    o.trajectory = {{0, 0, 0, 1, 0}};
    const std::string out = dir + "/ahead.wav";
    std::vector<double> progress;
    // The length is given in seconds, 40000 / 48000, and has to come out at exactly 40000 frames
    // again for the comparisons below.
    ASSERT_TRUE(renderAmbisonics(sceneOf({o}, kFrames / 48000.0), 1, out, [&](double f) { progress.push_back(f); }));
    // ffprobe prints the fields in its own order, not in the order asked for, so the rate comes
    // before the channel count.
    EXPECT_EQ(ffprobe(out, "codec_name,channels,sample_rate"), "pcm_s24le\n48000\n4\n");
    const auto s = soxSamples(out, 4);
    // Straight ahead both gains are exactly 1, so W and X must equal the source bit for bit; any
    // detour through a gain or dither would show.
    EXPECT_EQ(s[0], ints(planes[0]));
    EXPECT_EQ(s[3], ints(planes[0]));
    EXPECT_EQ(s[1], std::vector<int32_t>(kFrames, 0));
    EXPECT_EQ(s[2], std::vector<int32_t>(kFrames, 0));
    // Progress comes once per block of 32768 frames: 32768 / 40000 = 0.8192 after the first, and 1
    // after the shorter second.
    EXPECT_EQ(progress, (std::vector<double>{32768.0 / kFrames, 1.0}));
    EXPECT_TRUE(log.has(TALVENLogLevel::info, "Ambisonics FOA: ahead.wav — 4ch, 0.8s"));
  }
  {
    SCOPED_TRACE("a 5.1 bed sounding only on LFE renders silence");
    std::vector<std::vector<float>> bed(6, std::vector<float>(4800, 0.0f));
    // Index 3 is the LFE. The other five channels are silent, so whatever is heard in the output
    // could only have come from the LFE.
    bed[3] = std::vector<float>(4800, 0.5f);
    const std::string file = dir + "/lfe.wav";
    testenv::writeFloatWav(file, bed);
    const std::string out = dir + "/lfe_ambi.wav";
    ASSERT_TRUE(renderAmbisonics(sceneOf({bedOf("bed", file, {"L", "R", "C", "LFE", "Ls", "Rs"})}, 0.1), 3, out));
    const auto s = soxSamples(out, 16);
    for (size_t k = 0; k < 16; ++k) EXPECT_EQ(s[k], std::vector<int32_t>(4800, 0)) << k;
  }
  {
    SCOPED_TRACE("a fade-out shows in W");
    const std::string ones = dir + "/ones.wav";
    testenv::writeFloatWav(ones, {std::vector<float>(4800, 0.5f)});
    TALVENNeutralElement o = element("o", "object", ones);
    // 0.05 s is 2400 frames, so the fade covers the second half of the 4800. Frame 100 is still at
    // the full 0.5 (4194304). Frame 4000 is two thirds into the fade and must be below half of
    // that, the last frame below a twentieth; the limits leave the exact curve open.
    o.audio.fadeOut = 0.05;
    const std::string out = dir + "/fade.wav";
    ASSERT_TRUE(renderAmbisonics(sceneOf({o}, 0.1), 1, out));
    const auto w = soxSamples(out, 4)[0];
    EXPECT_EQ(w[100], 4194304);
    EXPECT_LT(w[4000], 4194304 / 2);
    EXPECT_LT(w[4799], 4194304 / 20);
  }
  {
    SCOPED_TRACE("a moving object's harmonics step every 512 frames (NumPy reference)");
    const std::string ones = dir + "/half.wav";
    testenv::writeFloatWav(ones, {std::vector<float>(9600, 0.5f)});
    TALVENNeutralElement o = element("o", "object", ones);
    // The object goes from the left front through the middle to the right rear while it rises, so
    // all three directional channels change. At half time it is at (0, 0.25, 0), straight above.
    o.trajectory = {{0, -1, 0, 1, 0}, {0.2, 1, 0.5f, -1, 0}};
    const std::string out = dir + "/moving.wav";
    ASSERT_TRUE(renderAmbisonics(sceneOf({o}, 0.2), 1, out));
    // Every frame takes the position of the first frame of its 512-frame step: frame 600 uses that
    // of 512, at t = 512 / 9600. The stack follows the channel order W, Y, Z, X, and trunc copies
    // the writer, which cuts off towards zero instead of rounding.
    const std::string verdict = numpyVerdict(
        out,
        "f = np.arange(len(got)) // 512 * 512\n"
        "t = np.clip(f / 48000.0 / 0.2, 0, 1)\n"
        "x, y, z = -1 + 2 * t, 0.5 * t, 1 - 2 * t\n"
        "r = np.maximum(np.sqrt(x*x + y*y + z*z), 1e-12)\n"
        "want = 0.5 * np.stack([np.ones_like(r), -x / r, y / r, z / r], axis=1) * 8388608\n"
        "print(np.max(np.abs(got - np.trunc(want))))\n");
    EXPECT_LE(testenv::numberIn(verdict), 2) << verdict;  // float against double: a step or two of 2^-23
  }
}

TEST(Ambisonics, DecodeJudged) {
  LogCapture log;
  const std::string dir = freshFolder("ambi/decode");
  {
    SCOPED_TRACE("a tone encoded at L and decoded to 7.1.4 is loudest on L");
    std::vector<float> tone(9600);
    for (size_t f = 0; f < tone.size(); ++f) tone[f] = 0.3f * std::sin(static_cast<float>(f) * 0.05f);
    const std::string toneFile = dir + "/tone.wav";
    testenv::writeFloatWav(toneFile, {tone});
    TALVENNeutralElement o = element("o", "object", toneFile);
    // Left front at ear height, the direction of L, which is the first of the 12 channels of
    // 7.1.4.
    o.trajectory = {{0, -1, 0, 1, 0}};
    const std::string foa = dir + "/tone_foa.wav";
    ASSERT_TRUE(renderAmbisonics(sceneOf({o}, 0.2), 1, foa));
    const std::string out = dir + "/tone_714.wav";
    ASSERT_TRUE(decodeAmbisonics(foa, 1, "7.1.4", out));
    EXPECT_TRUE(log.has(TALVENLogLevel::info, "Ambi-Decode FOA → 7.1.4: tone_714.wav, 12ch"));
    // remix picks one channel at a time, counted from 1. sox prints its statistics to stderr,
    // hence the redirection before awk takes the RMS value.
    std::vector<double> rms;
    for (int k = 1; k <= 12; ++k)
      rms.push_back(testenv::numberIn(testenv::commandOutput("sox '" + out + "' -n remix " + std::to_string(k) +
                                                             " stat 2>&1 | awk '/RMS +amplitude/ {print $3}'")));
    EXPECT_EQ(std::max_element(rms.begin(), rms.end()) - rms.begin(), 0) << ::testing::PrintToString(rms);
  }
  // These planes and foa.wav serve all the blocks that follow: the projection, the 16-channel
  // source and the failures.
  const auto planes = randomPlanes(4, 5000, 5);
  const std::string foa = dir + "/foa.wav";
  testenv::writeFloatWav(foa, planes);
  {
    SCOPED_TRACE("to 5.1: LFE silent, the rest a NumPy projection with N = 5");
    const std::string out = dir + "/foa_51.wav";
    ASSERT_TRUE(decodeAmbisonics(foa, 1, "5.1", out));
    std::string positions = "[";
    // The reference takes its directions from the program's own layout table, so it judges the
    // decoding and not the speaker positions.
    for (const TLVLayoutSpeaker& row : speakerLayout("5.1"))
      positions += "(" + testenv::fixedText(row.x, 7) + "," + testenv::fixedText(row.y, 7) + "," +
                   testenv::fixedText(row.z, 7) + "),";
    // Each speaker's row weights W by 1 and the three directional channels by 3, divided by the 5
    // speakers that sound; the LFE does not count towards N. Row 3 is then zeroed for it. The
    // script prints the largest error and the LFE's peak, in this order.
    const std::string verdict = numpyVerdict(
        out,
        "src = (np.frombuffer(subprocess.check_output(['sox', '" + foa +
            "', '-t', 's32', '-']), dtype='<i4').reshape(-1, 4) >> 8) / 8388608.0\n"
            "rows = []\n"
            "for (x, y, z) in " + positions + "]:\n"
            "    r = np.sqrt(x*x + y*y + z*z)\n"
            "    rows.append(np.array([1, -x / r, y / r, z / r]) * np.array([1, 3, 3, 3]) / 5)\n"
            "rows[3] = np.zeros(4)\n"
            "want = np.trunc(src @ np.array(rows).T * 8388608)\n"
            "print(np.max(np.abs(got - want)), np.max(np.abs(got[:, 3])))\n");
    // The text after the first space is the LFE's peak; it must be exactly zero, while the other
    // speakers may be one 24-bit step off.
    EXPECT_EQ(verdict.substr(verdict.find(' ') + 1), "0.0\n") << verdict;  // LFE
    EXPECT_LE(testenv::numberIn(verdict), 1) << verdict;
  }
  {
    SCOPED_TRACE("16 channels at order 1 decode their first four");
    auto sixteen = planes;
    // The 12 extra channels hold noise of another seed, so reading even one of them would change
    // the output.
    const auto more = randomPlanes(12, 5000, 6);
    sixteen.insert(sixteen.end(), more.begin(), more.end());
    const std::string hoa = dir + "/hoa3.wav";
    testenv::writeFloatWav(hoa, sixteen);
    ASSERT_TRUE(decodeAmbisonics(hoa, 1, "5.1", dir + "/hoa3_51.wav"));
    // Needs foa_51.wav from the block before; its first four source channels are the same, so both
    // files must match in each sample.
    EXPECT_EQ(soxSamples(dir + "/hoa3_51.wav", 6), soxSamples(dir + "/foa_51.wav", 6));
  }
  {
    SCOPED_TRACE("failures leave nothing");
    // All attempts share this path and none may create it, so the one check at the end covers the
    // three of them.
    const std::string out = dir + "/fail.wav";
    EXPECT_FALSE(decodeAmbisonics(foa, 2, "5.1", out));
    EXPECT_TRUE(log.has(TALVENLogLevel::error, "Ambi-Decode: Datei hat 4 Kanäle, HOA2 braucht 9"));
    EXPECT_FALSE(decodeAmbisonics(dir + "/none.wav", 1, "5.1", out));
    EXPECT_TRUE(log.has(TALVENLogLevel::error, "Ambi-Decode: kann none.wav nicht öffnen"));
    // A source whose audio ends long before the length its header states.
    const std::string cut = dir + "/cut.wav";
    const std::string bytes = readFile(foa);
    // Half of the bytes with the header unchanged: it still states 5000 frames, and the samples
    // run out on the way. The stream closes with the statement, before the decoder opens the file.
    std::ofstream(cut, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
    EXPECT_FALSE(decodeAmbisonics(cut, 1, "5.1", out));
    EXPECT_TRUE(log.has(TALVENLogLevel::error, "Ambi-Decode: kann cut.wav nicht lesen"));
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST(Ambisonics, RenderFailuresLeaveNothing) {
  LogCapture log;
  const std::string dir = freshFolder("ambi/fail");
  const std::string out = dir + "/out.wav";
  const std::string old = "an older render";
  // Each failing render below aims at this file; the check at the end shows that none of them
  // touched it.
  std::ofstream(out) << old;
  const std::string good = dir + "/good.wav";
  testenv::writeFloatWav(good, {std::vector<float>(100000, 0.25f)});

  EXPECT_FALSE(renderAmbisonics(sceneOf({}), 1, out));
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "Ambisonics: keine Kanäle"));
  // The first source opens without trouble, so this shows that one bad element fails the whole
  // render instead of being left out.
  EXPECT_FALSE(
      renderAmbisonics(sceneOf({element("a", "object", good), element("x", "object", dir + "/x.wav")}), 1, out));
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "Ambisonics: kann x.wav nicht öffnen"));
  TALVENNeutralScene still = sceneOf({element("a", "object", good)}, 1);
  still.meta.sampleRate = 0;
  EXPECT_FALSE(renderAmbisonics(still, 1, out));
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "Ambisonics: 0 Frames"));

  const std::string cut = dir + "/cut.wav";
  const std::string bytes = readFile(good);
  std::ofstream(cut, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
  // At 2.5 s the scene is longer than the roughly 2.1 s the header promises, so the render has to
  // reach the point where the samples run out.
  EXPECT_FALSE(renderAmbisonics(sceneOf({element("a", "object", cut)}, 2.5), 1, out));
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "Ambisonics: kann cut.wav nicht lesen"));

  int blocks = 0;
  EXPECT_FALSE(renderAmbisonics(sceneOf({element("a", "object", good)}, 2.5), 2, out, [&](double) {
    // 2.5 s are 120000 frames, so several blocks are still to come after the first. The cancel
    // must stop the render before progress is reported again, and the global flag is then cleared
    // for the tests that follow.
    if (++blocks == 1) jobCancelRequested = true;
  }));
  jobCancelRequested = false;
  EXPECT_EQ(blocks, 1);
  EXPECT_EQ(readFile(out), old);
  EXPECT_EQ(entries(dir), 3u);  // the older render and the two sources
}

}  // namespace ambisonics_test
