#pragma once
// The engine behind the DJ tab's two decks, "a" (left) and "b" (right). A deck
// is a .tlv package whose tracks stream as keyed objects in the voice mixer:
// the engine unpacks and opens a package off the main thread, installs it into
// the mixer, sorts its objects into stem groups, starts and stops decks, keeps
// their gains and unloads them. It renders nothing itself; it only adds,
// removes and re-weights mixer objects by the crossfade law.
//
// Threads: main thread only (asserted), except the background part of a load,
// which touches no engine state and hands its result back to the main thread.
#include "dj/dj_slot.h"
#include "dj/mix_law.h"
#include "player/deck.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QTimer;
class TALVENStreamEngine;
class TALVENVoiceMixer;

// One loaded deck. `groups` and `base` have two entries per track: its key and
// its key followed by "#R".
struct TLVDJDeck {
  DJSlot slot = DJSlot::a;
  QString url;  // the package file
  QString dir;  // its unpacked folder in the player cache
  std::optional<TALVENDeck> deck;
  std::map<std::string, std::string> groups;  // object key → "drums", "bass", "vocal", "atmo"
  std::map<std::string, float> base;          // object key → track gain × normalisation gain
  std::string title;                          // file name without extension
  double duration = 0;                        // seconds
  double startSec = 0;                        // mixer seconds where the stems begin
  bool muted = true;                          // stopped
  float gain = 0;                             // userGain while playing, 0 while stopped
  float userGain = 0.8f;                      // 0 … 1
};

// What the engine works on. The shared engine uses the shared mixer, disk
// streamer and transport and the steady clock; tests hand in their own.
struct TALVENDJServices {
  TALVENVoiceMixer* mixer = nullptr;
  TALVENStreamEngine* streams = nullptr;
  std::function<void()> play;             // starts the mixer's transport
  std::function<double()> clock;          // monotonic seconds
};

// Where the crossfader starts: in the middle, both decks at the same level.
inline constexpr float djCentreXfade = 0.5f;

// Error keys a load completes with; "" is success.
inline const std::string djErrNotTLV = "dj_err_not_tlv";
inline const std::string djErrBusy = "dj_err_busy";
inline const std::string djErrUnpack = "dj_err_unpack";
inline const std::string djErrLoad = "dj_err_load";
// A load the tab hand-over overtook: it installs nothing.
inline const std::string djErrLeft = "dj_err_left";

// The group of a stem by the words of its name: the first group ("drums",
// "bass", "vocal") with a word contained in the lower-cased text, else "atmo".
std::string classifyStemName(const std::string& text);

// Object key → group, and object key → track gain, of an unpacked package
// under a key prefix; both empty when its spatial.json does not decode.
struct TLVDeckGrouping {
  std::map<std::string, std::string> groups;
  std::map<std::string, float> gains;
};
TLVDeckGrouping groupDeckObjects(const QString& folder, const std::string& prefix);

// The gain that brings a deck measured at `lufs` to the target, divided by the
// gain the mixer already applies to its whole output (at least 0.001); 1
// without a measurement. A measurement at or below -70 LUFS counts as unity.
float deckNormalizationGain(std::optional<float> lufs, float target_lufs, float outputGain);

class TALVENDJEngine {
 public:
  using Completion = std::function<void(const std::string& errorKey)>;

  explicit TALVENDJEngine(TALVENDJServices services);
  ~TALVENDJEngine();
  TALVENDJEngine(const TALVENDJEngine&) = delete;
  TALVENDJEngine& operator=(const TALVENDJEngine&) = delete;

  // Loads a package into a slot: the extension test ("tlv", any case), then the
  // busy test, both completing at once; otherwise the slot is loading, the
  // prefix "DJ" + slot upper-cased + serial + "/" is taken, serial grows, and
  // the package is unpacked and opened on the pool and installed here.
  void load(const QString& packageURL, DJSlot slot, Completion completion = {});
  // The background part of a load (any thread): unpack, open, normalisation.
  // Its result goes back to the main thread to finishLoad or installDeck.
  // A result of a generation older than the engine's (see clearDJDecks) only
  // completes with "dj_err_left".
  void prepareDeck(const QString& packageURL, DJSlot slot, const std::string& prefix,
                   Completion completion, uint64_t generation);
  void finishLoad(DJSlot slot, const std::string& errorKey, const Completion& completion);
  // The opened package joins the mixer beside the slot's deck, which leaves
  // only once the new one is in; a package none of whose stems got into the
  // mixer is a failed load ("dj_err_load") and the old deck stays.
  void installDeck(DJSlot slot, const TALVENDeckOpening& opened, const QString& packageURL,
                   const QString& folder, const Completion& completion, float normalization);
  // Removes the slot's objects from the mixer and the streamer, and its balls.
  void eject(DJSlot slot);
  // The tab hand-over's reset: no decks, no loads under way; a load whose
  // background part is still running installs nothing when it returns.
  void clearDJDecks();
  void setPlaying(DJSlot slot, bool playing);
  void setGain(DJSlot slot, float gain);
  bool isLoaded(DJSlot slot) const;
  bool isPlaying(DJSlot slot) const;
  DJSlot suggestSlot() const;
  int64_t groupObjectCount(const std::string& group, DJSlot slot) const;

  // The mix: setMix stores its inputs and applies them now, or within 1/30 s
  // when a mix was applied less than 1/30 s ago (a timer then applies the
  // latest inputs once per period and stops at its first idle tick).
  void setMix(const std::string& curve, const std::vector<DJGroupLane>& lanes, float crossfader);
  void mixTick();
  // Every deck object's gain from the stored inputs, written into the mixer.
  void applyMix();
  bool mixTimerRunning() const { return mixTimer_ != nullptr; }
  // The mixer the decks play in (a deck morph moves their objects there).
  TALVENVoiceMixer& mixer() const { return *services_.mixer; }

  // State (main thread).
  std::map<DJSlot, TLVDJDeck> decks;
  int64_t serial = 0;
  std::set<DJSlot> loading;
  float lastXfade = djCentreXfade;  // the crossfader: its one home; the DJ model shows it and sets it
  std::string lastCurve = "power";
  std::vector<DJGroupLane> lastLanes;
  double lastMixAt = 0;
  bool mixPending = false;

 private:
  // Takes a deck's objects out of the mixer and its sources out of the streamer.
  void removeDeckObjects(const std::vector<std::string>& keys);
  void remix() { setMix(lastCurve, lastLanes, lastXfade); }

  TALVENDJServices services_;
  std::unique_ptr<QTimer> mixTimer_;
  // Bumped by clearDJDecks: a load of an older generation installs nothing.
  uint64_t loadGeneration_ = 0;
  // Held weakly by background work: gone with the engine.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
