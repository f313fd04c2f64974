#pragma once
// How the main window hands the editing project to the player: the pre-feed
// step that loads the project into the playback engine before the engine feeds
// the voice mixer, the clean-up before the project is replaced, the reset that
// keeps the playhead across a structural edit, the play toggle, the hand-over
// of files to the play tab and the reaction to a change of the create mode.
// Main thread, except trackLoaded (any thread).
#include "mainwindow/studio_content_view.h"

#include <QObject>
#include <QStringList>
#include <QUrl>

class StudioPlayGlue : public QObject {
  Q_OBJECT
 public:
  StudioPlayGlue(EditProject& edit, StudioModel& model, StudioContentState& state,
                 const StudioContentServices& services, QObject* parent = nullptr);

  // Makes the engine hold the current project: nothing in the play tab (which
  // feeds packages of its own), nothing when the engine holds the package this
  // hook loaded last and the project has as many tracks; otherwise the project
  // is loaded (its folder while streaming, else a preview package), the tracks'
  // flags copied into the player tables and the playhead restored.
  void prefeedHook();
  // Stops and empties the mixer, the disk streamer and the engine, and resets
  // the motion, the selection and the timeline loop before the project's
  // tracks are replaced.
  void prepareForProjectReplace();
  // Empties the player but keeps the playhead for the next play.
  void resetTransportForEdit();
  // Pauses when the studio plays (the model's state); otherwise plays, feeding
  // the mixer first when it holds nothing.
  void togglePlay();
  // Shows the play tab and hands the files to the player 0.2 s later.
  void openInPlayer(const QStringList& paths);
  // The create mode changed: the model follows it and reloads its package outside "edit".
  void modeChanged();
  // Every track's mute, solo and enabled to the mixer. The engine also calls it
  // from its reload thread: the work then hops to the main thread.
  void trackLoaded();

 private:
  void applyTrackFlags();

  EditProject& edit_;
  StudioModel& model_;
  StudioContentState& state_;
  const StudioContentServices& services_;
  QUrl fedURL_;  // the package or folder the last pre-feed loaded
};
