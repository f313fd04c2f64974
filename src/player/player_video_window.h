#pragma once
// The content of the window "playerVideo": the picture of the transport-locked
// video sync while it has a movie open (a multichannel movie whose sound plays
// in the object mixer), else the media player's own picture with floating
// controls. At least 480 × 270 on black. Main thread.
#include <QPointer>
#include <QWidget>

class PlayerAVEngine;
class QSlider;
class QTimer;
class QToolButton;
class TALVENPlayerLayerView;
class TALVENVideoSync;

// The media player's picture; while the pointer is over it, a play/pause
// button and a position slider float over its lower edge.
class PlayerVideoView : public QWidget {
  Q_OBJECT
 public:
  explicit PlayerVideoView(PlayerAVEngine& engine, QWidget* parent = nullptr);
  TALVENPlayerLayerView& picture() const { return *picture_; }
  // The floating controls (shown only while the pointer is over the view).
  QWidget& controls() const { return *controls_; }

 protected:
  void enterEvent(QEnterEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showState();
  void showControls();

  QPointer<PlayerAVEngine> engine_;
  TALVENPlayerLayerView* picture_ = nullptr;
  QWidget* controls_ = nullptr;
  QToolButton* playPause_ = nullptr;
  QSlider* position_ = nullptr;
  QTimer* refresh_ = nullptr;
};

class PlayerVideoWindow : public QWidget {
  Q_OBJECT
 public:
  PlayerVideoWindow(TALVENVideoSync& vid, PlayerAVEngine& engine, QWidget* parent = nullptr);
  // The view shown now: the video sync's picture, or the media player's view.
  QWidget* shownView() const;
  TALVENPlayerLayerView& syncPicture() const { return *syncPicture_; }
  PlayerVideoView& playerView() const { return *playerView_; }

 private:
  void follow();

  TALVENVideoSync& vid_;
  TALVENPlayerLayerView* syncPicture_ = nullptr;
  PlayerVideoView* playerView_ = nullptr;
};
