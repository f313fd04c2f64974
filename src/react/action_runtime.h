#pragma once
// Running step sequences: the state of one running sequence, the table of
// them (one per object), and one tick of a sequence on the 48 kHz sample
// clock with its fourteen commands, loops, the three release modes and the
// solo, mute and remote claims it makes and gives back. Steps reach the rest
// of the program through the scene state, the remote overrides and the step
// notifications. Positions in metres, gains linear, times in samples and
// milliseconds. Main thread only.
#include "core/keyframe.h"
#include "project/motion_react.h"
#include "project/pattern_params.h"
#include "project/reaction_records.h"
#include "react/text_hash.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One running sequence of one object.
struct ActionRuntime {
  ActionSequence seq;             // the sequence being run
  std::string triggerKey;         // the action that started it (part of the jitter seed)
  int64_t groupIndex = 0;         // the current group
  int64_t groupStartSample = 0;   // where the current group began
  bool groupFired = false;        // the current group has had its first tick
  TALVENPosition startPos;        // at the start of the current group
  float startGain = 1;            // linear, at the start of the current group
  float startSpread = 0;          // at the start of the current group
  PatternParams startParams;      // at the start of the current group
  TALVENPosition seqStartPos;     // when the sequence started
  float seqStartGain = 1;         // when the sequence started
  PatternParams seqStartParams;   // when the sequence started
  std::vector<std::string> soloClaimed;    // ids this sequence soloed (repeats allowed)
  std::vector<std::string> muteClaimed;    // ids this sequence muted
  std::vector<std::string> remoteClaimed;  // ids this sequence overrode
  bool posOwned = false;     // the sequence has set the position and outputs its own from now on
  bool gainOwned = false;    // the same for the gain
  bool spreadOwned = false;  // the same for the spread
  bool paramsOwned = false;  // the same for the pattern parameters
  int64_t seqStartSample = 0;  // where the sequence started
  int64_t loops = 1;           // passes; 0 repeats until released, replaced or reset
  int64_t loopsDone = 0;
  bool releasing = false;      // a "glide" release runs
  int64_t releaseStart = 0;    // sample at which the glide began
  double releaseMS = 200;      // length of the glide
  TALVENPosition lastPos;      // output of the latest normal tick (where a glide starts)
  float lastGain = 1;          // gain of the latest normal tick that had one
  bool done = false;           // ended; the evaluation removes it
};

// A sequence started at a sample from an object's present state: the group
// and sequence start values are the position, gain, spread and parameters
// given, `loops` the repeat count (a negative count repeats without end).
ActionRuntime startActionRuntime(ActionSequence seq, std::string triggerKey, int64_t sample, TALVENPosition pos,
                                 float gain, float spread, const PatternParams& params, int64_t loops);

// Object id → its running sequence; at most one per object.
using TALVENRunningSequences = std::unordered_map<std::string, ActionRuntime, TALVENTextHash, std::equal_to<>>;
// The process-wide table.
TALVENRunningSequences& runningSequences();

// One tick of the runtime's current group (or of its glide) for the object
// that runs it, at nowSample of the clock: what the object's position, gain,
// spread, pattern parameters and pattern length are now. Changes the runtime
// in place; may claim solo and mute in the scene state, write remote
// overrides, queue step notifications and log.
StepGroupResult runStepGroup(ActionRuntime& runtime, const std::string& objectID, const PatternParams& currentParams,
                             int64_t nowSample, TALVENPosition currentPos, float currentGain, double bpm,
                             double sampleRate);

// Gives back every solo, mute and remote claim of the runtime.
void releaseClaims(ActionRuntime& runtime);
// Ends or fades out the object's running sequence: "hold" gives back its
// claims and lets it run on, "glide" fades it back to its start over
// max(releaseTimeMS, 1) ms, any other mode ends it with its claims given back.
// Nothing when the object has none.
void releaseRunningSequence(std::string_view objectID, std::string_view mode, int64_t nowSample, double releaseTimeMS);
// Ends every running sequence at once: claims given back, the table emptied,
// the scene state and the remote overrides cleared.
void clearRunningSequences();
