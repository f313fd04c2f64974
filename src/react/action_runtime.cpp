/*
 * Advances step sequences tick by tick. A runtime is filled from an object's present state, then
 * each tick computes the progress of its current group, runs every step of that group from the
 * group's start values and returns what the object should be now. Steps on the object itself go
 * into that result, while steps on other objects write to the shared remote overrides or the scene
 * state and are noted as claims in the runtime. These claims have to be given back before a
 * runtime is dropped, because its lists are the record used to release them.
 */
#include "react/action_runtime.h"

#include "core/log.h"
#include "core/number_text.h"
#include "platform/thread_checks.h"
#include "react/action_remote.h"
#include "react/sample_clock.h"
#include "react/scene_state.h"
#include "react/step_maths.h"
#include "react/step_notifications.h"

#include <algorithm>
#include <charconv>

namespace {

TALVENPosition plus(TALVENPosition a, TALVENPosition b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// a + (b − a) × f per axis.
TALVENPosition between(TALVENPosition a, TALVENPosition b, float f) {
  return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
}

// The longest int64_t text has 20 characters, sign included, so 24 are enough. std::to_chars
// writes no terminator, hence the length taken from its end pointer.
uint32_t hashNumber(int64_t value, uint32_t hash) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return fnv1a32(std::string_view(digits, static_cast<size_t>(end - digits)), hash);
}

// The hash of "target|trigger|group|step", taken part by part so that no text is built.
uint32_t jitterSeedHash(std::string_view target, std::string_view trigger, int64_t group, int64_t step) {
  // Neither time nor the loop count goes into the hash, so a step gets the same value in every
  // tick of its group and in every pass.
  uint32_t h = fnv1a32(target);
  h = fnv1a32("|", h);
  h = fnv1a32(trigger, h);
  h = fnv1a32("|", h);
  h = hashNumber(group, h);
  h = fnv1a32("|", h);
  return hashNumber(step, h);
}

// What the steps of one tick have set so far, beside the result.
struct TickState {
  StepGroupResult result;
  PatternParams working;  // the parameters the "param" steps write
  // Decides at the group's end whether the next group starts from the working copy or from the
  // object's current parameters.
  bool paramsSet = false;
};

void claim(std::vector<std::string>& claims, const std::string& id) { claims.push_back(id); }

// One step of the current group at progress t (e its eased value).
void runStep(ActionRuntime& rt, const ActionStep& step, int64_t index, const std::string& objectID, float t,
             bool firstTick, TickState& tick) {
  // An empty object id in the step means the object that runs the sequence.
  const bool own = step.obj.empty();
  const std::string& target = own ? objectID : step.obj;
  const bool relative = step.mode == "rel";
  const float e = easeValue(step.ease, t);
  const float amount = narrowedFloat(step.amount);
  TALVENActionRemote& remote = TALVENActionRemote::shared();
  TALVENSceneState& scene = TALVENSceneState::shared();
  const std::string_view cmd = step.cmd;

  if (cmd == "move") {
    // A relative goal is an offset from the group's start: from x = 2 with to.x = 1 the goal is 3,
    // and at e = 0.5 the object is at 2.5.
    TALVENPosition goal = relative ? plus(rt.startPos, step.to) : step.to;
    if (step.jitter > 0)
      goal = plus(goal, stepJitterOfHash(jitterSeedHash(target, rt.triggerKey, rt.groupIndex, index), step.jitter));
    const TALVENPosition p = between(rt.startPos, goal, e);
    if (own) {
      tick.result.pos = p;
      rt.posOwned = true;
    } else {
      remote.positions.insert_or_assign(target, p);
      // The override is written in every tick, but claimed once per step; otherwise the list would
      // grow with each tick.
      if (firstTick) claim(rt.remoteClaimed, target);
    }
  } else if (cmd == "gain") {
    // Relative gain is a factor, not a sum: a start of 0.5 with amount 2 aims at 1.
    const float goal = relative ? rt.startGain * amount : amount;
    const float g = gainInterpDB(step.ease, t, rt.startGain, goal);
    if (own) {
      tick.result.gain = g;
      rt.gainOwned = true;
    } else {
      remote.gains.insert_or_assign(target, g);
      if (firstTick) claim(rt.remoteClaimed, target);
    }
  } else if (cmd == "spread") {
    const float goal = relative ? rt.startSpread * amount : amount;
    // Clamped because a relative goal can leave the range: a start of 0.5 with amount 3 aims at
    // 1.5, so the output reaches 1 at e = 0.5 and stays there.
    const float s = std::clamp(rt.startSpread + (goal - rt.startSpread) * e, 0.0f, 1.0f);
    if (own) {
      tick.result.spread = s;
      rt.spreadOwned = true;
    } else {
      remote.spreads.insert_or_assign(target, s);
      if (firstTick) claim(rt.remoteClaimed, target);
    }
  } else if (cmd == "param") {
    // Read from the group's start, not from the working copy, so progress does not build on the
    // previous step's output. Writing into the working copy lets steps on different parameters add
    // up in one tick.
    const float cur = patternParamValue(rt.startParams, step.paramTo);
    const float goal = relative ? cur * amount : amount;
    setPatternParamValue(tick.working, step.paramTo, cur + (goal - cur) * e);
    tick.result.params = tick.working;
    tick.paramsSet = true;
    rt.paramsOwned = true;
  } else if (cmd == "reset") {
    // Claims go back once, in the first tick. Position and gain then travel back over the group's
    // length, while the parameters return to their start values at once.
    if (firstTick) releaseClaims(rt);
    tick.result.pos = between(rt.startPos, rt.seqStartPos, e);
    tick.result.gain = gainInterpDB(step.ease, t, rt.startGain, rt.seqStartGain);
    tick.working = rt.seqStartParams;
    tick.result.params = tick.working;
    tick.paramsSet = true;
    // From here on the sequence outputs its own values for these, even in later groups that do not
    // set them.
    rt.posOwned = rt.gainOwned = rt.paramsOwned = true;
  } else if (cmd == "speed") {
    // Zero or negative beats leave the speed in the result as it was.
    if (step.beats > 0) tick.result.speed = step.beats;
  } else if (!firstTick) {
    return;  // the remaining commands act in the group's first tick only
  } else if (cmd == "pattern") {
    dispatchStepNotification(cmd, target, {{"to", step.patternTo}});
  } else if (cmd == "toggle") {
    dispatchStepNotification(cmd, target, {{"state", step.state}});
  } else if (cmd == "doppler") {
    dispatchStepNotification(cmd, target, {{"state", step.state}, {"amount", talvenShortestText(step.amount)}});
  } else if (cmd == "mute") {
    // Any state other than "off" mutes, an empty one included. Only muting is claimed, as an
    // unmute leaves nothing to give back.
    const bool on = step.state != "off";
    scene.setMute(target, on, step.fade);
    if (on) claim(rt.muteClaimed, target);
    talvenLog(TALVENLogLevel::info, std::string("🔇 mute ") + (on ? "an" : "aus") + ": " + target);
  } else if (cmd == "solo") {
    const bool off = step.state == "off";
    if (off) {
      scene.solo.erase(target);
    } else {
      // One amount is shared by all soloed ids, so the latest solo step sets it for everyone.
      scene.soloAmount = std::clamp(amount, 0.0f, 1.0f);
      const auto existing = scene.solo.find(target);
      // An id that is soloed already keeps its current value, so a repeated solo does not restart
      // its fade from 1.
      const float current = existing != scene.solo.end() ? existing->second.current : 1.0f;
      scene.solo.insert_or_assign(target, TALVENSceneState::FadeVal{1.0f, current, 0.0});
      claim(rt.soloClaimed, target);
    }
    scene.pendingSoloFade = step.fade;
    talvenLog(TALVENLogLevel::info, std::string("🎯 solo ") + (off ? "aus" : "an") + ": " + target + ", Rest auf " +
                                        talvenShortestText(step.amount));
  } else if (cmd == "start" || cmd == "retrigger") {
    // Fades are sent as at least 10, so a step with no fade still gets a short one.
    dispatchStepNotification(cmd, target,
                             {{"dur", talvenShortestText(step.dur)},
                              {"fadeIn", talvenShortestText(std::max(step.fadeIn, 10.0))},
                              {"fadeOut", talvenShortestText(std::max(step.fadeOut, 10.0))}});
    talvenLog(TALVENLogLevel::info, "▶️ " + step.cmd + " " + target + " (dur " + std::to_string(wholeMillis(step.dur)) + "ms)");
  }
  // "wait" and unknown commands only lengthen the group by their beats or time.
}

}  // namespace

