#include "analysis/ab_player.h"

#include "core/claim_playback.h"
#include "core/log.h"
#include "platform/audio_output_rtaudio.h"
#include "platform/dispatch.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kMeterIntervalMs = 50;
constexpr double kFadeSeconds = 0.005;

}  // namespace

class TALVENABPlayer::Renderer final : public AudioRenderCallback {
 public:
  explicit Renderer(TALVENABPlayer& player) : player_(player) {}
  void renderAudio(float* const* planes, uint32_t planeCount, uint32_t frames) noexcept override {
    player_.render(planes, planeCount, frames);
  }

 private:
  TALVENABPlayer& player_;
};

TALVENABPlayer& TALVENABPlayer::shared() {
  static TALVENABPlayer* player = new TALVENABPlayer(
      TLVABOutput{[] { return systemAudioBackends("TALVEN A/B"); }, NullDevicePace::realTime, {}});
  return *player;
}

TALVENABPlayer::TALVENABPlayer(TLVABOutput output, QObject* parent)
    : QObject(parent), outputSpec_(std::move(output)), renderer_(std::make_unique<Renderer>(*this)) {}

TALVENABPlayer::~TALVENABPlayer() {
  stop();
  audio_.reset();
}

void TALVENABPlayer::clearBuffers() {
  buffers_.clear();
  gains_.clear();
  setNames({});
  frames_ = 0;
}

void TALVENABPlayer::load(const std::vector<TLVABSlot>& slots, int channels, double sampleRate) {
  stop();
  clearBuffers();
  if (slots.empty() || channels <= 0 || !(sampleRate > 0)) return;
  channels_ = channels;
  rate_ = sampleRate;
  int64_t frames = 0;
  for (const TLVABSlot& slot : slots) frames = std::max(frames, int64_t(slot.pcm.size()) / channels_);
  if (frames <= 0) return;
  frames_ = frames;
  fadeLen_ = std::max<int64_t>(int64_t(rate_ * kFadeSeconds), 1);

  QStringList names;
  const auto samples = size_t(frames_ * channels_);
  for (const TLVABSlot& slot : slots) {
    // Shorter slots end in silence.
    std::vector<float> buffer(samples, 0.0f);
    std::copy_n(slot.pcm.begin(), std::min(slot.pcm.size(), samples), buffer.begin());
    buffers_.push_back(std::move(buffer));
    gains_.push_back(float(std::pow(10.0, double(slot.gainDB) / 20.0)));
    names << slot.name;
  }
  setNames(names);
  setDuration(double(frames_) / rate_);
  readPos_.store(0, std::memory_order_relaxed);
  slotNow_.store(0, std::memory_order_relaxed);
  slotPrev_.store(0, std::memory_order_relaxed);
  fadeLeft_.store(0, std::memory_order_relaxed);
  seekRequest_.store(-1, std::memory_order_relaxed);
  switchRequest_.store(-1, std::memory_order_relaxed);
  selected_ = 0;
  setPosition(0);
  setCurrent(0);
  talvenLog(TALVENLogLevel::info, "A/B-Player: " + std::to_string(slots.size()) + " Quellen · " +
                                      std::to_string(frames_) + " Frames · " + std::to_string(channels_) +
                                      " Kanaele · " + std::to_string(int64_t(rate_)) + " Hz");
}

void TALVENABPlayer::start() {
  if (buffers_.empty() || playing_) return;
  QPointer<TALVENABPlayer> self(this);
  claimPlayback("ab", [self] {
    if (self) self->stop();
  });

  AudioOutputFormat format;
  format.channels = uint32_t(channels_);
  format.sampleRate = uint32_t(std::lround(rate_));
  format.nullDevicePace = outputSpec_.nullDevicePace;
  audio_ = std::make_unique<AudioOutput>(*renderer_, outputSpec_.backends ? outputSpec_.backends()
                                                                          : std::vector<std::unique_ptr<AudioBackend>>{},
                                         format);
  if (outputSpec_.chooseDevice) audio_->setCurrentDevice(outputSpec_.chooseDevice(*audio_));
  const std::string error = audio_->start();
  if (!error.empty()) {
    talvenLog(TALVENLogLevel::error, "A/B-Player: Engine-Start fehlgeschlagen — " + error);
    audio_.reset();
    return;
  }
  setPlaying(true);
  startMeterTimer();
}

void TALVENABPlayer::stop() {
  if (!playing_) return;
  delete meterTimer_;
  meterTimer_ = nullptr;
  if (audio_) audio_->stop();
  audio_.reset();
  takeRequests();  // the render thread is gone: what it did not take yet is done here
  setPlaying(false);
}

