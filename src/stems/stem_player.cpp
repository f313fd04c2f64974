/*
 * Plays one file at a time by handing runs, each reading the file from one start frame, to the
 * render step of a stream that stays open between them. The main thread keeps the file's facts and
 * start position and publishes the wanted run through an atomic pointer; the render step takes it,
 * applies gain and placement and meters the result. A stopped run waits in a retired list until
 * the block counters show that no block can still read it. A main-thread timer frees these runs
 * and notices when the current one has played out.
 */
#include "stems/stem_player.h"

#include "app/tool_jobs.h"
#include "core/claim_playback.h"
#include "core/log.h"
#include "platform/audio_file.h"
#include "platform/audio_output_rtaudio.h"
#include "platform/thread_checks.h"
#include "stems/stem_segment.h"
#include "stems/waveform_peaks.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

// How often the main thread looks for the end of the playing run and frees the
// runs the render step has let go of.
constexpr int kWatchMs = 10;

float peakOf(const float* x, uint32_t frames) noexcept {
  float peak = 0;
  for (uint32_t i = 0; i < frames; ++i) peak = std::max(peak, std::abs(x[i]));
  return peak;
}

}  // namespace

// Passes the stream's callback on to the player, which so need not be a render callback itself.
class TALVENStemPlayer::Renderer final : public AudioRenderCallback {
 public:
  explicit Renderer(TALVENStemPlayer& player) : player_(player) {}
  void renderAudio(float* const* planes, uint32_t planeCount, uint32_t frames) noexcept override {
    player_.render(planes, planeCount, frames);
  }

 private:
  TALVENStemPlayer& player_;
};

// Allocated once and never deleted, so its destructor does not run at process exit.
TALVENStemPlayer& TALVENStemPlayer::shared() {
  static TALVENStemPlayer* player = new TALVENStemPlayer(
      TLVABOutput{[] { return systemAudioBackends("TALVEN Stem"); }, NullDevicePace::realTime, {}});
  return *player;
}

TALVENStemPlayer::TALVENStemPlayer(TLVABOutput output, QObject* parent)
    : QObject(parent), outputSpec_(std::move(output)), renderer_(std::make_unique<Renderer>(*this)) {}

TALVENStemPlayer::~TALVENStemPlayer() {
  // The stream first: after its stop no block reads a run.
  if (audio_) audio_->stop();
  audio_.reset();
}

void TALVENStemPlayer::load(const std::string& path) {
  TALVEN_ASSERT_MAIN_THREAD();
  // Counts every call, including one whose file then cannot be opened.
  ++loadGeneration_;
  stopRun();
  setPlaying(false);
  const std::unique_ptr<AudioFileReader> reader = AudioFileReader::open(path);
  if (!reader) return;
  path_ = path;
  // Fixes the choice for every run of this file: a later setSpatialize takes effect with the next
  // load.
  spatialAtLoad_ = spatialize_;
  totalFrames_ = reader->length();
  seekFrame_ = 0;
  sampleRate_ = reader->sampleRate();
  channels_ = reader->channelCount();
  bitDepth_ = reader->fileFormat().bitsPerChannel;
  stemName_ = QString::fromStdString(std::filesystem::path(path).filename().string());
  Q_EMIT stemNameChanged();
  Q_EMIT sampleRateChanged();
  Q_EMIT channelsChanged();
  Q_EMIT bitDepthChanged();
  // Comes after the facts are set because it reads the path, the position and the frame count. It
  // would return at once if the playing flag had not been cleared above.
  play();
  startWaveform(path);
}

void TALVENStemPlayer::play() {
  TALVEN_ASSERT_MAIN_THREAD();
  if (path_.empty() || isPlaying_) return;
  // The claim may be kept longer than this player lives; the guarded pointer then turns the
  // callback into a no-op.
  QPointer<TALVENStemPlayer> self(this);
  claimPlayback("stem", [self] {
    if (self) self->pause();
  });
  if (seekFrame_ >= totalFrames_) seekFrame_ = 0;
  // A file without frames has nothing to play: it is at its end at once.
  if (totalFrames_ <= 0) return;
  startRun(true);
}

void TALVENStemPlayer::pause() {
  TALVEN_ASSERT_MAIN_THREAD();
  if (!isPlaying_) return;
  // Must be read before stopRun, which moves segment_ away; after that currentFrame would give
  // only the old start frame.
  seekFrame_ = currentFrame();
  stopRun();
  setPlaying(false);
}