ActionRuntime startActionRuntime(ActionSequence seq, std::string triggerKey, int64_t sample, TALVENPosition pos,
                                 float gain, float spread, const PatternParams& params, int64_t loops) {
  ActionRuntime rt;
  rt.seq = std::move(seq);
  rt.triggerKey = std::move(triggerKey);
  rt.groupStartSample = rt.seqStartSample = sample;
  rt.startPos = rt.seqStartPos = pos;
  rt.startGain = rt.seqStartGain = gain;
  rt.startSpread = spread;
  rt.startParams = rt.seqStartParams = params;
  // A count of -3 becomes 0, which runStepGroup never treats as reached.
  rt.loops = std::max<int64_t>(loops, 0);
  return rt;
}

TALVENRunningSequences& runningSequences() {
  static TALVENRunningSequences table;
  return table;
}

StepGroupResult runStepGroup(ActionRuntime& rt, const std::string& objectID, const PatternParams& currentParams,
                             int64_t nowSample, TALVENPosition currentPos, float currentGain, double bpm,
                             double sampleRate) {
  TALVEN_ASSERT_MAIN_THREAD();
  // 1. What the sequence owns already.
  TickState tick;
  // Until a step sets the position, the object's own movement passes through; afterwards the
  // group's start position is the base. Gain, spread and parameters stay unset in the result until
  // they are owned.
  tick.result.pos = rt.posOwned ? rt.startPos : currentPos;
  if (rt.gainOwned) tick.result.gain = rt.startGain;
  if (rt.spreadOwned) tick.result.spread = rt.startSpread;
  tick.working = rt.paramsOwned ? rt.startParams : currentParams;
  if (rt.paramsOwned) tick.result.params = tick.working;
  tick.paramsSet = rt.paramsOwned;

  // 2. A glide back to the sequence's start. Its progress is held to 0 … 1 like
  // a group's, so a seek backwards keeps the object between lastPos and the start.
  if (rt.releasing) {
    // At 48000 samples per second, 4800 samples are 100 ms, which is t = 0.5 for a glide of 200
    // ms.
    const double elapsed_ms = static_cast<double>(nowSample - rt.releaseStart) / sampleRate * 1000;
    const float t = rt.releaseMS > 0 ? static_cast<float>(std::clamp(elapsed_ms / rt.releaseMS, 0.0, 1.0)) : 1.0f;
    // This branch returns before lastPos and lastGain are updated. They must stay fixed during the
    // glide, or each tick would interpolate from the previous output.
    tick.result.pos = between(rt.lastPos, rt.seqStartPos, t);
    tick.result.gain = gainInterpDB("lin", t, rt.lastGain, rt.seqStartGain);
    tick.result.params = rt.seqStartParams;
    // The claims are kept during the glide and given back in its last tick.
    if (t >= 1) {
      rt.done = true;
      releaseClaims(rt);
    }
    return tick.result;
  }

  // 3. Nothing more to run.
  if (rt.done) return tick.result;
  const auto groups = static_cast<int64_t>(rt.seq.size());
  // An empty sequence ends here in its first tick.
  if (rt.groupIndex >= groups) {
    rt.done = true;
    return tick.result;
  }

  // 4. Progress through the current group.
  const std::vector<ActionStep>& group = rt.seq[static_cast<size_t>(rt.groupIndex)];
  // Worked out anew in each tick, so a changed tempo can take effect in the middle of a group.
  const int64_t length = groupLengthSamples(group, bpm, sampleRate);
  // A clock that jumps back before the group's start counts as no time elapsed.
  const int64_t elapsed = std::max<int64_t>(nowSample - rt.groupStartSample, 0);
  // With a length of 24000 samples, 6000 elapsed give t = 0.25. A group without length is complete
  // at once, which also avoids dividing by zero.
  const float t =
      length >= 1 ? std::min(static_cast<float>(static_cast<double>(elapsed) / static_cast<double>(length)), 1.0f) : 1.0f;
  const bool firstTick = !rt.groupFired;
  rt.groupFired = true;

  // 5. Every step from the group's start values; a later step wins.
  for (size_t i = 0; i < group.size(); ++i) runStep(rt, group[i], static_cast<int64_t>(i), objectID, t, firstTick, tick);

  // 6. The group ends in the tick its length is reached; the next starts there.
  if (elapsed >= length) {
    // At most one group ends per call, and the next one has its first tick in the following call.
    // If a group of 24000 samples is first seen complete at 24300, the next starts at 24300.
    ++rt.groupIndex;
    rt.groupStartSample = nowSample;
    rt.groupFired = false;
    // The end values become the next group's start values. What no step has set comes from the
    // object's current state, except the spread, which keeps its earlier start value.
    rt.startPos = tick.result.pos;
    rt.startGain = tick.result.gain.value_or(currentGain);
    if (tick.result.spread) rt.startSpread = *tick.result.spread;
    rt.startParams = tick.paramsSet ? tick.working : currentParams;
    if (rt.groupIndex >= groups) {
      ++rt.loopsDone;
      // With loops = 2 the first pass makes loopsDone 1 and wraps, and the second makes it 2 and
      // ends the sequence.
      if (rt.loops != 0 && rt.loopsDone >= rt.loops) {
        rt.done = true;
        releaseClaims(rt);
      } else {
        rt.groupIndex = 0;
        // Overwrites the values handed over above, so relative steps do not pile up: a move by x +
        // 1 from 0 ends at 1 in every pass, not at 3 after three.
        rt.startPos = rt.seqStartPos;
        rt.startGain = rt.seqStartGain;
        rt.startParams = rt.seqStartParams;
      }
    }
  }

  // 7. Where a glide would start from.
  rt.lastPos = tick.result.pos;
  if (tick.result.gain) rt.lastGain = *tick.result.gain;
  return tick.result;
}

