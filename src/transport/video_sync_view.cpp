/*
 * Shows a movie with caption plates over it and a control bar below, and turns clicks into changes
 * of vid_. Opening, clearing and stepping the offset do not touch the widgets: vid_ emits its
 * change signals, and these lead to refresh(), which reads vid_ and edit_ again and sets the
 * captions, visibility and button states. While a movie is open a timer updates just the timecode
 * between refreshes. The overlays are in no layout, so placeOverlays() positions them after a
 * refresh and when the picture area is resized. edit_ and vid_ are held by reference and must
 * outlive the widget.
 */
#include "transport/video_sync_view.h"

#include "app/lang.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/player_state.h"
#include "project/edit_project.h"
#include "transport/player_layer_view.h"
#include "transport/transport_symbol.h"
#include "transport/video_sync.h"
#include "transport/video_timecode.h"

#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The timecode follows the transport on every display frame.
constexpr int kDisplayFrameMs = 16;

QColor syncWhite(double opacity) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity)); }

// HexArgb keeps the opacity in the style sheet, which the default name format would drop: white at
// 0.5 becomes "color: #80ffffff;".
QString css(const QColor& color) { return QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)); }

QLabel* text(const QFont& font, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFont(font);
  label->setStyleSheet(css(color));
  return label;
}

// A rounded plate of black at 80 % behind an overlay.
class Plate : public QWidget {
 public:
  Plate(int radius, QWidget* parent) : QWidget(parent), radius_(radius) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.8f));
    painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
  }

 private:
  int radius_;
};

// The icon is drawn once, for the parent's pixel ratio at the time of the call.
QToolButton* barButton(const QString& symbol, const QString& key, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setAutoRaise(true);
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  localizeText(*button, key);
  button->setIcon(QIcon(transportSymbol(symbol, 14, syncWhite(0.85), parent->devicePixelRatioF())));
  button->setIconSize(QSize(14, 14));
  button->setStyleSheet(QStringLiteral("QToolButton { color: white; border: none; }"));
  return button;
}

}  // namespace

// Both builders must run before refresh(), which uses the widget pointers they fill in without
// checking them.
VideoSyncView::VideoSyncView(EditProject& edit, TALVENVideoSync& vid, QWidget* parent)
    : QWidget(parent), edit_(edit), vid_(vid) {
  chooseFile = [](QWidget* owner) {
    return QFileDialog::getOpenFileName(owner, QString(), QString(),
                                        QStringLiteral("Movies (*.mov *.mp4 *.m4v *.MOV *.MP4 *.M4V)"));
  };
  setMinimumSize(480, 320);
  setAutoFillBackground(true);
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  root->addWidget(buildPictureArea(), 1);
  root->addWidget(buildControlBar());

  // The loop works because the signals share one type. Opening or clearing a movie emits two of
  // them, so refresh() runs twice in a row and must give the same result when repeated.
  for (auto signal : {&TALVENVideoSync::urlChanged, &TALVENVideoSync::fileNameChanged,
                      &TALVENVideoSync::offsetSecChanged})
    connect(&vid_, signal, this, &VideoSyncView::refresh);
  for (auto signal : {&EditProject::titleChanged, &EditProject::fpsChanged, &EditProject::smpteStartOffsetChanged})
    connect(&edit_, signal, this, &VideoSyncView::refresh);
  // The timer is only set up here. The refresh() below starts it if vid_ already has a movie open
  // when the window is built.
  frames_.setInterval(kDisplayFrameMs);
  connect(&frames_, &QTimer::timeout, this, &VideoSyncView::refreshTimecode);
  refresh();
}

QWidget* VideoSyncView::buildPictureArea() {
  area_ = new QWidget(this);
  // The filter reports resizes of area_ to placeOverlays(), which uses picture_, empty_, badge_
  // and timecode_. All four must exist before area_ gets its first resize event.
  area_->installEventFilter(this);

  picture_ = new TALVENPlayerLayerView(&vid_.player(), area_);

  empty_ = new QWidget(area_);
  auto* column = new QVBoxLayout(empty_);
  column->setSpacing(12);
  // This stretch and the equal one at the end keep the icon, hint and button vertically centred.
  column->addStretch(1);
  auto* film = new QLabel(empty_);
  film->setPixmap(transportSymbol(QStringLiteral("film"), 40, syncWhite(0.25), devicePixelRatioF()));
  column->addWidget(film, 0, Qt::AlignHCenter);
  auto* hint = text(pointFont(12), syncWhite(0.5), empty_);
  localizeText(*hint, QStringLiteral("vid_empty"));
  column->addWidget(hint, 0, Qt::AlignHCenter);
  emptyOpen_ = new QPushButton(empty_);
  localizeText(*emptyOpen_, QStringLiteral("vid_open"));
  connect(emptyOpen_, &QPushButton::clicked, this, &VideoSyncView::chooseVideo);
  column->addWidget(emptyOpen_, 0, Qt::AlignHCenter);
  column->addStretch(1);

  badge_ = new Plate(5, area_);
  auto* lines = new QVBoxLayout(badge_);
  lines->setContentsMargins(10, 6, 10, 6);
  lines->setSpacing(1);
  badgeTitle_ = text(pointFont(12, QFont::DemiBold), Qt::white, badge_);
  badgeFile_ = text(monospacedFont(10), syncWhite(0.7), badge_);
  lines->addWidget(badgeTitle_);
  lines->addWidget(badgeFile_);

  // The plate is not stored in a member. refresh() and placeOverlays() reach it as
  // timecode_->parentWidget(), so the label must stay its direct child.
  auto* plate = new Plate(6, area_);
  auto* holder = new QVBoxLayout(plate);
  holder->setContentsMargins(18, 8, 18, 8);
  timecode_ = text(monospacedFont(40, QFont::DemiBold), Qt::white, plate);
  holder->addWidget(timecode_);
  return area_;
}

