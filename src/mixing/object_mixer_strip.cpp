#include "mixing/object_mixer_strip.h"

#include "app/fader_vertical.h"
#include "app/meter_bar.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "project/row_chip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
// The name turned a quarter to the left, so that it reads from bottom to top.
class TurnedName : public QWidget {
 public:
  TurnedName(const QString& name, QWidget* parent) : QWidget(parent), name_(name) {
    setFixedSize(ObjectMixerStrip::kStripW, 76);
    setFont(pointFont(9, QFont::Medium));
    setToolTip(name);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(themeColor(QStringLiteral("textPrimary")));
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(-90);
    const QString shown = fontMetrics().elidedText(name_, Qt::ElideRight, 70);
    painter.drawText(QRectF(-35, -width() / 2.0, 70, width()), Qt::AlignLeft | Qt::AlignVCenter, shown);
  }

 private:
  QString name_;
};

TALVENRowChip* toggle(const QString& glyph, const char* tip, std::function<void()> action, QWidget* parent) {
  auto* chip = new TALVENRowChip(QSize(10, 14), 3, parent);
  if (glyph.size() == 1)
    chip->setLabelText(glyph, monospacedFont(8, QFont::Bold));
  else
    chip->setLabelSymbol(glyph);
  localizeToolTip(*chip, QString::fromLatin1(tip));
  QObject::connect(chip, &QAbstractButton::clicked, chip, std::move(action));
  return chip;
}

void light(TALVENRowChip* chip, bool lit, const QString& role) {
  const QColor on = themeColor(role);
  chip->setColors(lit ? withOpacity(on, 0.25) : withOpacity(themeColor(QStringLiteral("line")), 0.5),
                  lit ? on : withOpacity(themeColor(QStringLiteral("textPrimary")), 0.75));
}
}  // namespace

ObjectMixerStrip::Face ObjectMixerStrip::faceOf(const EditTrack& track) {
  Face face;
  face.badge = track.type == "stage" ? QStringLiteral("St") : QString::number(track.number);
  face.name = QString::fromStdString(track.name);
  face.meterKeys.push_back(track.id);
  if (track.sourceChannels > 1 && !track.foldMono) face.meterKeys.push_back(track.id + "#R");
  return face;
}

ObjectMixerStrip::ObjectMixerStrip(const EditTrack& track, Actions actions, QWidget* parent)
    : QWidget(parent), id_(track.id), stage_(track.type == "stage"), actions_(std::move(actions)),
      face_(faceOf(track)) {
  setFixedWidth(kStripW + 6);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(3, 6, 3, 6);
  stack->setSpacing(4);

  badge_ = new QLabel(face_.badge, this);
  badge_->setFixedSize(16, 16);
  badge_->setAlignment(Qt::AlignCenter);
  badge_->setFont(monospacedFont(8, QFont::Bold));
  stack->addWidget(badge_, 0, Qt::AlignHCenter);

  auto* levels = new QHBoxLayout;
  levels->setSpacing(2);
  auto* meterBox = new QHBoxLayout;
  meterBox->setSpacing(1);
  for (size_t i = 0; i < face_.meterKeys.size(); ++i) {
    auto* meter = new MeterBar(0.0f, 0.0f, false, 4, 0.9f, this);
    meter->setFixedSize(4, kFaderH);
    meters_.push_back(meter);
    meterBox->addWidget(meter);
  }
  levels->addLayout(meterBox);
  fader_ = new FaderVertical(track.volume, {0.0f, 1.0f}, themeColor(QStringLiteral("accent")), std::nullopt, true,
                             kFaderH, 18, [this](float v) { actions_.setVolume(v); }, this);
  levels->addWidget(fader_);
  stack->addLayout(levels);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(2);
  enabled_ = toggle(QStringLiteral("power"), "tip_enabled", [this] { actions_.toggleEnabled(); }, this);
  mute_ = toggle(QStringLiteral("M"), "tip_mute", [this] { actions_.toggleMute(); }, this);
  solo_ = toggle(QStringLiteral("S"), "tip_solo", [this] { actions_.toggleSolo(); }, this);
  for (TALVENRowChip* chip : {enabled_, mute_, solo_}) buttons->addWidget(chip);
  stack->addLayout(buttons);

  stack->addWidget(new TurnedName(face_.name, this), 0, Qt::AlignHCenter);
  showTrack(track);
}

void ObjectMixerStrip::showTrack(const EditTrack& track) {
  enabledOn_ = track.enabled;
  muteOn_ = track.muted;
  soloOn_ = track.solo;
  fader_->setValue(track.volume);
  restyle();
}

void ObjectMixerStrip::restyle() {
  light(enabled_, enabledOn_, QStringLiteral("accent2"));
  light(mute_, muteOn_, QStringLiteral("warn"));
  light(solo_, soloOn_, QStringLiteral("ok"));
  setTextColour(badge_, themeColor(stage_ ? QStringLiteral("textPrimary") : QStringLiteral("base")));
  update();
}

void ObjectMixerStrip::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  update();
}

void ObjectMixerStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor accent = themeColor(QStringLiteral("accent"));
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  painter.fillPath(shape, selected_ ? withOpacity(accent, 0.12) : themeColor(QStringLiteral("surface")));
  if (selected_) painter.strokePath(shape, QPen(accent, 1.0));
  // The badge's disc, under the number.
  const QRect disc = badge_->geometry();
  painter.setPen(Qt::NoPen);
  painter.setBrush(themeColor(stage_ ? QStringLiteral("line") : QStringLiteral("accent2")));
  painter.drawEllipse(disc);
}

void ObjectMixerStrip::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && actions_.select) actions_.select();
}
