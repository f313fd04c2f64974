#pragma once
// The one process-wide real-time object mixer: 65,536 keyed sound objects and
// 65,536 voices mixed into 16 output channels at 48 kHz.
//
// Threads. Every operation runs on the main thread except renderBlock, which
// the output device's render thread calls for every block. The main thread owns
// the object table, the key map, voice ownership and the target gains; voices
// change state only through commands that the render thread drains at block
// start. Values both threads touch are atomics (relaxed single values) and
// memory the render thread may still read is retired, never freed directly.
#include "core/package_types.h"
#include "mixer/command_list.h"
#include "mixer/delay_track.h"
#include "mixer/mixer_constants.h"
#include "mixer/voice_playback.h"
#include "mixer/render_hooks.h"
#include "mixer/retire_list.h"
#include "mixer/speaker_gains.h"
#include "mixer/voice_gains.h"
#include "mixer/voice_job.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

class TALVENVoicePool;
struct VoiceBlockRead;

class TALVENVoiceMixer {
 public:
  // One keyed sound object: the main thread's view (main thread only).
  struct SoundObject {
    bool used = false;
    bool wantAudible = false;
    bool muted = false;
    bool solo = false;
    bool enabled = true;
    TALVENVoicePlayback playback;
    int64_t savedPlayhead = 0;       // playhead of the voice when it was parked
    float x = 0, y = 0, z = 0;       // scene units, y up
    float spread = 0;                // 0..1
    float gain = 1.0f;               // linear
    float priority = 0;              // last ranking value
    int32_t voice = -1;              // voice slot playing the object, -1 for none
    int bedCh = 0;                   // 1-based bed output channel, 0 for a panned object
    float focus = 0;                 // panning exponent, 0 = the global focus
  };

  // A sound object to add: what it plays, where, how loud, and a share of the
  // memory it reads. Whoever can take that memory away keeps it alive: memory
  // only the object reads (sample buffers, the package streamer's rings) comes
  // as `keepAlive`, which the mixer holds while the object exists and retires
  // with it; the disk streamer replaces rings under living objects, so it keeps
  // its sources itself and detaches them (detachStreams) before retiring them.
  struct ObjectDescription {
    TALVENVoicePlayback playback;
    float x = 0, y = 0, z = 0;       // scene units, y up
    float gain = 1.0f;               // linear
    int bedChannel = 0;              // 1-based bed output channel, 0 for a panned object
    std::shared_ptr<const void> keepAlive;
  };

  // One voice as the render thread plays it. Content fields are written only by
  // the render thread when it applies commands; the atomics are shared.
  struct Voice {
    std::atomic<bool> active{false};       // render writes (commands), main reads
    TALVENVoicePlayback playback;               // render writes (commands) and reads
    std::atomic<int64_t> playhead{0};      // render writes (start), main reads (parking)
    std::atomic<int64_t> delayFrames{0};   // main writes, render reads: the fixed delay without Doppler
    std::atomic<bool> doppler{false};      // main writes, render reads
    TALVENDelayTrack delayTrack;           // main adds knots, render plays them (Doppler)
    TALVENDelayState delayState;           // render only: where the Doppler delay stands
    // Raised by the main thread after it wrote new target gains (release): the
    // render thread then ramps the current gains to them over the update interval.
    std::atomic<uint32_t> gainGen{0};
    uint32_t gainGenSeen = 0;              // render only: the generation the ramp runs to
    int rampLeft = 0;                      // render only: frames the gain ramp still runs
  };

  enum CommandKind : int { startVoice = 1, stopVoiceKind = 2, seekKind = 3, setFadesKind = 4,
                           offsetAndFadeInKind = 5 };

  // A change for the render thread. A start carries the whole playback; the
  // fade and offset kinds apply only their own fields of it.
  struct Command {
    int kind = 0;
    int64_t slot = 0;  // voice slot
    int64_t startPlayhead = 0;
    TALVENVoicePlayback playback;
    uint64_t seq = 0;  // issue order, for deferred reclamation
  };

  TALVENVoiceMixer();
  ~TALVENVoiceMixer();
  TALVENVoiceMixer(const TALVENVoiceMixer&) = delete;
  TALVENVoiceMixer& operator=(const TALVENVoiceMixer&) = delete;

  // The process-wide instance, created on first use and never replaced.
  static TALVENVoiceMixer& shared();

