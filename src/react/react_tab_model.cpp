/*
 * Holds the reaction tab's state (selected object and row, pads, pending delete question, open
 * threshold) and carries out its commands. Views read the state and redraw on changed(), which
 * also passes on changes of the tracks and of the rehearsal. Edits of triggers and rules go
 * through editObject(), which rewrites the track in the project, so a track pointer taken before
 * an edit must not be used after it. Pads go to the rehearsal while one runs, otherwise to the
 * trigger bus. shown() starts the tab afresh, and left() stops the rehearsal and empties the bus
 * and the scene.
 */
#include "react/react_tab_model.h"

#include "core/log.h"
#include "motion/move_target.h"
#include "platform/thread_checks.h"
#include "project/edit_project.h"
#include "react/main_later.h"
#include "react/condition_rules.h"
#include "react/preset_library.h"
#include "react/react_audition.h"
#include "react/react_lists_rules.h"
#include "react/react_tab_rules.h"
#include "react/reaction_evaluation.h"
#include "react/scene_state.h"
#include "react/trigger_bus.h"
#include "react/trigger_keys.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

namespace {

// NaN is caught first because std::clamp would let it through. 1.4 becomes 1 and -0.2 becomes 0.
float unitAmount(double amount) { return std::isnan(amount) ? 0.0f : static_cast<float>(std::clamp(amount, 0.0, 1.0)); }

}  // namespace

ReactTabModel::ReactTabModel(EditProject& edit, const ReactServices& react, Services services, QObject* parent)
    : QObject(parent), edit_(edit), react_(react), services_(std::move(services)) {
  // A runLater given by the caller is kept; otherwise a default is put in, so firePulse can call
  // it unchecked.
  if (!services_.runLater)
    services_.runLater = [this](double delay_ms, std::function<void()> work) {
      runOnMainLater(this, delay_ms, std::move(work));
    };
  connect(&edit_, &EditProject::tracksChanged, this, &ReactTabModel::changed);
  // Every published change of the rehearsal redraws the tab (its clock at every frame).
  for (auto signal : {&TALVENReactAudition::activeIDChanged, &TALVENReactAudition::runningChanged,
                      &TALVENReactAudition::clipTickChanged, &TALVENReactAudition::mutedChanged,
                      &TALVENReactAudition::levelChanged})
    connect(&react_.audition, signal, this, &ReactTabModel::changed);
  // The rehearsal emptied the bus: the pads follow.
  connect(&react_.audition, &TALVENReactAudition::padClearChanged, this, [this] {
    heldTrigger_.clear();
    pulseKey_.clear();
    Q_EMIT changed();
  });
}

std::vector<const EditTrack*> ReactTabModel::reactObjects() const { return reactObjectTracks(edit_.tracks()); }

// Worked out anew at each call: the selected track if it is still among the reaction objects,
// otherwise the first, or null when there are none. A stale selection therefore needs no cleaning
// up, but callers see the first object in its place.
const EditTrack* ReactTabModel::currentObject() const {
  const std::vector<const EditTrack*> objects = reactObjects();
  if (objects.empty()) return nullptr;
  if (selectedTrack_) {
    const auto it = std::ranges::find_if(objects, [this](const EditTrack* t) { return t->id == *selectedTrack_; });
    if (it != objects.end()) return *it;
  }
  return objects.front();
}

bool ReactTabModel::isCurrentObject(std::string_view id) const {
  const EditTrack* current = currentObject();
  return current != nullptr && current->id == id;
}

void ReactTabModel::selectTrack(std::optional<std::string> id) {
  // Compared before the id is moved into the selection. Picking the same object again still
  // returns to row 0 and redraws, but does not announce a new track.
  const bool moved = id && id != selectedTrack_;
  selectedTrack_ = std::move(id);
  selectedRow_ = 0;
  if (moved) Q_EMIT selectedTrackChanged();
  Q_EMIT changed();
}

void ReactTabModel::pickObject(const std::string& id) {
  TALVEN_ASSERT_MAIN_THREAD();
  selectTrack(id);
}

void ReactTabModel::arrow(int step) {
  TALVEN_ASSERT_MAIN_THREAD();
  const std::vector<const EditTrack*> objects = reactObjects();
  const EditTrack* current = currentObject();
  std::optional<size_t> at;
  if (current != nullptr)
    if (const auto it = std::ranges::find(objects, current); it != objects.end())
      at = static_cast<size_t>(it - objects.begin());
  if (const std::optional<size_t> picked = arrowPick(at, step, objects.size())) selectTrack(objects[*picked]->id);
}

