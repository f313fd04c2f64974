/*
 * Changes DJ state for the screen and for MIDI controllers along one path. An operation typically
 * names its action to touched(), writes the deck, lane or master field, emits the change signal
 * and then calls the engine, a helper or a callback, so those called later read the new state. A
 * MIDI value arrives in a handler built by handlerFor, which scales it and calls the same public
 * operation inside runFromMidi. The crossfader position lives in engine_.lastXfade, and xfade()
 * reads it back for each mix. Play, gain and single lane changes are passed to the engine through
 * callbacks, which bindEngine fills.
 */
#include "dj/dj_model.h"

#include "core/player_state.h"
#include "dj/deck_viz.h"
#include "dj/dj_engine.h"
#include "dj/midi_service.h"
#include "platform/thread_checks.h"

#include <QPointer>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// How an action reads the value 0 … 1 of its MIDI row: a trigger acts above
// 0.5 only; unipolar passes v on, bipolar 2v − 1; a switch acts on every value,
// on above 0.5.
enum class ActionValue { trigger, unipolar, bipolar, toggle };

using ModelAction = std::function<void(DJModel& model, float value)>;

// The handler may outlive the model, so it checks the weak pointer on each call and does nothing
// once the model is gone. The action gets the model as an argument and need not capture it.
// Example: bipolar turns 0.25 into -0.5 and 0.5 into 0, while a trigger at exactly 0.5 does not
// fire.
TALVENMIDI::Handler handlerFor(ActionValue kind, const QPointer<DJModel>& model, ModelAction act) {
  return [kind, model, run = std::move(act)](float v) {
    if (!model) return;
    model->runFromMidi([&] {
      switch (kind) {
        case ActionValue::trigger:
          if (v > 0.5f) run(*model, v);
          return;
        case ActionValue::unipolar:
          run(*model, v);
          return;
        case ActionValue::bipolar:
          run(*model, 2.0f * v - 1.0f);
          return;
        case ActionValue::toggle:
          run(*model, v > 0.5f ? 1.0f : 0.0f);
          return;
      }
    });
  };
}

// The rule by which a learned row reads its message for an action of this kind.
const char* learnedMode(ActionValue kind) {
  // Bipolar shares "abs" with unipolar because the handler does the 2v - 1 scaling itself; the row
  // only has to deliver 0 … 1.
  switch (kind) {
    case ActionValue::trigger: return "trig";
    case ActionValue::toggle: return "toggle";
    default: return "abs";
  }
}

// The deck actions that set a parameter, in their order.
struct DJParamAction {
  const char* action;  // after "deck." + the slot's letter + "."
  ActionValue kind;
  const char* param;
};
// Read in both directions: registerMidiActions goes from action to param, setParam from param back
// to action. One row serves both, so a control moved on screen is learned with the same kind its
// handler uses.
constexpr std::array<DJParamAction, 8> kParamActions = {{
    {"tempo", ActionValue::bipolar, "tempo"},
    {"nudge", ActionValue::bipolar, "nudge"},
    {"gain", ActionValue::unipolar, "gain"},
    {"eq.hi", ActionValue::unipolar, "eqHi"},
    {"eq.mid", ActionValue::unipolar, "eqMid"},
    {"eq.lo", ActionValue::unipolar, "eqLo"},
    {"filter", ActionValue::bipolar, "filter"},
    {"morph.amt", ActionValue::unipolar, "morphAmt"},
}};

// A lane's offset is limited to 0 … 1, its width to 0.05 … 1.
float limitLaneOffset(float offset) { return std::clamp(offset, 0.0f, 1.0f); }
float limitLaneWidth(float width) { return std::max(std::min(width, 1.0f), 0.05f); }

// Decides which entries of the shared handler table unregisterMidiActions removes. An action
// registered under another prefix would stay behind in the table.
bool isDJActionName(const std::string& name) {
  return name.starts_with("deck.") || name.starts_with("mix.") || name.starts_with("group.");
}

}  // namespace

