// AAC-LC in M4A through FFmpeg, judged by ffprobe, and the AAC round trips of the
// codec presets (HE-AAC v2 included, which needs an encoder Debian's FFmpeg lacks).
#include "analysis/aac_file_writer.h"
#include "analysis/analysis_routines.h"
#include "analysis/codec_preset.h"
#include "analysis_fixtures.h"
#include "core/folders.h"
#include "platform/folders.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QDir>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace aac_test {
namespace {

using fixtures::quoted;

// Writes four seconds of a sine in four formats and lets ffprobe, a separate reader, state what is
// in each file. At the end, zero channels and a missing folder must each make create() return
// nothing.
TEST(AAC, WriterOutputIsReadByFFprobeAtThePresetsRate) {
  ASSERT_TRUE(testenv::toolInstalled("ffprobe"));
  struct Case {
    int rate, channels, kbps;
  };
  for (const Case c : {Case{48000, 2, 256}, Case{44100, 2, 128}, Case{48000, 1, 128}, Case{44100, 6, 320}}) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " ch, " << c.kbps << " kbit/s");
    const QString path = fixtures::folder("aac") + "/out.m4a";
    const auto writer = AACFileWriter::create(path.toStdString(), c.rate, c.channels, c.kbps * 1000, false);
    ASSERT_TRUE(writer);
    const auto pcm = fixtures::sine(size_t(c.rate) * 4, c.channels, 997, c.rate);
    // The fixture is interleaved while the writer takes one pointer per channel. Sample i of
    // channel ch is at i * channels + ch, so in stereo sample 3 of the right channel is pcm[7].
    std::vector<std::vector<float>> planes(size_t(c.channels), std::vector<float>(size_t(c.rate) * 4));
    for (size_t i = 0; i < planes[0].size(); ++i)
      for (size_t ch = 0; ch < planes.size(); ++ch) planes[ch][i] = pcm[i * planes.size() + ch];
    std::vector<const float*> pointers;
    for (const auto& plane : planes) pointers.push_back(plane.data());
    // Uneven blocks, as callers hand them over.
    for (size_t at = 0; at < planes[0].size(); at += 16384) {
      std::vector<const float*> block;
      for (const float* p : pointers) block.push_back(p + at);
      // At 48 kHz the 192000 samples make eleven blocks of 16384 and a last one of 11776. That is
      // 11.5 AAC frames of 1024, so the writer also has to cope with a partly filled frame at the
      // end.
      ASSERT_TRUE(writer->write(block.data(), int(std::min<size_t>(16384, planes[0].size() - at))));
    }
    // The writer is still alive while ffprobe reads the path, so finish() itself, not the
    // destructor, must leave a complete file.
    ASSERT_TRUE(writer->finish());

    std::string probe;
    ASSERT_EQ(testenv::run("ffprobe -v error -show_entries stream=codec_name,profile,sample_rate,channels,bit_rate:"
                           "format=format_name -of default=nw=1 " + quoted(path), &probe), 0);
    EXPECT_NE(probe.find("codec_name=aac\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find("profile=LC\n"), std::string::npos) << probe;
    // The line break in the searched text makes the whole value count; without it "channels=1"
    // would also match "channels=16".
    EXPECT_NE(probe.find("sample_rate=" + std::to_string(c.rate) + "\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find("channels=" + std::to_string(c.channels) + "\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find("format_name=mov,mp4,m4a,3gp,3g2,mj2"), std::string::npos) << probe;
    const size_t at = probe.find("bit_rate=");
    ASSERT_NE(at, std::string::npos);
    // Skips the nine characters of "bit_rate=" and converts bit/s to kbit/s. For the 256 kbit/s
    // case the accepted range is 153.6 to 281.6.
    const double kbps = testenv::numberIn(probe.substr(at + 9)) / 1000;
    EXPECT_GT(kbps, 0.6 * c.kbps);
    EXPECT_LT(kbps, 1.1 * c.kbps);
  }
  EXPECT_FALSE(AACFileWriter::create((fixtures::folder("aac") + "/x.m4a").toStdString(), 48000, 0, 128000, false));
  EXPECT_FALSE(AACFileWriter::create("/nonexistent-folder/x.m4a", 48000, 2, 128000, false));
}

TEST(AAC, RoundTripOfThePresets) {
  LogCapture log;
  const auto input = fixtures::sine(48000 * 2, 2, 997, 48000);
  const auto result = codecRoundTrip(input, 2, *findCodecPreset("spotify_free"), 48000);
  ASSERT_TRUE(result.decoded);
  // About 128 kbit/s over two seconds, in the file's bytes.
  EXPECT_GT(result.encodedBytes, 20000);
  // 128000 bit/s for 2 s is 32000 bytes, and the bounds leave room on both sides.
  EXPECT_LT(result.encodedBytes, 40000);
  // The decoded audio holds the input, perhaps shifted by the encoder's delay.
  const auto left = extractChannel(*result.decoded, 2, 0);
  const auto reference = extractChannel(input, 2, 0);
  const auto lag = crossCorrelationLag(left, reference, 4096);
  EXPECT_GT(lag.correlation, 0.99f);
  // The input has 96000 samples per channel. With a lag of 1024 the output needs at least 96000
  // too, one AAC frame less than input plus lag. The max keeps a negative lag from wrapping to a
  // huge size_t.
  EXPECT_GE(left.size(), reference.size() + size_t(std::max(lag.lag, 0)) - 1024);

  // HE-AAC v2 needs libfdk_aac in FFmpeg; without it the preset fails as the codec check expects.
  log.clear();
  const auto worst = codecRoundTrip(input, 2, *findCodecPreset("worst"), 48000);
  // Asks the linked libavcodec at run time, so the test holds with and without this encoder.
  if (!avcodec_find_encoder_by_name("libfdk_aac")) {
    EXPECT_FALSE(worst.decoded);
    EXPECT_EQ(worst.encodedBytes, 0);
    EXPECT_TRUE(log.has(TALVENLogLevel::error, "Codec Check: AAC-Writer fehlgeschlagen (24 kbps)"));
  } else {
    EXPECT_TRUE(worst.decoded);
  }
  // Drops what the previous preset may have logged, so the error expected below must come from
  // this run.
  log.clear();
  // AAC has no 7 kHz sampling rate.
  const auto odd = codecRoundTrip(fixtures::sine(7000, 2, 997, 7000), 2, *findCodecPreset("apple"), 7000);
  EXPECT_FALSE(odd.decoded);
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "Codec Check: AAC-Writer fehlgeschlagen (256 kbps)"));
}