void ReactTabModel::setSelectedRow(int64_t row) {
  selectedRow_ = row;
  Q_EMIT changed();
}

// Marks the project dirty only when rewriteTrack returns true.
void ReactTabModel::editObject(const std::string& id, const std::function<void(EditTrack&)>& edit) {
  if (edit_.rewriteTrack(id, edit)) edit_.markDirtyAndPush();
}

void ReactTabModel::setReactive(const std::string& id, bool on) {
  TALVEN_ASSERT_MAIN_THREAD();
  editObject(id, [on](EditTrack& t) { t.reactive = on; });
}

// The keys in the map's order; selectedRow_ is an index into this list, so rows can shift when a
// trigger is added or removed.
std::vector<std::string> ReactTabModel::triggerKeys() const {
  std::vector<std::string> keys;
  if (const EditTrack* current = currentObject())
    for (const auto& [key, seq] : current->actions) keys.push_back(key);  // a map: ordered already
  return keys;
}

// At most one key is open: opening another closes the first, and the same key again closes it.
void ReactTabModel::toggleExpanded(const std::string& key) {
  if (expandedThresh_ == key)
    expandedThresh_.reset();
  else
    expandedThresh_ = key;
  Q_EMIT changed();
}

void ReactTabModel::moveSelectedRow(int step) {
  const auto count = static_cast<int64_t>(triggerKeys().size());
  if (count == 0) return;
  // Stops at both ends: with three rows, down from row 2 stays at 2 and up from row 0 stays at 0.
  // Only the sign of step counts.
  setSelectedRow(step < 0 ? std::max<int64_t>(selectedRow_ - 1, 0) : std::min<int64_t>(selectedRow_ + 1, count - 1));
}

void ReactTabModel::deleteSelectedTrigger() {
  TALVEN_ASSERT_MAIN_THREAD();
  const std::vector<std::string> keys = triggerKeys();
  // Passing this check means there is a key, hence a current object, so the pointer below is not
  // null.
  if (selectedRow_ < 0 || selectedRow_ >= static_cast<int64_t>(keys.size())) return;
  const std::string& key = keys[static_cast<size_t>(selectedRow_)];
  // The selection moves up before the edit, so a redraw set off by the edit already finds the new
  // row: deleting row 2 selects row 1, deleting row 0 stays at 0.
  selectedRow_ = std::max<int64_t>(selectedRow_ - 1, 0);
  editObject(currentObject()->id, [&key](EditTrack& t) { t.actions.erase(key); });
  Q_EMIT changed();
}

bool ReactTabModel::canAddTrigger() const {
  const EditTrack* current = currentObject();
  return current != nullptr && nextFreeTriggerKey(*current).has_value();
}

void ReactTabModel::addTrigger() {
  TALVEN_ASSERT_MAIN_THREAD();
  const EditTrack* current = currentObject();
  if (current == nullptr) return;
  // With every catalogue key in use there is none to take: adding nothing
  // keeps the trigger that a used key would overwrite.
  const std::optional<std::string> key = nextFreeTriggerKey(*current);
  if (!key) return;
  ActionSequence seq;
  // A new trigger starts with the library's first preset, or with an empty sequence when the
  // library has none.
  if (!react_.presets.presets().empty()) seq = labelledPresetSequence(react_.presets.presets().front());
  const std::string id = current->id;  // the edit replaces the track the pointer shows
  editObject(id, [&](EditTrack& t) { t.actions[*key] = std::move(seq); });
  const std::vector<std::string> keys = triggerKeys();
  // The map sorts the new key in, so its row has to be looked up: "b" added to "a" and "c" lands
  // in row 1.
  selectedRow_ = std::ranges::find(keys, *key) - keys.begin();
  Q_EMIT changed();
}

// Replaces the whole sequence under the key. Nothing happens without a current object or for an
// unknown preset id.
void ReactTabModel::applyRowPreset(const std::string& key, const std::string& presetID) {
  TALVEN_ASSERT_MAIN_THREAD();
  const EditTrack* current = currentObject();
  const std::optional<TlvPreset> preset = react_.presets.preset(presetID);
  if (current == nullptr || !preset) return;
  const std::string id = current->id;
  editObject(id, [&](EditTrack& t) { t.actions[key] = labelledPresetSequence(*preset); });
}

