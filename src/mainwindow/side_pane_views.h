#pragma once
// The panels the side pane shows under its mode picker, which other folders
// build: the track inspector of the selected track and the reactor view. The
// composition root sets the builders; an empty one shows a placeholder with
// the panel's name. Builders run on the main thread each time the panel is
// needed again (the inspector: on every change of the tracks or the
// selection); the caller takes ownership.
#include "project/edit_track.h"

#include <QString>
#include <functional>
#include <string>

class EditProject;
class QWidget;
class SpeakerRig;
class StudioModel;

// What the inspector is built with.
struct InspectorPanelInputs {
  EditTrack track;  // the selected track's value now
  EditProject& edit;
  StudioModel& model;
  SpeakerRig& rig;
  std::function<void()> onSceneSync;                     // the 3D objects from the project's tracks
  std::function<void(const std::string& trackId)> onPush;  // one track's position to the engine and its ball
  std::function<void(const QString& windowId)> openWindow;
  // The ids of the collapsed sections, comma-separated, kept between launches.
  std::function<QString()> closedRaw;
  std::function<void(const QString&)> setClosedRaw;
};

struct SidePaneViews {
  std::function<QWidget*(const InspectorPanelInputs& inputs)> inspector;
  std::function<QWidget*(EditProject& edit)> reactor;
};

inline SidePaneViews sidePaneViews;
