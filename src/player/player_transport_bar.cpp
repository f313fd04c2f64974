/*
 * Lays out the transport row and ties its slider, time labels and envelope strip to the model.
 * User input travels from the slider through setScrubProgress and scrubEditingChanged; the model's
 * progress comes back through refreshProgress, which neither disturbs a drag nor echoes a value to
 * the model. The times are refreshed by the model's ticker and by several of its signals. The
 * envelope strip is filled before it is shown, and the scrub zone changes its height with it.
 */
#include "player/player_transport_bar.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/shared_routines.h"
#include "player/envelope_strip.h"
#include "player/player_tab_model.h"
#include "player/player_transport_groups.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kTransportSpacing = 16;
constexpr int kTimeWidth = 46;
constexpr int kStripHeight = 44;
constexpr int kStripInset = 6;
constexpr double kSliderOpacityOverStrip = 0.55;

// A press on the slider's groove jumps there and drags on, as a scrub bar does.
class ScrubStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    // The slider asks its style which mouse buttons set the position directly. Answering with the
    // left button replaces the usual page step on a groove click; other hints go to the base
    // style.
    if (hint == SH_Slider_AbsoluteSetButtons) return Qt::LeftButton;
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

// The zone lays the strip (inset left and right) under the slider, both
// vertically centred; 44 high with a strip, else as high as the slider.
class ScrubZone : public QWidget {
 public:
  // The slider and strip parameters are references to the bar's own pointers, which this
  // constructor fills in. The bar may use neither before the zone exists.
  ScrubZone(QSlider*& slider, TALVENEnvelopeStrip*& strip, PlayerTabModel& model, QWidget* parent) : QWidget(parent) {
    strip = strip_ = new TALVENEnvelopeStrip(
        {}, true, {},
        [&model] {
          // A negative position is shown as zero, as in the elapsed label.
          return TALVENEnvelopeStrip::Playhead{std::max(0.0, model.playedSeconds()), model.deckDuration()};
        },
        this);
    strip_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Created after the strip and therefore stacked above it, which the layering relies on.
    slider = slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setRange(0, PlayerTransportBar::kScrubSteps);
    slider_->setFocusPolicy(Qt::NoFocus);  // the slider seeks by the mouse only, on release
    // setStyle does not take ownership, so the zone owns the style. Being added after the slider,
    // it is also deleted after it.
    auto* style = new ScrubStyle;
    style->setParent(this);  // outlives the slider, which it draws
    slider_->setStyle(style);
    opacity_ = new QGraphicsOpacityEffect(slider_);
    slider_->setGraphicsEffect(opacity_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Needs the strip, the slider and the opacity effect, so it comes last; it gives the zone its
    // first height.
    showStrip(false);
  }
  void showStrip(bool shown) {
    strip_->setVisible(shown);
    opacity_->setOpacity(shown ? kSliderOpacityOverStrip : 1.0);
    setFixedHeight(shown ? kStripHeight : slider_->sizeHint().height());
    // Called directly because the height may be unchanged, or the resize event put off while the
    // zone is hidden.
    layoutChildren();
  }
  QSize sizeHint() const override { return {120, height()}; }

 protected:
  void resizeEvent(QResizeEvent*) override { layoutChildren(); }

 private:
  void layoutChildren() {
    // In a zone 300 wide and 44 high the strip gets x 6, y 0 and width 288, and a slider 20 high
    // sits at y 12. A zone narrower than 12 would give a negative width, hence the lower bound of
    // zero.
    strip_->setGeometry(kStripInset, (height() - kStripHeight) / 2, std::max(0, width() - 2 * kStripInset),
                        kStripHeight);
    const int sliderHeight = slider_->sizeHint().height();
    slider_->setGeometry(0, (height() - sliderHeight) / 2, width(), sliderHeight);
  }

  TALVENEnvelopeStrip* strip_;
  QSlider* slider_;
  QGraphicsOpacityEffect* opacity_;
};

QLabel* timeLabel(Qt::Alignment alignment, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFont(monospacedFont(11));
  // The fixed width keeps the slider from shifting as the digits change.
  label->setFixedWidth(kTimeWidth);
  label->setAlignment(alignment | Qt::AlignVCenter);
  return label;
}

QString timeText(double seconds) { return QString::fromStdString(formatPaddedMinutesSeconds(seconds)); }

}  // namespace

