#include "mixing/rig_test_signal.h"

#include "core/log.h"
#include "engine/speaker_rig.h"
#include "platform/audio_file.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdint>

namespace {
constexpr int64_t kChunkFrames = 8192;
constexpr int64_t kMaxFrames = 4'294'967'295;  // buffer lengths are 32-bit frame counts
}  // namespace

QString testSignalPath() { return QDir(SpeakerRig::rigsFolder()).filePath(QStringLiteral("test_noise.wav")); }

std::optional<std::vector<float>> loadTestSignalFile(const QString& path, double sampleRate) {
  if (!QFileInfo(path).isFile()) return std::nullopt;
  const auto reader = AudioFileReader::open(path.toStdString());
  if (!reader || reader->sampleRate() != sampleRate || reader->length() < 1 || reader->length() > kMaxFrames ||
      reader->channelCount() < 1)
    return std::nullopt;
  const int64_t length = reader->length();
  const int channels = reader->channelCount();
  // The buffer grows with what is read: a length claimed by a compressed
  // file's header (FLAC's sample count) takes no memory its audio does not fill.
  std::vector<float> mono;
  std::vector<std::vector<float>> chunk(static_cast<size_t>(channels), std::vector<float>(size_t(kChunkFrames)));
  std::vector<float*> pointers;
  for (auto& channel : chunk) pointers.push_back(channel.data());
  while (int64_t(mono.size()) < length) {
    const int64_t got = reader->read(pointers.data(), std::min(kChunkFrames, length - int64_t(mono.size())));
    if (got <= 0) break;  // the frames before a read error still play
    mono.insert(mono.end(), chunk[0].begin(), chunk[0].begin() + got);
  }
  if (mono.empty()) return std::nullopt;
  if (int64_t(mono.size()) < length)
    talvenLog(TALVENLogLevel::warning, "RigTest: test_noise.wav endet nach " + std::to_string(mono.size()) + " von " +
                                           std::to_string(length) + " angegebenen Frames");
  talvenLog(TALVENLogLevel::info, "RigTest: using custom test_noise.wav (" + std::to_string(length) + " frames)");
  return mono;
}
