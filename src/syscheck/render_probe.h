#pragma once
// The system check's render probe: how many voices the voice mixer renders in
// real time. It takes the mixer over, fills it with a ladder of synthetic
// objects that all stream one quiet tone, and measures each step's render
// blocks against six rules. The probe runs on the check's worker thread and
// drives the mixer through a ProbeTarget, which hops to the main thread for
// whatever touches the mixer's tables or the engine; only waits stay on the worker.
#include "mixer/mixer_constants.h"
#include "mixer/transport.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

inline constexpr int64_t probeVoiceLimit = 65'536;         // voices and objects of the mixer
inline constexpr int64_t probeSampleRate = mixerSampleRate;
inline constexpr int64_t probeObjectFrames = 172'800'000;  // one hour at 48 kHz, looping
inline constexpr float probeObjectGain = 0.01f;
inline constexpr double probeGoldenAngle = 2.399963;       // radians between successive objects
inline constexpr double probeStopWaitSeconds = 0.05;

// The probe's outcome.
struct TALVENProbeResult {
  int64_t voices = 0;        // the highest step that passed every rule; 0 when none did
  double slowFrac = 0;       // the last measured step's mean block time / block period
  double maxBlockMS = 0;     // its slowest slow block, whole ms
  int64_t overruns = 0;      // its blocks longer than the block period
  int64_t blocks = 0;        // its blocks measured
  bool maxed = false;        // every step passed
  std::string reason;
  nlohmann::json curve = nlohmann::json::array();  // one point per measured step, in order
};

// The tone every probe object streams: one second of a 220 Hz sine at 0.05
// (220 whole periods, so it loops without a seam) and the two frame cells
// saying which frames the ring covers (all of the object's length).
struct TALVENProbeTone {
  TALVENProbeTone();
  std::vector<float> samples;
  std::atomic<int64_t> validFrom{0};
  std::atomic<int64_t> validTo{probeObjectFrames};
};

// One synthetic object: its key and where it stands (metres, y up).
struct TALVENProbeObject {
  std::string key;
  float x = 0, y = 0, z = 0;
};

// The mixer as the probe drives it. Every call comes from the check's worker
// thread and returns when done.
class ProbeTarget {
 public:
  virtual ~ProbeTarget() = default;
  // Mutes the output and starts the engine playing from frame 0; false, with
  // the mute put back, when no output starts.
  virtual bool start() = 0;
  // Waits for the started engine to run its first blocks.
  virtual void warmUp() = 0;
  virtual int channelCount() = 0;
  virtual int64_t blocksSeen() = 0;
  // Replaces every object of the mixer by these, each looping the tone at
  // probeObjectGain and wanting a voice.
  virtual void define(const std::vector<TALVENProbeObject>& objects, std::shared_ptr<TALVENProbeTone> tone) = 0;
  // Gives the objects their voices and plays from frame 0.
  virtual void play() = 0;
  virtual void dump(const std::string& label) = 0;
  virtual void wait(double seconds) = 0;
  virtual TALVENProbeMeasure measure(double seconds) = 0;
  // Voice mix operations since the last measurement began.
  virtual int64_t mixCount() = 0;
  virtual int64_t lastBlockFrames() = 0;
  // Stops playing, waits probeStopWaitSeconds, stops the engine and removes the
  // probe's objects.
  virtual void finish() = 0;
  // The output mute from before start().
  virtual bool muteBefore() = 0;
};

// The voice counts tried for a cap: 64, 128, 256, 512, then 1024 … 65,536 in
// steps of 1024, keeping those at or below min(cap, 65,536).
std::vector<int64_t> probeLadder(int64_t cap);

// Object i of a step: key "chk/<i>" at 2 m around the listener, 0.5 m high,
// each a golden angle on from the one before.
TALVENProbeObject probeObject(int64_t index);

// Runs the ladder up to `cap`, measuring each step for `measureSeconds`; a
// step that breaks a rule settles again and is measured once more, and ends
// the ladder only when it breaks one again (its curve point is that of the
// second measurement). Before a step found implausible is measured again, the
// step before is measured once more and the lower of its means is compared.
// `progress` hears each step's voice count and its index / ladder length.
// Clears the channel EQ, live loudness and binaural flags for its run and puts
// them back, with the output mute, on every path.
TALVENProbeResult renderProbe(ProbeTarget& target, int64_t cap,
                              const std::function<void(int64_t voices, double fraction)>& progress,
                              double measureSeconds);
