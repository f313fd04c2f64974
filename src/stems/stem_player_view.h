#pragma once
// The content of the "stemPlayer" window: a small dark panel over the shared
// preview player with a strip to drag the frameless window by and a close
// button, the file's name and facts, the time, the waveform with its playhead
// (drag to scrub: the player moves when the drag ends), rewind, play and stop,
// the volume and one meter per output channel heard. It samples the player's
// position and meters every 0.03 s. Closing or hiding the window pauses the
// player; the file stays loaded. Main thread.
#include <QWidget>

class QLabel;
class QSlider;
class QStackedWidget;
class QTimer;
class MeterBar;
class TALVENStemPlayer;
class WaveformView;

class StemPlayerView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int refreshMs = 30;

  explicit StemPlayerView(TALVENStemPlayer& player, QWidget* parent = nullptr);

  // One sample of the player: its time unless a scrub drag runs, and its meters.
  void refresh();
  bool scrubbing() const { return scrubbing_; }
  double scrubTime() const { return scrubTime_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void onScrub(double fraction, bool ended);
  void closeWindow();
  void showFacts();
  void showPlaying();
  void showWaveform();
  void showTime();

  TALVENStemPlayer& player_;
  QLabel* name_;
  QLabel* facts_;
  QLabel* time_;
  QStackedWidget* waveArea_;
  WaveformView* waveform_;
  QWidget* playButton_;
  QSlider* volume_;
  QWidget* meters_;
  MeterBar* meterL_;
  MeterBar* meterR_;
  QTimer* tick_;
  bool scrubbing_ = false;
  double scrubTime_ = 0;
};
