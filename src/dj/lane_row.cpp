/*
 * Shows one group's lane and sends its slider's moves to the model. The row listens to no signal
 * of the model, so its owner has to call refresh after a change; refresh reads the counts from the
 * engine and the gains and crossfade point from the model, and hands them to the labels, meter and
 * slider.
 */
#include "dj/lane_row.h"

#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "dj/dj_engine.h"
#include "dj/dj_model.h"
#include "dj/iso_slider_detent.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

constexpr int kLabelWidth = 40;
constexpr int kLaneMeterHeight = 7;
constexpr qreal kTrackOpacity = 0.07;
constexpr qreal kLaneBarOpacity = 0.8;
constexpr qreal kEmptyLabelOpacity = 0.35;
constexpr qreal kEmptySliderOpacity = 0.3;
constexpr qreal kCountsOpacity = 0.6;
const QColor kSliderTint(142, 142, 147);

// The test is negated so that a NaN width is turned away along with zero and negative ones. The
// radius is half the shorter side: a full bar 7 high gets 3.5, and one only 4 wide gets 2, so
// short bars stay round.
void fillCapsule(QPainter& painter, const QRectF& box, const QColor& colour) {
  if (!(box.width() > 0)) return;
  QPainterPath capsule;
  const double radius = std::min(box.width(), box.height()) / 2;
  capsule.addRoundedRect(box, radius, radius);
  painter.fillPath(capsule, colour);
}

void setOpacity(QWidget* widget, qreal opacity) {
  // The effect is made on first use and then reused, since refresh comes here often. The widget
  // owns it after setGraphicsEffect.
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
  if (!effect) {
    effect = new QGraphicsOpacityEffect(widget);
    widget->setGraphicsEffect(effect);
  }
  effect->setOpacity(opacity);
}

}  // namespace

DJLaneMeter::DJLaneMeter(QWidget* parent) : QWidget(parent) {
  setFixedHeight(kLaneMeterHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize DJLaneMeter::sizeHint() const { return {100, kLaneMeterHeight}; }

void DJLaneMeter::setGains(float gainA, float gainB) {
  gainA_ = gainA;
  gainB_ = gainB;
  update();
}

void DJLaneMeter::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double w = width();
  const double h = height();
  fillCapsule(painter, QRectF(0, 0, w, h), withOpacity(Qt::white, kTrackOpacity));
  // A gain of 1 fills half the width, so gains from 0 to 1 keep each bar on its own side. At width
  // 200, gains of 0.8 and 0.25 give deck A 80 from the left and deck B 25, starting at 175.
  const double a = w * 0.5 * gainA_;
  const double b = w * 0.5 * gainB_;
  fillCapsule(painter, QRectF(0, 0, a, h), withOpacity(djDeckAColor(), kLaneBarOpacity));
  fillCapsule(painter, QRectF(w - b, 0, b, h), withOpacity(djDeckBColor(), kLaneBarOpacity));
}

DJLaneRow::DJLaneRow(DJModel& model, const TALVENDJEngine& engine, DJGroup group, QWidget* parent)
    : QWidget(parent), model_(model), engine_(engine), group_(std::move(group)) {
  setObjectName(QString::fromStdString("dj_lane_" + group_.id));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(2);

  labelColumn_ = new QWidget(this);
  labelColumn_->setFixedWidth(kLabelWidth);
  auto* labels = new QVBoxLayout(labelColumn_);
  labels->setContentsMargins(0, 0, 0, 0);
  labels->setSpacing(0);
  name_ = new QLabel(labelColumn_);
  name_->setFont(pointFont(9));
  counts_ = new QLabel(labelColumn_);
  counts_->setFont(monospacedFont(8));
  counts_->setObjectName(QStringLiteral("dj_lane_counts"));
  labels->addWidget(name_);
  labels->addWidget(counts_);
  grid->addWidget(labelColumn_, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);

  meter_ = new DJLaneMeter(this);
  grid->addWidget(meter_, 0, 1, Qt::AlignVCenter);

  // The callback holds its own copy of the id, which tells the model whose crossfade point the
  // slider moves.
  const std::string id = group_.id;
  // The first value is only a starting point, as refresh sets the real one at the end of the
  // constructor. The detent lies at 0.5, the middle of the range.
  slider_ = new IsoSliderDetent(0.5f, {0, 1}, kSliderTint, 0.5f, QString(),
                                [this, id](float v) { model_.setLane(id, v, std::nullopt); }, nullptr, this);
  grid->addWidget(slider_, 1, 1);
  // The cell under the labels is empty; with a fixed first column and all the stretch in the
  // second, the slider lines up with the meter above it.
  grid->setColumnMinimumWidth(0, kLabelWidth);
  grid->setColumnStretch(1, 1);

  keepStyled(*this, [this] { applyStyle(); });
  refresh();
}

// group_.key is a lookup key and not a text to show, so the name is translated here together with
// the colours.
void DJLaneRow::applyStyle() {
  const QColor dim = themeColor(QStringLiteral("textDim"));
  name_->setText(localized(QString::fromStdString(group_.key)));
  setTextColour(name_, dim);
  setTextColour(counts_, withOpacity(dim, kCountsOpacity));
}

void DJLaneRow::refresh() {
  const std::string& id = group_.id;
  const int64_t countA = engine_.groupObjectCount(id, DJSlot::a);
  const int64_t countB = engine_.groupObjectCount(id, DJSlot::b);
  // One object on either deck is enough to keep the row live: "12/0" is not empty, "0/0" is.
  const bool empty = countA + countB == 0;
  counts_->setText(QString::number(countA) + QLatin1Char('/') + QString::number(countB));
  // The opacity goes to the whole label column, so the name and the counts dim together. An
  // explicit 1.0 is needed to bring them back once the group has objects again.
  setOpacity(labelColumn_, empty ? kEmptyLabelOpacity : 1.0);
  meter_->setGains(model_.laneGain(id, DJSlot::a), model_.laneGain(id, DJSlot::b));
  const DJGroupLanes& lanes = model_.lanes();
  const auto lane = std::find_if(lanes.begin(), lanes.end(), [&id](const DJGroupLane& l) { return l.id == id; });
  // A group without a lane gets the middle value in place of a read past the end of the list.
  slider_->setValue(lane == lanes.end() ? 0.5f : lane->offset);
  slider_->setEnabled(!empty);
  setOpacity(slider_, empty ? kEmptySliderOpacity : 1.0);
}
