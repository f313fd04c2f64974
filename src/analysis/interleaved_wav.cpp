#include "analysis/interleaved_wav.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/folders.h"
#include "platform/rename_no_replace.h"

namespace {

constexpr int64_t kWavBlockFrames = 32768;

AudioFileWriteSettings wavSettings(AudioContainer container, int channels, int bits, double sampleRate) {
  AudioFileWriteSettings settings;
  settings.container = container;
  settings.sampleRate = sampleRate;
  settings.channelCount = channels;
  settings.bitsPerChannel = bits;
  settings.isFloat = bits == 32;
  settings.byteOrder = AudioByteOrder::little;
  return settings;
}

// Every whole frame through the writer, one block of channel planes at a time.
bool writeBlocks(AudioFileWriter& writer, std::span<const float> samples, int channels, int64_t frames) {
  const auto width = static_cast<size_t>(channels);
  const auto block = static_cast<size_t>(std::min(kWavBlockFrames, frames));
  std::vector<std::vector<float>> planes(width, std::vector<float>(block));
  std::vector<float*> pointers(width);
  for (size_t c = 0; c < width; ++c) pointers[c] = planes[c].data();
  for (int64_t first = 0; first < frames; first += kWavBlockFrames) {
    const auto n = static_cast<size_t>(std::min(kWavBlockFrames, frames - first));
    const float* in = samples.data() + static_cast<size_t>(first) * width;
    for (size_t t = 0; t < n; ++t)
      for (size_t c = 0; c < width; ++c) planes[c][t] = in[t * width + c];
    if (!writer.write(pointers.data(), static_cast<int64_t>(n))) return false;
  }
  return true;
}

}  // namespace

AudioContainer interleavedWAVContainer(int64_t frames, int channels, int bits) {
  const int64_t limit = audioFrameLimit(wavSettings(AudioContainer::wav, channels, bits, 48000));
  return limit > 0 && frames > limit ? AudioContainer::rf64 : AudioContainer::wav;
}

bool writeInterleavedWAV(std::span<const float> samples, int channels, const std::string& path, int bits,
                         double sampleRate) {
  if (channels < 1) return false;
  const QString target = QString::fromStdString(path);
  // A fresh name beside the target, reserved by creating it; the writer fills it.
  QTemporaryFile reserved(QFileInfo(target).absolutePath() + QStringLiteral("/.") + QFileInfo(target).fileName() +
                          QStringLiteral(".XXXXXX"));
  reserved.setAutoRemove(false);
  if (!reserved.open()) return false;
  const QString partial = reserved.fileName();
  reserved.close();
  // The reserved name is private to its owner; the written file is for reading.
  QFile::setPermissions(partial, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                     QFileDevice::ReadOther);
  const auto discard = [&partial] {
    QFile::remove(partial);
    return false;
  };

  const auto frames = static_cast<int64_t>(samples.size() / static_cast<size_t>(channels));
  std::unique_ptr<AudioFileWriter> writer = AudioFileWriter::create(
      partial.toStdString(), wavSettings(interleavedWAVContainer(frames, channels, bits), channels, bits, sampleRate));
  if (!writer) return discard();
  if (!writeBlocks(*writer, samples, channels, frames) || !writer->close()) return discard();
  writer.reset();

  // The old target leaves only now that its replacement is whole; one that
  // stays blocks the rename.
  if (!removeOrTrash(target) || !renameNoReplace(partial.toStdString(), path)) return discard();
  return true;
}