// Emptying the lists after the release makes a second call do nothing, so the several ways a
// sequence can end may each call this.
void releaseClaims(ActionRuntime& rt) {
  TALVEN_ASSERT_MAIN_THREAD();
  if (!rt.soloClaimed.empty() || !rt.muteClaimed.empty()) {
    TALVENSceneState::shared().releaseClaims(rt.soloClaimed, rt.muteClaimed);
    rt.soloClaimed.clear();
    rt.muteClaimed.clear();
  }
  if (!rt.remoteClaimed.empty()) {
    TALVENActionRemote::shared().release(rt.remoteClaimed);
    rt.remoteClaimed.clear();
  }
}

void releaseRunningSequence(std::string_view objectID, std::string_view mode, int64_t nowSample, double releaseTimeMS) {
  TALVEN_ASSERT_MAIN_THREAD();
  const auto it = runningSequences().find(objectID);
  if (it == runningSequences().end()) return;
  ActionRuntime& rt = it->second;
  if (mode == "hold") {
    releaseClaims(rt);
  } else if (mode == "glide") {
    // Only marks the glide; runStepGroup carries it out in the following ticks and sets done at
    // its end.
    rt.releasing = true;
    rt.releaseStart = nowSample;
    rt.releaseMS = std::max(releaseTimeMS, 1.0);
  } else {
    releaseClaims(rt);
    // The entry stays in the table, marked as done, so references to it remain valid.
    rt.done = true;
  }
}

void clearRunningSequences() {
  TALVEN_ASSERT_MAIN_THREAD();
  // The claim lists live inside the runtimes, so they are given back before the table is emptied.
  for (auto& [id, rt] : runningSequences()) releaseClaims(rt);
  runningSequences().clear();
  TALVENSceneState::shared().clear();
  TALVENActionRemote::shared().clearAll();
}
