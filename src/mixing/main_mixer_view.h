#pragma once
// The main mixer window's content: the per-speaker desk. One live meter and
// mute button per output channel of the active rig, the object mixer's volume,
// the master volume with master mute and dim, and buttons that mute or unmute
// every speaker. It works only on the process-wide output state and mirrors the
// speaker mutes and the two master switches into the space monitor's hub after
// every action and whenever it is shown. Only the meters and the two fader
// columns refresh at 30 Hz; each application of the rig rebuilds the strips
// from the applied rig. Nothing it sets is saved. Main thread only.
#include "mixing/main_mixer_strips.h"

#include <QWidget>

#include <span>
#include <vector>

class MeterBar;
class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QTimer;
class SpaceMonitorHub;
class SpeakerRig;
class TALVENDBFader;

class MainMixerView : public QWidget {
  Q_OBJECT
 public:
  // liveMeters: the object mixer's channel meters (index = channel − 1).
  MainMixerView(SpaceMonitorHub& hub, SpeakerRig& rig, std::span<const std::atomic<float>> liveMeters,
                QWidget* parent = nullptr);

  struct StripWidgets {
    MainMixerStrip strip;
    MeterBar* meter;
    QLabel* name;
    QAbstractButton* mute;
  };
  const std::vector<StripWidgets>& strips() const { return strips_; }
  TALVENDBFader* mixerFader() const { return mixerFader_; }
  TALVENDBFader* masterFader() const { return masterFader_; }
  QLabel* mixerReadout() const { return mixerReadout_; }
  QLabel* masterReadout() const { return masterReadout_; }
  QAbstractButton* masterMute() const { return masterMute_; }
  QAbstractButton* masterDim() const { return masterDim_; }
  QAbstractButton* muteAll() const { return muteAll_; }
  QAbstractButton* unmuteAll() const { return unmuteAll_; }

  // The 30 Hz refresh: meters, faders and read-outs.
  void refreshLevels();
  // Copies the output mutes and master switches into the hub.
  void mirrorToHub();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void applyTexts();
  void rebuildStrips();
  void restyleMutes();
  void restyleMasterToggles();
  QWidget* faderColumn(TALVENDBFader* fader, QLabel* readout, QLabel* label, QWidget* below);

  SpaceMonitorHub& hub_;
  SpeakerRig& rig_;
  std::span<const std::atomic<float>> liveMeters_;
  std::vector<StripWidgets> strips_;
  QLabel* heading_;
  QHBoxLayout* stripRow_;
  int firstStripIndex_ = 1;  // the row's index after the left scale
  TALVENDBFader* mixerFader_;
  TALVENDBFader* masterFader_;
  QLabel* mixerReadout_;
  QLabel* masterReadout_;
  QLabel* mixerLabel_;
  QLabel* masterLabel_;
  QAbstractButton* masterMute_;
  QAbstractButton* masterDim_;
  QAbstractButton* muteAll_;
  QAbstractButton* unmuteAll_;
  QTimer* refresh_;
};
