/*
 * Turns captured audio blocks into objects that the voice mixer renders. start() allocates the
 * buffers, empties the mixer and opens the input; until a ring set is published, ingestBlock only
 * counts frames. At the probe length it raises a flag, which poll() picks up, and decideMode()
 * builds the rings, adds the slot objects and publishes the set. From then on ingestBlock splits,
 * converts and writes the blocks, in LIFT through writeLiftBlock, and requests playback once
 * enough is buffered. stop() ends the input before anything the capture thread uses is freed.
 */
#include "live/live_lift.h"

#include "core/localized_text.h"
#include "core/log.h"
#include "core/player_state.h"
#include "core/rig_gains.h"
#include "core/rig_state.h"
#include "live/live_in.h"
#include "mixer/monitor_speakers.h"
#include "mixer/speaker_gains.h"
#include "mixer/transport.h"
#include "mixer/voice_mixer.h"
#include "platform/sample_rate_converter.h"

#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

// 0.0001 is 80 dB below a peak of 1.0, so a channel with only very faint noise counts as empty.
constexpr float kLiftOccupied = 0.0001f;  // a source channel above this peak carries signal
constexpr float kSpread = 0.3f;       // the mixer's spread for the decision and the fold
constexpr float kGainMax = 4.0f;

void liftInfo(const std::string& line) { talvenLog(TALVENLogLevel::info, line); }

// An amplitude ratio, not a power ratio: −6 dB gives about 0.501, and 0 dB gives exactly 1, which
// the MCH path tests for to skip its multiplication.
float liftLinear(float db) { return std::pow(10.0f, db / 20.0f); }

// Truncates to whole frames: at 48 kHz, 14 ms becomes 672 frames and 24 ms becomes 1152.
int64_t framesOfMs(float ms) { return int64_t(double(TALVENLiveLift::kRate) * double(ms) / 1000.0); }

const char* modeName(TALVENLiveMode mode) {
  switch (mode) {
    case TALVENLiveMode::mch: return "mch";
    case TALVENLiveMode::lift: return "lift";
    case TALVENLiveMode::probe: break;
  }
  return "probe";
}

// The lift's ports onto the program's live input and transport; deferred work
// runs on the main thread's event loop.
TALVENLiveLiftPorts programPorts(TALVENLiveIn& in, TALVENMixerTransport& transport) {
  return {[&in](const AudioInputDevice& device) { return in.start(device); },
          [&in] { in.stop(); },
          [&in](TALVENLiveConsumer* consumer) { in.setOnBlock(consumer); },
          [&in] { return in.chPeaks(); },
          [&transport] { transport.play(); },
          [&transport] { transport.stop(); },
          [](int ms, std::function<void()> work) { QTimer::singleShot(ms, std::move(work)); }};
}

}  // namespace

TALVENLiveLift& TALVENLiveLift::shared() {
  static TALVENLiveLift lift(TALVENVoiceMixer::shared(),
                             programPorts(TALVENLiveIn::shared(), TALVENMixerTransport::shared()));
  return lift;
}

TALVENLiveLift::TALVENLiveLift(TALVENVoiceMixer& mixer, TALVENLiveLiftPorts ports)
    : mixer_(mixer), ports_(std::move(ports)) {}

// Defined here rather than in the header because the header only forward-declares
// SampleRateConverter, and destroying the unique_ptr member needs the complete type.
TALVENLiveLift::~TALVENLiveLift() = default;

void TALVENLiveLift::setTrimDB(float db) {
  trimDB_ = db;
  trimLin_.store(liftLinear(db), std::memory_order_relaxed);
}

void TALVENLiveLift::setCenterDB(float db) {
  centerDB_ = db;
  centerLin_.store(liftLinear(db), std::memory_order_relaxed);
}

TALVENLiveRig TALVENLiveLift::rig() const {
  std::vector<TALVENRigSpeaker> speakers = renderedSpeakers();
  sortRigSpeakersByChannel(speakers);
  TALVENLiveRig rig;
  for (const TALVENRigSpeaker& s : speakers) rig.labels.push_back(s.name);
  // The fold follows the panning the mixer renders a live object with: over a
  // loaded rig its rig law at the object's spread (0), else its own law.
  TALVENVoiceMixer* mixer = &mixer_;
  // Focus and the sorted speaker list are read at each call, so gains computed later follow their
  // current values. The captured pointer means that a returned rig must not outlive the mixer.
  rig.gains = [mixer](float x, float y, float z) {
    const float focus = globalFocus.load(std::memory_order_relaxed);
    if (!mixer->rigSpeakersSorted.empty()) return rigPanGains(mixer->rigSpeakersSorted, x, y, z, 0.0f, focus);
    return mixer->speakerGains(x, y, z, focus, kSpread);
  };
  return rig;
}

