#pragma once
// The main window's view state: which main tab shows, the create tab's mode,
// the side pane's page, which parts of the create workspace are wanted and
// how large they are, and the 3D layers shown. Views bind to it and every
// piece of the main window acts on it; none of it outlives the window or is
// stored. Sizes are points (device-independent pixels). Main thread only.
#include "core/player_state.h"

#include <QObject>
#include <QString>

class StudioContentState : public QObject {
  Q_OBJECT
  Q_PROPERTY(TALVENMainTab tab READ tab WRITE setTab NOTIFY tabChanged)
  Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY modeChanged)
  Q_PROPERTY(QString sideMode READ sideMode WRITE setSideMode NOTIFY sideModeChanged)
  Q_PROPERTY(bool show3D READ show3D WRITE setShow3D NOTIFY show3DChanged)
  Q_PROPERTY(bool showTimeline READ showTimeline WRITE setShowTimeline NOTIFY showTimelineChanged)
  Q_PROPERTY(bool showRigSheet READ showRigSheet WRITE setShowRigSheet NOTIFY showRigSheetChanged)
  Q_PROPERTY(double timelineHeight READ timelineHeight WRITE setTimelineHeight NOTIFY timelineHeightChanged)
  Q_PROPERTY(double sidebarWidth READ sidebarWidth WRITE setSidebarWidth NOTIFY sidebarWidthChanged)
  Q_PROPERTY(double tracksHeight READ tracksHeight WRITE setTracksHeight NOTIFY tracksHeightChanged)
  Q_PROPERTY(QString trackQuery READ trackQuery WRITE setTrackQuery NOTIFY trackQueryChanged)
  Q_PROPERTY(bool objectsOn READ objectsOn WRITE setObjectsOn NOTIFY objectsOnChanged)
  Q_PROPERTY(bool pathsOn READ pathsOn WRITE setPathsOn NOTIFY pathsOnChanged)
  Q_PROPERTY(bool trailsOn READ trailsOn WRITE setTrailsOn NOTIFY trailsOnChanged)
  Q_PROPERTY(bool keyMonitorInstalled READ keyMonitorInstalled WRITE setKeyMonitorInstalled NOTIFY
                 keyMonitorInstalledChanged)

 public:
  // player: any tab but "create"; edit: the create workspace; react: the
  // reaction editor in place of the workspace.
  enum class Mode { player, edit, react };
  Q_ENUM(Mode)

  using QObject::QObject;

  TALVENMainTab tab() const { return tab_; }
  Mode mode() const { return mode_; }
  const QString& sideMode() const { return sideMode_; }
  bool show3D() const { return show3D_; }
  bool showTimeline() const { return showTimeline_; }
  bool showRigSheet() const { return showRigSheet_; }
  double timelineHeight() const { return timelineHeight_; }
  double sidebarWidth() const { return sidebarWidth_; }
  double tracksHeight() const { return tracksHeight_; }
  const QString& trackQuery() const { return trackQuery_; }
  bool objectsOn() const { return objectsOn_; }
  bool pathsOn() const { return pathsOn_; }
  bool trailsOn() const { return trailsOn_; }
  bool keyMonitorInstalled() const { return keyMonitorInstalled_; }
  // A package is on its way into the project: asked about, unpacking or being
  // settled. Not announced; the open itself reads it.
  bool packageOpening() const { return packageOpening_; }
  void setPackageOpening(bool value) { packageOpening_ = value; }

  // Each setter announces a change only when the value differs.
  void setTab(TALVENMainTab value) { assign(tab_, value, &StudioContentState::tabChanged); }
  void setMode(Mode value) { assign(mode_, value, &StudioContentState::modeChanged); }
  void setSideMode(const QString& value) { assign(sideMode_, value, &StudioContentState::sideModeChanged); }
  void setShow3D(bool value) { assign(show3D_, value, &StudioContentState::show3DChanged); }
  void setShowTimeline(bool value) { assign(showTimeline_, value, &StudioContentState::showTimelineChanged); }
  void setShowRigSheet(bool value) { assign(showRigSheet_, value, &StudioContentState::showRigSheetChanged); }
  void setTimelineHeight(double value) {
    assign(timelineHeight_, value, &StudioContentState::timelineHeightChanged);
  }
  void setSidebarWidth(double value) { assign(sidebarWidth_, value, &StudioContentState::sidebarWidthChanged); }
  void setTracksHeight(double value) { assign(tracksHeight_, value, &StudioContentState::tracksHeightChanged); }
  void setTrackQuery(const QString& value) { assign(trackQuery_, value, &StudioContentState::trackQueryChanged); }
  void setObjectsOn(bool value) { assign(objectsOn_, value, &StudioContentState::objectsOnChanged); }
  void setPathsOn(bool value) { assign(pathsOn_, value, &StudioContentState::pathsOnChanged); }
  void setTrailsOn(bool value) { assign(trailsOn_, value, &StudioContentState::trailsOnChanged); }
  void setKeyMonitorInstalled(bool value) {
    assign(keyMonitorInstalled_, value, &StudioContentState::keyMonitorInstalledChanged);
  }

 Q_SIGNALS:
  void tabChanged();
  void modeChanged();
  void sideModeChanged();
  void show3DChanged();
  void showTimelineChanged();
  void showRigSheetChanged();
  void timelineHeightChanged();
  void sidebarWidthChanged();
  void tracksHeightChanged();
  void trackQueryChanged();
  void objectsOnChanged();
  void pathsOnChanged();
  void trailsOnChanged();
  void keyMonitorInstalledChanged();

 private:
  template <typename T>
  void assign(T& field, const T& value, void (StudioContentState::*changed)()) {
    if (field == value) return;
    field = value;
    Q_EMIT(this->*changed)();
  }

  TALVENMainTab tab_ = TALVENMainTab::welcome;
  Mode mode_ = Mode::player;
  QString sideMode_ = QStringLiteral("inspector2");
  bool show3D_ = true;
  bool showTimeline_ = true;
  bool showRigSheet_ = false;
  double timelineHeight_ = 240;
  double sidebarWidth_ = 420;
  double tracksHeight_ = 240;
  QString trackQuery_;
  bool objectsOn_ = true;
  bool pathsOn_ = true;
  bool trailsOn_ = true;
  bool keyMonitorInstalled_ = false;
  bool packageOpening_ = false;
};

// The mode a tab brings: "create" keeps edit and react and turns any other
// mode into edit; every other tab shows player.
StudioContentState::Mode modeForTab(TALVENMainTab tab, StudioContentState::Mode mode);
// "player", "edit", "react".
QString modeId(StudioContentState::Mode mode);
