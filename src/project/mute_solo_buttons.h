#pragma once
// The switches of one track's flags in a row: enabled, ball hidden, ball alone,
// mute and solo, three of them headed by a symbol. Each press calls the
// project's operation for the track; what the chips show is read from the
// project's track whenever its track list changes. Main thread only.
#include <QWidget>
#include <string>

class EditProject;
class TALVENRowChip;

class MuteSoloButtons : public QWidget {
  Q_OBJECT
 public:
  MuteSoloButtons(EditProject& edit, std::string trackId, QWidget* parent = nullptr);

  const std::string& trackId() const { return trackId_; }
  // Shows another track's flags; the presses act on that track from now on.
  void setTrackId(std::string trackId);

 private:
  void showTrack();

  EditProject& edit_;
  std::string trackId_;
  TALVENRowChip* enabled_;
  TALVENRowChip* ballMuted_;
  TALVENRowChip* ballSolo_;
  TALVENRowChip* muted_;
  TALVENRowChip* solo_;
};