void ReactTabModel::toggleRehearsal() {
  TALVEN_ASSERT_MAIN_THREAD();
  const EditTrack* current = currentObject();
  if (current == nullptr) return;
  if (react_.audition.isActive(current->id))
    react_.audition.stop();
  else
    react_.audition.start(*current, edit_.projectDir(), edit_);
}

// Returns -1 unless the current object is the one rehearsed. The rehearsal's clock is turned into
// whole ticks first: at a rate of 100, 1.5 seconds would be tick 150.
double ReactTabModel::rehearsedSequenceElapsed() const {
  const EditTrack* current = currentObject();
  if (current == nullptr || !react_.audition.isActive(current->id)) return -1;
  const double rate = TALVENReactAudition::clockRate;
  return sequenceElapsed(current->id, static_cast<int64_t>(react_.audition.clipTick() * rate), rate);
}

void ReactTabModel::addRule() {
  TALVEN_ASSERT_MAIN_THREAD();
  const EditTrack* current = currentObject();
  if (current == nullptr) return;
  const std::string id = current->id;
  editObject(id, [](EditTrack& t) {
    t.react.push_back(TlvReactRule{.src = "sensor.tilt", .target = "radius", .amount = 1.0f, .curve = "lin"});
  });
}

// Only asks: nothing is deleted until answerDelete(). A second request replaces the one still
// open.
void ReactTabModel::requestDelete(const std::string& key) {
  TALVEN_ASSERT_MAIN_THREAD();
  const EditTrack* current = currentObject();
  if (current == nullptr) return;
  confirmDelete_ = key;
  confirmDeleteObject_ = current->id;
  Q_EMIT confirmDeleteChanged();
}

void ReactTabModel::answerDelete(bool confirmed) {
  TALVEN_ASSERT_MAIN_THREAD();
  if (!confirmDelete_) return;
  // The question is cleared before the edit and the signals, so listeners see it closed and a
  // second answer does nothing.
  const std::string key = *std::exchange(confirmDelete_, std::nullopt);
  // Only the steps go: a stored definition under the key stays, and comes back with the key.
  // The object asked about, not whichever is current now: once it is gone, nothing is deleted.
  if (confirmed) editObject(confirmDeleteObject_, [&key](EditTrack& t) { t.actions.erase(key); });
  Q_EMIT confirmDeleteChanged();
  Q_EMIT changed();
}

void ReactTabModel::shown() {
  TALVEN_ASSERT_MAIN_THREAD();
  selectedTrack_.reset();
  selectedRow_ = 0;
  testAmount_ = initialTestAmount;
  heldTrigger_.clear();
  pulseKey_.clear();
  appKey_.clear();
  confirmDelete_.reset();
  expandedThresh_.reset();
  const std::vector<const EditTrack*> objects = reactObjects();
  if (!objects.empty()) selectedTrack_ = objects.front()->id;
  Q_EMIT changed();
}

// Clears what the pads left in the shared runtime, so nothing set here goes on acting after the
// tab is left. The tab's own pad state is reset by shown().
void ReactTabModel::left() {
  TALVEN_ASSERT_MAIN_THREAD();
  react_.audition.stop();
  react_.bus.removeAll();
  react_.scene.clear();
}

void ReactTabModel::setTestAmount(double amount) {
  testAmount_ = std::isnan(amount) ? 0.0 : std::clamp(amount, 0.0, 1.0);
  Q_EMIT changed();
}

void ReactTabModel::setAppKey(std::string text) {
  appKey_ = std::move(text);
  Q_EMIT changed();
}

// Sends one impulse and flashes its pad. A running rehearsal takes the impulse; without playback
// it is only logged; otherwise it is put on the bus. In each case two timers follow, one ending
// the impulse and one the flash.
void ReactTabModel::firePulse(const std::string& key) {
  TALVEN_ASSERT_MAIN_THREAD();
  pulseKey_ = key;
  if (react_.audition.running()) {
    react_.audition.fireTrigger(key, static_cast<float>(testAmount_));
  } else if (!services_.isPlaying || !services_.isPlaying()) {
    talvenLog(TALVENLogLevel::info, "▶️ Impuls " + key + ": kein Playback — blauen Play an einer Reaktion druecken");
  } else if (!key.empty()) {
    react_.bus.set(key, unitAmount(testAmount_));
  }
  // The delayed work may run after the model is destroyed, so it holds the model weakly and copies
  // the key.
  const QPointer<ReactTabModel> self(this);
  services_.runLater(impulse_s * 1000, [self, key] {
    if (self) self->endImpulse(key);
  });
  services_.runLater(flash_s * 1000, [self, key] {
    if (self) self->endPulse(key);
  });
  Q_EMIT changed();
}

