/*
 * Assembles the floating transport window and keeps it in step with the mixer. A timer calls
 * refresh about thirty times a second; it takes one reading from the services, works out the shown
 * time and duration, and pushes them with the theme's colours into the child widgets. Controls act
 * through the services or shared flags and then call refresh, so a click shows without waiting for
 * the timer. A scrub passes through scrubTime, where a value of zero or more overrides the
 * playhead and −1 means none. Services may be left empty, and those called here are tested first.
 */
#include "transport/transport_window.h"

#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/warning_chip.h"
#include "core/player_queries.h"
#include "core/player_state.h"
#include "core/prefs.h"
#include "mixer/transport_values.h"
#include "project/timecode.h"
#include "transport/transport_parts.h"
#include "transport/transport_status_row.h"
#include "transport/transport_symbol.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The size without a warning; fitWarning adds to the height while the chip shows.
constexpr QSize kWindowSize(1000, 160);
constexpr int kTitleHeight = 22;
constexpr int kRowSpacing = 10;
// Integer division gives 33 ms.
constexpr int kRedrawMs = 1000 / 30;

QColor windowWhite(double opacity) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity)); }

void colourText(QLabel* label, const QColor& color) {
  label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
}

QLabel* statusText(const QColor& color, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFont(monospacedFont(10));
  colourText(label, color);
  return label;
}

// The title strip: "surface" with a centred capsule mark.
class TitleStrip : public QWidget {
 public:
  explicit TitleStrip(QWidget* parent) : QWidget(parent) { setFixedHeight(kTitleHeight); }
  // Filled in by applyTheme, which the window's constructor runs before it ends, so the strip has
  // its colour by the first paint.
  QColor surface;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), surface);
    QPainterPath capsule;
    // The corner radius is half the height, which makes the ends fully round. At a width of 1000
    // the mark starts at x = 478.
    capsule.addRoundedRect(QRectF((width() - 44) / 2.0, (height() - 4) / 2.0, 44, 4), 2, 2);
    painter.fillPath(capsule, windowWhite(0.22));
  }
};

}  // namespace

TransportWindow::TransportWindow(ThemeManager& themes, TALVENPrefs& prefs, TransportServices services,
                                 QWidget* parent)
    : QWidget(parent), themes_(themes), services_(std::move(services)) {
  setFixedSize(kWindowSize);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(buildTitleStrip());

  // The rows take the height the window has below the strip; their spacing is
  // tighter than the rows' own padding so the status row keeps its full height.
  auto* content = new QVBoxLayout;
  content->setContentsMargins(22, 12, 22, 4);
  content->setSpacing(kRowSpacing);
  outer->addLayout(content);
  content->addWidget(buildTransportRow());

  scrub_ = new TransportScrubBar(this);
  scrub_->onScrub = [this](double time_s) {
    scrubTime.store(time_s);  // the mixer keeps playing from its own position
    refresh();
  };
  scrub_->onRelease = [this](double time_s) {
    // scrubTime has to be cleared before the refresh below, or transportShownTime would go on
    // returning the scrub position instead of the playhead.
    transportTime.store(time_s);
    scrubTime.store(-1.0);
    // A release at 1.5 s seeks to frame 72,000.
    if (services_.seek) services_.seek(scrubSeekFrame(time_s));
    refresh();
  };
  // Closed during a scrub: the timeline and the display show the transport again.
  scrub_->onCancel = [] { scrubTime.store(-1.0); };
  content->addWidget(scrub_);

  // The member is passed, not the constructor's parameter, which has been moved from by now; the
  // controls keep a reference to it.
  status_ = new TransportStatusControls(prefs, services_, this);
  auto* row = new QHBoxLayout;
  row->setSpacing(14);
  current_ = statusText(windowWhite(0.5), this);
  end_ = statusText(themeColor(themes_.theme(), QStringLiteral("textDim")), this);
  row->addWidget(current_);
  row->addWidget(status_->loudness);
  row->addStretch(1);
  row->addWidget(status_->deviceMenu, 0, Qt::AlignRight);
  row->addWidget(status_->mute);
  auto* faderColumn = new QVBoxLayout;
  faderColumn->setSpacing(1);
  faderColumn->addWidget(status_->fader);
  faderColumn->addWidget(status_->scale);
  row->addLayout(faderColumn);
  row->addWidget(status_->level);
  row->addWidget(end_);
  content->addLayout(row);
  // The output's warning under the status row, where it does not move the controls.
  warning_ = new TALVENWarningChip(services_.outputCondition, this);
  content->addWidget(warning_, 0, Qt::AlignHCenter);
  connect(warning_, &TALVENWarningChip::changed, this, &TransportWindow::fitWarning);
  // The signal reports later changes only, so the starting state is fitted by hand.
  fitWarning();

  connect(&themes_, &ThemeManager::themeChanged, this, &TransportWindow::applyTheme);
  connect(&prefs, &TALVENPrefs::outputDeviceChanged, this, &TransportWindow::refresh);
  // Has to come after all widgets are built: it colours the strip, the end label and the device
  // menu, and its refresh writes to the buttons, time display, meter and scrub bar.
  applyTheme();
  timer_.setInterval(kRedrawMs);
  connect(&timer_, &QTimer::timeout, this, &TransportWindow::refresh);
  timer_.start();
}