  // ---- Objects and commands (main thread) ----
  // Adds an enabled object under `key` (replacing one already there) that wants
  // a voice at the next allocation, and moves the content end (maxFrames) out
  // to its length. nullopt when every slot is in use.
  std::optional<int32_t> addObject(const std::string& key, ObjectDescription description);
  // The lowest free object slot, not yet in use (addObject takes it).
  std::optional<int32_t> allocateObject();
  void setWantAudible(int64_t slot, bool flag);
  void removeObject(const std::string& key);
  void removeObjects(const std::vector<std::string>& keys);
  void dropObjects(const std::vector<std::string>& keys);
  void resetObjects();
  void setGain(const std::string& key, float gain);
  void setObjectGain(int64_t slot, float gain);
  void setOffset(const std::string& key, double seconds);
  void setTrim(const std::string& key, double startSeconds, double endSeconds);
  void setFades(const std::string& key, double fadeInSeconds, double fadeOutSeconds,
                const std::string& fadeInCurveName, const std::string& fadeOutCurveName);
  void pushFades(int64_t slot);
  // The key's object alone (not its "#R" partner); nothing for an unknown key.
  void pushFades(const std::string& key);
  void setOffsetAndFadeIn(int64_t slot, int64_t offsetFrames, int64_t fadeInFrames);
  void restartAtPlayhead(const std::string& key, double milliseconds);
  void setBedChannel(const std::string& key, int channel);
  void clearBedChannels();
  void setPosition(const std::string& key, float x, float y, float z);
  void setFocus(const std::string& key, float focus);
  void setMuted(const std::string& key, bool flag);
  void setSolo(const std::string& key, bool flag);
  void setEnabled(const std::string& key, bool flag);
  // These keys' objects and their "#R" partners, with one audibility pass.
  void setEnabled(const std::vector<std::string>& keys, bool flag);
  float level(const std::string& key) const;
  void stopVoice(int64_t voiceSlot);
  void seek(int64_t frame);

  // Keeps memory alive until the render thread can no longer read it (sample
  // buffers, stream rings). Main thread.
  void retire(std::shared_ptr<const void> item);
  // Frees retired memory the render thread has finished with. Main thread.
  void collectRetired() { retired_.collect(); }
  size_t retiredCount() const { return retired_.size(); }
  // The list itself, for the disk streamer's passes (see RetireList).
  RetireList& retireList() { return retired_; }
  // Stops the voices of the objects that play any of these rings and takes the
  // rings from the objects, so that nothing reads them once they are retired.
  // Main thread.
  void detachStreams(std::vector<const float*> rings);

  // Sets meters to 0 at the start of the next block (the render thread owns
  // them while it runs). Main thread.
  enum MeterSet : uint32_t { channelMeterSet = 1, voiceMeterSet = 2 };
  void requestMeterClear(uint32_t sets) { meterClearRequests_.fetch_or(sets, std::memory_order_release); }

  // ---- Panning (main thread) ----
  std::vector<float> speakerGains(float x, float y, float z, float power, float blur) const;
  void computeVoiceGains(int64_t voiceSlot, bool snap, float x, float y, float z);
  void refreshAllGains();
  void setPositionStereo(const std::string& key, float x, float y, float z, float spread);

  // ---- Motion time (main thread) ----
  // Positions arrive about once per update interval (the time driver's tick);
  // gains ramp to each new target over this interval and the Doppler delay
  // follows the updates this interval (and two blocks) late, whatever the
  // block size.
  void setMotionUpdateInterval(double seconds);
  // Marks the motion time the positions set from now on belong to: the time
  // driver calls it when it reads the transport for a tick.
  void latchMotionStamp();
  void setSpeakers(const std::vector<TALVENPosition>& positions);
  void setDefaultSpeakers();
  // Pans over renderedSpeakers() from now on (the rig, or the binaural
  // monitor's layout while the output is folded to two ears).
  void loadRig();

  // ---- Allocation (main thread) ----
  void updateAudibility();
  void reallocVoices();
  void requestRealloc();
  void parkVoice(int64_t objectSlot);
  void assignVoice(int64_t objectSlot);

  // ---- Transport values the render cycle reads ----
  // End of the transport: the timeline loop end when one is published, else maxFrames.
  int64_t contentEndFrame() const noexcept;
  // Where the transport restarts at the end: the published timeline loop start, else 0.
  int64_t loopStartFrame() const noexcept;
  // The create tab's timeline loop range in frames; (0, 0) elsewhere or without
  // a loop end. Main thread (the transport owner publishes it).
  void setTimelineLoopFrames(int64_t startFrame, int64_t endFrame);