TALVENLiveGains TALVENLiveLift::targetGains() const {
  return ituOn ? ituGains(variant, mix, rig()) : plainGains(variant);
}

// The input opens last because blocks may arrive as soon as it does; by then the buffers exist,
// the mixer is stopped and empty, and its rig is loaded. If the converter or the input fails, the
// buffers are released and running_ stays false, so start can be called again.
QString TALVENLiveLift::start(const AudioInputDevice& device) {
  if (running_) return {};
  rate_ = device.nominalRate > 0 ? device.nominalRate : double(kRate);
  dShort_ = framesOfMs(delayShortMs_);
  dLong_ = framesOfMs(delayLongMs_);
  writePos_.store(0);
  armed_ = false;
  resyncs_.store(0);
  limitHits_.store(0);
  bypass_.store(false);
  lfeLin_.store(liftLinear(lfeDB_));
  chain_.reset(lfeHz_, hpHz_, float(kRate));
  limGain_.store(chain_.limGain);
  spreadGain_.store(chain_.spreadGain);
  mode_ = TALVENLiveMode::probe;
  probeFrames_ = 0;
  // Counted in source frames, before conversion, so the probe lasts one second at any rate: 44100
  // frames at 44.1 kHz, 96000 at 96 kHz.
  probeTarget_ = int64_t(rate_);
  probeDone_ = false;
  srcChannels_ = liveChannels_ = 0;
  decisionWanted_.store(false);
  playWanted_.store(false);

  // Every buffer the capture thread uses is made here, before the first block.
  inputChannels_ = std::max<int64_t>(device.channels, 1);
  const size_t channels = size_t(inputChannels_);
  input_.assign(channels, std::vector<float>(size_t(kLiftScratchFrames)));
  inputPlanes_.assign(channels, nullptr);
  for (size_t c = 0; c < channels; ++c) inputPlanes_[c] = input_[c].data();
  convertedPlanes_.assign(channels, nullptr);
  if (rate_ != double(kRate)) {
    std::string error;
    converter_ = SampleRateConverter::create(rate_, double(kRate), int(channels), &error);
    if (!converter_) {
      liftInfo("🎚 Live-Lift: Wandlung " + std::to_string(rate_) + " → 48000 Hz nicht möglich: " + error);
      releaseBuffers();
      return talvenLocalized(QStringLiteral("livein_err_start"));
    }
    // Room for one full scratch block after conversion, plus 256 frames of slack: 44.1 kHz input
    // grows by 48000 / 44100, about 1.088, while 96 kHz input halves.
    const size_t capacity = size_t(std::ceil(double(kLiftScratchFrames) * double(kRate) / rate_)) + 256;
    converted_.assign(channels, std::vector<float>(capacity));
    for (size_t c = 0; c < channels; ++c) convertedPlanes_[c] = converted_[c].data();
    // The converter grows its buffers on its first blocks: one block of silence
    // does that here, so the capture thread never waits on the allocator.
    int64_t taken = 0;
    converter_->process(inputPlanes_.data(), kLiftScratchFrames, &taken, convertedPlanes_.data(), int64_t(capacity));
  }
  scratch_.assign(kLiftScratchBuffers, std::vector<float>(size_t(kLiftScratchFrames)));
  scratchPlanes_.assign(kLiftScratchBuffers, nullptr);
  for (size_t k = 0; k < scratch_.size(); ++k) scratchPlanes_[k] = scratch_[k].data();

  ports_.stop();
  mixer_.resetObjects();
  mixer_.loadRig();

  ports_.setOnBlock(this);
  const QString error = ports_.startInput(device);
  if (!error.isEmpty()) {
    ports_.setOnBlock(nullptr);
    releaseBuffers();
    return error;
  }
  running_ = true;
  liveNoContentEnd.store(true);
  liftInfo("🎚 Live-Lift: Probe läuft (1 s) — Betriebsart wird gemessen, nicht geraten");
  poll(++run_);
  return {};
}