QWidget* VideoSyncView::buildControlBar() {
  auto* bar = new QWidget(this);
  bar->setAutoFillBackground(true);
  QPalette grey = bar->palette();
  grey.setColor(QPalette::Window, QColor::fromRgbF(0.08f, 0.08f, 0.08f));
  bar->setPalette(grey);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(12);
  open_ = barButton(QStringLiteral("folder"), QStringLiteral("vid_open"), bar);
  connect(open_, &QToolButton::clicked, this, &VideoSyncView::chooseVideo);
  row->addWidget(open_);
  clear_ = barButton(QStringLiteral("xmark.circle"), QStringLiteral("vid_clear"), bar);
  // Clearing goes straight to vid_. The view follows through urlChanged, and the offset is kept
  // for the next movie.
  connect(clear_, &QToolButton::clicked, &vid_, &TALVENVideoSync::close);
  row->addWidget(clear_);
  row->addStretch(1);

  // The secondary text colour of a dark window, whatever palette the window has.
  const QColor secondary = syncWhite(0.55);
  auto* group = new QHBoxLayout;
  group->setSpacing(6);
  auto* sync = text(pointFont(10), secondary, bar);
  localizeText(*sync, QStringLiteral("vid_sync"));
  group->addWidget(sync);
  offset_ = text(monospacedFont(11), Qt::white, bar);
  group->addWidget(offset_);
  down_ = new QToolButton(bar);
  down_->setText(QStringLiteral("\u2212"));
  up_ = new QToolButton(bar);
  up_->setText(QStringLiteral("+"));
  connect(down_, &QToolButton::clicked, this, [this] { stepOffset(-1); });
  connect(up_, &QToolButton::clicked, this, [this] { stepOffset(1); });
  group->addWidget(down_);
  group->addWidget(up_);
  row->addLayout(group);
  fps_ = text(monospacedFont(10), secondary, bar);
  row->addWidget(fps_);
  return bar;
}

// An unset chooseFile counts as a cancelled dialog. An empty path leaves the movie that is open as
// it is.
void VideoSyncView::chooseVideo() {
  const QString path = chooseFile ? chooseFile(this) : QString();
  if (!path.isEmpty()) vid_.open(QUrl::fromLocalFile(path));
}

// Moves the offset by one project frame, 0.04 s at 25 fps. TALVENVideoSync::setOffset does not
// clamp, so the limit is applied here: 599.98 + 0.04 gives 600, not 600.02.
void VideoSyncView::stepOffset(int direction) {
  const double next = vid_.offsetSec() + direction * videoOffsetStep(edit_.fps());
  vid_.setOffset(std::clamp(next, -videoOffsetLimit_s, videoOffsetLimit_s));
}

// An empty url is the sole sign that no movie is open; the visibility of all parts and the timer
// follow from it.
void VideoSyncView::refresh() {
  const bool open = !vid_.url().isEmpty();
  empty_->setVisible(!open);
  picture_->setVisible(open);
  badge_->setVisible(open);
  timecode_->parentWidget()->setVisible(open);
  clear_->setVisible(open);
  const QString title = QString::fromStdString(edit_.title());
  badgeTitle_->setText(title.isEmpty() ? localized(QStringLiteral("vid_untitled")) : title);
  badgeFile_->setText(vid_.fileName());
  offset_->setText(QString::fromStdString(videoOffsetText(vid_.offsetSec())));
  // The comparison with the limit can be exact because the clamp in stepOffset returns the limit
  // itself. An offset of 700 set elsewhere leaves only the down button enabled, and one click
  // brings it to 600.
  down_->setEnabled(vid_.offsetSec() > -videoOffsetLimit_s);
  up_->setEnabled(vid_.offsetSec() < videoOffsetLimit_s);
  fps_->setText(QString::fromStdString(videoFpsText(edit_.fps())));
  if (open)
    frames_.start();
  else
    frames_.stop();
  // The texts must be set before placeOverlays(), which sizes the plates to their contents.
  refreshTimecode();
  placeOverlays();
}

// Shows the transport time without the video offset, so shifting the movie leaves the timecode
// unchanged. The plate is not resized here: up to 100 fps the text stays at eleven characters.
// Relaxed order is enough, as no other data is read along with the time.
void VideoSyncView::refreshTimecode() {
  timecode_->setText(QString::fromStdString(
      videoTimecode(transportTime.load(std::memory_order_relaxed), edit_.fps(), edit_.smpteStartOffset())));
}

void VideoSyncView::placeOverlays() {
  const QRect area = area_->rect();
  picture_->setGeometry(area);
  empty_->setGeometry(area);
  badge_->adjustSize();
  badge_->move(12, 12);
  QWidget* plate = timecode_->parentWidget();
  plate->adjustSize();
  // Centred, 16 pixels above the bottom edge: a 300 x 70 plate in an 800 x 450 area goes to x =
  // 250, y = 364.
  plate->move((area.width() - plate->width()) / 2, area.height() - 16 - plate->height());
  // The picture and the empty state fill the whole area, so the plates are raised to stay above
  // them.
  badge_->raise();
  plate->raise();
}

// By the time the resize event arrives, area_->rect() already has the new size. The event is
// passed on to the base class and not consumed, so area_ still handles it itself.
bool VideoSyncView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == area_ && event->type() == QEvent::Resize) placeOverlays();
  return QWidget::eventFilter(watched, event);
}