void TALVENStemPlayer::seek(double seconds) {
  TALVEN_ASSERT_MAIN_THREAD();
  if (path_.empty() || !(sampleRate_ > 0)) return;
  // NaN and infinite times go to 0, others are held within the file. At 44100 Hz, 1.5 s becomes
  // frame 66150.
  const double t = std::isfinite(seconds) ? std::max(std::min(seconds, duration()), 0.0) : 0.0;
  seekFrame_ = std::min(int64_t(t * sampleRate_), totalFrames_);
  if (!isPlaying_) return;
  // A run reads from a fixed start frame, so a move replaces it. seekFrame_ is already set, as
  // startRun builds the new run from it.
  stopRun();
  if (seekFrame_ >= totalFrames_) {
    setPlaying(false);  // nothing is left to play: ended
    return;
  }
  startRun(false);
}

void TALVENStemPlayer::rewind() {
  TALVEN_ASSERT_MAIN_THREAD();
  seekFrame_ = 0;
  if (!isPlaying_ || path_.empty()) return;
  stopRun();
  // The playing stream is already open, so the look for a changed device is skipped.
  startRun(false);
}

// seekFrame_ stays at the run's start while it plays, and the frames played are added to it. For a
// 44100 Hz file, 48000 output frames add 48000 × 44100 / 48000 = 44100.
int64_t TALVENStemPlayer::currentFrame() const {
  if (!isPlaying_ || !segment_) return seekFrame_;
  // The run plays at the output rate; its frames count as the file's at the file's rate.
  const double played = double(segment_->played()) * sampleRate_ / outputRate;
  return std::min(seekFrame_ + int64_t(std::llround(played)), totalFrames_);
}

double TALVENStemPlayer::currentTime() const {
  return sampleRate_ > 0 ? double(currentFrame()) / sampleRate_ : 0.0;
}

int64_t TALVENStemPlayer::bufferedFrames() const { return segment_ ? segment_->ring().available() : 0; }

// A NaN or infinite volume counts as 0. Only the target is stored here: gain_ belongs to the
// render step, which ramps towards it.
void TALVENStemPlayer::setVolume(float volume) {
  TALVEN_ASSERT_MAIN_THREAD();
  volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
  targetGain_.store(volume_, std::memory_order_relaxed);
  Q_EMIT volumeChanged();
}

void TALVENStemPlayer::setSourcePosition(TALVENPosition position) {
  // The renderer's listener faces +z. A position set again unchanged (a caller
  // that sets it every frame) leaves the renderer alone.
  const TALVENPosition source{position.x, position.y, -position.z};
  // The counter test lets the first position through even when it equals the zeros the cells start
  // with.
  if (source.x == sourceX_.load(std::memory_order_relaxed) && source.y == sourceY_.load(std::memory_order_relaxed) &&
      source.z == sourceZ_.load(std::memory_order_relaxed) && positionSeq_.load(std::memory_order_relaxed) > 0)
    return;
  sourceX_.store(source.x, std::memory_order_relaxed);
  sourceY_.store(source.y, std::memory_order_relaxed);
  sourceZ_.store(source.z, std::memory_order_relaxed);
  // Comes last with release order, so a render step that acquires this count sees these
  // coordinates or newer ones.
  positionSeq_.fetch_add(1, std::memory_order_release);
}

bool TALVENStemPlayer::openOutput() {
  AudioOutputFormat format;
  format.channels = 2;
  format.sampleRate = uint32_t(outputRate);
  format.maxFramesPerRender = maxBlock;
  format.nullDevicePace = outputSpec_.nullDevicePace;
  audio_ = std::make_unique<AudioOutput>(
      *renderer_, outputSpec_.backends ? outputSpec_.backends() : std::vector<std::unique_ptr<AudioBackend>>{}, format);
  if (outputSpec_.chooseDevice) audio_->setCurrentDevice(outputSpec_.chooseDevice(*audio_));
  const std::string error = audio_->start();
  if (error.empty()) return true;
  talvenLog(TALVENLogLevel::error, "Stem-Player: Wiedergabe nicht gestartet — " + error);
  // A null stream makes the next startRun try to open one again.
  audio_.reset();
  return false;
}

void TALVENStemPlayer::startRun(bool checkOutput) {
  if (audio_ && checkOutput && audio_->pollConfigurationChange()) {
    // Stopped, the stream reads no run any more.
    audio_->stop();
    // freeRetiredRuns takes a null stream as proof that nothing reads a run and frees them all, so
    // the reset and the cleared playingRun_ come first.
    audio_.reset();
    playingRun_.store(nullptr, std::memory_order_relaxed);
    freeRetiredRuns();
  }
  if (!audio_ && !openOutput()) {
    setPlaying(false);
    return;
  }
  // segment_ must be empty here: callers retire the old run through stopRun first, since assigning
  // over it would destroy a run the render step may be reading.
  segment_ = std::make_unique<StemSegment>(path_, seekFrame_, spatialAtLoad_);
  wantedRun_.store(segment_.get(), std::memory_order_seq_cst);
  setPlaying(true);
  watch();
}