// running_ goes false first so that pending polls and ramp steps do nothing when they fire. The
// log line comes before the resets below because it prints the mode and the limiter count.
void TALVENLiveLift::stop() {
  if (!running_) return;
  running_ = false;
  ports_.setOnBlock(nullptr);
  ports_.stopInput();
  // Every live object goes (and with it the mixer's share of the rings) before the rings are freed.
  ports_.stop();
  mixer_.resetObjects();
  liftInfo("🎚 Live-Lift gestoppt [" + std::string(modeName(mode_)) + "] — " + std::to_string(resyncs()) +
           " Resyncs, " + std::to_string(limitHits()) + " Limiter-Eingriffe");
  limGain_.store(1);
  limitHits_.store(0);
  mode_ = TALVENLiveMode::probe;
  releaseBuffers();
}

// Used by stop and by the failure paths of start. Call it only when no block can arrive, because
// it frees vectors that the capture thread indexes without a lock.
void TALVENLiveLift::releaseBuffers() {
  published_.store(nullptr, std::memory_order_release);
  current_.reset();
  scratch_.clear();
  scratchPlanes_.clear();
  input_.clear();
  inputPlanes_.clear();
  converted_.clear();
  convertedPlanes_.clear();
  converter_.reset();
  writePos_.store(0);
  armed_ = false;
  probeFrames_ = 0;
  probeDone_ = false;
  liveNoContentEnd.store(false);
}

// Reschedules itself until the run ends. If stop and start both happen within one 5 ms wait, the
// pending callback still carries the old number, say 3 while run_ is 4, and ends there; without
// that check two poll chains would run side by side.
void TALVENLiveLift::poll(uint64_t run) {
  if (!running_ || run != run_) return;
  serviceRequests();
  ports_.after(kPollMs, [this, run] { poll(run); });
}

void TALVENLiveLift::serviceRequests() {
  // exchange clears the flag before the work starts, so a request raised meanwhile is kept for the
  // next poll.
  if (decisionWanted_.exchange(false, std::memory_order_acquire)) decideMode();
  if (playWanted_.exchange(false, std::memory_order_acquire) && running_) ports_.play();
}

void TALVENLiveLift::decideMode() {
  // The capture thread repeats its request on each block past the probe length until it sees a
  // published set, so another can arrive after the decision; probeDone_ turns it away.
  if (!running_ || probeDone_) return;
  probeDone_ = true;
  const std::vector<float> peaks = ports_.chPeaks();
  srcChannels_ = int(peaks.size());
  liveChannels_ = int(std::count_if(peaks.begin(), peaks.end(), [](float p) { return p > kLiftOccupied; }));
  const int speakers = int(mixer_.speakerGains(0, 0, 0, globalFocus.load(std::memory_order_relaxed), kSpread).size());

  std::vector<TALVENLiveSlot> slots;
  TALVENLiveGains gains;
  // Occupied channels decide, not the device's channel count: an eight-channel device with signal
  // on two is lifted, and so is one that stayed silent during the probe, with a count of 0.
  if (liveChannels_ <= 2) {
    mode_ = TALVENLiveMode::lift;
    slots = liftSlotTable();
    current_ = std::make_shared<TALVENLiveRingSet>(mode_, int(liftRingCount), kRingFrames, ++generation_);
    liftInfo("🎚 Betriebsart LIFT [" + variant + "]: " + std::to_string(liveChannels_) + " belegter Quellkanal → " +
             std::to_string(slots.size()) + " Objekte");
    gains = targetGains();
  } else {
    mode_ = TALVENLiveMode::mch;
    slots = mchSlots(renderedSpeakers(), std::min(speakers, srcChannels_));
    current_ = std::make_shared<TALVENLiveRingSet>(mode_, std::max<int>(int(slots.size()), 1), kRingFrames,
                                                   ++generation_);
    liftInfo("🎚 Betriebsart MCH: " + std::to_string(liveChannels_) + " belegte Quellkanäle → " +
             std::to_string(slots.size()) + " Objekte durchgeschleift, kein DSP");
  }
  addSlotObjects(slots, mode_ == TALVENLiveMode::lift ? &gains : nullptr, speakers);
  mixer_.requestRealloc();
  // The capture thread starts the new set at frame 0, unarmed, when it first sees it.
  published_.store(current_.get(), std::memory_order_release);
}

