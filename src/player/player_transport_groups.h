#pragma once
// The play tab's two groups of transport controls over its model: the five
// transport buttons (go to start, previous, play/pause, stop, next) and the
// options (repeat, shuffle, crossfade length, mute with the volume slider,
// space monitor). The tab's transport bar holds them. Each button names its
// glyph in its accessible name. Main thread.
#include <QWidget>

class PlayerTabModel;
class QLabel;
class QSlider;
class QToolButton;

class PlayerTransportButtons : public QWidget {
  Q_OBJECT
 public:
  explicit PlayerTransportButtons(PlayerTabModel& model, QWidget* parent = nullptr);

  QToolButton* goToStartButton() const { return goToStart_; }
  QToolButton* previousButton() const { return previous_; }
  QToolButton* playButton() const { return play_; }
  QToolButton* stopButton() const { return stop_; }
  QToolButton* nextButton() const { return next_; }

 private:
  void refresh();

  PlayerTabModel& model_;
  QToolButton *goToStart_, *previous_, *play_, *stop_, *next_;
};

class PlayerOptionsGroup : public QWidget {
  Q_OBJECT
 public:
  // The crossfade lengths the menu offers, seconds.
  static constexpr int kCrossfadeChoices[] = {2, 3, 4, 5};

  explicit PlayerOptionsGroup(PlayerTabModel& model, QWidget* parent = nullptr);

  QToolButton* repeatButton() const { return repeat_; }
  QToolButton* shuffleButton() const { return shuffle_; }
  QToolButton* crossfadeMenu() const { return crossfade_; }
  QLabel* crossfadeLabel() const { return crossfadeText_; }
  QToolButton* muteButton() const { return mute_; }
  QSlider* volumeSlider() const { return volume_; }
  QToolButton* spaceMonitorButton() const { return space_; }

 private:
  void refresh();

  PlayerTabModel& model_;
  QToolButton *repeat_, *shuffle_, *crossfade_, *mute_, *space_;
  QLabel *crossfadeGlyph_, *crossfadeText_;
  QSlider* volume_;
};
