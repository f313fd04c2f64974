#pragma once
// One track's strip in the object mixer: number badge, live meters (two for a
// stereo track that is not folded to mono), volume fader, the enable, mute and
// solo buttons, and the name read from bottom to top. A tap anywhere on the
// strip outside its controls selects the track. Main thread only.
#include "project/edit_track.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class FaderVertical;
class MeterBar;
class QLabel;
class TALVENRowChip;

class ObjectMixerStrip : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kStripW = 34;
  static constexpr int kFaderH = 150;

  struct Actions {
    std::function<void()> select;
    std::function<void(float volume)> setVolume;
    std::function<void()> toggleEnabled, toggleMute, toggleSolo;
  };
  ObjectMixerStrip(const EditTrack& track, Actions actions, QWidget* parent = nullptr);

  // What a strip is built from and cannot change in place: the badge (number
  // or stage), the name and the meters (one per mixer key).
  struct Face {
    QString badge, name;
    std::vector<std::string> meterKeys;
    bool operator==(const Face&) const = default;
  };
  static Face faceOf(const EditTrack& track);
  const Face& face() const { return face_; }

  const std::string& trackID() const { return id_; }
  // The mixer keys its meters read: the id, and "<id>#R" for a stereo track
  // that is not folded to mono.
  const std::vector<std::string>& meterKeys() const { return face_.meterKeys; }
  const std::vector<MeterBar*>& meters() const { return meters_; }
  QLabel* badge() const { return badge_; }
  FaderVertical* fader() const { return fader_; }
  TALVENRowChip* enabledButton() const { return enabled_; }
  TALVENRowChip* muteButton() const { return mute_; }
  TALVENRowChip* soloButton() const { return solo_; }
  bool selected() const { return selected_; }

  void setSelected(bool selected);
  // Shows the track's current volume and switches (after a change of the project).
  void showTrack(const EditTrack& track);
  // Colours from the theme; again after a change of theme.
  void restyle();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::string id_;
  bool stage_;
  bool selected_ = false;
  bool enabledOn_ = true, muteOn_ = false, soloOn_ = false;
  Actions actions_;
  Face face_;
  std::vector<MeterBar*> meters_;
  QLabel* badge_;
  FaderVertical* fader_;
  TALVENRowChip* enabled_;
  TALVENRowChip* mute_;
  TALVENRowChip* solo_;
};