void TALVENLiveLift::addSlotObjects(const std::vector<TALVENLiveSlot>& slots, const TALVENLiveGains* gains,
                                    int speakers) {
  int skipped = 0;
  for (const TALVENLiveSlot& slot : slots) {
    if (slot.src >= current_->count) {
      ++skipped;
      continue;
    }
    const std::string key = "LIVE/" + slot.role;
    // The MCH gain, capped at 1: a slot at +3 dB would give 1.41 and gets 1. In LIFT the gain
    // table replaces it.
    float gain = std::min(liftLinear(slot.db), 1.0f);
    if (gains) {
      const auto it = gains->find(slot.role);
      gain = it == gains->end() ? 0.0f : it->second;  // slots outside the variant are silent
    }
    TALVENLiveRing& ring = current_->rings[size_t(slot.src)];
    TALVENVoiceMixer::ObjectDescription object;
    object.playback.streamRing = ring.buf.get();
    object.playback.streamRingFrames = current_->ringFrames;
    object.playback.streamVF = &ring.vf;
    object.playback.streamVT = &ring.vt;
    object.x = slot.x;
    object.y = slot.y;
    object.z = slot.z;
    object.gain = gain;
    object.keepAlive = current_;
    mixer_.addObject(key, std::move(object));
    // A bedCh below 1 means no fixed channel. One beyond the rig, say 8 with 6 speakers, is only
    // logged, and no bed channel is set.
    if (slot.bedCh < 1) continue;
    if (speakers < slot.bedCh)
      liftInfo("⚠️ " + slot.role + ": bedCh " + std::to_string(slot.bedCh) + " > Rig " + std::to_string(speakers) +
               " — läuft über DBAP");
    else
      mixer_.setBedChannel(key, slot.bedCh);
  }
  if (skipped > 0) liftInfo("⚠️ " + std::to_string(skipped) + " Slots ohne Ring übersprungen");
}

// Each call applies one twelfth more and schedules the next. Started at step 0, step 11 reaches t
// = 1 after about 275 ms, and step 12 returns at once.
void TALVENLiveLift::rampSettings(int step) {
  if (!running_ || mode_ != TALVENLiveMode::lift || step >= kRampSteps) return;
  applyGains(float(step + 1) / float(kRampSteps));
  ports_.after(kRampStepMs, [this, step] { rampSettings(step + 1); });
}

// Moves each slot in a straight line from its remembered gain a to its target b: from 0.2 to 0.8,
// t = 0.5 gives 0.5. A role missing from the targets fades to 0, and one with no remembered gain
// goes straight to its target. The gain is remembered only at t = 1, so all steps of a ramp share
// the same a.
void TALVENLiveLift::applyGains(float t) {
  if (!running_ || mode_ != TALVENLiveMode::lift) return;
  const TALVENLiveGains g = targetGains();
  for (const TALVENLiveSlot& slot : liftSlotTable()) {
    const auto target = g.find(slot.role);
    const float b = target == g.end() ? 0.0f : target->second;
    const auto last = lastGains_.find(slot.role);
    const float a = last == lastGains_.end() ? b : last->second;
    mixer_.setGain("LIVE/" + slot.role, std::clamp(a + (b - a) * t, 0.0f, kGainMax));  // and its "#R" partner
    if (t >= 1.0f) lastGains_[slot.role] = b;
  }
}

// ---- Capture thread ----

