#pragma once
// The state of the reaction editor tab and what its controls do: the object
// the user picked and its selection rules, the reactive switch, the delete
// confirmation, the test pads (impulses fired and values held on the trigger
// bus, or through the rehearsal while one runs), the free key field, panic,
// and the presets put under the selected trigger. It keeps no copy of the
// reactions: every query reads the project as it is now, and every edit goes
// straight into it, marked dirty and pushed live. The state starts afresh
// each time the tab is shown. Main thread only.
#include "project/edit_track.h"
#include "react/react_services.h"
#include "react/step_writers.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class EditProject;
struct TlvPreset;

class ReactTabModel : public QObject {
  Q_OBJECT
 public:
  static constexpr double impulse_s = 0.08;  // an impulse outside a rehearsal
  static constexpr double flash_s = 0.15;    // a fired pad stays lit
  static constexpr double initialTestAmount = 0.9;

  struct Services {
    // Whether the project plays (the studio's one playing state).
    std::function<bool()> isPlaying;
    // Opens the program's window with the id.
    std::function<void(const QString& id)> openWindow;
    // Runs work on the main thread delay_ms from now; timers unless a test steps them.
    std::function<void(double delay_ms, std::function<void()> work)> runLater;
  };

  ReactTabModel(EditProject& edit, const ReactServices& react, Services services, QObject* parent = nullptr);

  EditProject& edit() const { return edit_; }
  TALVENReactAudition& audition() const { return react_.audition; }
  TALVENPresetLibrary& presets() const { return react_.presets; }

  // ---- The objects ----
  // The project's tracks of type "spatial_object", in project order.
  std::vector<const EditTrack*> reactObjects() const;
  // The picked object, else the first listed one; none without objects.
  const EditTrack* currentObject() const;
  bool isCurrentObject(std::string_view id) const;
  const std::optional<std::string>& selectedTrack() const { return selectedTrack_; }
  // A click on a row: that object, its first trigger row.
  void pickObject(const std::string& id);
  // The up (−1) or down (+1) arrow of the object list.
  void arrow(int step);
  int64_t selectedRow() const { return selectedRow_; }
  void setSelectedRow(int64_t row);

  // The reactive flag of the object shown (by id), through the track list;
  // nothing when its track is gone.
  void setReactive(const std::string& id, bool on);

  // ---- The trigger and rule lists of the current object ----
  // Its trigger keys (the keys of its sequences) in ascending order.
  std::vector<std::string> triggerKeys() const;
  // The key whose condition and steps are open; at most one.
  const std::optional<std::string>& expandedThresh() const { return expandedThresh_; }
  // The gear of a row: opens its key, or closes it when it is open.
  void toggleExpanded(const std::string& key);
  // The up (−1) or down (+1) arrow within the keys, held at the ends; nothing without keys.
  void moveSelectedRow(int step);
  // Removes the selected key's steps at once (a definition under the key
  // stays) and selects the row above; nothing when no row is selected.
  void deleteSelectedTrigger();
  // A catalogue key is still free for a new trigger.
  bool canAddTrigger() const;
  // The next free catalogue key with the first preset's steps (an empty
  // sequence without presets), selected.
  void addTrigger();
  // The preset's steps, labelled with its id, under the key; an id no preset
  // has changes nothing.
  void applyRowPreset(const std::string& key, const std::string& presetID);
  // Stops the rehearsal of the current object, or starts one.
  void toggleRehearsal();
  // Seconds since the current object's sequence started on the rehearsal's
  // clock; −1 while it is not rehearsed or runs no sequence.
  double rehearsedSequenceElapsed() const;
  // Appends the rule "sensor.tilt" → "radius", 1, "lin".
  void addRule();

  // ---- Delete confirmation ----
  const std::optional<std::string>& confirmDelete() const { return confirmDelete_; }
  // Asks to delete the current object's sequence of the key.
  void requestDelete(const std::string& key);
  // The alert's answer: confirmed removes the key from the `actions` of the
  // object it was asked for (its definition in `triggers` stays); nothing when
  // that object is gone meanwhile. The question ends either way.
  void answerDelete(bool confirmed);

  // ---- Shown and left ----
  // The tab comes on screen: the state from its initial values, then the first object picked.
  void shown();
  // The tab goes away: the rehearsal stops, the bus and the scene's claims are emptied.
  void left();

  // ---- Test pads and the test row ----
  double testAmount() const { return testAmount_; }
  void setTestAmount(double amount);
  const std::string& heldTrigger() const { return heldTrigger_; }
  const std::string& pulseKey() const { return pulseKey_; }
  const std::string& appKey() const { return appKey_; }
  void setAppKey(std::string text);
  // A pad is lit while held or flashing.
  bool isPadLit(std::string_view key) const { return key == heldTrigger_ || key == pulseKey_; }

  void firePulse(const std::string& key);
  void holdPad(const std::string& key);
  void releasePad();
  // An impulse pad fires; the held value pad is released; another value pad is held.
  void padAction(const std::string& key);
  void fireAppKey();
  // Empties the bus and the scene's claims and lets go of the held pad;
  // running sequences, the rehearsal and a flashing pad stay.
  void panic();
  void openMonitor();
  // Starts the pick of a move step's target on the shared move target, titled
  // after the sequence and the step's place, from the step's target, and opens
  // the space monitor; the accepted position goes to the step at the address
  // while it still has the command (applyPickedTarget).
  void pickStepTargetInSpace(const TlvStepAddress& at, const std::string& cmd, TALVENPosition to);

  // ---- Presets ----
  int64_t presetsVersion() const { return presetsVersion_; }
  void reloadPresets();
  // The preset's steps under the selected trigger of the current object, else
  // under the next free key; nothing when there is neither.
  void applyPreset(const TlvPreset& preset);

 Q_SIGNALS:
  // Anything the tab shows changed: its state, the project or the rehearsal.
  void changed();
  // The picked object changed to an id: its row scrolls into view.
  void selectedTrackChanged();
  // A delete confirmation began or ended.
  void confirmDeleteChanged();
  void presetsChanged();

 private:
  void selectTrack(std::optional<std::string> id);
  void endImpulse(const std::string& key);
  void endPulse(const std::string& key);
  // Edits the object's track where it stands, then marks dirty and pushes;
  // nothing when no track has the id.
  void editObject(const std::string& id, const std::function<void(EditTrack&)>& edit);

  EditProject& edit_;
  ReactServices react_;
  Services services_;

  std::optional<std::string> selectedTrack_;
  int64_t selectedRow_ = 0;
  double testAmount_ = initialTestAmount;
  std::string heldTrigger_;
  std::string pulseKey_;
  std::string appKey_;
  std::optional<std::string> confirmDelete_;
  std::optional<std::string> expandedThresh_;
  std::string confirmDeleteObject_;  // the object the question is about
  int64_t presetsVersion_ = 0;
};
