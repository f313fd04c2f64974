// The render block, as a sequence of stages: block statistics, commands, the
// voices mixed into the output planes (advancing the transport), the output
// processing (meters, transport ramp, EQ, runaway guard, volumes, loudness
// feed, mute and dim, soft clip, binaural fold) and the block's timing.
// Render thread only: no allocation, no lock, no log, no Qt.
#include "mixer/relaxed_atomic.h"
#include "mixer/render_stats.h"
#include "mixer/shared_inputs.h"
#include "mixer/transport_values.h"
#include "mixer/voice_meter.h"
#include "mixer/voice_mixer.h"
#include "mixer/voice_pool.h"
#include "mixer/voice_render.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

constexpr float runawayPeakLimit = 10'000.0f;
constexpr float meterSoftAttack = 0.35f;
constexpr float outputRampFrames = 960.0f;  // 20 ms from silence to full output

int64_t nowTicks() noexcept {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double secondsOf(int64_t ticks) noexcept { return static_cast<double>(ticks) * 1e-9; }

void scale(float* __restrict x, int n, float g) noexcept {
  for (int j = 0; j < n; ++j) x[j] *= g;
}

template <typename T>
void maxRelaxed(std::atomic<T>& a, T v) noexcept {
  if (v > a.load(std::memory_order_relaxed)) a.store(v, std::memory_order_relaxed);
}

}  // namespace

void TALVENVoiceMixer::rampGains(Voice& voice, int64_t v, int c, TALVENVoiceJob& job) noexcept {
  std::atomic<float>* cur = &curGain_[v * mixerChannelCount];
  const std::atomic<float>* tgt = &tgtGain_[v * mixerChannelCount];
  float* step = &gainStep_[v * mixerChannelCount];
  // New targets: a ramp from where the gains stand to them over the update
  // interval, so that a moving source changes level smoothly at any block size.
  if (const uint32_t gen = voice.gainGen.load(std::memory_order_acquire); gen != voice.gainGenSeen) {
    voice.gainGenSeen = gen;
    const int64_t frames = std::clamp<int64_t>(motionUpdateFrames.load(std::memory_order_relaxed), 1, mixerSampleRate);
    for (int k = 0; k < mixerChannelCount; ++k)
      step[k] = (tgt[k].load(std::memory_order_relaxed) - cur[k].load(std::memory_order_relaxed)) /
                static_cast<float>(frames);
    voice.rampLeft = static_cast<int>(frames);
  }
  const int n = std::min(voice.rampLeft, c);
  voice.rampLeft -= n;
  job.gainRampFrames = n;
  for (int k = 0; k < mixerChannelCount; ++k) {
    const float from = cur[k].load(std::memory_order_relaxed);
    const float to = n > 0 ? from + step[k] * static_cast<float>(n) : from;
    if (n > 0) cur[k].store(to, std::memory_order_relaxed);
    job.gainFrom[static_cast<size_t>(k)] = from;
    job.gainTo[static_cast<size_t>(k)] = to;
  }
}

TALVENVoiceMixer::DelayClock TALVENVoiceMixer::delayClock(int c) noexcept {
  // The Doppler delay plays the motion an update interval and two blocks late:
  // by then the knot after any block has arrived, whatever the block size.
  largestBlock_ = std::max(largestBlock_, c);
  DelayClock clock;
  clock.interval = std::clamp<int64_t>(motionUpdateFrames.load(std::memory_order_relaxed), 1, mixerSampleRate);
  clock.motionTime = motionClock.load(std::memory_order_relaxed) - clock.interval - 2 * int64_t{largestBlock_};
  return clock;
}

void TALVENVoiceMixer::buildJob(int64_t v, int c, const DelayClock& clock, TALVENVoiceJob& job) noexcept {
  Voice& voice = voices_[v];
  rampGains(voice, v, c, job);
  job.voiceIndex = v;
  job.playback = voice.playback;
  const TALVENVoicePlayback& p = voice.playback;
  if (!(p.streamRing && p.streamVF && p.streamVT)) job.playback.streamRing = nullptr;
  job.playback.offsetFrames += voice.delayFrames.load(std::memory_order_relaxed);
  job.validFrom = p.streamVF ? p.streamVF->load(std::memory_order_acquire) : 0;
  job.validTo = p.streamVT ? p.streamVT->load(std::memory_order_acquire) : 0;
  job.doppler = voice.doppler.load(std::memory_order_acquire);
  job.delay = job.doppler ? voice.delayTrack.evaluate(voice.delayState, clock.motionTime, c, clock.interval)
                          : TALVENDelayBlock{};
}