PlayerTransportBar::PlayerTransportBar(PlayerTabModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kTransportSpacing);
  buttons_ = new PlayerTransportButtons(model_, this);
  elapsed_ = timeLabel(Qt::AlignRight, this);
  // The local pointer keeps the zone's own type for the calls to showStrip, since zone_ is a plain
  // QWidget pointer.
  auto* zone = new ScrubZone(slider_, strip_, model_, this);
  zone_ = zone;
  duration_ = timeLabel(Qt::AlignLeft, this);
  options_ = new PlayerOptionsGroup(model_, this);
  for (QWidget* piece : {static_cast<QWidget*>(buttons_), static_cast<QWidget*>(elapsed_), zone_,
                         static_cast<QWidget*>(duration_), static_cast<QWidget*>(options_)})
    row->addWidget(piece, piece == zone_ ? 1 : 0, Qt::AlignVCenter);

  // The model is the context object, so these connections end when it is deleted, which happens
  // before the slider goes.
  connect(slider_, &QSlider::sliderPressed, &model_, [this] { model_.scrubEditingChanged(true); });
  connect(slider_, &QSlider::valueChanged, &model_, [this](int value) {
    // The cast avoids integer division: step 2500 of 10000 gives 0.25, not 0.
    model_.setScrubProgress(static_cast<double>(value) / kScrubSteps);
  });
  connect(slider_, &QSlider::sliderReleased, &model_, [this] { model_.scrubEditingChanged(false); });
  connect(&model_, &PlayerTabModel::scrubProgressChanged, this, &PlayerTransportBar::refreshProgress);
  connect(&model_, &PlayerTabModel::nowEnvelopeChanged, this, [this, zone] {
    refreshEnvelope();
    zone->showStrip(model_.nowEnvelope().has_value());
  });
  // The engines' clocks move the times on with the tick.
  connect(&model_.ticker(), &QTimer::timeout, this, &PlayerTransportBar::refreshTimes);
  // The list deduces a single pointer type, so a signal with different parameters needs its own
  // connect.
  for (const auto changed : {&PlayerTabModel::engineChanged, &PlayerTabModel::activeIndexChanged,
                             &PlayerTabModel::scrubProgressChanged})
    connect(&model_, changed, this, &PlayerTransportBar::refreshTimes);
  keepStyled(*this, [this] {
    for (QLabel* time : {elapsed_, duration_}) setTextColour(time, QColor::fromRgbF(1, 1, 1, 0.6f));
    QPalette tint = slider_->palette();
    tint.setColor(QPalette::Highlight, themeColor(QStringLiteral("accent")));
    slider_->setPalette(tint);
  });
  refreshEnvelope();
  zone->showStrip(model_.nowEnvelope().has_value());
  refreshProgress();
  refreshTimes();
}

void PlayerTransportBar::refreshTimes() {
  elapsed_->setText(timeText(std::max(0.0, model_.playedSeconds())));
  duration_->setText(timeText(model_.itemDuration()));
}

void PlayerTransportBar::refreshProgress() {
  if (slider_->isSliderDown()) return;  // the drag owns the slider
  // Without this, setValue would emit valueChanged and write the rounded step back to the model: a
  // progress of 0.33337 becomes step 3334 and would return as 0.3334.
  const QSignalBlocker quiet(slider_);
  // The finite check comes first because clamp does not remove NaN, and rounding NaN to an integer
  // has no defined result.
  const double progress = std::isfinite(model_.scrubProgress()) ? std::clamp(model_.scrubProgress(), 0.0, 1.0) : 0.0;
  slider_->setValue(static_cast<int>(std::lround(progress * kScrubSteps)));
}

void PlayerTransportBar::refreshEnvelope() {
  // Without an envelope the strip keeps its former one, which is not seen because showStrip hides
  // it.
  if (model_.nowEnvelope()) strip_->setEnvelope(*model_.nowEnvelope());
}