QWidget* TransportWindow::buildTitleStrip() {
  auto* strip = new TitleStrip(this);
  strip_ = strip;
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(0, 0, 8, 0);
  row->addStretch(1);
  auto* close = new QToolButton(strip);
  close->setAutoRaise(true);
  close->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
  close->setIcon(QIcon(transportSymbol(QStringLiteral("xmark.circle.fill"), 14, windowWhite(0.5), devicePixelRatioF())));
  close->setIconSize(QSize(14, 14));
  close->setAccessibleName(QStringLiteral("xmark.circle.fill"));
  // Closes the top-level window, which is another widget when this one has been placed inside it.
  connect(close, &QToolButton::clicked, this, [this] { window()->close(); });
  row->addWidget(close);
  close_ = close;
  return strip;
}

QWidget* TransportWindow::buildTransportRow() {
  auto* holder = new QWidget(this);
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(14);
  // Symbol sizes by button index; the tile adds 22 × 18, so size 18 gives 40 × 36 and size 26
  // gives 48 × 44. The handlers below address the buttons by named index, so a change in order
  // must be made in both places.
  const int sizes[] = {18, 20, 26, 20, 18, 18};
  for (int i = 0; i < 6; ++i) {
    buttons_[static_cast<size_t>(i)] = new TransportButton(sizes[i], holder);
    row->addWidget(buttons_[static_cast<size_t>(i)]);
  }
  connect(buttons_[load], &QAbstractButton::clicked, this, [this] {
    // Feeding loads the tracks without starting them; playback waits for the play button.
    if (services_.feed) services_.feed();
    refresh();
  });
  connect(buttons_[toStart], &QAbstractButton::clicked, this, [this] {
    if (services_.seek) services_.seek(0);
    refresh();
  });
  connect(buttons_[playPause], &QAbstractButton::clicked, this, &TransportWindow::playPauseClicked);
  connect(buttons_[stop], &QAbstractButton::clicked, this, [this] {
    if (services_.stop) services_.stop();
    refresh();
  });
  connect(buttons_[loop], &QAbstractButton::clicked, this, [this] {
    // Only the shared flag changes here; refresh reads it back to colour the symbol.
    playerLoopOn.store(!playerLoopOn.load(std::memory_order_relaxed), std::memory_order_relaxed);
    refresh();
  });
  connect(buttons_[motion], &QAbstractButton::clicked, this, [this] {
    motionEnabled = !motionEnabled;
    refresh();
  });
  // This spacer and its twin after the time display share the spare width equally, which holds the
  // display midway between buttons and meter.
  row->addSpacerItem(new QSpacerItem(20, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
  time_ = new TransportTimeDisplay(holder);
  row->addWidget(time_);
  row->addSpacerItem(new QSpacerItem(20, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
  meter_ = new TransportPeakMeter(holder);
  row->addWidget(meter_);
  return holder;
}

void TransportWindow::fitWarning() {
  // The window grows by the chip's line while the chip shows, so the rows above keep their heights.
  const int extra = warning_->isHidden() ? 0 : warning_->sizeHint().height() + kRowSpacing;
  setFixedSize(kWindowSize + QSize(0, extra));
}

void TransportWindow::playPauseClicked() {
  // The action follows what the button showed when it was drawn.
  if (shownPlaying_) {
    if (services_.pause) services_.pause();
  } else {
    // A mixer that was never given an object is fed from the engine first.
    if (services_.read && services_.read().objectsCreated < 1 && services_.feed) services_.feed();
    // Play comes after the feed, since feeding alone does not start playback.
    if (services_.play) services_.play();
  }
  refresh();
}

void TransportWindow::refresh() {
  // One reading serves the whole redraw, so button, time, meter and bar agree with each other.
  // Without a read service the defaults show a stopped, empty transport.
  const TransportReading reading = services_.read ? services_.read() : TransportReading{};
  // The clock is asked after the reading, so the time since the anchor is normally not negative;
  // transportShownTime treats a negative one as zero.
  const double now = services_.clock ? services_.clock() : 0.0;
  const double t = transportShownTime(scrubTime.load(), reading.playheadFrame, reading.playing,
                                      reading.anchorWall_s, now);
  // At least 0.001 s even for an empty mixer, so the fraction below does not divide by zero.
  const double d = scrubDuration(reading.contentEndFrame);
  shownPlaying_ = reading.playing;

  const QColor accent = themeColor(themes_.theme(), QStringLiteral("accent"));
  const QColor accent2 = themeColor(themes_.theme(), QStringLiteral("accent2"));
  const QColor surface = themeColor(themes_.theme(), QStringLiteral("surface"));
  const QColor off = windowWhite(0.25);
  buttons_[load]->setLook(QStringLiteral("arrow.down.circle.fill"), accent2, surface);
  buttons_[toStart]->setLook(QStringLiteral("backward.end.fill"), accent2, surface);
  buttons_[playPause]->setLook(reading.playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), accent,
                               surface);
  buttons_[stop]->setLook(QStringLiteral("stop.fill"), accent2, surface);
  buttons_[loop]->setLook(QStringLiteral("repeat"), playerLoopOn.load(std::memory_order_relaxed) ? accent2 : off,
                          surface);
  buttons_[motion]->setLook(motionEnabled ? QStringLiteral("figure.walk") : QStringLiteral("figure.stand"),
                            motionEnabled ? QColor(Qt::green) : off, surface);
  buttons_[motion]->setToolTip(localized(motionEnabled ? QStringLiteral("motion_global_on")
                                                       : QStringLiteral("motion_global_off")));

  time_->setText(QString::fromStdString(formatTimecode(true, t, timecodeFPS)));
  meter_->setPeak(reading.peak);
  // The bar needs the duration to turn a pointer position into a time; it changes as content is
  // loaded.
  scrub_->setDuration(d);
  // At 30 s of 120 s the fill is 0.25; a playhead past the content end stays at 1.
  scrub_->setProgress(scrubFraction(t, d), accent, accent2);
  current_->setText(QString::fromStdString(formatTimecode(true, t, timecodeFPS)));
  end_->setText(QString::fromStdString(formatTimecode(true, d, timecodeFPS)));
  status_->refresh(accent);
}

void TransportWindow::applyTheme() {
  // The cast holds because buildTitleStrip is what sets strip_, and it stores a TitleStrip there.
  static_cast<TitleStrip*>(strip_)->surface = themeColor(themes_.theme(), QStringLiteral("surface"));
  const QColor dim = themeColor(themes_.theme(), QStringLiteral("textDim"));
  colourText(end_, dim);
  status_->applyDimColour(dim);
  strip_->update();
  refresh();
  // The window's own background is read from the theme in paintEvent, so it needs a repaint to
  // change.
  update();
}

// An accepted press stops here; otherwise Qt would offer it to the parent widget.
void TransportWindow::mousePressEvent(QMouseEvent* event) { event->accept(); }

void TransportWindow::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), themeColor(themes_.theme(), QStringLiteral("base")));
}
