#pragma once
// The play tab's transport bar over its model: the transport buttons, the
// elapsed time, the scrub zone (the slider, over the current item's envelope
// strip when it has one), the item's length and the options, 16 points apart.
// The slider follows the model's progress and seeks once, on release.
// Main thread.
#include <QWidget>

class PlayerOptionsGroup;
class PlayerTabModel;
class PlayerTransportButtons;
class QLabel;
class QSlider;
class TALVENEnvelopeStrip;

class PlayerTransportBar : public QWidget {
  Q_OBJECT
 public:
  // The slider's steps over the item's length.
  static constexpr int kScrubSteps = 10000;

  explicit PlayerTransportBar(PlayerTabModel& model, QWidget* parent = nullptr);

  PlayerTransportButtons* buttons() const { return buttons_; }
  PlayerOptionsGroup* options() const { return options_; }
  QLabel* elapsedLabel() const { return elapsed_; }
  QLabel* durationLabel() const { return duration_; }
  QWidget* scrubZone() const { return zone_; }
  QSlider* scrubSlider() const { return slider_; }
  // Shown only while the current item has an envelope.
  TALVENEnvelopeStrip* envelopeStrip() const { return strip_; }

 private:
  void refreshTimes();
  void refreshProgress();
  void refreshEnvelope();

  PlayerTabModel& model_;
  PlayerTransportButtons* buttons_;
  PlayerOptionsGroup* options_;
  QLabel *elapsed_, *duration_;
  QWidget* zone_;
  QSlider* slider_;
  TALVENEnvelopeStrip* strip_;
};
