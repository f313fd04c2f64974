#include "tools/fold/folded_wav.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <memory>

#include "core/folders.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "platform/audio_file.h"
#include "platform/rename_no_replace.h"

namespace {

constexpr int64_t kChunkFrames = 32768;

// Every frame through the writer in chunks; false on any write error.
bool writeFrames(AudioFileWriter& writer, const std::vector<float>& samples, int64_t frames) {
  const int64_t chunk = std::min(kChunkFrames, frames);
  std::vector<float> left(static_cast<size_t>(chunk)), right(static_cast<size_t>(chunk));
  float* planes[] = {left.data(), right.data()};
  for (int64_t first = 0; first < frames; first += chunk) {
    const int64_t n = std::min(chunk, frames - first);
    for (int64_t t = 0; t < n; ++t) {
      left[static_cast<size_t>(t)] = samples[static_cast<size_t>(2 * (first + t))];
      right[static_cast<size_t>(t)] = samples[static_cast<size_t>(2 * (first + t) + 1)];
    }
    if (!writer.write(planes, n)) return false;
  }
  return true;
}

}  // namespace

std::string writeFoldedWAV(const std::vector<float>& samples, const std::string& path, int bits, double sampleRate) {
  if (samples.empty()) return talvenLocalized(QStringLiteral("fo_err_empty")).toStdString();
  const QString target = QString::fromStdString(path);
  const auto failed = [] { return talvenLocalized(QStringLiteral("fo_err_write")).toStdString(); };

  // A fresh name beside the target, reserved by creating it; the writer then
  // fills it.
  QTemporaryFile reserved(QFileInfo(target).absolutePath() + QStringLiteral("/.") + QFileInfo(target).fileName() +
                          QStringLiteral(".XXXXXX"));
  reserved.setAutoRemove(false);
  if (!reserved.open()) return failed();
  const QString partial = reserved.fileName();
  reserved.close();
  // The reserved name is private to its owner; the folded file is for reading.
  QFile::setPermissions(partial, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                     QFileDevice::ReadOther);
  const auto discard = [&] {
    QFile::remove(partial);
    return failed();
  };

  AudioFileWriteSettings settings;
  settings.container = AudioContainer::wav;
  settings.sampleRate = sampleRate;
  settings.channelCount = 2;
  settings.bitsPerChannel = bits;
  settings.isFloat = bits == 32;
  settings.byteOrder = AudioByteOrder::little;
  std::unique_ptr<AudioFileWriter> writer = AudioFileWriter::create(partial.toStdString(), settings);
  if (!writer) return discard();
  const auto frames = static_cast<int64_t>(samples.size() / 2);
  if (!writeFrames(*writer, samples, frames) || !writer->close()) return discard();
  writer.reset();

  // The old target leaves (to the Trash outside the application's folders) only
  // now that its replacement is whole; one that stays blocks the rename.
  if (!removeOrTrash(target) || !renameNoReplace(partial.toStdString(), path)) return discard();
  talvenLog(TALVENLogLevel::info, "Fold: " + QFileInfo(target).fileName().toStdString() + " geschrieben · " +
                                      std::to_string(frames) + " Frames");
  return {};
}
