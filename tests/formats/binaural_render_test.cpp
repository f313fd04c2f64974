// The binaural export through a virtual speaker layout: a hard-left source
// judged by a Python cross-correlation of the ears, the profile lines, the
// temporary layout file on every path, and failures.
#include "analysis/ref_profile_store.h"
#include "core/folders.h"
#include "core/jobs.h"
#include "formats/render/binaural_render.h"
#include "formats_fixtures.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QDir>

#include <random>

namespace binaural_render_test {

using namespace fmt_test;

namespace {

// Names in the temporary folder that match the layout file's prefix. The tests compare a list
// taken before with one taken after, so files left by earlier runs do no harm, but a render
// running beside them in the same folder would.
QStringList temporaryLayoutFiles() {
  return QDir(talvenTempFolder()).entryList({QStringLiteral("talven_bin_*")}, QDir::Files);
}

// The fixed seed makes each call return the same samples, within ±0.3.
std::vector<float> noise(size_t frames) {
  std::mt19937 random(9);
  std::uniform_real_distribution<float> value(-0.3f, 0.3f);
  std::vector<float> out(frames);
  for (float& v : out) v = value(random);
  return out;
}

}  // namespace

TEST(Binaural, HardLeftThroughTheVirtualSpeakers) {
  LogCapture log;
  const std::string dir = freshFolder("binaural/left");
  const std::string source = dir + "/noise.wav";
  // 24000 frames at 48 kHz fill exactly the 0.5 s scene rendered below.
  testenv::writeFloatWav(source, {noise(24000)});
  TALVENNeutralElement left = element("o", "object", source);
  // One key at time 0 with x = −1 and y = z = 0 holds the source at the left for the whole render.
  left.trajectory = {{0, -1, 0, 0, 0}};
  const QStringList before = temporaryLayoutFiles();

  const std::string out = dir + "/mix_bin.wav";
  std::vector<double> progress;
  ASSERT_TRUE(renderBinaural(sceneOf({left}, 0.5), "7.1.4", out, binauralHead(""),
                             [&](double share) { progress.push_back(share); }));
  EXPECT_EQ(ffprobe(out, "codec_name,sample_rate,channels"), "pcm_s24le\n48000\n2\n");
  EXPECT_EQ(progress, (std::vector<double>{0.5, 1.0}));  // one block in each step
  EXPECT_TRUE(log.has(TALVENLogLevel::info, "Binaural über 7.1.4: mix_bin.wav — 0.5s"));
  EXPECT_TRUE(log.startingWith("Binaural: Profil").empty());  // no profile picked, no line
  EXPECT_EQ(temporaryLayoutFiles(), before);

  // The left ear leads by the spherical head's interaural delay of a source at
  // 90° with the 8.75 cm head, (r/c)(π/2 + 1) = 0.66 ms, and the right ear is
  // shadowed.
  std::string verdict;
  // np.roll by −k pulls the right ear k samples earlier, so a positive best lag means that the
  // left ear leads. The search spans ±96 samples (±2 ms), and cutting 96 samples from both ends
  // drops what the roll wraps round. The limits 0.6 and 0.7 ms below admit lags of 29 to 33
  // samples; 0.66 ms is about 32.
  ASSERT_EQ(testenv::runPython("import subprocess, numpy as np\n"
                               "raw = subprocess.check_output(['sox', '" + out + "', '-t', 's32', '-'])\n"
                               "s = np.frombuffer(raw, dtype='<i4').reshape(-1, 2).astype(np.float64)\n"
                               "l, r = s[:, 0], s[:, 1]\n"
                               "lags = np.arange(-96, 97)\n"
                               "xc = [np.dot(l[96:-96], np.roll(r, -k)[96:-96]) for k in lags]\n"
                               "lead = lags[int(np.argmax(xc))] / 48.0\n"
                               "print('%.4f %.4f' % (lead, np.sqrt(np.mean(r*r)) / np.sqrt(np.mean(l*l))))\n",
                               &verdict),
            0)
      << verdict;
  // The script prints the lead first and the right-to-left RMS ratio second, so the ratio is read
  // from behind the first space.
  const double lead_ms = testenv::numberIn(verdict);
  EXPECT_GE(lead_ms, 0.6) << verdict;
  EXPECT_LE(lead_ms, 0.7) << verdict;
  EXPECT_LT(testenv::numberIn(verdict.substr(verdict.find(' ') + 1)), 1.0) << verdict;
}

TEST(Binaural, ProfilesLayoutsAndFailures) {
  LogCapture log;
  const std::string dir = freshFolder("binaural/cases");
  const std::string source = dir + "/noise.wav";
  testenv::writeFloatWav(source, {noise(4800)});
  const TALVENNeutralScene scene = sceneOf({element("o", "object", source)}, 0.1);
  const QStringList before = temporaryLayoutFiles();
  {
    SCOPED_TRACE("an unknown profile id gives the default profile's line");
    ASSERT_TRUE(renderBinaural(scene, "7.1.4", dir + "/a.wav", binauralHead("no such profile")));
    // The name comes from the store, while the factors and the head size are fixed here: changing
    // those defaults needs a change to this line.
    EXPECT_TRUE(log.has(TALVENLogLevel::info, "Binaural: Profil " + TALVENRefProfileStore::defaultProfile().name +
                                                  " · ITD 1.00× · Kopfschatten 1.00× · Kopf 8.75 cm"));
    // Without this the count below would find the line of the previous render too.
    log.clear();
    ASSERT_TRUE(renderBinaural(scene, "7.1.4", dir + "/b.wav", binauralHead("orchestral")));
    ASSERT_EQ(log.startingWith("Binaural: Profil").size(), 1u);
    EXPECT_NE(log.startingWith("Binaural: Profil")[0].find("ITD 1.15× · Kopfschatten 0.85×"), std::string::npos);
  }
  {
    SCOPED_TRACE("an unknown via key renders the stereo rows");
    ASSERT_TRUE(renderBinaural(scene, "quad", dir + "/quad.wav", binauralHead("")));
    EXPECT_TRUE(log.has(TALVENLogLevel::info, "Binaural über quad: quad.wav — 0.1s"));
  }
  {
    SCOPED_TRACE("a 10-channel file as 7.1.4");
    const std::string ten = dir + "/ten.wav";
    // The file is sound but has 10 channels where 7 + 1 + 4 = 12 are needed, so the refusal rests
    // on the channel count alone.
    testenv::writeFloatWav(ten, std::vector<std::vector<float>>(10, std::vector<float>(480)));
    EXPECT_FALSE(renderBinauralLayout(ten, "7.1.4", dir + "/ten_bin.wav", binauralHead("")));
    EXPECT_TRUE(log.has(TALVENLogLevel::error, "Binaural: Datei hat 10 Kanäle, 7.1.4 braucht 12"));
    EXPECT_FALSE(fs::exists(dir + "/ten_bin.wav"));
  }
  {
    SCOPED_TRACE("a layout file cut short behind its header");
    const std::string whole = dir + "/whole.wav";
    // Two channels of 100000 four-byte floats; half the bytes keep about 50000 frames behind an
    // intact header. The channel count therefore fits 2.0, and the failure comes only while
    // reading.
    testenv::writeFloatWav(whole, std::vector<std::vector<float>>(2, std::vector<float>(100000)));
    const std::string cut = dir + "/cut.wav";
    const std::string bytes = readFile(whole);
    std::ofstream(cut, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
    EXPECT_FALSE(renderBinauralLayout(cut, "2.0", dir + "/cut_bin.wav", binauralHead("")));
    EXPECT_TRUE(log.has(TALVENLogLevel::error, "Binaural: kann cut.wav nicht lesen"));
    EXPECT_FALSE(fs::exists(dir + "/cut_bin.wav"));
  }
  {
    SCOPED_TRACE("a failed downfold and a cancel leave no temporary file and no destination");
    const std::string out = dir + "/fail.wav";
    EXPECT_FALSE(renderBinaural(sceneOf({element("x", "object", dir + "/x.wav")}), "7.1.4", out, binauralHead("")));
    EXPECT_TRUE(log.has(TALVENLogLevel::error, "Binaural: Downfold fehlgeschlagen"));
    int calls = 0;
    // The first report belongs to the downfold and the second to the binaural step, so the cancel
    // arrives once the temporary layout has been rendered.
    EXPECT_FALSE(renderBinaural(scene, "7.1.4", out, binauralHead(""), [&](double) {
      if (++calls == 2) jobCancelRequested = true;  // in the binaural step
    }));
    // The flag is global and stays set, so it must be cleared or later renders in this process
    // would be cancelled as well.
    jobCancelRequested = false;
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(fs::exists(out));
  }
  // Checked once at the end, this covers the successful, refused and cancelled renders above.
  EXPECT_EQ(temporaryLayoutFiles(), before);
}

}  // namespace binaural_render_test
