// The review copies as ffprobe and ffmpeg read them (AAC-LC, rate, channels,
// bit rate, a clean decode), the fold of many channels to stereo measured with
// NumPy, the rate above what AAC takes, and the errors.
#include "approval/approval_m4a.h"
#include "approval_test_service.h"
#include "core/jobs.h"
#include "support/float_wav.h"
#include "support/log_capture.h"
#include "support/test_env.h"
#include "support/test_signals.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace approval_m4a_test {

namespace {

std::string folder() { return testenv::scratchFolder("approval_m4a"); }

// ffprobe's key=value lines of the first audio stream.
std::map<std::string, std::string> probe(const std::string& path) {
  std::istringstream lines(testenv::commandOutput(
      "ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,profile,sample_rate,channels,bit_rate "
      "-of default=noprint_wrappers=1 '" + path + "'"));
  std::map<std::string, std::string> values;
  for (std::string line; std::getline(lines, line);)
    if (const size_t eq = line.find('='); eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  return values;
}

QString encode(const std::string& source, const std::string& destination) {
  return approvaltest::onJobThread([&] {
    return encodeApprovalM4A(QString::fromStdString(source), QString::fromStdString(destination), 256);
  });
}

class ApprovalM4A : public ::testing::Test {
 protected:
  void TearDown() override { jobCancelRequested = false; }
  approvaltest::KeyTexts keys;
};

TEST_F(ApprovalM4A, EncodesAACAt256kbpsAtTheSourceRateInOneOrTwoChannels) {
  struct Case {
    int channels;
    double rate;
    int expectedRate;
    int expectedChannels;
  };
  for (const Case c : {Case{1, 44100, 44100, 1}, Case{2, 48000, 48000, 2}, Case{6, 48000, 48000, 2},
                       Case{2, 192000, 96000, 2}}) {
    SCOPED_TRACE(std::to_string(c.channels) + " channels at " + std::to_string(c.rate));
    testsignals::Channels planes;
    for (int ch = 0; ch < c.channels; ++ch) planes.push_back(testsignals::noise(0.4, 4.0, c.rate, uint64_t(ch + 1)));
    const std::string source = folder() + "/noise.wav";
    const std::string copy = folder() + "/noise.m4a";
    testenv::writeFloatWav(source, planes, c.rate);
    LogCapture log;
    ASSERT_EQ(encode(source, copy), "");
    const auto stream = probe(copy);
    EXPECT_EQ(stream.at("codec_name"), "aac");
    EXPECT_EQ(stream.at("profile"), "LC");
    EXPECT_EQ(stream.at("sample_rate"), std::to_string(c.expectedRate));
    EXPECT_EQ(stream.at("channels"), std::to_string(c.expectedChannels));
    // The encoder's own rate control decides how near 256 kbit/s it lands (a
    // mono copy stays well below): ffmpeg's encoding of the same file to the
    // same rate and channels is the judge, and a stereo copy lands at 256.
    const std::string reference = folder() + "/noise_ffmpeg.m4a";
    testenv::commandOutput("ffmpeg -v error -y -i '" + source + "' -ac " + std::to_string(c.expectedChannels) +
                           " -ar " + std::to_string(c.expectedRate) + " -c:a aac -b:a 256k '" + reference + "'");
    const double bitRate = testenv::numberIn(stream.at("bit_rate"));
    EXPECT_NEAR(bitRate, testenv::numberIn(probe(reference).at("bit_rate")), 0.1 * bitRate);
    if (c.expectedChannels == 2) {
      EXPECT_NEAR(bitRate, 256000, 25600);
    }
    EXPECT_EQ(testenv::commandOutput("ffmpeg -v error -i '" + copy + "' -f null - 2>&1"), "");
    const int64_t kilobytes = QFileInfo(QString::fromStdString(copy)).size() / 1024;
    EXPECT_TRUE(log.has(TALVENLogLevel::info, "Approval: noise.wav -> " + std::to_string(kilobytes) +
                                                  " KB M4A · 256 kbps · " + std::to_string(c.expectedChannels) +
                                                  " Kanaele"));
  }
}

// Six channels, each a sine of its own: 0, 2 and 4 sound left and 1, 3 and 5
// right, each at a third of its level (2 / 6), none on the other side.
TEST_F(ApprovalM4A, FoldsEvenChannelsLeftAndOddChannelsRight) {
  const double rate = 48000;
  const std::vector<int> hz = {300, 500, 700, 1100, 1300, 1700};
  testsignals::Channels planes;
  for (int f : hz) planes.push_back(testsignals::sine(f, 0.5, 2.0, rate));
  const std::string source = folder() + "/six.wav";
  const std::string copy = folder() + "/six.m4a";
  testenv::writeFloatWav(source, planes, rate);
  ASSERT_EQ(encode(source, copy), "");
  // The level of each sine in each output channel, in dB of its source
  // amplitude: a Hann-windowed FFT over one second, 1 Hz per bin.
  std::string output;
  ASSERT_EQ(testenv::runPython("import numpy as np, subprocess\n"
                               "raw = subprocess.run(['ffmpeg', '-v', 'error', '-i', '" + copy +
                                   "', '-f', 'f32le', '-'], capture_output=True, check=True).stdout\n"
                               "x = np.frombuffer(raw, dtype='<f4').reshape(-1, 2)[24000:72000]\n"
                               "w = np.hanning(len(x))\n"
                               "for f in [" + std::string("300, 500, 700, 1100, 1300, 1700") + "]:\n"
                               "    for ch in range(2):\n"
                               "        a = 2 * abs(np.fft.rfft(x[:, ch] * w))[f] / w.sum()\n"
                               "        print('%.2f' % (20 * np.log10(max(a, 1e-12) / 0.5)))\n",
                               &output),
            0);
  std::istringstream levels(output);
  for (size_t i = 0; i < hz.size(); ++i) {
    double left = 0, right = 0;
    levels >> left >> right;
    SCOPED_TRACE(std::to_string(hz[i]) + " Hz from channel " + std::to_string(i));
    const double own = i % 2 == 0 ? left : right;
    const double other = i % 2 == 0 ? right : left;
    EXPECT_NEAR(own, -9.54, 0.5);
    EXPECT_LT(other, -60);
  }
}

TEST_F(ApprovalM4A, ReportsWhatKeepsACopyFromBeingMade) {
  const std::string text = folder() + "/notes.wav";
  QFile file(QString::fromStdString(text));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write("not audio");
  file.close();
  const std::string empty = folder() + "/empty.wav";
  testenv::writeFloatWav(empty, {{}}, 48000);
  const std::string tone = folder() + "/tone.wav";
  testenv::writeFloatWav(tone, {testsignals::sine(440, 0.5, 1.0, 48000)}, 48000);

  EXPECT_EQ(encode(text, folder() + "/a.m4a"), "ap_err_unreadable");
  EXPECT_EQ(encode(folder() + "/missing.wav", folder() + "/a.m4a"), "ap_err_unreadable");
  EXPECT_EQ(encode(empty, folder() + "/a.m4a"), "ap_err_empty");
  EXPECT_EQ(encode(tone, folder() + "/no_such_folder/a.m4a"), "ap_err_encode");
  jobCancelRequested = true;
  EXPECT_EQ(encode(tone, folder() + "/a.m4a"), "job_aborted");
}

}  // namespace

}  // namespace approval_m4a_test