void TALVENStemPlayer::stopRun() {
  if (!segment_) return;
  wantedRun_.store(nullptr, std::memory_order_seq_cst);
  // Every block that can still read the run has begun by now (it counts itself
  // before it reads wantedRun_).
  const uint64_t block = blocksBegun_.load(std::memory_order_seq_cst);
  // The run is only told to stop here; its memory stays until the noted block has ended. If
  // blocksBegun_ was 7, blocks up to 7 may hold the pointer, while block 8 reads wantedRun_ after
  // the store above and no longer finds this run there.
  segment_->stop();
  retired_.push_back({std::move(segment_), block});
  watch();
}

void TALVENStemPlayer::freeRetiredRuns() {
  const bool streaming = audio_ != nullptr;
  // Read before playingRun_: the acquire makes the pointer read next at least as new as the block
  // counted here.
  const uint64_t ended = blocksEnded_.load(std::memory_order_acquire);
  const StemSegment* playing = playingRun_.load(std::memory_order_acquire);
  std::erase_if(retired_, [&](const Retired& r) {
    // The block count alone is not enough. While a new run is still filling, the render step plays
    // the old one on past the noted block, so playingRun_ must have left it too.
    return !streaming || (ended >= r.block && r.run.get() != playing);
  });
}

void TALVENStemPlayer::watch() {
  if (!watch_) {
    watch_ = new QTimer(this);
    watch_->setInterval(kWatchMs);
    // Only the current segment_ is asked whether it has drained, so a run replaced by a seek
    // cannot end playback. At the end the position is set to the last frame, from which the next
    // play starts over at 0. After a stop the timer ticks on until the retired list is empty.
    connect(watch_, &QTimer::timeout, this, [this] {
      freeRetiredRuns();
      if (isPlaying_ && segment_ && segment_->drained()) {
        stopRun();
        seekFrame_ = totalFrames_;
        setPlaying(false);
      }
      if (!isPlaying_ && retired_.empty()) watch_->stop();
    });
  }
  if (!watch_->isActive()) watch_->start();
}

// Signals only real changes. seek and rewind swap runs without clearing the flag, so listeners see
// no stop in between.
void TALVENStemPlayer::setPlaying(bool playing) {
  if (isPlaying_ == playing) return;
  isPlaying_ = playing;
  Q_EMIT isPlayingChanged();
}

void TALVENStemPlayer::startWaveform(const std::string& path) {
  // Emptied at once, so the last file's peaks do not stand for the new file while the job runs.
  waveform_.clear();
  Q_EMIT waveformChanged();
  const uint64_t gen = ++waveformGen_;
  ToolJobs::runBeside<std::vector<float>>(
      this, [path] { return waveformPeaks(path); },
      [this, gen](std::vector<float> peaks) {
        if (gen != waveformGen_) return;  // a later load's job publishes instead
        waveform_ = QList<float>(peaks.begin(), peaks.end());
        Q_EMIT waveformChanged();
      });
}

// The block is counted before any run pointer is read, which stopRun relies on. The planes start
// silent, so a short or missing run leaves zeros behind. The work buffers hold maxBlock frames, so
// 10000 frames are rendered as 4096, 4096 and 1808.
void TALVENStemPlayer::render(float* const* planes, uint32_t count, uint32_t frames) noexcept {
  const uint64_t block = blocksBegun_.fetch_add(1, std::memory_order_seq_cst) + 1;
  for (uint32_t c = 0; c < count; ++c) std::memset(planes[c], 0, sizeof(float) * frames);
  StemSegment* run = takeRun(frames);
  for (uint32_t offset = 0; offset < frames; offset += maxBlock)
    renderChunk(run, planes, count, std::min(maxBlock, frames - offset), offset);
  // Stored after the last read of the run; the release pairs with the acquire in freeRetiredRuns.
  blocksEnded_.store(block, std::memory_order_release);
}

// Called once per callback, so all its chunks play the same run. A null wanted run skips the
// readiness test, which is what makes a stop immediate.
StemSegment* TALVENStemPlayer::takeRun(uint32_t frames) noexcept {
  StemSegment* const playing = playingRun_.load(std::memory_order_relaxed);
  StemSegment* const wanted = wantedRun_.load(std::memory_order_seq_cst);
  // A stop is taken at once; a new run once it holds this block (until then
  // the run before it plays on, or the silence).
  if (wanted == playing || (wanted && !wanted->holds(std::min<uint32_t>(frames, maxBlock)))) return playing;
  if (wanted && !playing) gain_ = targetGain_.load(std::memory_order_relaxed);  // no ramp from before the silence
  playingRun_.store(wanted, std::memory_order_release);
  return wanted;
}

