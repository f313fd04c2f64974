#pragma once
// The master block at the top of the DJ centre panel: one meter per output
// channel of the active rig, the master fader, the peak of all channels in dB,
// the channel count and the live momentary, short-term and integrated loudness
// coloured against the loudness target. While shown it polls the mixer's
// channel levels every 1/30 s; hidden it polls nothing. The fader sets the
// model's master and with it the output's master volume. Main thread only.
#include "mixer/mixer_constants.h"

#include <QWidget>

#include <array>
#include <atomic>
#include <span>
#include <vector>

class DJModel;
class FaderVertical;
class MeterBar;
class QHBoxLayout;
class QLabel;
class QTimer;
class SpeakerRig;

// What the section reads: the channel levels the render thread writes
// (linear) and the rig whose speakers set the meter count.
struct DJMasterSources {
  std::span<std::atomic<float>, mixerChannelCount> levels;
  SpeakerRig& rig;
};

class DJMasterSection final : public QWidget {
  Q_OBJECT
 public:
  DJMasterSection(DJModel& model, DJMasterSources sources, QWidget* parent = nullptr);

  // One tick of the poll: copies the 16 levels, takes their peak, and shows
  // them with the live loudness.
  void poll();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void showLevels();
  void showLoudness();
  void rebuildMeters();
  void applyStyle();

  DJModel& model_;
  DJMasterSources sources_;
  std::array<float, mixerChannelCount> levels_{};
  float peak_ = 0;
  QTimer* timer_;
  QLabel* title_;
  QLabel* peakText_;
  QHBoxLayout* meterRow_;
  std::vector<MeterBar*> meters_;
  FaderVertical* fader_;
  QLabel* channels_;
  QWidget* loudnessBox_;
  std::array<QLabel*, 3> loudnessNames_{};
  std::array<QLabel*, 3> loudnessValues_{};
};
