#pragma once
// The main-thread side of the mixer's transport: play, pause, stop and seek,
// where the transport ends and restarts (the create tab's timeline loop, the
// content length elsewhere), the meter reset, the time driver, and the probes
// the system check measures the mixer's capacity with. The transport itself is
// the mixer's frame counter, advanced by the render block. Main thread only.
#include "core/slots.h"
#include "mixer/time_driver.h"

#include <cstdint>
#include <memory>
#include <string>

class TALVENVoiceMixer;
class TALVENOutputEngine;

// The create tab's timeline loop, in seconds; an end of 0 means none. The end is
// where the transport stops (or restarts, with playerLoopOn) in the create tab,
// the start where it restarts and stops. Writer: the timeline (main thread).
inline bool timelineLoopOn = false;
inline double timelineLoopStart = 0.0;
inline double timelineLoopEnd = 0.0;

// Ends running reactions and restores what they overrode, when the transport
// stops. Filled by the reactive triggers runtime. Main thread.
inline TALVENCommandSlot resetReactRuntimeHook;

// The transport's state as the studio shows it: true at play, false at pause
// and stop, and false at the first time driver tick after the content's end
// stopped the render thread. The one source of the studio's playing state;
// filled by the composition root. Main thread.
inline TALVENSlot<void(bool playing)> transportPlayingHook;

// Hands the render thread the transport's end and restart frames for the current
// tab and timeline loop. The transport calls it at play, stop and every tick;
// the timeline and the tab hand-over call it after a change. Main thread.
void publishTimelineLoop(TALVENVoiceMixer& mixer);

// What one measurement of the system check's render probe read, in this order.
struct TALVENProbeMeasure {
  int64_t slowBlocks = 0;
  int64_t slowBlockMaxMs = 0;
  int64_t overBlocks = 0;
  int64_t voicesMixed = 0;
  int64_t blocks = 0;
  double meanBlockMs = 0.0;
  bool operator==(const TALVENProbeMeasure&) const = default;
};

class TALVENMixerTransport {
 public:
  TALVENMixerTransport(TALVENVoiceMixer& mixer, TALVENOutputEngine& engine,
                       std::unique_ptr<TALVENTickTimer> timer = makeMainThreadTickTimer(),
                       std::function<double()> clock = {});
  TALVENMixerTransport(const TALVENMixerTransport&) = delete;
  TALVENMixerTransport& operator=(const TALVENMixerTransport&) = delete;

  // The transport of the shared mixer on the shared output engine, created on first use.
  static TALVENMixerTransport& shared();

  // Claims exclusive playback ("vm"), starts the output when it is not running
  // (on the null device when the chosen device cannot start), moves a playhead
  // outside the create tab's timeline loop to the loop start, and plays with the
  // time driver running. Publishes playing.
  void play();
  // Stops playing where it is. Publishes stopped.
  void pause();
  // Stops playing, resets the live loudness and the reactions, and goes back to
  // the restart point (the create tab's loop start, else 0), which it publishes
  // as the transport time. Publishes stopped.
  void stop();
  // As stop, but the transport stands at `frame` (where content that played
  // out ends) instead of the restart point: one seek, so that no look at the
  // playhead after the stop finds it at the restart point.
  void stopAt(int64_t frame);
  void seek(int64_t frame);
  // Every channel and voice meter to 0; tells onSpeakerLevels with no levels.
  void clearMeters();
  void startTimeDriver() { timeDriver_.start(); }
  // Starts the time driver again when the mixer is playing (after a settings change).
  void restartTimeDriverIfPlaying();
  TALVENTimeDriver& timeDriver() { return timeDriver_; }

  // Mutes the output, starts it and plays silence-free from frame 0 without the
  // time driver; false (and the mute restored) when the output cannot start.
  // The caller restores outputMuted from probeMuteWas when done.
  bool probeStart();
  // Waits 0.3 s for the started output to run and logs the blocks it rendered.
  // Any thread: the wait stays on the caller (the system check's worker).
  void probeWarmUp();
  // probeStart, then probeWarmUp when it started.
  bool probeBegin();
  // Resets the render statistics, waits `seconds` and reads them; all zero
  // when the transport is not playing. Any thread: it touches only the
  // statistics, which are atomics, so the wait stays on the caller.
  TALVENProbeMeasure probeMeasure(double seconds);
  // One diagnostic line about voices, objects and the transport.
  void dump(const std::string& tag);

  bool probeMuteWas = false;  // the output mute before the last probe

 private:
  // What every stop does before the transport is placed: not playing, the
  // time driver, meters, live loudness and reactions stopped, the loop published.
  void halt();
  // Places the stopped transport at `frame` and publishes it.
  void standAt(int64_t frame);

  TALVENVoiceMixer& mixer_;
  TALVENOutputEngine& engine_;
  TALVENTimeDriver timeDriver_;
};
