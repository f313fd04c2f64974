/*
 * Plays one item, with a second voice on which the next can be decoded and faded in. The engine's
 * own thread posts requests, a decoder thread fills each voice's ring and the audio callback mixes
 * the rings. Serials join them: a load, seek or crossing takes a higher one, the decoder publishes
 * it as the voice's epoch once the ring is ready for it, and the callback plays a voice while its
 * epoch equals the wanted serial. The callback publishes a clock, from which the follower timer
 * steers the picture and completes crossings.
 */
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
// Frames decoded before an item's sound starts: half a second, which a busy
// machine's decoder keeps ahead of the stream.
constexpr int64_t kStartFrames = 24000;
// The largest block asked of the output and the size of each voice's scratch buffer, so mixVoice
// must never copy more than this.
constexpr uint32_t kMaxBlockFrames = 4096;
constexpr int kFollowIntervalMs = 1000 / 30;
// The picture may stand this far from the sound before it is moved: less than
// one picture at up to 60 pictures a second.
constexpr double kPictureDrift_s = 1.0 / 60.0;
// While paused the picture is held on the sound's position.
constexpr double kStandingDrift_s = 0.001;

// The steady clock does not jump when the system time is set, which the running time between
// blocks depends on.
int64_t steadyNanoseconds() noexcept {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

PlayerAVEngine& PlayerAVEngine::shared() {
  // Never deleted, so the decoder thread and the stream are not torn down among other statics at
  // exit.
  static auto* engine = new PlayerAVEngine(
      TLVABOutput{[] { return systemAudioBackends("TALVEN Player"); }, NullDevicePace::realTime, {}});
  return *engine;
}

void PlayerAVEngine::pauseShared() { shared().pause(); }

PlayerAVEngine::PlayerAVEngine(TLVABOutput output, QObject* parent)
    : QObject(parent), outputSpec_(std::move(output)), movie_(makeMoviePlayer()) {
  // All buffers get their full size before the decoder thread starts and before a stream opens;
  // the callback then never has to allocate. They hold interleaved stereo, hence the factor 2.
  for (Voice& voice : voices_) {
    voice.ring.assign(size_t(kRingFrames) * 2, 0.0f);
    voice.block.assign(size_t(kMaxBlockFrames) * 2, 0.0f);
  }
  decoder_ = std::thread([this] { decodeLoop(); });
  follower_.setInterval(kFollowIntervalMs);
  follower_.setTimerType(Qt::PreciseTimer);
  connect(&follower_, &QTimer::timeout, this, &PlayerAVEngine::follow);
}

PlayerAVEngine::~PlayerAVEngine() {
  // The stream goes first, since its callback reads the voices. Setting the flag under the mutex
  // means the decoder cannot miss it between its check and its sleep.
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
  // A non-empty result is an error. Dropping the output lets the next load try again with a new
  // one.
  if (!output_->start().empty()) {
    output_.reset();
    return false;
  }
  return true;
}

void PlayerAVEngine::request(int voice, Request request) {
  {
    std::lock_guard lock(mutex_);
    // One slot per voice: a newer request replaces one the decoder has not taken yet, so a run of
    // quick seeks costs just the last of them.
    next_[voice] = std::move(request);
  }
  wake_.notify_all();
}

void PlayerAVEngine::load(const QString& path, float gain) {
  // Loading leaves the engine paused; sound needs a play() afterwards.
  playing_.store(false, std::memory_order_relaxed);
  dropCrossing();
  // The other voice may still sound the tail of a crossing: it falls silent
  // and lets go of its file.
  Voice& other = voices_[1 - current_];
  // Wanting serial 0 silences the voice at its next block, and an open request without a path
  // makes the decoder close the file.
  if (other.wanted.exchange(0, std::memory_order_relaxed) != 0) request(1 - current_, {++lastSerial_, true, {}, 0.0});
  path_ = path;
  serial_ = ++lastSerial_;
  loadSerial_ = serial_;
  pendingTime_ = 0.0;
  endReported_ = false;
  failReported_ = false;
  for (auto& peak : avPeakLevels) peak.store(0.0f, std::memory_order_relaxed);
  Voice& voice = voices_[current_];
  voice.gain.store(gain, std::memory_order_relaxed);
  voice.cued.store(0, std::memory_order_relaxed);
  // Stored last, with release, so that a callback which sees the new serial also sees the gain and
  // the cleared cue. The voice is then silent until the decoder publishes the same serial as its
  // epoch.
  voice.wanted.store(serial_, std::memory_order_release);
  request(current_, {serial_, true, path.toStdString(), 0.0});
  const bool picture = !path.isEmpty() && isPlayerVideoExtension(playerItemExtension(path));
  // An empty path closes the picture of the item before. Going from one sound file to another
  // leaves the movie player alone.
  if (picture || movieOpen_) movie_->replaceItem(picture ? path : QString());
  movieOpen_ = picture;
  if (path.isEmpty()) {
    follower_.stop();
  } else {
    // The stream stays once open: every connection made to it stays with it.
    startOutput();
    follower_.start();
  }
  Q_EMIT itemChanged();
}

void PlayerAVEngine::crossInto(const QString& path, float gain, double at_s, double fade_s) {
  if (path_.isEmpty() || path.isEmpty()) return;
  dropCrossing();
  // If this voice still sounds the tail of an earlier crossing, the new wanted serial ends that
  // tail.
  const int spare = 1 - current_;
  crossSerial_ = ++lastSerial_;
  crossPath_ = path;
  Voice& voice = voices_[spare];
  voice.gain.store(gain, std::memory_order_relaxed);
  // A start time that is not finite becomes 0 and is due at once. A fade that is not a positive
  // number becomes 0 frames, a hard cut; at 48000 frames a second, 1.5 s become 72000.
  voice.crossAt_s.store(std::isfinite(at_s) ? at_s : 0.0, std::memory_order_relaxed);
  voice.crossFrames.store(std::isfinite(fade_s) && fade_s > 0 ? std::llround(fade_s * kRate) : 0,
                          std::memory_order_relaxed);
  // The cue before the epoch: the stream never plays the file before its cue.
  voice.cued.store(crossSerial_, std::memory_order_relaxed);
  voice.wanted.store(crossSerial_, std::memory_order_release);
  request(spare, {crossSerial_, true, path.toStdString(), 0.0});
}

void PlayerAVEngine::dropCrossing() {
  if (crossSerial_ == 0) return;
  const int spare = 1 - current_;
  voices_[spare].wanted.store(0, std::memory_order_relaxed);
  voices_[spare].cued.store(0, std::memory_order_relaxed);
  // The fresh serial is what makes the decoder notice the request, as it compares serials and not
  // contents.
  request(spare, {++lastSerial_, true, {}, 0.0});
  crossSerial_ = 0;
  crossPath_.clear();
}

void PlayerAVEngine::takeOver() {
  // The old voice keeps its wanted serial, so the rest of its fade-out goes on sounding after the
  // switch.
  current_ = 1 - current_;
  path_ = crossPath_;
  serial_ = crossSerial_;
  // The duration is checked against this serial, so it must follow the file now playing.
  loadSerial_ = crossSerial_;
  crossSerial_ = 0;
  crossPath_.clear();
  pendingTime_ = 0.0;
  endReported_ = false;
  failReported_ = false;
  const bool picture = isPlayerVideoExtension(playerItemExtension(path_));
  if (picture || movieOpen_) movie_->replaceItem(picture ? path_ : QString());
  movieOpen_ = picture;
  Q_EMIT itemChanged();
  if (onCrossed) onCrossed();
  const Voice& voice = voices_[current_];
  const int channels = voice.channels.load(std::memory_order_relaxed);
  // A channel report that came while the file was still the crossing was passed over, so the count
  // is given here, provided the decoder has opened this very file.
  if (voice.durationSerial.load(std::memory_order_acquire) == loadSerial_ && channels > 0 && onChannels)
    onChannels(channels);
}

void PlayerAVEngine::play() {
  if (path_.isEmpty()) return;
  playing_.store(true, std::memory_order_relaxed);
  // Starts the picture at once instead of at the timer's next tick.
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
  const Voice& voice = voices_[current_];
  // The acquire pairs with the decoder's release of the serial, so the duration read below belongs
  // to this load and not to the file before it.
  if (path_.isEmpty() || voice.durationSerial.load(std::memory_order_acquire) != loadSerial_) return 0.0;
  const double d = voice.duration.load(std::memory_order_relaxed);
  return std::isfinite(d) && d > 0.0 ? d : 0.0;
}

void PlayerAVEngine::seek(double fraction) {
  // A crossing the stream has started is the item now; one still waiting goes.
  if (crossSerial_ != 0 && clockEpoch_.load(std::memory_order_acquire) == crossSerial_) takeOver();
  dropCrossing();
  const double d = duration();
  // The duration is known once the decoder has opened this load's file, so a seek cannot replace
  // an open request still waiting in the slot.
  if (path_.isEmpty() || !(d > 0.0) || !std::isfinite(d)) return;
  // The load's serial stays as it is, which keeps the duration valid across seeks.
  serial_ = ++lastSerial_;
  pendingTime_ = d * fraction;
  endReported_ = false;
  // From here the old position is silent, until the decoder has moved and published the new epoch.
  voices_[current_].wanted.store(serial_, std::memory_order_release);
  request(current_, {serial_, false, {}, pendingTime_});
  if (movieOpen_) movie_->seek(pendingTime_);
}

double PlayerAVEngine::currentTime() const {
  if (path_.isEmpty()) return 0.0;
  // Until the stream has taken the last load or seek, the sound stands where it puts it.
  if (clockEpoch_.load(std::memory_order_acquire) != serial_) return pendingTime_;
  int64_t frames = 0, wall = 0;
  double time = 0.0;
  // The sequence number is odd while the callback writes and changes with each write. A read is
  // kept only if the number was even and the same before and after; the starting values 1 and 0
  // force the first pass.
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
  // With a block of 480 frames, 10 ms, a call 4 ms later adds 4 ms and one 25 ms later adds 10.
  // While paused no new clock is published, so the time stands at the end of the last block.
  return time + std::clamp(since_s, 0.0, block_s);
}

void PlayerAVEngine::follow() {
  if (crossSerial_ != 0 && clockEpoch_.load(std::memory_order_acquire) == crossSerial_) takeOver();
  // An item that ended while a crossing waits for its first sound gives way
  // to the crossing instead.
  if (voices_[current_].endedEpoch.load(std::memory_order_relaxed) == serial_ && !endReported_ && crossSerial_ == 0) {
    // The callback's mark stays set, so this flag makes the end reported once; a load, a seek or a
    // crossing clears it.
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
    // A picture time that is not finite is left alone while playing, whereas in the paused branch
    // it calls for a seek. A picture at 10.00 s against sound at 10.03 s is over the limit and
    // moves.
    if (finite && drift > kPictureDrift_s) movie_->seek(target);
  } else {
    if (movie_->rate() != 0.0) movie_->pause();
    if (!finite || drift > kStandingDrift_s) movie_->seek(target);
  }
}

void PlayerAVEngine::takeEpoch(Voice& voice) noexcept {
  const uint64_t epoch = voice.epoch.load(std::memory_order_acquire);
  if (epoch == voice.seenEpoch) return;
  voice.seenEpoch = epoch;
  // The callback skips to the new start itself, because it alone moves the read position. The
  // acquire above makes the start and time stored before the epoch visible here.
  voice.readAt.store(voice.epochStart.load(std::memory_order_relaxed), std::memory_order_release);
  voice.consumed = 0;
  // A load or seek during a fade begins at full level, not at wherever the old ramp stood.
  voice.rampFrom = voice.rampTo = 1.0f;
  voice.rampFrames = voice.rampDone = 0;
  voice.gainNow = voice.gain.load(std::memory_order_relaxed);
}

double PlayerAVEngine::voiceTime(const Voice& voice) const noexcept {
  // After a seek to 50 s and 24000 frames played at 48000 a second, this is 50.5 s. It counts
  // frames taken from the ring, so a gap in decoding holds the time back too.
  return voice.epochTime.load(std::memory_order_relaxed) + double(voice.consumed) / kRate;
}

bool PlayerAVEngine::voiceSounds(int index) noexcept {
  Voice& voice = voices_[index];
  const uint64_t wanted = voice.wanted.load(std::memory_order_acquire);
  if (wanted == 0 || voice.seenEpoch != wanted) return false;
  // Once started, a voice is not held back again when its ring runs low.
  if (voice.startedEpoch == wanted) return true;
  // Sound starts (after a load, a seek or at a crossing) once a few blocks of
  // it are decoded, so a busy decoder never leaves gaps in its first moments.
  const int64_t decoded = voice.writeAt.load(std::memory_order_acquire) - voice.readAt.load(std::memory_order_relaxed);
  // A known end lets a file shorter than half a second start, since it would never reach the frame
  // count.
  const bool ready = decoded >= kStartFrames || voice.endAt.load(std::memory_order_acquire) >= 0;
  if (!ready) return false;
  if (voice.cued.load(std::memory_order_relaxed) != wanted) {
    voice.startedEpoch = wanted;
    return true;
  }
  // A crossing waits for its time on the other voice's clock, or for that
  // voice's end.
  Voice& other = voices_[1 - index];
  const uint64_t otherWanted = other.wanted.load(std::memory_order_relaxed);
  if (otherWanted != 0 && other.seenEpoch != otherWanted) return false;  // its clock is not there yet
  const bool otherLive = otherWanted != 0;
  // The end is −1 until the decoder has met it, and the read position is never negative, so the
  // two cannot match too early.
  const bool otherEnded = other.readAt.load(std::memory_order_relaxed) == other.endAt.load(std::memory_order_acquire);
  const bool due = !otherLive || otherEnded || voiceTime(other) >= voice.crossAt_s.load(std::memory_order_relaxed);
  if (!due) return false;
  voice.startedEpoch = wanted;
  const int64_t fade = voice.crossFrames.load(std::memory_order_relaxed);
  // Both ramps are linear and equally long: a quarter of the way through its own, this voice is at
  // 0.25, and the outgoing one, a quarter through its ramp from 1, is at 0.75.
  voice.rampFrom = 0.0f;
  voice.rampTo = 1.0f;
  voice.rampFrames = fade;
  voice.rampDone = 0;
  if (otherLive) {
    other.rampFrom = other.rampTo;
    other.rampTo = 0.0f;
    other.rampFrames = fade;
    other.rampDone = 0;
  }
  return true;
}

int64_t PlayerAVEngine::mixVoice(Voice& voice, float* const* planes, uint32_t frames, float level) noexcept {
  const int64_t read = voice.readAt.load(std::memory_order_relaxed);
  const int64_t available = voice.writeAt.load(std::memory_order_acquire) - read;
  // When the decoder lags, fewer frames are mixed and the rest of the block stays at the zeros
  // already written.
  const int64_t n = std::min<int64_t>({int64_t(frames), available, int64_t(kMaxBlockFrames)});
  // The positions only count up; the mask turns them into a place in the ring, which works because
  // its length is a power of two. Reading 100 frames at place 131000 of 131072 takes 72 from the
  // end and 28 from the beginning.
  const size_t at = size_t(read & (kRingFrames - 1)) * 2;
  const size_t first = std::min(size_t(n) * 2, voice.ring.size() - at);
  std::copy_n(voice.ring.begin() + long(at), first, voice.block.begin());
  std::copy_n(voice.ring.begin(), size_t(n) * 2 - first, voice.block.begin() + long(first));
  // Released after the copy, so the decoder cannot write over frames still being read.
  voice.readAt.store(read + n, std::memory_order_release);

  // The gain moves from the last block's to the new one across this block;
  // the crossing's ramp runs on over the blocks it spans.
  const float from = levelNow_ * voice.gainNow;
  const float to = level * voice.gain.load(std::memory_order_relaxed);
  const float step = n > 0 ? (to - from) / float(n) : 0.0f;
  const auto ramp = [&voice](int64_t i) {
    const int64_t done = voice.rampDone + i + 1;
    // Past its length the ramp holds its target, so a faded-out voice stays at 0 while it goes on
    // reading. A length of 0 jumps straight there.
    if (voice.rampFrames <= 0 || done >= voice.rampFrames) return voice.rampTo;
    return voice.rampFrom + (voice.rampTo - voice.rampFrom) * float(done) / float(voice.rampFrames);
  };
  for (int64_t i = 0; i < n; ++i) {
    // Counting from i + 1 brings the last frame to the new gain, where the next block starts, so
    // there is no step between them.
    const float gain = (to == from ? to : from + step * float(i + 1)) * ramp(i);
    planes[0][i] += voice.block[size_t(i) * 2] * gain;
    planes[1][i] += voice.block[size_t(i) * 2 + 1] * gain;
  }
  voice.gainNow = voice.gain.load(std::memory_order_relaxed);
  voice.rampDone = std::min(voice.rampDone + n, std::max<int64_t>(voice.rampFrames, 0));
  voice.consumed += n;
  // The last decoded frame has been taken. The mark carries the epoch, so follow() can tell this
  // end from that of an earlier load or seek.
  if (read + n == voice.endAt.load(std::memory_order_acquire))
    voice.endedEpoch.store(voice.seenEpoch, std::memory_order_relaxed);
  return n;
}

void PlayerAVEngine::publishClock(uint64_t epoch, double time_s, int64_t frames) noexcept {
  const uint64_t seq = clockSeq_.load(std::memory_order_relaxed);
  // Odd from here until the values are complete, which makes a reader on another thread try again.
  clockSeq_.store(seq + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  clockTime_.store(time_s, std::memory_order_relaxed);
  clockFrames_.store(frames, std::memory_order_relaxed);
  clockWall_ns_.store(steadyNanoseconds(), std::memory_order_relaxed);
  clockSeq_.store(seq + 2, std::memory_order_release);
  // The epoch comes last: whoever sees it also finds the time that belongs to it.
  clockEpoch_.store(epoch, std::memory_order_release);
}

void PlayerAVEngine::renderAudio(float* const* planes, uint32_t planeCount, uint32_t frames) noexcept {
  // The voices add to the planes, so these must start at zero.
  for (uint32_t c = 0; c < planeCount; ++c) std::memset(planes[c], 0, sizeof(float) * frames);
  // Done while paused as well: skipping the old frames frees the ring, so the decoder can fill it
  // before play.
  for (Voice& voice : voices_) takeEpoch(voice);
  const float level = volume_.load(std::memory_order_relaxed);
  // With nothing mixed, level changes are taken over at once and do not glide in when playing
  // resumes. The mixer needs two planes, so fewer stay silent.
  if (!playing_.load(std::memory_order_relaxed) || planeCount < 2) {
    levelNow_ = level;
    for (Voice& voice : voices_) voice.gainNow = voice.gain.load(std::memory_order_relaxed);
    return;
  }
  // The item heard is the newest voice that sounds: its clock and its peaks.
  int heard = -1;
  int64_t heardFrames = 0;
  double heardTime = 0.0;
  for (int v = 0; v < kVoices; ++v) {
    if (!voiceSounds(v)) continue;
    Voice& voice = voices_[v];
    // Taken before mixing, which moves the count on; the clock states the time at the block's
    // start.
    const double time_s = voiceTime(voice);
    const int64_t n = mixVoice(voice, planes, frames, level);
    // Serials rise, so the higher epoch is the later item. An incoming crossing thus owns the
    // clock from its first block, which is how follow() learns that it has begun.
    if (heard < 0 || voice.seenEpoch > voices_[heard].seenEpoch) {
      heard = v;
      heardFrames = n;
      heardTime = time_s;
    }
  }
  // Updated after both voices, since each glides from the same previous level.
  levelNow_ = level;
  if (heard < 0) return;
  if (heardFrames > 0) {
    // The scratch block holds the samples before any gain, so the peaks do not follow the volume.
    const AVPeakBuffer buffer{voices_[heard].block.data(), size_t(heardFrames) * 2 * sizeof(float), 2};
    float left = 0.0f, right = 0.0f;
    avPeakLevelsOf({&buffer, 1}, left, right);
    avPeakLevels[0].store(left, std::memory_order_relaxed);
    avPeakLevels[1].store(right, std::memory_order_relaxed);
  }
  publishClock(voices_[heard].seenEpoch, heardTime, heardFrames);
}

void PlayerAVEngine::decodeLoop() {
  std::unique_ptr<AVDecoder> decoders[kVoices];
  std::vector<float> chunk(size_t(kChunkFrames) * 2);
  uint64_t handled[kVoices] = {0, 0};
  bool ended[kVoices] = {true, true};
  std::unique_lock lock(mutex_);
  while (!quit_) {
    bool worked = false;
    for (int v = 0; v < kVoices && !worked; ++v) {
      // Requests are looked at before any decoding, one per pass, so a load or seek waits for at
      // most the chunks in hand.
      if (next_[v].serial == handled[v]) continue;
      const Request r = next_[v];
      // Noted before the lock is let go: a request that arrives during the work has another serial
      // and is found on the next pass.
      handled[v] = r.serial;
      worked = true;
      // Opening and seeking can take long, and the thread that posts requests must not wait for
      // them.
      lock.unlock();
      Voice& voice = voices_[v];
      std::unique_ptr<AVDecoder>& decoder = decoders[v];
      if (r.open) {
        decoder.reset();
        if (!r.path.empty()) decoder = AVDecoder::open(r.path, kRate);
        voice.duration.store(decoder ? decoder->duration() : 0.0, std::memory_order_relaxed);
        voice.channels.store(decoder ? decoder->channels() : 0, std::memory_order_relaxed);
        // Released after the duration and channels, which readers use only when this serial
        // matches theirs.
        voice.durationSerial.store(r.serial, std::memory_order_release);
        if (!r.path.empty()) {
          const bool failed = !decoder;
          const int channels = decoder ? decoder->channels() : 0;
          // Runs later on the engine's thread. The captured serial makes a report on a file
          // replaced in the meantime match nothing and do nothing.
          QMetaObject::invokeMethod(
              this,
              [this, serial = r.serial, failed, channels] {
                if (failed && serial == crossSerial_) {
                  dropCrossing();  // the item plays to its end as without a crossing
                } else if (failed && serial == loadSerial_ && !failReported_) {
                  failReported_ = true;
                  if (onFailed) onFailed();
                } else if (!failed && serial == loadSerial_ && channels > 0 && onChannels) {
                  onChannels(channels);
                }
              },
              Qt::QueuedConnection);
        }
      }
      ended[v] = !decoder || (!r.open && !decoder->seek(r.time_s));
      // The new epoch starts after whatever the ring holds now; the stream
      // drops the rest at its next block.
      voice.endAt.store(-1, std::memory_order_relaxed);
      voice.epochStart.store(voice.writeAt.load(std::memory_order_relaxed), std::memory_order_relaxed);
      voice.epochTime.store(r.time_s, std::memory_order_relaxed);
      // Published last, so the callback finds the start, the time and the cleared end in place.
      voice.epoch.store(r.serial, std::memory_order_release);
      lock.lock();
    }
    if (worked) continue;
    bool waiting = false;
    for (int v = 0; v < kVoices; ++v) {
      if (ended[v]) continue;
      Voice& voice = voices_[v];
      const int64_t write = voice.writeAt.load(std::memory_order_relaxed);
      const int64_t used = write - voice.readAt.load(std::memory_order_acquire);
      // Decoding waits for room for a whole chunk: with 127000 frames unread, 4072 are free and
      // 4096 are needed.
      if (kRingFrames - used < kChunkFrames) {
        waiting = true;
        continue;
      }
      lock.unlock();
      const int64_t n = decoders[v]->read(chunk.data(), kChunkFrames);
      const size_t at = size_t(write & (kRingFrames - 1)) * 2;
      const size_t first = std::min(size_t(n) * 2, voice.ring.size() - at);
      std::copy_n(chunk.begin(), first, voice.ring.begin() + long(at));
      std::copy_n(chunk.begin() + long(first), size_t(n) * 2 - first, voice.ring.begin());
      // Released after the copy, so the callback never sees a count that includes frames not yet
      // written.
      voice.writeAt.store(write + n, std::memory_order_release);
      // A short read is taken as the end of the file. If 1000 frames come at position 96000, the
      // end is 97000, where the callback marks the voice as ended.
      if (n < kChunkFrames) {
        ended[v] = true;
        voice.endAt.store(write + n, std::memory_order_release);
      }
      lock.lock();
      worked = true;
    }
    if (worked) continue;
    // The callback never signals that it has made room, so a full ring is looked at again every 5
    // ms; otherwise the thread sleeps until a request. A pass that did no work never let go of the
    // lock, so no request can slip in before the sleep.
    if (waiting)
      wake_.wait_for(lock, std::chrono::milliseconds(5));
    else
      wake_.wait(lock);
  }
}