  // ---- Output processing hooks (main thread); nullptr removes one ----
  void setChannelEQ(std::shared_ptr<RenderChannelEQ> eq);
  void setBinauralFold(std::shared_ptr<RenderBinauralFold> fold);
  void setLoudnessFeed(std::shared_ptr<RenderLoudnessFeed> feed);

  // ---- Render (render thread) ----
  // Fills up to min(bufferCount, 16) non-interleaved buffers with `frames`
  // frames (at most 4,096 are mixed; the rest of a longer block is left as
  // handed in; null buffers are skipped). Returns 0.
  int renderBlock(float* const* buffers, int bufferCount, int frames) noexcept;

  // ---- State shared with the render thread ----
  std::atomic<int> numCh{mixerChannelCount};  // main writes, render reads
  // The pool that mixes blocks from its voice threshold on: the shared pool,
  // configured at creation; nullptr mixes every block here. Main writes, render reads.
  std::atomic<TALVENVoicePool*> voicePool{nullptr};
  std::atomic<bool> isPlaying{false};            // main writes (play/pause), render clears at the end
  // Render sets it with the clear at the content's end; the time driver takes
  // it (main), so that a stop there is told apart from a pause of the main thread.
  std::atomic<bool> stoppedAtEnd{false};
  std::atomic<int64_t> masterPlayhead{0};         // render writes (advance, seek), main reads
  std::atomic<double> playheadAnchorWall{0.0};    // render writes, main reads (seconds, steady clock)
  std::atomic<int64_t> maxFrames{mixerInitialMaxFrames};  // main writes, render reads
  bool loopEnabled = true;                        // no mixer operation reads it
  std::atomic<float> transportRamp{0.0f};         // render writes, main reads
  std::atomic<int64_t> voiceScanLimit{0};         // render writes, main reads
  std::atomic<int64_t> blocksSeen{0};             // render writes, main reads and resets
  std::atomic<int64_t> lastBlockFrames{0};        // render writes, main reads
  std::atomic<double> lastRenderT{0.0};           // render writes (seconds, steady clock)
  // Frames mixed since the mixer was made (the Doppler delay's time axis).
  // Render writes (release), main reads.
  std::atomic<int64_t> motionClock{0};
  // Frames a gain ramp takes: the motion update interval. Main writes, render reads.
  std::atomic<int64_t> motionUpdateFrames{mixerSampleRate / 30};

  // Meters: linear peaks. Render writes, main reads and clears.
  std::span<std::atomic<float>> voiceMeters() { return {voiceMeters_.get(), mixerSlotCount}; }
  std::span<std::atomic<float>, mixerChannelCount> channelMeters() { return channelMeters_; }

  // Gain rows, 16 per voice slot. Main writes targets (and current gains when a
  // voice is assigned); render moves current gains toward targets.
  std::atomic<float>& curGain(int64_t voiceSlot, int channel) {
    return curGain_[voiceSlot * mixerChannelCount + channel];
  }
  std::atomic<float>& tgtGain(int64_t voiceSlot, int channel) {
    return tgtGain_[voiceSlot * mixerChannelCount + channel];
  }
  std::span<Voice> voices() { return {voices_.get(), mixerSlotCount}; }

  // ---- The object tables (main thread) ----
  // addObject, the removals and the setters above write them; the rest of the
  // program reads them here.
  bool hasObject(const std::string& key) const { return keyToObject_.contains(key); }
  // The slot of the object under `key`; nullopt for none.
  std::optional<int32_t> slotOfKey(const std::string& key) const;
  const SoundObject& object(int64_t slot) const { return objects_[slot]; }
  // Every object's key with its slot.
  const std::unordered_map<std::string, int32_t>& objectSlots() const { return keyToObject_; }
  // Slots handed out since the last reset: no slot from here on is in use.
  int32_t objectsCreated() const { return nextObjectId_; }
  size_t keptAliveCount() const { return objBuffers_.size(); }
  std::span<const int32_t> voiceOwner() const { return {voiceOwner_.get(), mixerSlotCount}; }
  bool reallocQueued = false;
  std::vector<TALVENPosition> speakers;
  std::vector<TALVENRigSpeaker> rigSpeakersSorted;
  float rigGen = 0;

