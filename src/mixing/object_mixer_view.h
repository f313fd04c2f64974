#pragma once
// The object mixer window's content: one strip per track of the editing
// project, in project order, with a dB scale in front, and an info line that a
// tap on a strip fills with the track's summary and that fades out five seconds
// after the last tap. Every change goes through the project's own track
// operations; only the meters refresh at 30 Hz. Main thread only.
#include "mixing/object_mixer_strip.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class EditProject;
class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class QScrollArea;
class QTimer;

class ObjectMixerView : public QWidget {
  Q_OBJECT
 public:
  // The level of a mixer object key (linear peak).
  using LevelOf = std::function<float(const std::string& key)>;
  // Runs `call` on the main thread after `delayMs`; the default is a timer.
  using DelayedCall = std::function<void(int delayMs, std::function<void()> call)>;
  static constexpr int kInfoHideMs = 5000;
  static constexpr int kInfoFadeMs = 800;

  ObjectMixerView(EditProject& edit, LevelOf levelOf, QWidget* parent = nullptr, DelayedCall later = {});

  // Selects the track in the whole application and shows its summary for five
  // seconds after this (latest) tap.
  void selectTrack(const EditTrack& track);

  const std::vector<ObjectMixerStrip*>& strips() const { return strips_; }
  QLabel* emptyText() const { return empty_; }
  QWidget* scale() const { return scale_; }
  QString infoText() const;
  bool infoVisible() const { return infoVisible_; }
  int infoStamp() const { return infoStamp_; }

  // The 30 Hz refresh of the meters.
  void refreshMeters();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void applyTexts();
  void rebuildStrips();
  void showTracks();
  // A strip of the track in the row, wired to the project's track operations.
  ObjectMixerStrip* makeStrip(const EditTrack& track);
  void showSelection();
  void setInfoVisible(bool visible);
  // The track of that id as the project holds it now; none once it is gone.
  const EditTrack* trackOf(const std::string& id) const;

  EditProject& edit_;
  LevelOf levelOf_;
  DelayedCall later_;
  std::vector<ObjectMixerStrip*> strips_;
  std::vector<std::string> shownIDs_;
  QLabel* heading_;
  QLabel* empty_;
  QScrollArea* scroll_;
  QWidget* row_ = nullptr;
  QWidget* scale_ = nullptr;
  QWidget* info_;
  QLabel* infoLabel_;
  QGraphicsOpacityEffect* infoOpacity_;
  QPropertyAnimation* infoFade_;
  bool infoVisible_ = false;
  int infoStamp_ = 0;
  QTimer* refresh_;
};