// Engine and MIDI service are kept as references and must outlive the model. The lanes start in
// the order of djGroups, with offset 0.5, width 0.3 and both flags off.
DJModel::DJModel(TALVENDJEngine& engine, TALVENMIDI& midi, QObject* parent)
    : QObject(parent), engine_(engine), midi_(midi) {
  a_.slot = DJSlot::a;
  b_.slot = DJSlot::b;
  for (const DJGroup& group : djGroups) lanes_.push_back({group.id, 0.5f, 0.3f, false, false});
}

float DJModel::xfade() const { return engine_.lastXfade; }

// One signal stands for the whole deck record, so callers finish writing all their fields before
// they publish.
void DJModel::publish(DJSlot slot) {
  if (slot == DJSlot::a)
    Q_EMIT aChanged();
  else
    Q_EMIT bChanged();
}

// Hands the engine its own last crossfader position again, so a change of lanes or deck leaves the
// fader where it was.
void DJModel::remix() { engine_.setMix(curve_, lanes_, xfade()); }

// There is no touched() call because registerMidiActions has no action for the curve.
void DJModel::setCurve(const std::string& curve) {
  TALVEN_ASSERT_MAIN_THREAD();
  curve_ = curve;
  Q_EMIT curveChanged();
}

void DJModel::transport(DJSlot slot, const std::string& action) {
  TALVEN_ASSERT_MAIN_THREAD();
  touched("deck." + djSlotText(slot) + "." + action, learnedMode(ActionValue::trigger));
  if (action == "play") {
    DJDeck& deck = deckOf(slot);
    deck.playing = !deck.playing;
    publish(slot);
    midi_.sendFeedback("deck." + djSlotText(slot) + ".playing", deck.playing ? 1.0f : 0.0f);
  }
  // Comes after the toggle because the callback from bindEngine reads deck(slot).playing. A
  // stopped deck is first set to playing, then the engine is told to play.
  if (onTransport) onTransport(slot, action);
}

// Several fields written in one edit give one signal. Nothing is offered to MIDI Learn.
void DJModel::editDeck(DJSlot slot, const std::function<void(DJDeck& deck)>& edit) {
  TALVEN_ASSERT_MAIN_THREAD();
  edit(deckOf(slot));
  publish(slot);
}

void DJModel::setParam(DJSlot slot, const std::string& name, float value) {
  TALVEN_ASSERT_MAIN_THREAD();
  // A name without a row is still stored and passed on, it just has no action to learn. Example:
  // "eqHi" on slot a is offered as "deck.a.eq.hi" with mode "abs".
  const auto param = std::ranges::find(kParamActions, name, [](const DJParamAction& p) { return std::string(p.param); });
  if (param != kParamActions.end())
    touched("deck." + djSlotText(slot) + "." + param->action, learnedMode(param->kind));
  deckOf(slot).setParam(name, value);
  publish(slot);
  if (onParam) onParam(slot, name, value);
}

void DJModel::setViz(DJSlot slot, const std::optional<std::string>& mode, std::optional<bool> pump,
                     const std::optional<std::string>& hex) {
  TALVEN_ASSERT_MAIN_THREAD();
  if (mode) touched("deck." + djSlotText(slot) + ".viz." + *mode, learnedMode(ActionValue::trigger));
  if (pump) touched("deck." + djSlotText(slot) + ".viz.pump", learnedMode(ActionValue::toggle));
  DJDeck& deck = deckOf(slot);
  if (mode) deck.vizMode = *mode;
  if (pump) deck.vizPump = *pump;
  if (hex) deck.vizHex = *hex;
  publish(slot);
  // Passes the deck's complete setting, not only the fields given. A call with just the pump
  // therefore keeps the mode and colour stored earlier.
  setDeckViz(slot, deck.vizMode, deck.vizHex, deck.vizPump);
}

void DJModel::setMorph(DJSlot slot, const std::string& shape) {
  TALVEN_ASSERT_MAIN_THREAD();
  touched("deck." + djSlotText(slot) + ".morph." + shape, learnedMode(ActionValue::trigger));
  DJDeck& deck = deckOf(slot);
  deck.morph = shape;
  // An amount already above 0 survives a change of shape: 0.4 stays 0.4, while 0 becomes 1 so that
  // the new shape has an effect.
  if (shape != "none" && deck.morphAmt <= 0) deck.morphAmt = 1;
  if (shape == "none") deck.morphAmt = 0;
  publish(slot);
  applyDeckMorph(slot, deck.morph, deck.morphAmt, engine_.mixer());
  if (onMorph) onMorph(slot, deck.morph, deck.morphAmt);
}