void ReactTabModel::endImpulse(const std::string& key) {
  // A rehearsal removes its own impulses.
  if (!react_.audition.running()) react_.bus.remove(key);
}

void ReactTabModel::endPulse(const std::string& key) {
  // Only the latest pad's flash is ended: if B is pressed while A still flashes, A's timer finds B
  // and leaves it lit.
  if (pulseKey_ != key) return;
  pulseKey_.clear();
  Q_EMIT changed();
}

void ReactTabModel::holdPad(const std::string& key) {
  TALVEN_ASSERT_MAIN_THREAD();
  // One pad is held at a time, so the former key leaves the bus before the new one is set.
  if (!heldTrigger_.empty()) react_.bus.remove(heldTrigger_);
  heldTrigger_ = key;
  if (react_.audition.running())
    react_.audition.holdTrigger(key, static_cast<float>(testAmount_));
  else if (!key.empty())
    react_.bus.set(key, unitAmount(testAmount_));
  Q_EMIT changed();
}

void ReactTabModel::releasePad() {
  TALVEN_ASSERT_MAIN_THREAD();
  if (heldTrigger_.empty()) return;
  react_.bus.remove(heldTrigger_);
  heldTrigger_.clear();
  Q_EMIT changed();
}

// An impulse key fires at each press. Any other key latches: the first press holds it, a second
// releases it, and pressing another key moves the hold there.
void ReactTabModel::padAction(const std::string& key) {
  if (isImpulseTrigger(key))
    firePulse(key);
  else if (key == heldTrigger_)
    releasePad();
  else
    holdPad(key);
}

void ReactTabModel::fireAppKey() {
  const std::string key = appTriggerKey(appKey_);
  if (!key.empty()) firePulse(key);
}

// Empties the bus and the scene and lets go of the held pad; unlike left(), it does not call stop
// on the rehearsal.
void ReactTabModel::panic() {
  TALVEN_ASSERT_MAIN_THREAD();
  react_.bus.removeAll();
  react_.scene.clear();
  heldTrigger_.clear();
  Q_EMIT changed();
}

void ReactTabModel::openMonitor() {
  if (services_.openWindow) services_.openWindow(QStringLiteral("spaceMonitor"));
}

void ReactTabModel::pickStepTargetInSpace(const TlvStepAddress& at, const std::string& cmd, TALVENPosition to) {
  TALVEN_ASSERT_MAIN_THREAD();
  const std::string title = stepPickTitle(edit_.trackActionLabel(at.trackId, at.key), at.key, at.group, at.step);
  // The pick may outlive this tab (and a test's project): it holds the project weakly.
  QPointer<EditProject> edit(&edit_);
  // The address and command are copied into the callback, because the pick is answered later, when
  // the row that asked may show another step.
  TALVENMoveTarget::shared().begin(QString::fromStdString(title), to, [edit, at, cmd](TALVENPosition picked) {
    if (edit) applyPickedTarget(*edit, at, cmd, picked);
  });
  openMonitor();
}

void ReactTabModel::reloadPresets() {
  TALVEN_ASSERT_MAIN_THREAD();
  react_.presets.reload();
  // Counted up before the signal, so a listener already reads the new version.
  ++presetsVersion_;
  Q_EMIT presetsChanged();
}

void ReactTabModel::applyPreset(const TlvPreset& preset) {
  TALVEN_ASSERT_MAIN_THREAD();
  const EditTrack* current = currentObject();
  if (current == nullptr) return;
  // With every catalogue key in use and no row selected there is no key to
  // take: writing nothing keeps the trigger that a fallback key would overwrite.
  const std::optional<std::string> key = presetTargetKey(*current, selectedRow_);
  if (!key) return;
  const std::string id = current->id;  // the edit replaces the track the pointer shows
  editObject(id, [&](EditTrack& t) { t.actions[*key] = preset.seq; });
}