int TALVENVoiceMixer::scanVoices(int c, const DelayClock& clock, TALVENVoiceJob* jobs) noexcept {
  const int64_t limit = voiceScanLimit.load(std::memory_order_relaxed);
  int count = 0;
  int64_t highest = -1;
  for (int64_t v = 0; v < limit; ++v) {
    if (!voices_[v].active.load(std::memory_order_relaxed)) continue;
    buildJob(v, c, clock, jobs[count++]);
    highest = v;
  }
  voiceScanLimit.store(highest + 1, std::memory_order_relaxed);
  return count;
}

float TALVENVoiceMixer::jobFade(int64_t P, const TALVENVoiceJob& job) const noexcept {
  // The fade follows the content position without the propagation delay.
  return voiceFadeGain(P - voices_[job.voiceIndex].playback.offsetFrames, job);
}

void TALVENVoiceMixer::meterJob(const TALVENVoiceJob& job, const VoiceBlockRead& read) noexcept {
  const Voice& voice = voices_[job.voiceIndex];
  if (voice.playback.streamRing != nullptr || voice.playback.samples != nullptr) {
    std::atomic<float>& meter = voiceMeters_[job.voiceIndex];
    meter.store(std::max(read.peak, meter.load(std::memory_order_relaxed) * voiceMeterDecay),
                std::memory_order_relaxed);
  }
}

bool TALVENVoiceMixer::mixJob(float* const* out, int K, int64_t P, int c, const TALVENVoiceJob& job) noexcept {
  const VoiceBlockRead read = readVoiceBlock(job, P, c, dopBuf_.get());
  accumulateVoice(out, K, c, jobFade(P, job), job, read);
  meterJob(job, read);
  return read.mixed;
}

int TALVENVoiceMixer::mixJobPair(float* const* out, int K, int64_t P, int c, const TALVENVoiceJob& first,
                                 const TALVENVoiceJob& second) noexcept {
  const VoiceBlockRead readFirst = readVoiceBlock(first, P, c, dopBuf_.get());
  const VoiceBlockRead readSecond = readVoiceBlock(second, P, c, dopBuf_.get() + mixerMaxBlock);
  accumulateVoicePair(out, K, c, {jobFade(P, first), first, readFirst}, {jobFade(P, second), second, readSecond});
  meterJob(first, readFirst);
  meterJob(second, readSecond);
  return (readFirst.mixed ? 1 : 0) + (readSecond.mixed ? 1 : 0);
}

int TALVENVoiceMixer::mixScanned(float* const* out, int K, int64_t P, int c, const DelayClock& clock) noexcept {
  const int64_t limit = voiceScanLimit.load(std::memory_order_relaxed);
  int mixed = 0;
  int64_t highest = -1;
  TALVENVoiceJob job;
  for (int64_t v = 0; v < limit; ++v) {
    if (!voices_[v].active.load(std::memory_order_relaxed)) continue;
    buildJob(v, c, clock, job);
    mixed += mixJob(out, K, P, c, job) ? 1 : 0;
    highest = v;
  }
  voiceScanLimit.store(highest + 1, std::memory_order_relaxed);
  return mixed;
}

TALVENVoiceJob* TALVENVoiceMixer::writableJobs(uint64_t epoch) noexcept {
  for (int b = 0; b < 2; ++b) {
    TALVENVoiceJob* jobs = jobBufs_[b].get();
    if (handedTo_ != nullptr && handedTo_->readsJobs(jobs)) continue;
    jobEpoch_[b] = epoch;
    return jobs;
  }
  return nullptr;
}

uint64_t TALVENVoiceMixer::oldestEpochInUse(uint64_t epoch) noexcept {
  if (handedTo_ == nullptr) return epoch;
  for (int b = 0; b < 2; ++b)
    if (handedTo_->readsJobs(jobBufs_[b].get())) epoch = std::min(epoch, jobEpoch_[b]);
  return epoch;
}

