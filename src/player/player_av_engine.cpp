#include "player/player_av_engine.h"

#include "core/claim_playback.h"
#include "core/player_state.h"
#include "player/av_decoder.h"
#include "player/av_peak_levels.h"
#include "player/player_item_kind.h"
#include "platform/audio_output_rtaudio.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace {

// Three seconds of sound ahead of the stream, a power of two of frames.
constexpr int64_t kRingFrames = int64_t(1) << 17;
// Frames the decoder hands over at a time.
constexpr int64_t kChunkFrames = 4096;
constexpr uint32_t kMaxBlockFrames = 4096;
constexpr int kFollowIntervalMs = 1000 / 30;
// The picture may stand this far from the sound before it is moved: less than
// one picture at up to 60 pictures a second.
constexpr double kPictureDrift_s = 1.0 / 60.0;
// While paused the picture is held on the sound's position.
constexpr double kStandingDrift_s = 0.001;

int64_t steadyNanoseconds() noexcept {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

PlayerAVEngine& PlayerAVEngine::shared() {
  static auto* engine = new PlayerAVEngine(
      TLVABOutput{[] { return systemAudioBackends("TALVEN Player"); }, NullDevicePace::realTime, {}});
  return *engine;
}

void PlayerAVEngine::pauseShared() { shared().pause(); }

PlayerAVEngine::PlayerAVEngine(TLVABOutput output, QObject* parent)
    : QObject(parent),
      outputSpec_(std::move(output)),
      movie_(makeMoviePlayer()),
      ring_(size_t(kRingFrames) * 2, 0.0f),
      block_(size_t(kMaxBlockFrames) * 2, 0.0f),
      decoder_([this] { decodeLoop(); }) {
  follower_.setInterval(kFollowIntervalMs);
  follower_.setTimerType(Qt::PreciseTimer);
  connect(&follower_, &QTimer::timeout, this, &PlayerAVEngine::follow);
}

PlayerAVEngine::~PlayerAVEngine() {
  output_.reset();
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  decoder_.join();
}

bool PlayerAVEngine::startOutput() {
  if (output_ && output_->isRunning()) return true;
  AudioOutputFormat format;
  format.channels = 2;
  format.sampleRate = kRate;
  format.maxFramesPerRender = kMaxBlockFrames;
  format.nullDevicePace = outputSpec_.nullDevicePace;
  AudioRenderCallback& renderer = *this;
  output_ = std::make_unique<AudioOutput>(
      renderer, outputSpec_.backends ? outputSpec_.backends() : std::vector<std::unique_ptr<AudioBackend>>{}, format);
  if (outputSpec_.chooseDevice) output_->setCurrentDevice(outputSpec_.chooseDevice(*output_));
  if (!output_->start().empty()) {
    output_.reset();
    return false;
  }
  return true;
}

void PlayerAVEngine::request(Request request) {
  {
    std::lock_guard lock(mutex_);
    next_ = std::move(request);
  }
  wake_.notify_all();
}

void PlayerAVEngine::load(const QString& path) {
  playing_.store(false, std::memory_order_relaxed);
  path_ = path;
  serial_ += 1;
  loadSerial_ = serial_;
  pendingTime_ = 0.0;
  endReported_ = false;
  for (auto& peak : avPeakLevels) peak.store(0.0f, std::memory_order_relaxed);
  wanted_.store(serial_, std::memory_order_relaxed);
  request({serial_, true, path.toStdString(), 0.0});
  const bool picture = !path.isEmpty() && isPlayerVideoExtension(playerItemExtension(path));
  if (picture || movieOpen_) movie_->replaceItem(picture ? path : QString());
  movieOpen_ = picture;
  if (path.isEmpty()) {
    follower_.stop();
    output_.reset();
  } else {
    startOutput();
    follower_.start();
  }
  Q_EMIT itemChanged();
}

void PlayerAVEngine::play() {
  if (path_.isEmpty()) return;
  playing_.store(true, std::memory_order_relaxed);
  follow();
}

void PlayerAVEngine::pause() {
  playing_.store(false, std::memory_order_relaxed);
  if (movieOpen_) movie_->pause();
}

void PlayerAVEngine::stop() {
  pause();
  if (hasItem()) load({});
}

double PlayerAVEngine::duration() const {
  if (path_.isEmpty() || durationSerial_.load(std::memory_order_acquire) != loadSerial_) return 0.0;
  const double d = duration_.load(std::memory_order_relaxed);
  return std::isfinite(d) && d > 0.0 ? d : 0.0;
}

void PlayerAVEngine::seek(double fraction) {
  const double d = duration();
  if (path_.isEmpty() || !(d > 0.0) || !std::isfinite(d)) return;
  serial_ += 1;
  pendingTime_ = d * fraction;
  endReported_ = false;
  wanted_.store(serial_, std::memory_order_relaxed);
  request({serial_, false, {}, pendingTime_});
  if (movieOpen_) movie_->seek(pendingTime_);
}

double PlayerAVEngine::currentTime() const {
  if (path_.isEmpty()) return 0.0;
  // Until the stream has taken the last load or seek, the sound stands where it puts it.
  if (clockEpoch_.load(std::memory_order_acquire) != serial_) return pendingTime_;
  int64_t frames = 0, wall = 0;
  double time = 0.0;
  for (uint64_t before = 1, after = 0; before != after || (before & 1) != 0;) {
    before = clockSeq_.load(std::memory_order_acquire);
    time = clockTime_.load(std::memory_order_relaxed);
    frames = clockFrames_.load(std::memory_order_relaxed);
    wall = clockWall_ns_.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    after = clockSeq_.load(std::memory_order_relaxed);
  }
  // Between two blocks the clock runs on, at most to the end of the last block.
  const double block_s = double(frames) / kRate;
  const double since_s = double(steadyNanoseconds() - wall) * 1e-9;
  return time + std::clamp(since_s, 0.0, block_s);
}

void PlayerAVEngine::follow() {
  if (endedEpoch_.load(std::memory_order_relaxed) == serial_ && !endReported_) {
    endReported_ = true;
    playing_.store(false, std::memory_order_relaxed);
    if (movieOpen_) movie_->pause();
    if (onEnded) onEnded();
    return;
  }
  if (!movieOpen_) return;
  const double target = currentTime();
  const double shown = movie_->currentTime();
  const bool finite = std::isfinite(shown);
  const double drift = std::fabs(shown - target);
  if (playing_.load(std::memory_order_relaxed)) {
    if (movie_->rate() == 0.0) movie_->play();
    if (finite && drift > kPictureDrift_s) movie_->seek(target);
  } else {
    if (movie_->rate() != 0.0) movie_->pause();
    if (!finite || drift > kStandingDrift_s) movie_->seek(target);
  }
}

void PlayerAVEngine::takeEpoch() noexcept {
  const uint64_t epoch = epoch_.load(std::memory_order_acquire);
  if (epoch == seenEpoch_) return;
  seenEpoch_ = epoch;
  readAt_.store(epochStart_.load(std::memory_order_relaxed), std::memory_order_release);
  consumed_ = 0;
  publishClock(epochTime_.load(std::memory_order_relaxed), 0);
  clockEpoch_.store(epoch, std::memory_order_release);
}

void PlayerAVEngine::publishClock(double time_s, int64_t frames) noexcept {
  const uint64_t seq = clockSeq_.load(std::memory_order_relaxed);
  clockSeq_.store(seq + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  clockTime_.store(time_s, std::memory_order_relaxed);
  clockFrames_.store(frames, std::memory_order_relaxed);
  clockWall_ns_.store(steadyNanoseconds(), std::memory_order_relaxed);
  clockSeq_.store(seq + 2, std::memory_order_release);
}

void PlayerAVEngine::renderAudio(float* const* planes, uint32_t planeCount, uint32_t frames) noexcept {
  for (uint32_t c = 0; c < planeCount; ++c) std::memset(planes[c], 0, sizeof(float) * frames);
  takeEpoch();
  const float target = volume_.load(std::memory_order_relaxed);
  if (!playing_.load(std::memory_order_relaxed) || planeCount < 2 ||
      seenEpoch_ != wanted_.load(std::memory_order_relaxed)) {
    gainNow_ = target;
    return;
  }
  const int64_t read = readAt_.load(std::memory_order_relaxed);
  const int64_t available = writeAt_.load(std::memory_order_acquire) - read;
  const int64_t n = std::min<int64_t>({int64_t(frames), available, int64_t(kMaxBlockFrames)});
  const size_t at = size_t(read & (kRingFrames - 1)) * 2;
  const size_t first = std::min(size_t(n) * 2, ring_.size() - at);
  std::copy_n(ring_.begin() + long(at), first, block_.begin());
  std::copy_n(ring_.begin(), size_t(n) * 2 - first, block_.begin() + long(first));
  readAt_.store(read + n, std::memory_order_release);

  if (n > 0) {
    const AVPeakBuffer buffer{block_.data(), size_t(n) * 2 * sizeof(float), 2};
    float left = 0.0f, right = 0.0f;
    avPeakLevelsOf({&buffer, 1}, left, right);
    avPeakLevels[0].store(left, std::memory_order_relaxed);
    avPeakLevels[1].store(right, std::memory_order_relaxed);
  }
  // The gain moves from the last block's to the new one across this block.
  const float from = gainNow_;
  const float step = n > 0 ? (target - from) / float(n) : 0.0f;
  for (int64_t i = 0; i < n; ++i) {
    const float gain = target == from ? target : from + step * float(i + 1);
    planes[0][i] = block_[size_t(i) * 2] * gain;
    planes[1][i] = block_[size_t(i) * 2 + 1] * gain;
  }
  gainNow_ = target;

  publishClock(epochTime_.load(std::memory_order_relaxed) + double(consumed_) / kRate, n);
  consumed_ += n;
  if (read + n == endAt_.load(std::memory_order_acquire)) endedEpoch_.store(seenEpoch_, std::memory_order_relaxed);
}

void PlayerAVEngine::decodeLoop() {
  std::unique_ptr<AVDecoder> decoder;
  std::vector<float> chunk(size_t(kChunkFrames) * 2);
  uint64_t handled = 0;
  bool ended = true;
  std::unique_lock lock(mutex_);
  while (!quit_) {
    if (next_.serial != handled) {
      const Request r = next_;
      handled = r.serial;
      lock.unlock();
      if (r.open) {
        decoder.reset();
        if (!r.path.empty()) decoder = AVDecoder::open(r.path, kRate);
        duration_.store(decoder ? decoder->duration() : 0.0, std::memory_order_relaxed);
        durationSerial_.store(r.serial, std::memory_order_release);
        if (decoder && decoder->channels() > 0) {
          const int channels = decoder->channels();
          QMetaObject::invokeMethod(
              this,
              [this, serial = r.serial, channels] {
                if (serial == loadSerial_ && onChannels) onChannels(channels);
              },
              Qt::QueuedConnection);
        }
      }
      ended = !decoder || (!r.open && !decoder->seek(r.time_s));
      // The new epoch starts after whatever the ring holds now; the stream
      // drops the rest at its next block.
      endAt_.store(-1, std::memory_order_relaxed);
      epochStart_.store(writeAt_.load(std::memory_order_relaxed), std::memory_order_relaxed);
      epochTime_.store(r.time_s, std::memory_order_relaxed);
      epoch_.store(r.serial, std::memory_order_release);
      lock.lock();
      continue;
    }
    if (!ended) {
      const int64_t write = writeAt_.load(std::memory_order_relaxed);
      const int64_t used = write - readAt_.load(std::memory_order_acquire);
      if (kRingFrames - used >= kChunkFrames) {
        lock.unlock();
        const int64_t n = decoder->read(chunk.data(), kChunkFrames);
        const size_t at = size_t(write & (kRingFrames - 1)) * 2;
        const size_t first = std::min(size_t(n) * 2, ring_.size() - at);
        std::copy_n(chunk.begin(), first, ring_.begin() + long(at));
        std::copy_n(chunk.begin() + long(first), size_t(n) * 2 - first, ring_.begin());
        writeAt_.store(write + n, std::memory_order_release);
        if (n < kChunkFrames) {
          ended = true;
          endAt_.store(write + n, std::memory_order_release);
        }
        lock.lock();
        continue;
      }
      wake_.wait_for(lock, std::chrono::milliseconds(5));
      continue;
    }
    wake_.wait(lock);
  }
}
