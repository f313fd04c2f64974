/*
 * Encodes one audio file into an AAC copy in blocks of a fixed size. encodeApprovalM4A opens the
 * source, settles the output rate and channel count, then sends each block through foldChannels
 * and EncoderFeed to the file writer. Folding comes before rate conversion, so the converter
 * handles at most two channels. After the last block the feed has to be finished once, which
 * drains the converter and then finishes the writer. Failures come back as localized texts.
 */
#include "approval/approval_m4a.h"

#include "analysis/aac_file_writer.h"
#include "core/jobs.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "platform/audio_file.h"
#include "platform/sample_rate_converter.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using Planes = std::vector<std::vector<float>>;

std::vector<float*> pointers(Planes& planes, int64_t offset = 0) {
  std::vector<float*> out;
  for (auto& plane : planes) out.push_back(plane.data() + offset);
  return out;
}

// One or two channels pass as they are; more fold to stereo: left = (2 / C) ×
// the sum of the even channels, right = (2 / C) × the sum of the odd ones.
void foldChannels(const Planes& in, int64_t frames, Planes& out) {
  const size_t count = in.size();
  if (count <= 2) {
    for (size_t c = 0; c < count; ++c) std::copy_n(in[c].begin(), frames, out[c].begin());
    return;
  }
  // With six channels the gain is 1/3, so each side is the average of its three channels; with
  // four it is 1/2 and each side averages two.
  const float gain = 2.0f / static_cast<float>(count);
  for (int64_t f = 0; f < frames; ++f) {
    float sums[2] = {0.0f, 0.0f};
    for (size_t c = 0; c < count; ++c) sums[c % 2] += in[c][size_t(f)];
    out[0][size_t(f)] = gain * sums[0];
    out[1][size_t(f)] = gain * sums[1];
  }
}

// Hands frames to the encoder, through the rate converter when there is one.
class EncoderFeed {
 public:
  EncoderFeed(AACFileWriter& writer, SampleRateConverter* converter, int channels)
      : writer_(writer), converter_(converter), converted_(size_t(channels)) {
    for (auto& plane : converted_) plane.resize(kApprovalEncodeBlockFrames);
  }

  bool write(Planes& planes, int64_t frames) {
    if (!converter_) {
      const std::vector<float*> p = pointers(planes);
      return writer_.write(p.data(), static_cast<int>(frames));
    }
    std::vector<float*> out = pointers(converted_);
    // One call may take only part of the block, so the loop moves on by the frames consumed, not
    // by those produced, and the next call starts at that offset.
    for (int64_t done = 0; done < frames;) {
      const std::vector<float*> in = pointers(planes, done);
      int64_t consumed = 0;
      const int64_t got = converter_->process(in.data(), frames - done, &consumed, out.data(),
                                              kApprovalEncodeBlockFrames);
      if (got < 0 || (got > 0 && !writer_.write(out.data(), static_cast<int>(got)))) return false;
      // No input taken and no output given means no progress; without this exit the loop could run
      // forever.
      if (consumed == 0 && got == 0) return false;
      done += consumed;
    }
    return true;
  }

  bool finish() {
    if (converter_) {
      std::vector<float*> out = pointers(converted_);
      // The converter can still hold the last frames after the input has ended. They must be
      // written before the writer finishes, or the copy would lose its tail. Zero ends the drain;
      // a negative count is a failure.
      for (int64_t got; (got = converter_->drain(out.data(), kApprovalEncodeBlockFrames)) != 0;)
        if (got < 0 || !writer_.write(out.data(), static_cast<int>(got))) return false;
    }
    return writer_.finish();
  }

 private:
  AACFileWriter& writer_;
  SampleRateConverter* converter_;
  Planes converted_;
};

}  // namespace

QString encodeApprovalM4A(const QString& source, const QString& destination, int kbps) {
  const auto localized = [](const char* key) { return talvenLocalized(QString::fromLatin1(key)); };
  const std::unique_ptr<AudioFileReader> reader = AudioFileReader::open(source.toStdString());
  if (!reader) return localized("ap_err_unreadable");
  const double rate = reader->sampleRate();
  const int channels = reader->channelCount();
  // Written as !(rate > 0) so that a NaN rate is turned away too.
  if (!(rate > 0) || channels <= 0 || reader->length() <= 0) return localized("ap_err_empty");

  const int outChannels = std::min(channels, 2);
  // Halving repeats until the rate fits: 192,000 Hz becomes 96,000 and stops there, 176,400
  // becomes 88,200, and 48,000 stays as it is.
  double outRate = rate;
  while (outRate > kMaxAACSampleRate) outRate /= 2;
  QFile::remove(destination);
  const std::unique_ptr<AACFileWriter> writer = AACFileWriter::create(
      destination.toStdString(), static_cast<int>(std::lround(outRate)), outChannels, kbps * 1000, false);
  std::unique_ptr<SampleRateConverter> converter;
  if (outRate != rate) converter = SampleRateConverter::create(rate, outRate, outChannels);
  if (!writer || (outRate != rate && !converter)) return localized("ap_err_encode");

  Planes input(static_cast<size_t>(channels), std::vector<float>(kApprovalEncodeBlockFrames));
  Planes folded(static_cast<size_t>(outChannels), std::vector<float>(kApprovalEncodeBlockFrames));
  const std::vector<float*> inputPointers = pointers(input);
  EncoderFeed feed(*writer, converter.get(), outChannels);
  for (;;) {
    // Checked once per block, so at 48 kHz about 0.7 seconds of audio pass between two looks at
    // the flag.
    if (jobCancelRequested) return localized("job_aborted");
    const int64_t frames = reader->read(inputPointers.data(), kApprovalEncodeBlockFrames);
    // A read error is no end of the file: a shorter copy would pass for the whole version.
    if (frames < 0) return localized("ap_err_unreadable");
    if (frames == 0) break;
    foldChannels(input, frames, folded);
    if (!feed.write(folded, frames)) return localized("ap_err_encode");
  }
  if (!feed.finish()) return localized("ap_err_encode");

  // Serves the log line alone: a file that is not there counts as 0 KB, and the division rounds
  // down, so 2,047 bytes show as 1 KB.
  const QFileInfo written(destination);
  const int64_t kilobytes = written.exists() ? written.size() / 1024 : 0;
  talvenLog(TALVENLogLevel::info, "Approval: " + QFileInfo(source).fileName().toStdString() + " -> " +
                                      std::to_string(kilobytes) + " KB M4A · " + std::to_string(kbps) + " kbps · " +
                                      std::to_string(outChannels) + " Kanaele");
  return {};
}