bool TALVENVoiceMixer::advanceTransport(int64_t P, int c) noexcept {
  int64_t next = P + c;
  bool playing = true;
  const int64_t end = liveNoContentEnd.load(std::memory_order_relaxed) ? 0 : contentEndFrame();
  if (end >= 1 && next >= end) {
    if (playerLoopOn.load(std::memory_order_relaxed)) {
      next = loopStartFrame();
    } else {
      isPlaying.store(false, std::memory_order_relaxed);
      stoppedAtEnd.store(true, std::memory_order_relaxed);
      playing = false;
      next = end;
    }
  }
  // Release: the disk streamer overwrites ring slots behind the playhead only
  // after it has seen the playhead pass them.
  masterPlayhead.store(next, std::memory_order_release);
  return playing;
}

void TALVENVoiceMixer::silenceRunaway(float* const* out, int K, int c, int channel, float peak) noexcept {
  for (int k = 0; k < K; ++k) std::fill(out[k], out[k] + c, 0.0f);
  addRelaxed<int64_t>(runawayCount, 1);
  runawayChannel.store(channel, std::memory_order_relaxed);
  runawayPeak.store(peak, std::memory_order_relaxed);
}

void TALVENVoiceMixer::clearRequestedMeters() noexcept {
  const uint32_t requests = meterClearRequests_.exchange(0, std::memory_order_acquire);
  if (requests & channelMeterSet)
    for (auto& meter : channelMeters_) meter.store(0.0f, std::memory_order_relaxed);
  if (requests & voiceMeterSet)
    for (int32_t v = 0; v < mixerSlotCount; ++v) voiceMeters_[v].store(0.0f, std::memory_order_relaxed);
}

void TALVENVoiceMixer::updateChannelMeter(int k, float peak, float release) noexcept {
  std::atomic<float>& meter = channelMeters_[k];
  const float old = meter.load(std::memory_order_relaxed);
  float value;
  if (peak > old)
    value = meterSoftAttackOn.load(std::memory_order_relaxed) ? old + (peak - old) * meterSoftAttack
                                                              : peak;
  else
    value = old * release;
  meter.store(value, std::memory_order_relaxed);
}

TALVENVoiceMixer::BlockStart TALVENVoiceMixer::beginBlock(int frames) noexcept {
  BlockStart b;
  b.frames = std::clamp(frames, 0, mixerMaxBlock);
  b.startTicks = nowTicks();
  b.now = secondsOf(b.startTicks);
  b.seconds = static_cast<double>(b.frames) / static_cast<double>(mixerSampleRate);
  // The meters fall by this factor per block: exp(-block / release time).
  const float releaseSeconds = std::max(meterReleaseSeconds.load(std::memory_order_relaxed), 0.05f);
  b.meterRelease = static_cast<float>(
      std::exp(-static_cast<double>(b.frames) / (static_cast<double>(releaseSeconds) * mixerSampleRate)));

  // A call more than two blocks after the last one while playing is a gap.
  const double last = lastRenderT.load(std::memory_order_relaxed);
  if (last > 0.0 && isPlaying.load(std::memory_order_relaxed) && b.now - last > 2.0 * b.seconds) {
    addRelaxed<int64_t>(renderGapCount, 1);
    maxRelaxed<int64_t>(renderGapMaxMs, static_cast<int64_t>((b.now - last) * 1000.0));
  }
  lastRenderT.store(b.now, std::memory_order_relaxed);
  addRelaxed<int64_t>(blocksSeen, 1);
  lastBlockFrames.store(b.frames, std::memory_order_relaxed);
  return b;
}

void TALVENVoiceMixer::applyCommands() noexcept {
  // 48 per block, 512 under a burst; none while the main thread appends.
  pending_.drain([](size_t n) { return n > 200 ? 512 : 48; },
                 [this](const Command& command) { applyCommand(command); });
  clearRequestedMeters();
}

int TALVENVoiceMixer::clearedPlanes(float* const* buffers, int bufferCount, int c, float** out) noexcept {
  const int K = std::clamp(std::min(bufferCount, numCh.load(std::memory_order_relaxed)), 0, mixerChannelCount);
  // A missing buffer is replaced by a private plane nobody hears.
  for (int k = 0; k < K; ++k) {
    out[k] = buffers[k] ? buffers[k] : discard_.get() + size_t(k) * mixerMaxBlock;
    std::fill(out[k], out[k] + c, 0.0f);
  }
  return K;
}

