/*
 * Builds the fixed-size player panel and ties it to a player it holds by reference. Buttons,
 * slider and waveform drags call the player, and its signals lead back to the show methods, which
 * read its state afresh. Position and meter levels have no signal, so a timer polls them. During a
 * drag scrubTime_ follows the mouse and the poll leaves it alone until the drag ends in a seek.
 * Closing the panel, or hiding it from within the program, pauses playback.
 */
#include "stems/stem_player_view.h"

#include "core/localized_text.h"
#include "app/meter_bar.h"
#include "project/timecode.h"
#include "stems/stem_player.h"
#include "stems/stem_player_rules.h"
#include "stems/waveform_view.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>

namespace {

constexpr double kFps = 25;
constexpr int kVolumeSteps = 1000;
constexpr int kPlayerStripHeight = 22;
const QColor kPlayerBackground(28, 28, 28);          // white 0.11
const QColor kPlayerStrip(255, 255, 255, 10);        // white at 0.04
const QColor kPlayerGrip(255, 255, 255, 56);         // white at 0.22
const QColor kSecondary(255, 255, 255, 140);

enum class Glyph { rewind, play, stop, speaker, close };

// A borderless button that draws its glyph in the middle of its frame.
class GlyphButton final : public QAbstractButton {
 public:
  // glyphSize is the side of the drawing only. The caller sets the widget's size, so the area to
  // click can be larger, as with the 16-point glyphs in 34 × 28 transport buttons.
  GlyphButton(Glyph glyph, int glyphSize, QWidget* parent) : QAbstractButton(parent), glyph_(glyph), size_(glyphSize) {
    setCursor(Qt::PointingHandCursor);
  }
  void setColor(const QColor& color) {
    color_ = color;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size_;
    // rect().center() is a whole-pixel position; the half moves it to the middle of that pixel.
    const QPointF c = rect().center() + QPointF(0.5, 0.5);
    const QRectF box(c.x() - s / 2, c.y() - s / 2, s, s);
    p.setPen(Qt::NoPen);
    p.setBrush(isDown() ? color_.darker(130) : color_);
    QPainterPath path;
    switch (glyph_) {
      case Glyph::play:
        // Shapes are given as fractions of the glyph's side, so they scale with it. The triangle
        // is left open here, as filling closes it.
        path.moveTo(box.left() + s * 0.18, box.top() + s * 0.1);
        path.lineTo(box.right() - s * 0.08, c.y());
        path.lineTo(box.left() + s * 0.18, box.bottom() - s * 0.1);
        break;
      case Glyph::stop:
        path.addRoundedRect(box.adjusted(s * 0.14, s * 0.14, -s * 0.14, -s * 0.14), s * 0.08, s * 0.08);
        break;
      case Glyph::rewind:
        path.addRect(QRectF(box.left() + s * 0.1, box.top() + s * 0.14, s * 0.13, s * 0.72));
        path.moveTo(box.right() - s * 0.1, box.top() + s * 0.14);
        path.lineTo(box.left() + s * 0.26, c.y());
        path.lineTo(box.right() - s * 0.1, box.bottom() - s * 0.14);
        break;
      case Glyph::close: {
        // The cross is drawn over the disc in the panel's background colour and so looks cut out.
        // The case returns because it leaves path empty.
        p.drawEllipse(box);
        p.setPen(QPen(kPlayerBackground, 1.6, Qt::SolidLine, Qt::RoundCap));
        const double d = s * 0.2;
        p.drawLine(QPointF(c.x() - d, c.y() - d), QPointF(c.x() + d, c.y() + d));
        p.drawLine(QPointF(c.x() - d, c.y() + d), QPointF(c.x() + d, c.y() - d));
        return;
      }
      case Glyph::speaker: {
        path.addRect(QRectF(box.left(), c.y() - s * 0.16, s * 0.2, s * 0.32));
        path.moveTo(box.left() + s * 0.2, c.y() - s * 0.16);
        path.lineTo(box.left() + s * 0.45, box.top() + s * 0.1);
        path.lineTo(box.left() + s * 0.45, box.bottom() - s * 0.1);
        path.lineTo(box.left() + s * 0.2, c.y() + s * 0.16);
        // The filled body has to be drawn before the brush is switched off for the sound waves,
        // which are outlines only.
        p.drawPath(path);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(color_, 1.2));
        // Two arcs around the middle of the cone's right edge. Qt counts arc angles in sixteenths
        // of a degree from three o'clock, so each spans 100 degrees centred on the right.
        for (const double r : {0.22, 0.4})
          p.drawArc(QRectF(box.left() + s * 0.45 - s * r, c.y() - s * r, 2 * s * r, 2 * s * r), -50 * 16, 100 * 16);
        return;
      }
    }
    p.drawPath(path);
  }