void DJModel::setXfade(float value) {
  TALVEN_ASSERT_MAIN_THREAD();
  touched("mix.xfade", learnedMode(ActionValue::unipolar));
  const float limited = std::min(value, 1.0f);
  // Must be written before the signal and remix(), since both get the position through xfade().
  // Example: 1.3 is stored as 1 and -0.2 as 0, and onXfade receives the limited value too.
  engine_.lastXfade = limited < 0 ? 0 : limited;
  Q_EMIT xfadeChanged();
  remix();
  if (onXfade) onXfade(xfade());
}

void DJModel::setLane(const std::string& id, std::optional<float> offset, std::optional<float> width) {
  TALVEN_ASSERT_MAIN_THREAD();
  const auto lane = std::find_if(lanes_.begin(), lanes_.end(), [&id](const DJGroupLane& l) { return l.id == id; });
  // Leaves before touched(), so an unknown lane is not offered to MIDI Learn either.
  if (lane == lanes_.end()) return;
  if (offset) touched("group." + id + ".offset", learnedMode(ActionValue::unipolar));
  if (width) touched("group." + id + ".width", learnedMode(ActionValue::unipolar));
  if (offset) lane->offset = limitLaneOffset(*offset);
  if (width) lane->width = limitLaneWidth(*width);
  Q_EMIT lanesChanged();
  // There is no remix() here: the new mix is requested by the callback that bindEngine puts into
  // onLane. The callback gets both stored values, even if only one was changed.
  if (onLane) onLane(id, lane->offset, lane->width);
}

void DJModel::setLanes(DJGroupLanes lanes) {
  TALVEN_ASSERT_MAIN_THREAD();
  // The list was taken by value, so the limits are applied to a private copy before it replaces
  // the lanes. Afterwards setLane finds only the ids contained in this list.
  for (DJGroupLane& lane : lanes) {
    lane.offset = limitLaneOffset(lane.offset);
    lane.width = limitLaneWidth(lane.width);
  }
  lanes_ = std::move(lanes);
  Q_EMIT lanesChanged();
  remix();
}

void DJModel::setMaster(float value) {
  TALVEN_ASSERT_MAIN_THREAD();
  touched("mix.master", learnedMode(ActionValue::unipolar));
  master_ = value;
  Q_EMIT masterChanged();
  // What the master fader shows is what the output plays.
  talvenSetOutputVolume(value);
}

float DJModel::laneGain(const std::string& id, DJSlot slot) const {
  return djLaneGain(lanes_, curve_, xfade(), id, slot);
}

void DJModel::refreshDeck(DJSlot slot) {
  TALVEN_ASSERT_MAIN_THREAD();
  const auto loaded = engine_.decks.find(slot);
  if (loaded == engine_.decks.end()) return;
  DJDeck& deck = deckOf(slot);
  deck.title = loaded->second.title;
  deck.dur = loaded->second.duration;
  // A loaded entry without deck data counts as 0 objects.
  deck.objects = loaded->second.deck ? static_cast<int64_t>(loaded->second.deck->keys.size()) : 0;
  deck.format = "TLV";
  // Set directly instead of through transport(), so neither the callback nor the MIDI feedback
  // runs.
  deck.playing = false;
  deck.refusal.clear();
  publish(slot);
  remix();
}

void DJModel::refuseLoad(DJSlot slot, const std::string& errorKey) {
  TALVEN_ASSERT_MAIN_THREAD();
  deckOf(slot).refusal = errorKey;
  publish(slot);
}

