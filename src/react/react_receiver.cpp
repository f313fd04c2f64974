/*
 * Carries out what reactions announce through the notification hub: pattern changes, pattern
 * switches and Doppler on the tracks of a wired project, and audio starts on the scene. The track
 * handlers save a track's pattern and Doppler settings before they write, and the restore methods
 * put them back later. Audio starts restart the object and plan its fade-out, with the reactive
 * generation telling whether a planned step still belongs to the current play. Everything depends
 * on wire having been called, and it stays in force until unwire.
 */
#include "react/react_receiver.h"

#include "core/log.h"
#include "core/number_text.h"
#include "platform/thread_checks.h"
#include "project/edit_project.h"
#include "react/main_later.h"
#include "react/reaction_evaluation.h"
#include "react/sample_clock.h"
#include "react/scene_state.h"
#include "react/step_notifications.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace {

// Null means that the key is missing, which differs from an empty text. The pointer leads into the
// info map and must not outlive it.
const std::string* textOf(const TALVENNotificationInfo& info, const char* key) {
  const auto it = info.find(key);
  return it != info.end() ? &it->second : nullptr;
}

// The whole text read as a finite number in the C locale; none otherwise.
template <typename Number>
std::optional<Number> numberOf(const TALVENNotificationInfo& info, const char* key) {
  const std::string* text = textOf(info, key);
  if (text == nullptr) return std::nullopt;
  Number value{};
  const char* end = text->data() + text->size();
  const auto [stop, error] = std::from_chars(text->data(), end, value);
  // Parsing must use up the whole text, so "12ms" gives none. The finite test is needed because
  // from_chars also accepts "inf" and "nan".
  if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// False without a project as well. The test is whether an index exists, not its value, so the
// track at index 0 counts.
bool hasTrack(const EditProject* edit, const std::string& id) { return edit && edit->trackIndex(id); }

}  // namespace

TALVENReactReceiver::TALVENReactReceiver() {
  runLater = [this](double delay_ms, std::function<void()> work) { runOnMainLater(this, delay_ms, std::move(work)); };
}

// Removing the old observers first keeps a second call from handling each notification twice. Only
// a pointer to the project is kept, so the project must live until unwire or the next wire.
void TALVENReactReceiver::wire(EditProject& project) {
  TALVEN_ASSERT_MAIN_THREAD();
  unwire();
  edit_ = &project;
  TALVENNotificationHub& hub = TALVENNotificationHub::shared();
  using Handler = void (TALVENReactReceiver::*)(const TALVENNotificationInfo&);
  const std::pair<const char*, Handler> observers[] = {{tlvPatternChange, &TALVENReactReceiver::onPatternChange},
                                                       {tlvToggle, &TALVENReactReceiver::onToggle},
                                                       {tlvDoppler, &TALVENReactReceiver::onDoppler},
                                                       {tlvAudioStart, &TALVENReactReceiver::onAudioStart}};
  for (const auto& [name, handler] : observers)
    bag_.push_back(hub.observe(QString::fromLatin1(name), this,
                               [this, handler](const TALVENNotificationInfo& info) { (this->*handler)(info); }));
  talvenLog(TALVENLogLevel::info, "🔌 Reaktions-Empfaenger verdrahtet");
}

// Saved track states stay in preState_. While no project is wired a restore drops them without
// writing, so tracks that should get their settings back must be restored before this.
void TALVENReactReceiver::unwire() {
  TALVEN_ASSERT_MAIN_THREAD();
  for (const QMetaObject::Connection& token : bag_) QObject::disconnect(token);
  bag_.clear();
  edit_ = nullptr;
}

// The first save wins. If a track on pattern A is sent to B and then to C, the second save finds
// the entry and leaves it, so a restore leads back to A and not to B.
void TALVENReactReceiver::savePreState(const std::string& id) {
  TALVEN_ASSERT_MAIN_THREAD();
  if (preState_.contains(id) || !edit_) return;
  const std::optional<size_t> index = edit_->trackIndex(id);
  if (!index) return;
  const EditTrack& t = edit_->tracks()[*index];
  preState_.emplace(id, PreState{t.patternID, t.patternOn, t.dopplerMode, t.dopplerIntensity});
}

void TALVENReactReceiver::restorePreState(const std::string& id) {
  TALVEN_ASSERT_MAIN_THREAD();
  const auto kept = preState_.find(id);
  if (kept == preState_.end()) return;
  if (edit_) {
    const PreState& s = kept->second;
    edit_->rewriteTrack(id, [&s](EditTrack& t) {
      t.patternID = s.patternID;
      t.patternOn = s.patternOn;
      t.dopplerMode = s.dopplerMode;
      t.dopplerIntensity = s.dopplerIntensity;
    });
  }
  // The entry goes last because s refers into it. With it gone, the next change of this track
  // saves afresh.
  preState_.erase(kept);
}

