#pragma once
// The main window's root view: the tab bar above the content of the main tab
// shown (the welcome page, the tabs of other folders, the coming-soon page,
// the create workspace or the reaction editor), the loading card above
// everything while the project opens, the speaker-rig sheet, and the room and
// object balls of the 3D scenes kept in step with the editing project. It owns
// the window's view state. Main thread.
#include "mainwindow/studio_content_state.h"
#include "mixer/output_engine.h"
#include "mainwindow/timeline_seek.h"

#include <QList>
#include <QUrl>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CreateWorkspace;
class EditProject;
class EditSidePane;
class LoadingOverlay;
class MainToolbar;
class QDialog;
class QStackedWidget;
class ShellSpaceMonitor;
class SpeakerRig;
class StudioModel;
class StudioContentView;
class StudioKeyMonitor;
class StudioPlayGlue;
class StudioTabBar;
class TALVENWarningChip;
class TALVENPrefs;
class TrackFilterModel;

// What the root view reaches outside the shared objects: the playback engine
// and the voice mixer's transport for seeks, play and the hand-over of the
// editing project, and the space monitor whose balls it keeps. The composition
// root gives the program's; tests give recorders. An empty one does nothing.
struct StudioContentServices {
  std::function<void(double time_s)> seekEngine;
  std::function<void(int64_t frame)> seekMixer;
  std::function<void()> feedVoiceMixer;  // the engine's feed, which first runs the pre-feed slot
  std::function<void()> closeEngine;
  std::function<int64_t()> mixerObjectCount;  // objects the mixer holds; 0 after a reset
  std::function<int64_t()> mixerPlayhead;     // frames at 48 kHz
  std::function<void()> mixerPlay;
  std::function<void()> mixerPause;  // the playhead stays
  std::function<void()> mixerStop;   // back to the restart point
  std::function<void()> mixerResetObjects;
  std::function<void(const std::string& trackId, bool muted, bool solo, bool enabled)> mixerSetTrackFlags;
  std::function<void()> stopDiskStreamer;  // ends its thread and drops every source
  // After playback stopped and the motion state was reset for a project open
  // or new: what observes the project (the reaction receiver) binds to it again.
  std::function<void(EditProject& edit)> bindProject;
  std::function<void(const QString& id)> openWindow;  // the application's window with the id
  // The track list's rows over the project: its tracks as the search lets them through.
  std::function<std::unique_ptr<TrackFilterModel>(EditProject& edit)> trackRows;
  // The main 3D view, while it lives, looks through the scene's camera again; empty without one.
  std::function<void()> lookThroughSceneCamera;
  // Fills the program's command and event slots with this view's handlers; when it first shows.
  std::function<void(StudioContentView& view)> registerSlots;
  // The application's termination request, the road Ctrl+Q takes: the quit
  // guard decides, and an allowed quit ends the program with status 0.
  std::function<void()> requestQuit;
  // What the output's warning chip shows: no audio server, a rig wider than the device.
  std::function<TALVENOutputCondition()> outputCondition;
  ShellSpaceMonitor* spaceMonitor = nullptr;  // outlives the view
};

class StudioContentView : public QWidget {
  Q_OBJECT
 public:
  StudioContentView(EditProject& edit, StudioModel& model, TALVENPrefs& prefs, SpeakerRig& rig,
                    StudioContentServices services, QWidget* parent = nullptr);

  StudioContentState& state() { return state_; }
  EditProject& edit() { return edit_; }
  StudioModel& model() { return model_; }
  TALVENPrefs& prefs() { return prefs_; }
  const StudioContentServices& services() const { return services_; }
  // The hand-over of the editing project to the player.
  StudioPlayGlue& glue() { return *glue_; }
  // The keyboard monitor the slot registration installs once.
  StudioKeyMonitor& keyMonitor() { return *keyMonitor_; }
  StudioTabBar& tabBar() { return *tabBar_; }
  CreateWorkspace& workspace() { return *workspace_; }
  EditSidePane& sidePane() { return *sidePane_; }
  MainToolbar& toolbar() { return *toolbar_; }
  TALVENWarningChip& outputWarningChip() { return *warningChip_; }
  LoadingOverlay& loadingOverlay() { return *overlay_; }
  // The content under the tab bar now.
  QWidget* content() const;
  // The open speaker-rig sheet, or none.
  QDialog* rigSheet() const { return rigSheet_; }

  // The timeline's seek: in mode "edit" the project loaded first when nothing
  // is prepared, the renderer to the time (at most the package end), the
  // mixer to its frame.
  void seek(double time_s);
  // Rebuilds the main scene's room from the world settings.
  void buildWorld();
  // Both scenes' object balls from the project; the engine's positions.
  void syncObjectsToScenes();
  // One track's position to the engine and its ball.
  void pushTrackPosition(const std::string& trackId);

 protected:
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void showContent();
  // A tab built on entry: the one shown, else a new one from the builder (the
  // placeholder with the title key without one), added to the host.
  QWidget* enteredTab(QWidget*& tab, const std::function<QWidget*()>& builder, const char* titleKey);
  void rebuildWorldWhenChanged();
  void presentRigSheet();
  void applyColours();

  EditProject& edit_;
  StudioModel& model_;
  TALVENPrefs& prefs_;
  SpeakerRig& rig_;
  StudioContentServices services_;
  StudioContentState state_;
  QWidget* tabRow_;
  StudioTabBar* tabBar_;
  QStackedWidget* host_;
  QWidget* welcome_;
  QWidget* dj_;
  // The tabs built on entry and ended on leaving: only while shown.
  QWidget* convert_ = nullptr;
  QWidget* tools_ = nullptr;
  QWidget* perform_;
  QWidget* play_;
  QWidget* react_;
  CreateWorkspace* workspace_;
  EditSidePane* sidePane_;
  MainToolbar* toolbar_;
  TALVENWarningChip* warningChip_;
  LoadingOverlay* overlay_;
  StudioPlayGlue* glue_;
  StudioKeyMonitor* keyMonitor_;
  QDialog* rigSheet_ = nullptr;
  std::string builtWorldKey_;  // of the last room built
  bool appeared_ = false;      // the first showing built the room and filled the slots
};