void TALVENLiveLift::ingestBlock(int64_t n, int64_t c, const float* samples) noexcept {
  // Each input plane holds kLiftScratchFrames samples, so a longer block is dropped whole rather
  // than written past the end.
  if (n < 1 || n > kLiftScratchFrames || c < 1) return;
  TALVENLiveRingSet* set = published_.load(std::memory_order_acquire);
  if (set == nullptr) {
    // Probing: nothing is written; the live input collects its channel peaks.
    probeFrames_ += n;
    if (probeFrames_ >= probeTarget_) decisionWanted_.store(true, std::memory_order_release);
    return;
  }
  if (scratchPlanes_.size() != size_t(kLiftScratchBuffers) || c != inputChannels_) return;
  // Generations keep counting across runs and the first set is 1 while seenGeneration_ starts at
  // 0, so the first set counts as new too.
  if (set->generation != seenGeneration_) {
    seenGeneration_ = set->generation;
    writePos_.store(0, std::memory_order_relaxed);
    armed_ = false;
  }

  for (int64_t ch = 0; ch < c; ++ch) {
    float* plane = input_[size_t(ch)].data();
    for (int64_t i = 0; i < n; ++i) plane[i] = samples[i * c + ch];
  }
  const float* const* planes = inputPlanes_.data();
  int64_t frames = n;
  if (converter_) {
    int64_t taken = 0;
    // A negative result from the converter counts as no frames; the block then ends below with
    // position and arming unchanged.
    frames = std::max<int64_t>(converter_->process(inputPlanes_.data(), n, &taken, convertedPlanes_.data(),
                                                   int64_t(converted_[0].size())), 0);
    planes = convertedPlanes_.data();
  }
  if (frames == 0) return;

  // A converted block may exceed the scratch buffers: it runs in pieces.
  int64_t pos = writePos_.load(std::memory_order_relaxed);
  for (int64_t at = 0; at < frames;) {
    const int64_t m = std::min(frames - at, kLiftScratchFrames);
    // With a mono source c is 1, so the second pointer also falls on plane 0 and both sides get
    // the same samples.
    const float* piece[2] = {planes[0] + at, planes[std::min<int64_t>(c, 2) - 1] + at};
    if (set->mode == TALVENLiveMode::mch) {
      const float trim = trimLin_.load(std::memory_order_relaxed);
      float* s0 = scratchPlanes_[0];
      for (int64_t i = 0; i < std::min<int64_t>(c, set->count); ++i) {
        const float* channel = planes[i] + at;
        if (trim == 1.0f)
          std::copy_n(channel, m, s0);
        else
          for (int64_t j = 0; j < m; ++j) s0[j] = channel[j] * trim;
        writeRing(*set, int(i), s0, m, pos);
      }
    } else {
      writeLiftBlock(*set, piece[0], piece[1], m, pos);
    }
    pos += m;
    at += m;
  }

  // A reader behind the oldest written frame keeps reading instead of going silent.
  const int64_t ph = mixer_.masterPlayhead.load(std::memory_order_relaxed);
  for (int k = 0; k < set->count; ++k) {
    std::atomic<int64_t>& vf = set->rings[size_t(k)].vf;
    if (vf.load(std::memory_order_relaxed) > ph) vf.store(std::max<int64_t>(ph, 0), std::memory_order_release);
  }
  // Playback is requested only once 40 ms, or 1920 frames, are written: unconverted blocks of 512
  // frames reach 2048 at the fourth and arm there.
  if (!armed_) {
    if (pos < kPrefill) {
      writePos_.store(pos, std::memory_order_relaxed);
      return;
    }
    armed_ = true;
    playWanted_.store(true, std::memory_order_release);
  }
  // The writer stays up to 4 prefills ahead of the reader; outside that it
  // starts again one prefill ahead. The reader plays a block only when all of
  // it is written, so a lead shorter than its block is as bad as none: it
  // would stay silent for good (a capture that lost cycles ends up there).
  const int64_t lead = pos - ph;
  const int64_t readerBlock = mixer_.lastBlockFrames.load(std::memory_order_relaxed);
  if (lead < std::max<int64_t>(readerBlock, 0) || lead > 4 * kPrefill) {
    // With ph at 100000 and a reader block of 512, pos 100200 leaves a lead of 200, too short, and
    // pos 108000 one of 8000, above the limit of 7680; both continue at 101920. The second case
    // moves the writer backward, which writeRing allows for.
    pos = ph + kPrefill;
    resyncs_.fetch_add(1, std::memory_order_relaxed);
  }
  writePos_.store(pos, std::memory_order_relaxed);
}

void TALVENLiveLift::writeLiftBlock(TALVENLiveRingSet& set, const float* left, const float* right, int64_t n,
                                    int64_t pos) noexcept {
  const TALVENLiftSettings settings{trimLin_.load(std::memory_order_relaxed),
                                    centerLin_.load(std::memory_order_relaxed),
                                    lfeLin_.load(std::memory_order_relaxed), bypass_.load(std::memory_order_relaxed)};
  float* const* s = scratchPlanes_.data();
  if (runLiftChain(chain_, settings, left, right, n, s)) limitHits_.fetch_add(1, std::memory_order_relaxed);
  limGain_.store(chain_.limGain, std::memory_order_relaxed);
  spreadGain_.store(chain_.spreadGain, std::memory_order_relaxed);
  static constexpr int direct[8][2] = {{liftRingL, 0},   {liftRingR, 1},       {liftRingMid, 2},
                                       {liftRingSide, 3}, {liftRingNegSide, 4}, {liftRingLFE, 5},
                                       {liftRingLSpread, 6}, {liftRingRSpread, 7}};
  for (const auto& [ring, buffer] : direct) writeRing(set, ring, s[buffer], n, pos);
  // The delays need no delay line: buffers 6 and 7 are written again 672 and 1152 frames further
  // ahead, so the reader reaches them 14 and 24 ms later.
  writeRing(set, liftRingLShort, s[6], n, pos + dShort_);
  writeRing(set, liftRingRShort, s[7], n, pos + dShort_);
  writeRing(set, liftRingLLong, s[6], n, pos + dLong_);
  writeRing(set, liftRingRLong, s[7], n, pos + dLong_);
}
