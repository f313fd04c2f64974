#pragma once
// The live capture window ("liveTap"): tap another running program and lift
// its sound live onto the speaker rig. A column 520 wide on the theme's
// "surface": the hint; the source header with refresh (Ctrl+R) and the ITU
// pill; the list of programs (180 high, "livetap_none" over it while empty);
// only-playing; the variant picker (at 0.4 while the lift passes channels
// through); the mute picker (off while running); the ITU mix panel; the mode
// line (while running); the status row; the meters; trim and centre; the
// error row (while there is an error); pause ("p"), stop (Escape) and start
// (Return). It owns the fresh LiveTapModel it is given and ticks it every 0.05 s.
// Parts carry object names ("hint", "refresh", "ituPill", "procs", "none",
// "onlyPlaying", "variant", "mute", "mode", "statusSymbol", "statusText",
// "statusInfo", "trim", "trimValue", "center", "centerValue", "errRow",
// "err", "pause", "stop", "start"). Main thread only.
#include <QWidget>

#include <memory>

class ItuMixPanel;
class LiveTapMeters;
class LiveTapModel;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGraphicsOpacityEffect;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class QTimer;

class LiveTapWindow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int tickMs = 50;

  explicit LiveTapWindow(std::unique_ptr<LiveTapModel> model, QWidget* parent = nullptr);
  ~LiveTapWindow() override;

  LiveTapModel& model() const { return *model_; }

 private:
  void refresh();
  void refreshList();
  void tick();

  std::unique_ptr<LiveTapModel> model_;
  QAbstractButton* pill_ = nullptr;
  QListWidget* list_ = nullptr;
  QLabel* none_ = nullptr;
  QCheckBox* onlyPlaying_ = nullptr;
  QComboBox* variant_ = nullptr;
  QGraphicsOpacityEffect* variantFade_ = nullptr;
  QComboBox* mute_ = nullptr;
  ItuMixPanel* itu_ = nullptr;
  QLabel* mode_ = nullptr;
  QLabel* statusSymbol_ = nullptr;
  QLabel* statusText_ = nullptr;
  QLabel* statusInfo_ = nullptr;
  LiveTapMeters* meters_ = nullptr;
  QSlider* trim_ = nullptr;
  QLabel* trimValue_ = nullptr;
  QSlider* center_ = nullptr;
  QLabel* centerValue_ = nullptr;
  QWidget* errRow_ = nullptr;
  QLabel* err_ = nullptr;
  QPushButton* pause_ = nullptr;
  QPushButton* stop_ = nullptr;
  QPushButton* start_ = nullptr;
  QTimer* ticker_ = nullptr;
};
