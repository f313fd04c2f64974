#include "arrays/file_player.h"

#include "platform/audio_file.h"
#include "stems/stem_segment.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace {

// Read ahead before the stream starts, so its first blocks never wait for the
// disk; a slow disk only delays the start by at most the limit.
constexpr int64_t kPrefillFrames = 8192;
constexpr int kPrefillLimitMs = 1000;

}  // namespace

TALVENFilePlayer::TALVENFilePlayer(QString file) : file_(std::move(file)) {}

TALVENFilePlayer::~TALVENFilePlayer() { stop(); }

std::unique_ptr<TALVENFilePlayer> TALVENFilePlayer::start(const QString& file, const TLVABOutput& output,
                                                           std::string* error) {
  const std::string path = QFile::encodeName(file).toStdString();
  if (!AudioFileReader::open(path, error)) return nullptr;
  std::unique_ptr<TALVENFilePlayer> player(new TALVENFilePlayer(file));
  player->segment_ = std::make_unique<StemSegment>(path, 0, false);
  player->segment_->waitForFrames(kPrefillFrames, kPrefillLimitMs);

  AudioOutputFormat format;
  format.channels = 2;
  format.sampleRate = uint32_t(outputRate);
  format.maxFramesPerRender = maxBlock;
  format.nullDevicePace = output.nullDevicePace;
  player->audio_ = std::make_unique<AudioOutput>(
      *player, output.backends ? output.backends() : std::vector<std::unique_ptr<AudioBackend>>{}, format);
  if (output.chooseDevice) player->audio_->setCurrentDevice(output.chooseDevice(*player->audio_));
  if (const std::string failed = player->audio_->start(); !failed.empty()) {
    if (error) *error = failed;
    return nullptr;
  }
  return player;
}

void TALVENFilePlayer::stop() {
  if (audio_) audio_->stop();
  audio_.reset();
  segment_.reset();  // after the stream: the render step no longer reads its ring
}

void TALVENFilePlayer::renderAudio(float* const* planes, uint32_t planeCount, uint32_t frames) noexcept {
  for (uint32_t c = 0; c < planeCount; ++c) std::memset(planes[c], 0, sizeof(float) * frames);
  if (planeCount == 0 || !segment_) return;
  for (uint32_t offset = 0; offset < frames; offset += maxBlock) {
    const uint32_t want = std::min(maxBlock, frames - offset);
    // Seen before the read: once the reader has finished, a short read means the ring is empty.
    const bool finished = segment_->finished();
    float* right = planeCount > 1 ? planes[1] + offset : spare_.data();
    const int64_t got = segment_->ring().read(planes[0] + offset, right, want);
    if (finished && got < int64_t(want)) drained_.store(true, std::memory_order_relaxed);
  }
}