bool TALVENVoiceMixer::mixVoices(float* const* out, int K, int c, double now, bool playing, uint64_t epoch) noexcept {
  int mixed = 0;
  // Voices sound while playing and while the transport ramp fades out.
  if (playing || transportRamp.load(std::memory_order_relaxed) > 0.0001f) {
    const int64_t P = masterPlayhead.load(std::memory_order_relaxed);
    const DelayClock clock = delayClock(c);
    TALVENVoicePool* pool = voicePool.load(std::memory_order_acquire);
    TALVENVoiceJob* jobs = writableJobs(epoch);
    bool pooled = false;
    if (jobs == nullptr) {
      // Late workers still read both job buffers: this block is the render
      // thread's alone, each job mixed as soon as it is built.
      mixed = mixScanned(out, K, P, c, clock);
    } else {
      const int count = scanVoices(c, clock, jobs);
      pooled = pool && pool->workerCount() > 0 && count >= TALVENVoicePool::voiceThreshold;
      if (pooled) {
        handedTo_ = pool;
        pool->mixBlock(jobs, count, out, K, c, P, voiceMeters_.get());
        mixed = count;
      } else {
        int i = 0;
        for (; i + 2 <= count; i += 2) mixed += mixJobPair(out, K, P, c, jobs[i], jobs[i + 1]);
        if (i < count) mixed += mixJob(out, K, P, c, jobs[i]) ? 1 : 0;
      }
    }
    poolUsed.store(pooled, std::memory_order_relaxed);
    if (playing) playing = advanceTransport(P, c);
    motionClock.store(motionClock.load(std::memory_order_relaxed) + c, std::memory_order_release);
    playheadAnchorWall.store(now, std::memory_order_relaxed);
  }
  voicesMixed.store(mixed, std::memory_order_relaxed);
  return playing;
}

void TALVENVoiceMixer::meterMix(float* const* out, int K, int c, float release, float* peaks) noexcept {
  for (int k = 0; k < K; ++k) {
    peaks[k] = peakMagnitude(out[k], c);
    if (isSpeakerMuted(k + 1))
      channelMeters_[k].store(0.0f, std::memory_order_relaxed);
    else
      updateChannelMeter(k, peaks[k], release);
  }
}

void TALVENVoiceMixer::moveTransportRamp(int c, bool playing) noexcept {
  // The ramp follows the transport by c / 960 per block.
  const float target = playing ? 1.0f : 0.0f;
  const float ramp = transportRamp.load(std::memory_order_relaxed);
  const float step = static_cast<float>(c) / outputRampFrames;
  transportRamp.store(ramp < target ? std::min(ramp + step, target) : std::max(ramp - step, target),
                      std::memory_order_relaxed);
}

void TALVENVoiceMixer::equaliseAndGuard(float* const* out, int K, int c, const float* peaks) noexcept {
  RenderChannelEQ* eq = channelEQ_.load(std::memory_order_acquire);
  const bool eqRan = channelFXOn.load(std::memory_order_relaxed) && eq != nullptr;
  if (eqRan) eq->process(out, K, c);
  // One exploding channel (or a NaN) silences the whole block.
  for (int k = 0; k < K; ++k) {
    const float p = eqRan ? peakMagnitude(out[k], c) : peaks[k];
    if (!(p < runawayPeakLimit)) {
      silenceRunaway(out, K, c, k, p);
      if (eq != nullptr) eq->clearStates();
      break;
    }
  }
}

void TALVENVoiceMixer::feedLoudness(float* const* out, int K, int c, bool playing) noexcept {
  if (liveLUFSOn.load(std::memory_order_relaxed) && playing)
    if (RenderLoudnessFeed* feed = loudnessFeed_.load(std::memory_order_acquire))
      feed->process(out, K, c, static_cast<double>(mixerSampleRate));
}

void TALVENVoiceMixer::applyOutputGain(float* const* out, int K, int c, float release) noexcept {
  float G = ::masterVolume.load(std::memory_order_relaxed) * transportRamp.load(std::memory_order_relaxed) *
            playerLoudnessGain.load(std::memory_order_relaxed) *
            ::playerGain.load(std::memory_order_relaxed) * TALVEN_FADE_GAIN.load(std::memory_order_relaxed);
  if (outputMuted.load(std::memory_order_relaxed))
    G = 0.0f;
  else if (outputDimmed.load(std::memory_order_relaxed))
    G *= 0.5f;
  for (int k = 0; k < K; ++k) {
    if (isSpeakerMuted(k + 1)) {
      // A muted output shows silence at once rather than its last level.
      std::fill(out[k], out[k] + c, 0.0f);
      channelMeters_[k].store(0.0f, std::memory_order_relaxed);
      continue;
    }
    softClip(out[k], out[k], c, G);
    updateChannelMeter(k, peakMagnitude(out[k], c), release);
  }
}

