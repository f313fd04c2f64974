#pragma once
// The views other folders put into the main window: the main tabs they own,
// the reaction editor, the timeline and the speaker-rig sheet. Each folder's
// builder is set by the composition root; one left empty shows a placeholder
// with the tab's name. Builders run on the main thread when the main window is
// built (the sheet each time it opens, the convert and tools tabs each time
// they are entered); the caller takes ownership.
#include <functional>
#include <vector>

class EditProject;
class QString;
class QWidget;
class SpeakerRig;
class StudioContentState;
class StudioModel;

struct StudioTabViews {
  std::function<QWidget*()> convert;  // opens on its pane "transform"; deleted when the tab is left
  std::function<QWidget*()> dj;       // with the shared MIDI controller and the theme
  std::function<QWidget*()> tools;    // opens on its pane "stemdoc"; deleted when the tab is left
  std::function<QWidget*(StudioModel& model)> play;  // over the model of the create tab's package
  // The reaction editor of the create tab, over the project, with the
  // model's playing state and the application's window opener.
  std::function<QWidget*(EditProject& edit, StudioModel& model, std::function<void(const QString& id)> openWindow)>
      react;
  // The timeline over the project and the model's transport time; it seeks
  // through onSeek (seconds) and reads show3D from the state.
  std::function<QWidget*(EditProject& edit, StudioModel& model, StudioContentState& state,
                         std::function<void(double time_s)> onSeek)>
      timeline;
  // The speaker-rig sheet, with the playback levels it shows.
  std::function<QWidget*(SpeakerRig& rig, std::vector<float> playbackLevels)> rigSheet;
};

inline StudioTabViews studioTabViews;