void TALVENStemPlayer::renderChunk(StemSegment* run, float* const* planes, uint32_t count, uint32_t frames,
                                   uint32_t offset) noexcept {
  uint32_t n = 0;
  if (run != nullptr && count > 0) {
    // Seen before the read: once the reader has finished, a short read means the ring is empty.
    const bool finished = run->finished();
    n = uint32_t(run->ring().read(left_.data(), right_.data(), frames));
    if (finished && n < frames) run->markDrained();

    // The volume moves to its new value over the block.
    const float target = targetGain_.load(std::memory_order_relaxed);
    // From gain 0.8 to 0.4 over 4 frames the step is −0.1, giving 0.7, 0.6, 0.5 and 0.4: the last
    // frame lands on the target and the next chunk goes on without a jump.
    const float step = n > 0 ? (target - gain_) / float(n) : 0.0f;
    for (uint32_t i = 0; i < n; ++i) {
      const float g = gain_ + step * float(i + 1);
      left_[i] *= g;
      right_[i] *= g;
    }
    // When nothing was read the old gain stays, so the ramp is still made with the next frames.
    if (n > 0) gain_ = target;

    const bool spatial = run->folded();
    if (spatial) {
      const uint64_t seq = positionSeq_.load(std::memory_order_acquire);
      const TALVENPosition source{sourceX_.load(std::memory_order_relaxed), sourceY_.load(std::memory_order_relaxed),
                                  sourceZ_.load(std::memory_order_relaxed)};
      if (!binauralRunning_) {
        // From silence or a plain run: the source starts where it stands, with empty delay lines.
        binaural_.configure({&source, 1}, float(outputRate), 1, 1, binauralHeadRadius);
        seenPositionSeq_ = seq;
      } else if (seq != seenPositionSeq_) {
        // A move of a sounding source glides, keeping what the delay lines and filters hold.
        seenPositionSeq_ = seq;
        binaural_.moveSources({&source, 1});
      }
      // For a folded run the left buffer is the mono input. The ears get buffers of their own
      // because that input is still being read, then are copied back so both kinds of run leave by
      // the same path.
      const float* mono = left_.data();
      binaural_.process(&mono, 1, earL_.data(), earR_.data(), int(n));
      std::copy_n(earL_.data(), n, left_.data());
      std::copy_n(earR_.data(), n, right_.data());
    }
    binauralRunning_ = spatial;
    std::copy_n(left_.data(), n, planes[0] + offset);
    if (count > 1) std::copy_n(right_.data(), n, planes[1] + offset);
    // Counts the n frames read and not the block's length, so silence after a short read does not
    // move the position.
    run->countPlayed(n);
  } else {
    binauralRunning_ = false;
  }
  // Measured after gain and placement, and during silence too, so the holds keep falling. With a
  // single plane both sides show it.
  meter(planes[0] + offset, count > 1 ? planes[1] + offset : planes[0] + offset, frames);
}

// Gives one reading per 1024 output frames whatever the block size, carrying the rest over: 1500
// frames from empty give one reading and leave 476 for the next.
void TALVENStemPlayer::meter(const float* left, const float* right, uint32_t frames) noexcept {
  uint32_t done = 0;
  while (done < frames) {
    const uint32_t take = std::min(frames - done, uint32_t(meterBlock - blockFrames_));
    blockPeakL_ = std::max(blockPeakL_, peakOf(left + done, take));
    blockPeakR_ = std::max(blockPeakR_, peakOf(right + done, take));
    blockFrames_ += int(take);
    done += take;
    if (blockFrames_ < meterBlock) break;
    meterL_.store(blockPeakL_, std::memory_order_relaxed);
    meterR_.store(blockPeakR_, std::memory_order_relaxed);
    // The hold jumps up to a higher peak and otherwise falls by a tenth: from 1.0 in silence it
    // goes to 0.9, then 0.81.
    pkL_.store(std::max(pkL_.load(std::memory_order_relaxed) * meterHold, blockPeakL_), std::memory_order_relaxed);
    pkR_.store(std::max(pkR_.load(std::memory_order_relaxed) * meterHold, blockPeakR_), std::memory_order_relaxed);
    blockPeakL_ = blockPeakR_ = 0;
    blockFrames_ = 0;
  }
}