 private:
  Glyph glyph_;
  int size_;
  QColor color_ = Qt::white;
};

// The colour goes into the label's own palette, so it does not depend on the parent's. With mono
// the digits share one width, which keeps a running time from shifting. The name becomes the
// object name, by which the label can be found.
QLabel* playerLabel(const QString& name, int pixels, QFont::Weight weight, bool mono, const QColor& color, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  QFont f = l->font();
  if (mono) f.setFamily(QStringLiteral("monospace")), f.setStyleHint(QFont::Monospace);
  f.setPixelSize(pixels);
  f.setWeight(weight);
  l->setFont(f);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, color);
  l->setPalette(pal);
  return l;
}

}  // namespace

StemPlayerView::StemPlayerView(TALVENStemPlayer& player, QWidget* parent) : QWidget(parent), player_(player) {
  setObjectName(QStringLiteral("stemPlayer"));
  setFixedSize(420, 240);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kPlayerBackground);
  setPalette(pal);
  // As a child, a plain QWidget fills itself with its palette's window colour only when this is
  // on.
  setAutoFillBackground(true);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  // The strip (its grip mark is painted by paintEvent) with the close button on the right.
  auto* strip = new QWidget(this);
  strip->setFixedHeight(kPlayerStripHeight);
  auto* stripRow = new QHBoxLayout(strip);
  stripRow->setContentsMargins(0, 0, 8, 0);
  stripRow->addStretch();
  auto* closeButton = new GlyphButton(Glyph::close, 14, strip);
  closeButton->setObjectName(QStringLiteral("close"));
  closeButton->setFixedSize(16, 16);
  closeButton->setColor(kSecondary);
  connect(closeButton, &QAbstractButton::clicked, this, &StemPlayerView::closeWindow);
  stripRow->addWidget(closeButton);
  root->addWidget(strip);

  auto* body = new QHBoxLayout;
  // Insets and spacing a little tighter above and below than 16 and 10: the rows are taller than the fixed panel.
  body->setContentsMargins(16, 10, 16, 10);
  body->setSpacing(12);
  root->addLayout(body, 1);

  auto* column = new QVBoxLayout;
  column->setSpacing(6);
  body->addLayout(column, 1);
  auto* heading = new QVBoxLayout;
  heading->setSpacing(2);
  name_ = playerLabel(QStringLiteral("name"), 12, QFont::DemiBold, false, Qt::white, this);
  facts_ = playerLabel(QStringLiteral("facts"), 10, QFont::Normal, true, kSecondary, this);
  heading->addWidget(name_);
  heading->addWidget(facts_);
  column->addLayout(heading);
  time_ = playerLabel(QStringLiteral("time"), 22, QFont::Medium, true, Qt::white, this);
  column->addWidget(time_);

  waveArea_ = new QStackedWidget(this);
  waveArea_->setFixedHeight(70);
  auto* loading = playerLabel(QStringLiteral("loading"), 11, QFont::Normal, false, kSecondary, waveArea_);
  loading->setText(talvenLocalized(QStringLiteral("stem.wave.loading")));
  loading->setAlignment(Qt::AlignCenter);
  loading->setStyleSheet(QStringLiteral("QLabel { background: rgba(255, 255, 255, 13); border-radius: 4px; }"));
  waveform_ = new WaveformView([this](double f, bool ended) { onScrub(f, ended); }, waveArea_);
  waveform_->setObjectName(QStringLiteral("waveform"));
  // The order of these two calls matters: showWaveform selects by index, 0 for the loading text
  // and 1 for the waveform.
  waveArea_->addWidget(loading);
  waveArea_->addWidget(waveform_);
  column->addWidget(waveArea_);

  auto* transport = new QHBoxLayout;
  transport->setSpacing(14);
  // Makes one transport button, wires its click and adds it to the row. The button is returned
  // because play is kept for showPlaying to colour.
  const auto button = [this, transport](const char* name, Glyph glyph, auto action) {
    auto* b = new GlyphButton(glyph, 16, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedSize(34, 28);
    connect(b, &QAbstractButton::clicked, this, action);
    transport->addWidget(b);
    return b;
  };
  button("rewind", Glyph::rewind, [this] { player_.rewind(); });
  playButton_ = button("play", Glyph::play, [this] { player_.play(); });
  // Stop is a pause: the position stays and play goes on from it. Going back to the start is left
  // to rewind.
  button("stop", Glyph::stop, [this] { player_.pause(); });
  transport->addStretch();
  column->addLayout(transport);

  auto* volumeRow = new QHBoxLayout;
  volumeRow->setSpacing(6);
  auto* speaker = new GlyphButton(Glyph::speaker, 10, this);
  speaker->setFixedSize(14, 14);
  speaker->setColor(kSecondary);
  // The speaker is a button only for its drawing, so it takes neither focus nor mouse events.
  speaker->setFocusPolicy(Qt::NoFocus);
  speaker->setAttribute(Qt::WA_TransparentForMouseEvents);
  volumeRow->addWidget(speaker);
  volume_ = new QSlider(Qt::Horizontal, this);
  volume_->setObjectName(QStringLiteral("volume"));
  volume_->setRange(0, kVolumeSteps);
  volume_->setFixedHeight(16);
  // Each change of the slider, by hand or by code, reaches the player through this. Code that sets
  // the slider from the player's volume must therefore block its signals.
  connect(volume_, &QSlider::valueChanged, this,
          [this](int value) { player_.setVolume(float(value) / float(kVolumeSteps)); });
  volumeRow->addWidget(volume_, 1);
  column->addLayout(volumeRow);
  column->addStretch();

  meters_ = new QWidget(this);
  auto* meterRow = new QHBoxLayout(meters_);
  meterRow->setContentsMargins(0, 0, 0, 0);
  meterRow->setSpacing(5);
  meterL_ = new MeterBar(0, 0, true, 8, 0.9f, meters_);
  meterR_ = new MeterBar(0, 0, true, 8, 0.9f, meters_);
  meterL_->setObjectName(QStringLiteral("meterL"));
  meterR_->setObjectName(QStringLiteral("meterR"));
  meterRow->addWidget(meterL_);
  meterRow->addWidget(meterR_);
  meters_->setMaximumHeight(200);
  body->addWidget(meters_, 0, Qt::AlignTop);

  connect(&player_, &TALVENStemPlayer::stemNameChanged, this, &StemPlayerView::showFacts);
  connect(&player_, &TALVENStemPlayer::sampleRateChanged, this, &StemPlayerView::showFacts);
  connect(&player_, &TALVENStemPlayer::bitDepthChanged, this, &StemPlayerView::showFacts);
  connect(&player_, &TALVENStemPlayer::channelsChanged, this, &StemPlayerView::showFacts);
  connect(&player_, &TALVENStemPlayer::isPlayingChanged, this, &StemPlayerView::showPlaying);
  connect(&player_, &TALVENStemPlayer::waveformChanged, this, &StemPlayerView::showWaveform);
  connect(&player_, &TALVENStemPlayer::volumeChanged, this, [this] {
    // Without the block, setValue would call setVolume again with the rounded step: a volume of
    // 0.12345 stands at 123 and would come back as 0.123.
    const QSignalBlocker quiet(volume_);
    volume_->setValue(int(std::lround(player_.volume() * kVolumeSteps)));
  });
  // The player may already have a file loaded or be playing when the view is made, and signals
  // tell only of later changes, so the first state is fetched here.
  showFacts();
  showPlaying();
  showWaveform();
  {
    const QSignalBlocker quiet(volume_);
    volume_->setValue(int(std::lround(player_.volume() * kVolumeSteps)));
  }
  showTime();

  tick_ = new QTimer(this);
  tick_->setInterval(refreshMs);
  connect(tick_, &QTimer::timeout, this, &StemPlayerView::refresh);
  // Runs whether or not anything plays, so a rewind while stopped, which sends no signal, still
  // shows.
  tick_->start();
}

