#pragma once
// The ITU mix panel of the live capture window: four slider rows, each a label
// 46 wide, a slider in steps of 0.01 and its value as "%.0f%%" 34 wide: the
// direct share (shown only, at 0.55), space to 0.6 (off and at 0.35 while ITU
// is off), rear to 0.4 (off and at 0.35 for "front"), top to 0.3 (off and at
// 0.35 for "front" and "surround"); then the verdict line of the lift's ITU
// check with its level and crosstalk readout. Objects: the sliders "direct",
// "space", "rear", "top", their values "directValue" …, "verdictSymbol",
// "verdictText", "verdictReadout". Main thread only.
#include <QWidget>

#include <array>

class LiveTapModel;
class QGraphicsOpacityEffect;
class QLabel;
class QSlider;

class ItuMixPanel : public QWidget {
  Q_OBJECT
 public:
  explicit ItuMixPanel(LiveTapModel& model, QWidget* parent = nullptr);
  // Shows the model's shares, the rows' states and the verdict now.
  void refresh();

 private:
  struct Row {
    QSlider* slider = nullptr;
    QLabel* value = nullptr;
    QGraphicsOpacityEffect* fade = nullptr;
  };

  LiveTapModel& model_;
  std::array<Row, 4> rows_;
  QLabel* symbol_ = nullptr;
  QLabel* text_ = nullptr;
  QLabel* readout_ = nullptr;
};
