#pragma once
// The one state behind the DJ tab: both decks as shown, the crossfader, its
// curve, the master level and the stem-group lanes. Every control of the tab and
// every DJ MIDI action changes DJ state through these operations; they publish
// the model first, then drive the deck engine, the decks' balls and morph and
// the MIDI feedback. Main thread only (asserted).
#include "dj/dj_deck.h"
#include "dj/mix_law.h"

#include <QObject>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class TALVENDJEngine;
class TALVENMIDI;

using DJGroupLanes = std::vector<DJGroupLane>;

class DJModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(DJDeck a READ a NOTIFY aChanged)
  Q_PROPERTY(DJDeck b READ b NOTIFY bChanged)
  Q_PROPERTY(float xfade READ xfade NOTIFY xfadeChanged)
  Q_PROPERTY(std::string curve READ curve NOTIFY curveChanged)
  Q_PROPERTY(float master READ master NOTIFY masterChanged)
  Q_PROPERTY(float masterL READ masterL NOTIFY masterLChanged)
  Q_PROPERTY(float masterR READ masterR NOTIFY masterRChanged)
  Q_PROPERTY(DJGroupLanes lanes READ lanes WRITE setLanes NOTIFY lanesChanged)

 public:
  // A model over the engine its crossfader, loads and morphs act on, and the
  // MIDI service its feedback goes through (the program's: the shared ones).
  DJModel(TALVENDJEngine& engine, TALVENMIDI& midi, QObject* parent = nullptr);

  const DJDeck& a() const { return a_; }
  const DJDeck& b() const { return b_; }
  const DJDeck& deck(DJSlot slot) const { return slot == DJSlot::a ? a_ : b_; }
  // The engine keeps the crossfader (its last mix request); the model shows it.
  float xfade() const;
  const std::string& curve() const { return curve_; }
  // Any text other than "linear" and "cut" acts as "power". Stored only: the
  // sound follows at the next mix.
  void setCurve(const std::string& curve);
  float master() const { return master_; }
  float masterL() const { return masterL_; }
  float masterR() const { return masterR_; }
  const DJGroupLanes& lanes() const { return lanes_; }

  // "play" toggles the deck's playing and sends its feedback; every action
  // then goes to onTransport.
  void transport(DJSlot slot, const std::string& action);
  // Changes the slot's deck record in place and publishes it: the fields a deck
  // panel writes itself (tempo range, pitch lock, motion sync), no callback.
  void editDeck(DJSlot slot, const std::function<void(DJDeck& deck)>& edit);
  // Stores through DJDeck::setParam, then hands the value as given to onParam.
  void setParam(DJSlot slot, const std::string& name, float value);
  // Stores the given fields, then shows the deck's balls by its setting.
  void setViz(DJSlot slot, const std::optional<std::string>& mode, std::optional<bool> pump,
              const std::optional<std::string>& hex);
  // A shape with the amount at 0 gets amount 1; "none" gets 0. Moves the deck's objects.
  void setMorph(DJSlot slot, const std::string& shape);
  // The crossfader, limited to 0 … 1, handed to the engine's mix.
  void setXfade(float value);
  // The lane's offset limited to 0 … 1 and width to 0.05 … 1; an unknown lane
  // changes nothing and calls nothing.
  void setLane(const std::string& id, std::optional<float> offset, std::optional<float> width);
  // Replaces every lane, kills included (offsets and widths limited as above),
  // publishes them and hands the mix to the engine. Calls no callback.
  void setLanes(DJGroupLanes lanes);
  // The master level as given, and the output's master volume (limited to 0 … 1).
  void setMaster(float value);
  // The lane's gain on the slot's deck: 0 for a killed deck or an unknown
  // lane. No side effects.
  float laneGain(const std::string& id, DJSlot slot) const;
  // Copies the engine's loaded deck of the slot into its record (nothing when
  // the slot holds none) and re-mixes, so the new objects get their gains.
  // A refusal shown on the deck goes.
  void refreshDeck(DJSlot slot);
  // The deck shows why a load into it was refused (the error key); the deck
  // loaded before, if any, stays as it was.
  void refuseLoad(DJSlot slot, const std::string& errorKey);
  // Fills onTransport ("play" starts or stops the deck), onParam ("gain") and
  // onLane, each holding the model weakly.
  void bindEngine(TALVENDJEngine& engine);
  // The 70 DJ actions in the MIDI handler table, each holding the model weakly;
  // registering again replaces them.
  void registerMidiActions();
  // Removes every handler whose name begins with "deck.", "mix." or "group.".
  static void unregisterMidiActions();
  // Runs an operation for a MIDI action: what it changes is no control moved
  // on screen, so MIDI Learn takes no target from it.
  void runFromMidi(const std::function<void()>& operation);

  std::function<void(DJSlot slot, const std::string& action)> onTransport;
  std::function<void(DJSlot slot, const std::string& name, float value)> onParam;
  std::function<void(DJSlot slot, const std::string& shape, float amount)> onMorph;
  std::function<void(float xfade)> onXfade;
  std::function<void(const std::string& id, float offset, float width)> onLane;
  std::function<void(DJSlot slot)> onLoad;

 Q_SIGNALS:
  void aChanged();
  void bChanged();
  void xfadeChanged();
  void curveChanged();
  void masterChanged();
  void masterLChanged();
  void masterRChanged();
  void lanesChanged();

 private:
  DJDeck& deckOf(DJSlot slot) { return slot == DJSlot::a ? a_ : b_; }
  void publish(DJSlot slot);
  void remix();
  // An operation the user did on screen reaches MIDI Learn as its DJ action
  // with the value rule a learned row reads it by.
  void touched(const std::string& action, const char* mode);

  TALVENDJEngine& engine_;
  TALVENMIDI& midi_;
  DJDeck a_;
  DJDeck b_;
  std::string curve_ = "power";
  float master_ = 0.85f;
  float masterL_ = 0;
  float masterR_ = 0;
  DJGroupLanes lanes_;
  bool fromMidi_ = false;  // an operation of a MIDI action is running
};
