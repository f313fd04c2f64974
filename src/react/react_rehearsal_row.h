#pragma once
// The rehearsal's row in the reaction editor's header: the stem player's
// position over the loaded file's length, a progress bar, the mute button
// and the level slider of the rehearsal. It shows the rehearsal as it is at
// every frame. Main thread only.
#include <QWidget>

class QLabel;
class QSlider;
class QToolButton;
class TALVENReactAudition;

class ReactRehearsalRow : public QWidget {
  Q_OBJECT
 public:
  explicit ReactRehearsalRow(TALVENReactAudition& audition, QWidget* parent = nullptr);

  // Reads the rehearsal again.
  void refresh();

  QString positionText() const;
  QString lengthText() const;
  double progress() const { return progress_; }
  QToolButton* muteButton() const { return mute_; }
  QSlider* levelSlider() const { return level_; }
  QString muteSymbol() const;

 private:
  void applyStyle();

  TALVENReactAudition& audition_;
  QLabel* symbol_;
  QLabel* position_;
  QLabel* slash_;
  QLabel* length_;
  QWidget* bar_;
  QToolButton* mute_;
  QSlider* level_;
  double progress_ = 0;
};