void StemPlayerView::refresh() {
  // During a drag the player's own position would pull the playhead away from the mouse.
  if (!scrubbing_) scrubTime_ = player_.currentTime();
  showTime();
  meterL_->setLevel(player_.meterL());
  meterL_->setPeak(player_.pkL());
  meterR_->setLevel(player_.meterR());
  meterR_->setPeak(player_.pkR());
}

// While the drag lasts only the shown time moves; the player is asked to seek once, at its end,
// because each seek during playback starts a new run. A fraction of 0.25 in a 200 s file gives 50
// s.
void StemPlayerView::onScrub(double fraction, bool ended) {
  scrubbing_ = !ended;
  scrubTime_ = player_.duration() * fraction;
  if (ended) {
    player_.seek(scrubTime_);
    scrubbing_ = false;
  }
  showTime();
}

void StemPlayerView::closeWindow() {
  player_.pause();
  // Closes the window around the view. When the view is itself the window, only the pause above
  // takes effect.
  if (QWidget* w = window(); w != this) w->close();
}

void StemPlayerView::hideEvent(QHideEvent* event) {
  // Closing the window hides it; a minimised window is hidden by the system and keeps playing.
  if (!event->spontaneous()) player_.pause();
  QWidget::hideEvent(event);
}

void StemPlayerView::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(QRect(0, 0, width(), kPlayerStripHeight), kPlayerStrip);
  p.setPen(Qt::NoPen);
  p.setBrush(kPlayerGrip);
  // The grip is centred in the strip: at 420 wide it starts at x = (420 − 44) / 2 = 188 and y =
  // (22 − 4) / 2 = 9.
  p.drawRoundedRect(QRectF((width() - 44) / 2.0, (kPlayerStripHeight - 4) / 2.0, 44, 4), 2, 2);
}