// The names of the files made in a folder while it is watched (inotify).
class CreatedFiles {
 public:
  // fd_ is declared before watch_ and so is initialised first, which the watch needs. If either
  // call fails, watching() returns false.
  explicit CreatedFiles(const QString& folder)
      : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
        watch_(inotify_add_watch(fd_, folder.toLocal8Bit().constData(), IN_CREATE)) {}
  // Closing the descriptor also removes its watch.
  ~CreatedFiles() { ::close(fd_); }
  bool watching() const { return fd_ >= 0 && watch_ >= 0; }
  // Reading takes the events out of the queue, so a second call returns just the files made since
  // the first. The descriptor does not block: once the queue is empty, read() fails and the loop
  // ends.
  QStringList names() const {
    QStringList made;
    alignas(inotify_event) char buffer[16384];
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
      for (ssize_t at = 0; at < n;) {
        inotify_event event;
        // The header is copied out of the byte buffer instead of being read through a cast
        // pointer.
        std::memcpy(&event, buffer + at, sizeof event);
        if (event.len > 0) made << QString::fromLocal8Bit(buffer + at + sizeof event);
        // len counts the name with its zero padding, so this step lands on the next header. A
        // 15-character name has len 16, and with the 16-byte header the step is 32.
        at += ssize_t(sizeof event + event.len);
      }
    return made;
  }

 private:
  int fd_;
  int watch_;
};

TEST(AAC, RoundTripFileLivesOnlyInTheUsersOwnTemporaryFolder) {
  const auto input = fixtures::sine(48000, 2, 997, 48000);
  for (const char* preset : {"apple", "worst"}) {
    SCOPED_TRACE(preset);
    // New watches for each preset, set before the round trip, keep the first preset's file out of
    // the second count. inotify does not look into subfolders, so the shared watch stays silent
    // even if the own folder lies inside it.
    const CreatedFiles shared(platformfolders::temporaryFolder());
    const CreatedFiles own(talvenTempFolder());
    ASSERT_TRUE(shared.watching() && own.watching());
    const auto result = codecRoundTrip(input, 2, *findCodecPreset(preset), 48000);
    EXPECT_TRUE(shared.names().filter(QStringLiteral("talven_cc_")).isEmpty());
    const QStringList made = own.names().filter(QStringLiteral("talven_cc_"));
    // Stops the test unless there is exactly one name, as made[0] is read next.
    ASSERT_EQ(made.size(), 1);
    EXPECT_TRUE(made[0].endsWith(QStringLiteral(".m4a")));
    EXPECT_EQ(bool(result.decoded), std::string(preset) == "apple" || avcodec_find_encoder_by_name("libfdk_aac"));
    // The events prove that the file existed; this listing proves that it was removed, also when
    // the preset fails. A matching file left from an earlier run would fail the check too.
    const QStringList leftOver = QDir(talvenTempFolder()).entryList({"talven_cc_*"}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(leftOver.isEmpty()) << leftOver.join(", ").toStdString();
  }
}

}  // namespace

}  // namespace aac_test
