/*
 * Stacks two pictures in one window and shows the one that fits the video sync's state.
 * PlayerVideoWindow switches between them whenever the sync's URL changes. Inside PlayerVideoView,
 * pointer events show the controls and start a timer that reads the engine's state; leaving hides
 * them and stops it. The button and the slider's release send commands back to the engine, which
 * is held weakly, so each use checks that it still exists.
 */
#include "player/player_video_window.h"

#include "player/player_av_engine.h"
#include "transport/player_layer_view.h"
#include "transport/video_sync.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QSlider>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMinWidth = 480;
constexpr int kMinHeight = 270;
constexpr int kSliderSteps = 1000;
constexpr int kControlsHeight = 36;
constexpr int kControlsMargin = 12;
constexpr int kRefreshMs = 100;

// A child widget doesn't fill its background from the palette by default, so auto fill must be on
// for the black to show.
void paintBlack(QWidget& widget) {
  widget.setAutoFillBackground(true);
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, Qt::black);
  widget.setPalette(palette);
}

}  // namespace

PlayerVideoView::PlayerVideoView(PlayerAVEngine& engine, QWidget* parent)
    : QWidget(parent), engine_(&engine), picture_(new TALVENPlayerLayerView(&engine.movie(), this)) {
  paintBlack(*this);
  // Without tracking, moves arrive only while a button is pressed. The picture covers the whole
  // view, so it is set on both.
  setMouseTracking(true);
  picture_->setMouseTracking(true);
  controls_ = new QWidget(this);
  controls_->setObjectName(QStringLiteral("playerVideoControls"));
  controls_->setStyleSheet(QStringLiteral("#playerVideoControls { background: rgba(30, 30, 30, 200); border-radius: 8px; }"
                                            "#playerVideoControls QToolButton { color: white; }"));
  auto* row = new QHBoxLayout(controls_);
  row->setContentsMargins(8, 4, 8, 4);
  playPause_ = new QToolButton(controls_);
  playPause_->setAutoRaise(true);
  position_ = new QSlider(Qt::Horizontal, controls_);
  position_->setRange(0, kSliderSteps);
  row->addWidget(playPause_);
  row->addWidget(position_, 1);
  controls_->hide();

  connect(playPause_, &QToolButton::clicked, this, [this] {
    if (!engine_) return;
    if (engine_->rate() != 0.0)
      engine_->pause();
    else
      engine_->play();
    // Updates the icon now instead of at the next timer tick.
    showState();
  });
  // Seeks once, when the handle is let go, and passes a fraction: step 250 gives 0.25.
  connect(position_, &QSlider::sliderReleased, this, [this] {
    if (engine_) engine_->seek(double(position_->value()) / kSliderSteps);
  });
  refresh_ = new QTimer(this);
  refresh_->setInterval(kRefreshMs);
  connect(refresh_, &QTimer::timeout, this, &PlayerVideoView::showState);
  showState();
}

void PlayerVideoView::showState() {
  if (!engine_) return;
  const bool playing = engine_->rate() != 0.0;
  playPause_->setIcon(QIcon::fromTheme(playing ? QStringLiteral("media-playback-pause")
                                               : QStringLiteral("media-playback-start")));
  // A tool button falls back to its text when the theme has no such icon.
  playPause_->setText(playing ? QStringLiteral("\u23F8") : QStringLiteral("\u25B6"));
  const double d = engine_->duration();
  // A handle being dragged is left alone, or the timer would pull it away. At 30 s of 120 s the
  // slider stands at 250; without a duration it stands at 0, which also avoids the division.
  if (!position_->isSliderDown())
    position_->setValue(d > 0 ? int(std::lround(std::clamp(engine_->currentTime() / d, 0.0, 1.0) * kSliderSteps)) : 0);
}

void PlayerVideoView::showControls() {
  if (controls_->isVisible()) return;
  // The timer rested while the controls were hidden, so their state is brought up to date before
  // they appear.
  showState();
  controls_->show();
  controls_->raise();
  refresh_->start();
}

void PlayerVideoView::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  showControls();
}

void PlayerVideoView::mouseMoveEvent(QMouseEvent* event) {
  QWidget::mouseMoveEvent(event);
  showControls();
}

// Moving onto the controls doesn't end up here: Qt sends a parent no leave event when the pointer
// enters its child.
void PlayerVideoView::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  controls_->hide();
  refresh_->stop();
}

// Picture and controls overlap, so they are placed by hand. At 480 × 270 the controls are 456 wide
// and start at (12, 222).
void PlayerVideoView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  picture_->setGeometry(rect());
  const int w = std::max(0, width() - 2 * kControlsMargin);
  controls_->setGeometry(kControlsMargin, height() - kControlsHeight - kControlsMargin, w, kControlsHeight);
}

PlayerVideoWindow::PlayerVideoWindow(TALVENVideoSync& vid, PlayerAVEngine& engine, QWidget* parent)
    : QWidget(parent), vid_(vid) {
  paintBlack(*this);
  setMinimumSize(kMinWidth, kMinHeight);
  auto* stack = new QStackedLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  syncPicture_ = new TALVENPlayerLayerView(&vid.player(), this);
  playerView_ = new PlayerVideoView(engine, this);
  stack->addWidget(syncPicture_);
  stack->addWidget(playerView_);
  connect(&vid, &TALVENVideoSync::urlChanged, this, &PlayerVideoWindow::follow);
  // A movie may already be open, and urlChanged won't report that again.
  follow();
}

QWidget* PlayerVideoWindow::shownView() const {
  return static_cast<QStackedLayout*>(layout())->currentWidget();
}

void PlayerVideoWindow::follow() {
  auto* stack = static_cast<QStackedLayout*>(layout());
  stack->setCurrentWidget(vid_.url().isEmpty() ? static_cast<QWidget*>(playerView_) : syncPicture_);
}