void TALVENVoiceMixer::processOutput(float* const* out, int K, int c, float release, bool playing) noexcept {
  float peaks[mixerChannelCount];
  meterMix(out, K, c, release, peaks);
  moveTransportRamp(c, playing);
  equaliseAndGuard(out, K, c, peaks);
  const float mixVolume = ::mixerVolume.load(std::memory_order_relaxed);
  if (mixVolume != 1.0f)
    for (int k = 0; k < K; ++k) scale(out[k], c, mixVolume);
  // The loudness meter hears the mix before the output gain and the soft clip.
  feedLoudness(out, K, c, playing);
  applyOutputGain(out, K, c, release);
}

void TALVENVoiceMixer::countBlockTime(const BlockStart& b) noexcept {
  if (b.frames < 1 || !isPlaying.load(std::memory_order_relaxed)) return;
  const double d = secondsOf(nowTicks() - b.startTicks);
  addRelaxed<double>(renderTotalMs, d * 1000.0);
  if (d > b.seconds) addRelaxed<int64_t>(overBlockCount, 1);
  if (d > b.seconds * 0.25) {
    addRelaxed<int64_t>(slowBlockCount, 1);
    maxRelaxed<int64_t>(slowBlockMaxMs, static_cast<int64_t>(d * 1000.0));
  }
}

void TALVENVoiceMixer::foldBinaural(float* const* out, int K, int c) noexcept {
  if (!binauralOn.load(std::memory_order_relaxed) || K < 2) return;
  RenderBinauralFold* fold = binauralFold_.load(std::memory_order_acquire);
  if (fold == nullptr) return;
  fold->process(out, K, foldL_.get(), foldR_.get(), c);
  softClip(foldL_.get(), out[0], c, 1.0f);
  softClip(foldR_.get(), out[1], c, 1.0f);
  for (int k = 2; k < K; ++k) std::fill(out[k], out[k] + c, 0.0f);
  // The fold's own states can turn to NaN (a rig the renderer could not
  // place); the guard runs again on what reaches the device.
  for (int k = 0; k < 2; ++k) {
    const float p = peakMagnitude(out[k], c);
    if (!(p < runawayPeakLimit)) {
      silenceRunaway(out, K, c, k, p);
      fold->clearStates();
      break;
    }
  }
}

void TALVENVoiceMixer::recordWorstBlock(int64_t startTicks, int64_t commandsDoneTicks) noexcept {
  const int64_t endTicks = nowTicks();
  if (endTicks - startTicks > rtMaxTicks.load(std::memory_order_relaxed)) {
    rtMaxTicks.store(endTicks - startTicks, std::memory_order_relaxed);
    rtCmdTicks.store(commandsDoneTicks - startTicks, std::memory_order_relaxed);
    rtMixTicks.store(endTicks - commandsDoneTicks, std::memory_order_relaxed);
  }
}

int TALVENVoiceMixer::renderBlock(float* const* buffers, int bufferCount, int frames) noexcept {
  const uint64_t epoch = retired_.blockBegin();
  const BlockStart block = beginBlock(frames);
  const int c = block.frames;
  applyCommands();
  const int64_t commandsDone = nowTicks();

  float* out[mixerChannelCount];
  const int K = clearedPlanes(buffers, bufferCount, c, out);
  const bool playing = mixVoices(out, K, c, block.now, isPlaying.load(std::memory_order_relaxed), epoch);
  processOutput(out, K, c, block.meterRelease, playing);
  // The block's time counts up to the output gain; the fold is measured only
  // in the worst block below.
  countBlockTime(block);
  foldBinaural(out, K, c);
  recordWorstBlock(block.startTicks, commandsDone);

  // Memory retired since a block that a late pool worker still reads waits for that block.
  retired_.blockEnd(oldestEpochInUse(epoch), appliedSeq_);
  return 0;
}
