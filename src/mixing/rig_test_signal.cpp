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
  std::vector<float> mono(size_t(length), 0.0f);
  std::vector<std::vector<float>> chunk(size_t(reader->channelCount()), std::vector<float>(size_t(kChunkFrames)));
  std::vector<float*> pointers;
  for (auto& channel : chunk) pointers.push_back(channel.data());
  int64_t done = 0;
  while (done < length) {
    const int64_t got = reader->read(pointers.data(), std::min(kChunkFrames, length - done));
    if (got <= 0) break;  // the frames before a read error still play
    std::copy_n(chunk[0].begin(), got, mono.begin() + done);
    done += got;
  }
  if (done == 0) return std::nullopt;
  mono.resize(size_t(done));
  talvenLog(TALVENLogLevel::info, "RigTest: using custom test_noise.wav (" + std::to_string(length) + " frames)");
  return mono;
}
