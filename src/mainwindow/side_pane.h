#pragma once
// The create workspace's side pane, top to bottom: the "TRACKS" header with
// the search field, the track list at the list height of the view state, its
// splitter, the picker between the inspector and the reactor view, the panel
// it picks (the inspector of the selected track, a hint while none is
// selected, or the reactor view) and the master meters. The pane keeps no
// state of its own: the search text, list height and picked panel live in the
// view state, the selection in the project. Main thread only.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "project/edit_track.h"

class EditProject;
class MasterSection;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class SpeakerRig;
class StudioContentState;
class StudioModel;
class TALVENDivider;
class TrackFilterModel;
class TrackListView;
struct InspectorPanelInputs;

class EditSidePane : public QWidget {
  Q_OBJECT
 public:
  // The list's splitter: range, reset and arrow step, in points.
  static constexpr double kListMin = 90, kListMax = 520, kListReset = 240, kListStep = 16;
  // The panels the picker offers: (label key, value of sideMode).
  static constexpr std::pair<const char*, const char*> kModes[] = {{"inspector", "inspector2"},
                                                                   {"reactor", "reactor"}};
  enum class Panel { hint, inspector, reactor };

  // trackRows: the track list's rows; inspectorInputs: the inspector's inputs
  // apart from the track, from the main view.
  EditSidePane(StudioContentState& state, EditProject& edit, StudioModel& model, SpeakerRig& rig,
               std::unique_ptr<TrackFilterModel> trackRows,
               std::function<InspectorPanelInputs(const EditTrack&)> inspectorInputs, QWidget* parent = nullptr);

  TrackListView& list() { return *list_; }
  QLineEdit& searchField() { return *search_; }
  QToolButton& clearButton() { return *clear_; }
  TALVENDivider& splitter() { return *splitter_; }
  QAbstractButton* modeButton(const QString& sideMode) const;
  MasterSection& masterSection() { return *master_; }
  Panel panel() const { return panel_; }
  QWidget* panelWidget() const { return panelWidget_; }

  // The track whose id is the project's selection, or none (also for an id no track has).
  std::optional<EditTrack> selectedTrack() const;
  // The tap on a row: the track becomes the project's selection, which tells the selection slot.
  void selectTrack(const QString& trackId);

 private:
  void showPanel();
  void applyTextsAndColours();

  StudioContentState& state_;
  EditProject& edit_;
  StudioModel& model_;
  SpeakerRig& rig_;
  std::function<InspectorPanelInputs(const EditTrack&)> inspectorInputs_;
  QLabel* title_;
  QWidget* searchBox_;
  QLabel* magnifier_;
  QLineEdit* search_;
  QToolButton* clear_;
  TrackListView* list_;
  TALVENDivider* splitter_;
  QWidget* picker_;
  QScrollArea* panelArea_;
  MasterSection* master_;
  Panel panel_ = Panel::hint;
  QWidget* panelWidget_ = nullptr;
  std::optional<std::string> shownTrack_;  // the id of the inspector's track
};