  // Commands waiting (main: -1 when the render thread holds the list).
  int64_t pendingCommandCount() { return pending_.tryPendingCount(); }

 private:
  // Main thread: no object slot below this index is free.
  int32_t freeSlotHint_ = 0;
  // forKeyAndPartner's partner key, reused so that setting many keys allocates nothing. Main thread.
  std::string partnerKey_;
  struct PosKey { float x, y, z, gain; };
  // The last gain inputs besides the position: spread, bed channel, focus key,
  // rig generation, and the physics switches with the world scale.
  struct PosAux { float spread, bed, focusKey, rigGen, physics; double scale; };

  // Tests of the mixer itself set its tables up by hand (tests/support/voice_mixer_tables.h).
  friend struct VoiceMixerTables;

  void append(Command command);
  void applyCommand(const Command& command) noexcept;
  // The gain arithmetic's inputs for a voice at (x, y, z): its owner's settings
  // and the scene's switches as they stand.
  TALVENVoiceGainInputs gainInputs(int64_t voiceSlot, float x, float y, float z) const;
  // snap: the voice starts afresh (a new Doppler track).
  void applyDelay(Voice& voice, const TALVENVoiceDelay& delay, bool snap);
  // The motion time the position being set belongs to. Main thread.
  int64_t motionStamp() const;
  // The key and, when it exists, its "#R" partner.
  template <typename F> void forKeyAndPartner(const std::string& key, F f);
  void resetObjectSlot(int32_t slot);
  void dropKey(const std::string& key);
  void setPositionOfSlot(int32_t slot, float x, float y, float z);
  template <typename T> void publishHook(std::atomic<T*>& slot, std::shared_ptr<T> hook,
                                         std::shared_ptr<T>& keep);

  // Render-thread stages of a block (renderBlock runs them in this order).
  struct BlockStart {
    int frames = 0;            // frames mixed: the block, at most mixerMaxBlock
    int64_t startTicks = 0;    // steady clock, ns
    double now = 0;            // steady clock, seconds
    double seconds = 0;        // the block's duration
    float meterRelease = 1.0f; // factor the meters fall by in this block
  };
  BlockStart beginBlock(int frames) noexcept;
  void applyCommands() noexcept;
  int clearedPlanes(float* const* buffers, int bufferCount, int c, float** out) noexcept;
  // `playing` is the block's one reading of isPlaying: a start or stop that
  // lands while a block renders takes effect at the next block as a whole, so
  // the voices and the transport ramp never disagree within one block.
  // Returns whether the transport still plays after the block.
  bool mixVoices(float* const* out, int K, int c, double now, bool playing, uint64_t epoch) noexcept;
  void processOutput(float* const* out, int K, int c, float release, bool playing) noexcept;
  void countBlockTime(const BlockStart& block) noexcept;
  void foldBinaural(float* const* out, int K, int c) noexcept;
  void recordWorstBlock(int64_t startTicks, int64_t commandsDoneTicks) noexcept;
  // Pieces of the stages.
  void meterMix(float* const* out, int K, int c, float release, float* peaks) noexcept;
  void moveTransportRamp(int c, bool playing) noexcept;
  void equaliseAndGuard(float* const* out, int K, int c, const float* peaks) noexcept;
  void feedLoudness(float* const* out, int K, int c, bool playing) noexcept;
  void applyOutputGain(float* const* out, int K, int c, float release) noexcept;
  // Moves a voice's current gains one block along their ramp and hands the
  // block's ramp to its job.
  void rampGains(Voice& voice, int64_t v, int c, TALVENVoiceJob& job) noexcept;
  // The motion time the Doppler delays play in a block of c frames, and the
  // update interval; once per block.
  struct DelayClock {
    int64_t motionTime = 0;
    int64_t interval = 1;
  };
  DelayClock delayClock(int c) noexcept;
  // The job of active voice v for this block (moves its gains and Doppler delay on).
  void buildJob(int64_t v, int c, const DelayClock& clock, TALVENVoiceJob& job) noexcept;
  // Builds the jobs of every active voice into `jobs`; how many.
  int scanVoices(int c, const DelayClock& clock, TALVENVoiceJob* jobs) noexcept;
  // Mixes one job into the output and moves its meter; whether it had content.
  bool mixJob(float* const* out, int K, int64_t P, int c, const TALVENVoiceJob& job) noexcept;
  // mixJob of two jobs, the first and then the second, in one pass over the
  // planes where it can; how many had content.
  int mixJobPair(float* const* out, int K, int64_t P, int c, const TALVENVoiceJob& first,
                 const TALVENVoiceJob& second) noexcept;
  // The fade gain of a job's voice for the block at P.
  float jobFade(int64_t P, const TALVENVoiceJob& job) const noexcept;
  // Moves the meter of a job's voice by the block's read.
  void meterJob(const TALVENVoiceJob& job, const VoiceBlockRead& read) noexcept;
  // Builds and mixes every active voice's job in one pass, with no job buffer; how many had content.
  int mixScanned(float* const* out, int K, int64_t P, int c, const DelayClock& clock) noexcept;
  // A job buffer no late pool worker reads, stamped with the block's epoch; null when both are read.
  TALVENVoiceJob* writableJobs(uint64_t epoch) noexcept;
  // The oldest epoch of a block whose jobs a late pool worker may still read, or `epoch`.
  uint64_t oldestEpochInUse(uint64_t epoch) noexcept;
  bool advanceTransport(int64_t P, int c) noexcept;
  void updateChannelMeter(int k, float peak, float release) noexcept;
  void silenceRunaway(float* const* out, int K, int c, int channel, float peak) noexcept;
  void clearRequestedMeters() noexcept;

