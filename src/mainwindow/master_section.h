#pragma once
// The master section at the foot of the side pane: the "MASTER" caption and a
// row of level meters, one per metered speaker between two dB scales. While
// the section is on screen a 30 Hz timer reads the channel levels the main
// window last received and sets the meters; the strips are built again when
// the output mode or the active rig's speakers change. Main thread only.
#include "core/package_types.h"

#include <QTimer>
#include <QWidget>
#include <span>
#include <string>
#include <vector>

class MeterBar;
class QLabel;
class QHBoxLayout;
class SpeakerRig;

// In output mode "rig" with speakers: all of the rig's speakers by ascending
// channel; otherwise "L" on channel 1 and "R" on channel 2.
std::vector<TALVENRigSpeaker> masterSpeakers(const std::string& outputMode,
                                             std::span<const TALVENRigSpeaker> rigSpeakers);
// Element channel − 1 of the levels, or 0 for a channel outside 1 … their count.
float speakerChannelLevel(std::span<const float> levels, int64_t channel);

class MasterSection : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMeterHeight = 110;
  static constexpr int kRefreshMs = 1000 / 30;

  explicit MasterSection(SpeakerRig& rig, QWidget* parent = nullptr);

  // The speakers metered now, in strip order, and each strip's meter.
  const std::vector<TALVENRigSpeaker>& speakers() const { return speakers_; }
  const std::vector<MeterBar*>& meters() const { return meters_; }
  // One refresh: the strips for the current rig, the levels into them.
  void refresh();
  bool refreshing() const { return timer_.isActive(); }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void rebuildStrips();
  void applyTexts();

  SpeakerRig& rig_;
  QLabel* caption_;
  QHBoxLayout* row_;
  QTimer timer_;
  std::string builtMode_;
  std::vector<TALVENRigSpeaker> builtFrom_;  // the rig's speakers the strips were built from
  std::vector<TALVENRigSpeaker> speakers_;
  std::vector<MeterBar*> meters_;
  std::vector<QWidget*> strips_;
};