void TALVENABPlayer::select(int index) {
  if (index < 0 || size_t(index) >= buffers_.size() || index == selected_) return;
  selected_ = index;
  if (audio_)
    switchRequest_.store(index, std::memory_order_relaxed);
  else
    switchTo(index);
  QPointer<TALVENABPlayer> self(this);
  dispatchMain([self, index] {
    if (self) self->setCurrent(index);
  });
}

void TALVENABPlayer::seek(double seconds) {
  if (frames_ < 1) return;
  // A time that is not a number (or infinite) means the start.
  const double target = std::isfinite(seconds) ? std::floor(seconds * rate_) : 0.0;
  const int64_t frame = target <= 0 ? 0 : target >= double(frames_ - 1) ? frames_ - 1 : int64_t(target);
  if (audio_)
    seekRequest_.store(frame, std::memory_order_relaxed);
  else
    readPos_.store(frame, std::memory_order_relaxed);
  setPosition(double(frame) / rate_);
}

void TALVENABPlayer::switchTo(int64_t slot) noexcept {
  if (slot == slotNow_.load(std::memory_order_relaxed)) return;
  slotPrev_.store(slotNow_.load(std::memory_order_relaxed), std::memory_order_relaxed);
  slotNow_.store(slot, std::memory_order_relaxed);
  fadeLeft_.store(fadeLen_, std::memory_order_relaxed);
}

void TALVENABPlayer::takeRequests() noexcept {
  const int64_t seekTo = seekRequest_.exchange(-1, std::memory_order_relaxed);
  if (seekTo >= 0) readPos_.store(seekTo, std::memory_order_relaxed);
  const int64_t slot = switchRequest_.exchange(-1, std::memory_order_relaxed);
  if (slot >= 0) switchTo(slot);
}

void TALVENABPlayer::render(float* const* outputs, uint32_t outputCount, uint32_t n) noexcept {
  for (uint32_t k = 0; k < outputCount; ++k) std::memset(outputs[k], 0, sizeof(float) * n);
  takeRequests();  // the main thread's seek and switch take effect at a block's start
  if (buffers_.empty() || frames_ <= 0) return;

  const auto s = size_t(slotNow_.load(std::memory_order_relaxed));
  const auto p = size_t(slotPrev_.load(std::memory_order_relaxed));
  const float gs = gains_[s];
  const float gp = gains_[p];
  const float* now = buffers_[s].data();
  const float* before = buffers_[p].data();
  const size_t width = size_t(channels_);
  const size_t used = std::min<size_t>(outputCount, width);
  const bool looping = loop_.load(std::memory_order_relaxed);
  int64_t i = readPos_.load(std::memory_order_relaxed);
  int64_t fadeLeft = fadeLeft_.load(std::memory_order_relaxed);

  for (uint32_t j = 0; j < n; ++j) {
    if (i >= frames_) {
      if (!looping) break;
      i = 0;
    }
    // During a switch o runs 0, 1/L, ... (L-1)/L over the L frames of the fade.
    float o = 1.0f;
    if (fadeLeft >= 1) {
      o = float(fadeLen_ - fadeLeft) / float(fadeLen_);
      --fadeLeft;
    }
    const size_t frame = size_t(i) * width;
    for (size_t k = 0; k < used; ++k) {
      float v = gs * now[frame + k];
      if (o < 1.0f) v = o * v + (1.0f - o) * gp * before[frame + k];
      outputs[k][j] = v;
    }
    ++i;
  }
  readPos_.store(i, std::memory_order_relaxed);
  fadeLeft_.store(fadeLeft, std::memory_order_relaxed);
}

void TALVENABPlayer::startMeterTimer() {
  delete meterTimer_;
  meterTimer_ = new QTimer(this);
  meterTimer_->setInterval(kMeterIntervalMs);
  connect(meterTimer_, &QTimer::timeout, this, &TALVENABPlayer::meterTick);
  meterTimer_->start();
}

void TALVENABPlayer::meterTick() {
  if (frames_ > 0) setPosition(double(readPos_.load(std::memory_order_relaxed)) / rate_);
}

void TALVENABPlayer::setPlaying(bool value) {
  playing_ = value;
  Q_EMIT playingChanged();
}
void TALVENABPlayer::setCurrent(int value) {
  current_ = value;
  Q_EMIT currentChanged();
}
void TALVENABPlayer::setPosition(double value) {
  position_ = value;
  Q_EMIT positionChanged();
}
void TALVENABPlayer::setDuration(double value) {
  duration_ = value;
  Q_EMIT durationChanged();
}
void TALVENABPlayer::setNames(const QStringList& value) {
  names_ = value;
  Q_EMIT namesChanged();
}
void TALVENABPlayer::setLoop(bool value) {
  loop_.store(value, std::memory_order_relaxed);
  Q_EMIT loopChanged();
}
