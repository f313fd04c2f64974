#pragma once
// The main window's root view: the tab bar above the content of the main tab
// shown (the welcome page, the tabs of other folders, the coming-soon page,
// the create workspace or the reaction editor), the loading card above
// everything while the project opens, the speaker-rig sheet, and the room and
// object balls of the 3D scenes kept in step with the editing project. It owns
// the window's view state. Main thread.
#include "mainwindow/studio_content_state.h"
#include "mainwindow/timeline_seek.h"

#include <QList>
#include <QUrl>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

class CreateWorkspace;
class EditProject;
class LoadingOverlay;
class QDialog;
class QStackedWidget;
class ShellSpaceMonitor;
class SpeakerRig;
class StudioModel;
class StudioTabBar;
class TALVENPrefs;

// What the root view reaches outside the shared objects: the engine and mixer
// for the timeline's seek, and the space monitor whose balls it keeps. The
// composition root gives the program's; tests give recorders.
struct StudioContentServices {
  std::function<void()> prefeed;  // loads the editing project into the player
  std::function<void(double time_s)> seekEngine;
  std::function<void(int64_t frame)> seekMixer;
  ShellSpaceMonitor* spaceMonitor = nullptr;  // outlives the view
};

class StudioContentView : public QWidget {
  Q_OBJECT
 public:
  StudioContentView(EditProject& edit, StudioModel& model, TALVENPrefs& prefs, SpeakerRig& rig,
                    StudioContentServices services, QWidget* parent = nullptr);

  StudioContentState& state() { return state_; }
  StudioTabBar& tabBar() { return *tabBar_; }
  CreateWorkspace& workspace() { return *workspace_; }
  LoadingOverlay& loadingOverlay() { return *overlay_; }
  // The content under the tab bar now.
  QWidget* content() const;
  // The open speaker-rig sheet, or none.
  QDialog* rigSheet() const { return rigSheet_; }

  // The timeline's seek: the project loaded first when nothing is prepared,
  // the renderer to the time (at most the package end), the mixer to its frame.
  void seek(double time_s);
  // Rebuilds the main scene's room from the world settings.
  void buildWorld();
  // Both scenes' object balls from the project; the engine's positions.
  void syncObjectsToScenes();
  // One track's position to the engine and its ball.
  void pushTrackPosition(const std::string& trackId);

 Q_SIGNALS:
  // Local files dropped anywhere on the window.
  void filesDropped(const QList<QUrl>& urls);

 protected:
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void showContent();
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
  QWidget* convert_;
  QWidget* dj_;
  QWidget* tools_;
  QWidget* perform_;
  QWidget* play_;
  QWidget* react_;
  CreateWorkspace* workspace_;
  LoadingOverlay* overlay_;
  QDialog* rigSheet_ = nullptr;
  std::string builtWorldKey_;  // of the last room built
};