  std::unique_ptr<Voice[]> voices_;
  std::unique_ptr<SoundObject[]> objects_;
  std::unordered_map<std::string, int32_t> keyToObject_;
  // What each slot's object keeps alive (its description's keepAlive).
  std::unordered_map<int32_t, std::shared_ptr<const void>> objBuffers_;
  int32_t nextObjectId_ = 0;
  std::unique_ptr<int32_t[]> voiceOwner_;
  std::unique_ptr<std::atomic<float>[]> curGain_;
  std::unique_ptr<std::atomic<float>[]> tgtGain_;
  std::unique_ptr<std::atomic<float>[]> voiceMeters_;
  std::array<std::atomic<float>, mixerChannelCount> channelMeters_{};
  std::unique_ptr<PosKey[]> lastPosKey_;  // main only
  std::unique_ptr<PosAux[]> lastPosAux_;  // main only
  int64_t motionStamp_ = std::numeric_limits<int64_t>::min();  // main only: the last latched motion time
  // Render only: per voice slot and channel, the gain change per frame of the running ramp.
  std::unique_ptr<float[]> gainStep_;
  int largestBlock_ = 0;  // render only: the largest block mixed, for the Doppler latency

  TryLockQueue<Command> pending_{1024};
  uint64_t issuedSeq_ = 0;       // main only: sequence of the last command appended
  uint64_t appliedSeq_ = 0;      // render only: sequence of the last command applied
  RetireList retired_;

  std::atomic<uint32_t> meterClearRequests_{0};  // main sets bits, render takes them at block start
  std::atomic<int64_t> loopStartFrame_{0};  // main writes, render reads
  std::atomic<int64_t> loopEndFrame_{0};    // main writes, render reads

  // Hooks: the render thread loads each pointer once per block.
  std::atomic<RenderChannelEQ*> channelEQ_{nullptr};
  std::atomic<RenderBinauralFold*> binauralFold_{nullptr};
  std::atomic<RenderLoudnessFeed*> loudnessFeed_{nullptr};
  std::shared_ptr<RenderChannelEQ> channelEQKeep_;  // main only: owns the published hook
  std::shared_ptr<RenderBinauralFold> binauralFoldKeep_;
  std::shared_ptr<RenderLoudnessFeed> loudnessFeedKeep_;

  // Render-only scratch, sized at creation. Two job buffers: a pool worker that
  // is late may still read the one a pooled block used while the next block
  // builds its jobs into the other.
  std::array<std::unique_ptr<TALVENVoiceJob[]>, 2> jobBufs_;
  std::array<uint64_t, 2> jobEpoch_{};   // the retire epoch of the block each buffer holds
  TALVENVoicePool* handedTo_ = nullptr;  // the pool the last pooled block went to
  std::unique_ptr<float[]> dopBuf_;  // two blocks: the reads of a pair of jobs
  std::unique_ptr<float[]> foldL_;
  std::unique_ptr<float[]> foldR_;
  std::unique_ptr<float[]> discard_;  // stands in for buffers missing from the list

  std::string lastReallocSummary_;           // main only
  int32_t freeVoiceHint_ = 0;                // main only: no voice below it is free
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // main only: for delayed work
};