// Replaces whatever the three callbacks held and leaves onMorph, onXfade and onLoad alone. The
// model is held weakly, but the engine is captured by reference and must outlive the callbacks.
void DJModel::bindEngine(TALVENDJEngine& engine) {
  TALVEN_ASSERT_MAIN_THREAD();
  const QPointer<DJModel> self(this);
  onTransport = [self, &engine](DJSlot slot, const std::string& action) {
    if (!self || action != "play") return;
    engine.setPlaying(slot, self->deck(slot).playing);
  };
  onParam = [self, &engine](DJSlot slot, const std::string& name, float value) {
    // Other parameters, such as tempo or filter, end here. A gain is set on the engine first and
    // then followed by a new mix.
    if (!self || name != "gain") return;
    engine.setGain(slot, value);
    engine.setMix(self->curve_, self->lanes_, self->xfade());
  };
  onLane = [self, &engine](const std::string&, float, float) {
    if (!self) return;
    engine.setMix(self->curve_, self->lanes_, self->xfade());
  };
}

// Collects the actions under their full names, such as "deck.a.eq.hi", and then moves them into
// the table. The lambdas own their strings and receive the model from handlerFor, so none of them
// keeps a pointer to it.
void DJModel::registerMidiActions() {
  TALVEN_ASSERT_MAIN_THREAD();
  const QPointer<DJModel> self(this);
  std::vector<std::pair<std::string, TALVENMIDI::Handler>> actions;
  const auto add = [&](std::string name, ActionValue kind, ModelAction act) {
    actions.emplace_back(std::move(name), handlerFor(kind, self, std::move(act)));
  };
  for (const DJSlot slot : djSlots) {
    const std::string deck = "deck." + djSlotText(slot) + ".";
    for (const char* action : {"play", "cue", "sync"})
      add(deck + action, ActionValue::trigger,
          [slot, act = std::string(action)](DJModel& m, float) { m.transport(slot, act); });
    for (const DJParamAction& param : kParamActions)
      add(deck + param.action, param.kind,
          [slot, name = std::string(param.param)](DJModel& m, float v) { m.setParam(slot, name, v); });
    add(deck + "viz.pump", ActionValue::toggle,
        [slot](DJModel& m, float on) { m.setViz(slot, std::nullopt, on > 0.5f, std::nullopt); });
    for (const char* mode : {"level", "deck"})
      add(deck + "viz." + mode, ActionValue::trigger,
          [slot, viz = std::string(mode)](DJModel& m, float) { m.setViz(slot, viz, std::nullopt, std::nullopt); });
    for (const DJMorphShape& shape : djMorphShapes)
      add(deck + "morph." + shape.id, ActionValue::trigger,
          [slot, id = shape.id](DJModel& m, float) { m.setMorph(slot, id); });
  }
  add("mix.xfade", ActionValue::unipolar, [](DJModel& m, float v) { m.setXfade(v); });
  add("mix.master", ActionValue::unipolar, [](DJModel& m, float v) { m.setMaster(v); });
  for (const DJGroup& group : djGroups) {
    add("group." + group.id + ".offset", ActionValue::unipolar,
        [id = group.id](DJModel& m, float v) { m.setLane(id, v, std::nullopt); });
    add("group." + group.id + ".width", ActionValue::unipolar,
        [id = group.id](DJModel& m, float v) { m.setLane(id, std::nullopt, v); });
  }
  // Handlers under other names stay untouched. From here on touched() finds these names and can
  // offer them to MIDI Learn.
  for (auto& [name, handler] : actions) TALVENMIDI::handlers()[name] = std::move(handler);
}

void DJModel::runFromMidi(const std::function<void()>& operation) {
  // Restores the earlier value instead of writing false, so a nested call does not end the outer
  // one's MIDI state.
  const bool before = std::exchange(fromMidi_, true);
  operation();
  fromMidi_ = before;
}

void DJModel::touched(const std::string& action, const char* mode) {
  // Only the actions a controller can drive are targets: the DJ tab's, while it shows.
  if (fromMidi_ || !TALVENMIDI::handlers().contains(action)) return;
  midi_.learnAction(action, mode);
}

// Works on the shared table and so removes the DJ actions of whichever model registered them.
// After that touched() offers nothing until they are registered again.
void DJModel::unregisterMidiActions() {
  TALVEN_ASSERT_MAIN_THREAD();
  std::erase_if(TALVENMIDI::handlers(), [](const auto& entry) { return isDJActionName(entry.first); });
}