// Each call removes one entry, which ends the loop. The id is passed as a copy, since the key
// itself disappears with the entry during the call.
void TALVENReactReceiver::restoreAllPreStates() {
  TALVEN_ASSERT_MAIN_THREAD();
  while (!preState_.empty()) restorePreState(std::string(preState_.begin()->first));
}

// All checks come before the save, so a notification with a missing part, an empty pattern or an
// unknown track leaves nothing behind. A change also switches the pattern on.
void TALVENReactReceiver::onPatternChange(const TALVENNotificationInfo& info) {
  const std::string* id = textOf(info, "id");
  const std::string* to = textOf(info, "to");
  if (!id || !to || to->empty() || !hasTrack(edit_, *id)) return;
  savePreState(*id);
  edit_->setTrackPatternID(*id, *to);
  edit_->setTrackPatternOn(*id, true);
  talvenLog(TALVENLogLevel::info, "🌀 Pattern gewechselt: " + *id + " -> " + *to);
}

void TALVENReactReceiver::onToggle(const TALVENNotificationInfo& info) {
  const std::string* id = textOf(info, "id");
  if (!id || !hasTrack(edit_, *id)) return;
  savePreState(*id);
  const std::string* state = textOf(info, "state");
  if (!state || (*state != "on" && *state != "off")) return;
  edit_->setTrackPatternOn(*id, *state == "on");
  talvenLog(TALVENLogLevel::info, "🔁 Pattern " + *state + ": " + *id);
}

void TALVENReactReceiver::onDoppler(const TALVENNotificationInfo& info) {
  const std::string* id = textOf(info, "id");
  if (!id || !hasTrack(edit_, *id)) return;
  savePreState(*id);
  const std::string* state = textOf(info, "state");
  // A missing or unreadable amount counts as 1.
  const float amount = numberOf<float>(info, "amount").value_or(1.0f);
  if (!state || (*state != "on" && *state != "off")) return;
  const bool on = *state == "on";
  edit_->rewriteTrack(*id, [on, amount](EditTrack& t) {
    t.dopplerMode = on ? "real" : "off";
    // The intensity is kept within 0 to 4, so 6 becomes 4 and -1 becomes 0. Switching off leaves
    // the track's last intensity as it is.
    if (on) t.dopplerIntensity = std::clamp(amount, 0.0f, 4.0f);
  });
  talvenLog(TALVENLogLevel::info, "🎚️ Doppler " + *state + " (" + talvenShortestText(amount) + "): " + *id);
}

void TALVENReactReceiver::onAudioStart(const TALVENNotificationInfo& info) {
  const std::string* found = textOf(info, "id");
  if (!found) return;
  // A copy, because the delayed fade-out below runs after the notification's info is gone.
  const std::string id = *found;
  const double dur = numberOf<double>(info, "dur").value_or(0.0);
  const double fadeIn = numberOf<double>(info, "fadeIn").value_or(10.0);
  const double fadeOut = numberOf<double>(info, "fadeOut").value_or(10.0);
  const std::optional<bool> rehearsed = rehearsalAudioStart(id, dur);
  // Only a clear true ends the start here; both false and no answer go on to the normal start.
  if (rehearsed.value_or(false)) {
    talvenLog(TALVENLogLevel::info,
              "▶️ Audio ab 0 (Proben): " + id + ", dur " + std::to_string(wholeMillis(dur)) + "ms");
    return;
  }
  // An earlier start's fade-out left the object muted, which would silence this
  // start too: it fades in again with the restart.
  if (const auto faded = fadedOut_.find(id); faded != fadedOut_.end()) {
    // The mute is lifted only if it was set in the current generation and still stands. An entry
    // from an earlier generation is just forgotten, and its mute is left alone.
    if (faded->second == reactiveGeneration() && TALVENSceneState::shared().mute.contains(id))
      TALVENSceneState::shared().setMute(id, false, fadeIn);
    fadedOut_.erase(faded);
  }
  restartObject(id, fadeIn);
  talvenLog(TALVENLogLevel::info, "▶️ " + id + " ab 0 (in " + std::to_string(wholeMillis(fadeIn)) + "ms)");
  // Without a playing time, or with one that is missing or unreadable, no fade-out is planned.
  if (!(dur > 0)) return;
  // The fade-out ends with the playing time. A reset between now and then (a
  // stop, a new play) makes it stale, so no later play starts with the object muted.
  const double fadeOutMS = std::max(fadeOut, 10.0);
  const uint64_t generation = reactiveGeneration();
  // A playing time of 3000 with a fade-out of 500 starts the fade after 2500, so it is silent at
  // 3000. If the fade is longer than the playing time, the delay is 0 and the fade starts as soon
  // as the work runs.
  runLater(std::max(dur - fadeOutMS, 0.0), [this, id, fadeOutMS, generation] {
    if (generation != reactiveGeneration()) return;
    TALVENSceneState::shared().setMute(id, true, fadeOutMS);
    // Remembered so that the next start of this object can lift the mute; a later fade-out
    // replaces the older generation.
    fadedOut_.insert_or_assign(id, generation);
  });
}
