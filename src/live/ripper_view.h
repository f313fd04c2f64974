#pragma once
// The recorder pane of the Convert tab: header; the source card (source
// picker, monitor switch and the panel of the source); the channel grid of
// the recording device, 8 tiles a row; the recorder's consent card; the output
// card (folder and prefix); the record row (record/stop on Ctrl+Shift+R, the
// blinking dot, the elapsed time, the channel count, the status). It owns the
// fresh RipperModel it is given; showing the pane runs paneAppeared, hiding it
// paneDisappeared, which ends a running take. Parts carry object names
// ("srcMode", "monitor", "hwDevice", "appSource", "tapMute", "duoMic",
// "duoSource", "refresh", "channels", "outPick", "outPath", "prefix",
// "record", "dot", "elapsed", "chCount", "status", …). Main thread only.
#include <QWidget>

#include <memory>
#include <vector>

class InspectorSegments;
class MiddleElidedLabel;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class RipChannelTile;
class RipConsentCard;
class RipperModel;

class RipperView : public QWidget {
  Q_OBJECT
 public:
  explicit RipperView(std::unique_ptr<RipperModel> model, QWidget* parent = nullptr);
  ~RipperView() override;

  RipperModel& model() const { return *model_; }
  // The tiles of the channel grid, channel 0 first.
  const std::vector<RipChannelTile*>& tiles() const { return tiles_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void buildSourceCard(QWidget& card);
  void refresh();
  void refreshPanels();
  void rebuildGrid();
  void tick();
  void pickOutputFolder();

  std::unique_ptr<RipperModel> model_;
  bool shown_ = false;
  InspectorSegments* srcMode_ = nullptr;
  QCheckBox* monitor_ = nullptr;
  QWidget* hwPanel_ = nullptr;
  QWidget* appPanel_ = nullptr;
  QWidget* duoPanel_ = nullptr;
  QComboBox* hwDevice_ = nullptr;
  QLabel* noDevice_ = nullptr;
  QComboBox* appSource_ = nullptr;
  InspectorSegments* tapMute_ = nullptr;
  QLabel* appStatus_ = nullptr;
  QLabel* tapHint_ = nullptr;
  QComboBox* duoMic_ = nullptr;
  QComboBox* duoSource_ = nullptr;
  RipConsentCard* duoConsent_ = nullptr;
  QLabel* duoStatus_ = nullptr;
  std::vector<QPushButton*> refreshButtons_;
  QWidget* channelCard_ = nullptr;
  QLabel* channelsTitle_ = nullptr;
  QGridLayout* grid_ = nullptr;
  std::vector<RipChannelTile*> tiles_;
  QString gridKey_;  // what the grid was built for
  RipConsentCard* consent_ = nullptr;
  QPushButton* outPick_ = nullptr;
  MiddleElidedLabel* outPath_ = nullptr;
  QLabel* prefixLabel_ = nullptr;
  QLineEdit* prefix_ = nullptr;
  QPushButton* record_ = nullptr;
  QWidget* dot_ = nullptr;
  QLabel* elapsed_ = nullptr;
  QLabel* chCount_ = nullptr;
  QLabel* status_ = nullptr;
};