// Four signals lead here, and each call rereads everything. A load sets all its facts before it
// sends the first of them, so no call shows a mix of two files.
void StemPlayerView::showFacts() {
  const QString name = player_.stemName();
  name_->setText(name.isEmpty() ? QStringLiteral("—") : name);
  facts_->setText(stemFactsLine(player_.sampleRate(), player_.bitDepth(), player_.channels(),
                                talvenLocalized(QStringLiteral("stem.mono")), talvenLocalized(QStringLiteral("stem.stereo"))));
  const bool stereo = player_.channels() >= 2;
  meterR_->setVisible(stereo);
  // The width follows the channel count, so below two channels the room of the hidden right meter
  // goes to the column beside it.
  meters_->setFixedWidth(stereo ? 22 : 12);
}

void StemPlayerView::showPlaying() {
  // The cast holds because playButton_ comes from the constructor's button helper, which makes
  // only GlyphButtons.
  static_cast<GlyphButton*>(playButton_)
      ->setColor(player_.isPlaying() ? palette().color(QPalette::Highlight) : QColor(Qt::white));
}

void StemPlayerView::showWaveform() {
  const QList<float> peaks = player_.waveform();
  waveform_->setPeaks(peaks);
  // The player empties its waveform when a load starts, so the loading text returns for each new
  // file and also stands before the first one.
  waveArea_->setCurrentIndex(peaks.isEmpty() ? 0 : 1);
}

// Text and playhead both come from scrubTime_, so they agree during a drag too. Without a duration
// the playhead stays at 0.
void StemPlayerView::showTime() {
  time_->setText(QString::fromStdString(formatTimecode(false, scrubTime_, kFps)));
  waveform_->setProgress(stemPlayProgress(scrubTime_, player_.duration()));
}
