/*
 * Turns the hub's level reports into a picture of the rig. Each levelsChanged signal runs
 * takeLevels, which folds the levels into state_ and asks the canvas for a repaint. The canvas
 * then calls back into paintMap, which reads state_, mode_ and style_ and changes none of them.
 * Mode and style therefore only choose how the same state is read, and a switch shows at once
 * without a new report.
 */
#include "scene3d/heat_map_view.h"

#include "app/control_symbol.h"
#include "app/lang.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/rig_state.h"
#include "scene3d/space_monitor_hub.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QColor kVoid = QColor::fromRgbF(0.027f, 0.023f, 0.059f);
const QColor kTitle = QColor::fromRgbF(0.78f, 0.43f, 0.84f);

// The drawing area: it only hands its painting to the view.
class HeatmapCanvas : public QWidget {
 public:
  // The view is held by reference and is normally also the parent, so Qt deletes the canvas along
  // with the view it paints for.
  HeatmapCanvas(const HeatmapView& view, QWidget* parent) : QWidget(parent), view_(view) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    view_.paintMap(painter, width(), height());
  }

 private:
  const HeatmapView& view_;
};

// Two or more exclusive buttons side by side that read as one segmented control.
QHBoxLayout* segmented(QButtonGroup* group, std::initializer_list<QAbstractButton*> buttons) {
  // The row has no parent here. The caller's setLayout hands it to a box widget, which also
  // becomes the parent of the buttons in place of the view.
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  for (QAbstractButton* b : buttons) {
    // Exclusivity comes from QButtonGroup's default and works on checkable buttons: checking one
    // unchecks the other.
    b->setCheckable(true);
    b->setFont(pointFont(11));
    b->setStyleSheet(QStringLiteral(
        "QPushButton { color: rgba(255,255,255,180); background: rgba(255,255,255,18); border: 1px solid "
        "rgba(255,255,255,30); padding: 3px 6px; } QPushButton:checked { color: white; background: "
        "rgba(255,255,255,60); }"));
    group->addButton(b);
    row->addWidget(b, 1);
  }
  return row;
}
}  // namespace

HeatmapView::HeatmapView(SpaceMonitorHub& hub, QWidget* parent) : QWidget(parent), hub_(hub) {
  setMinimumSize(380, 380);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(18, 12, 18, 12);
  header->setSpacing(10);
  title_ = new QLabel(this);
  title_->setFont(letterSpaced(monospacedFont(11, QFont::Medium), 2));
  setTextColour(title_, kTitle);
  header->addWidget(title_);
  header->addStretch(1);

  rt_ = new QPushButton(this);
  accum_ = new QPushButton(this);
  auto* modes = new QButtonGroup(this);
  auto* modeBox = new QWidget(this);
  modeBox->setFixedWidth(170);
  modeBox->setLayout(segmented(modes, {rt_, accum_}));
  // Without this the style's default margins would eat into the fixed width; at zero, two equal
  // segments share the 170 pixels, 85 each.
  modeBox->layout()->setContentsMargins(0, 0, 0, 0);
  // Agrees with mode_'s initial value. setChecked does not emit clicked, so neither this call nor
  // the one inside setMode leads back into setMode.
  rt_->setChecked(true);
  connect(rt_, &QAbstractButton::clicked, this, [this] { setMode(HeatmapMode::rt); });
  connect(accum_, &QAbstractButton::clicked, this, [this] { setMode(HeatmapMode::accum); });
  header->addWidget(modeBox);

  circles_ = new QPushButton(this);
  fields_ = new QPushButton(this);
  auto* styles = new QButtonGroup(this);
  auto* styleBox = new QWidget(this);
  styleBox->setFixedWidth(150);
  styleBox->setLayout(segmented(styles, {circles_, fields_}));
  styleBox->layout()->setContentsMargins(0, 0, 0, 0);
  circles_->setChecked(true);
  connect(circles_, &QAbstractButton::clicked, this, [this] { setStyle(HeatmapStyle::circles); });
  connect(fields_, &QAbstractButton::clicked, this, [this] { setStyle(HeatmapStyle::fields); });
  header->addWidget(styleBox);

  auto* reset = new QToolButton(this);
  reset->setAutoRaise(true);
  reset->setIcon(controlSymbol(QStringLiteral("arrow.counterclockwise"), 14, Qt::white, devicePixelRatioF()));
  // Hidden because the view starts in mode rt; setMode shows it for accum.
  reset->setVisible(false);
  connect(reset, &QToolButton::clicked, this, &HeatmapView::resetAccum);
  reset_ = reset;
  header->addWidget(reset_);
  column->addLayout(header);

  canvas_ = new HeatmapCanvas(*this, this);
  auto* inset = new QVBoxLayout;
  inset->setContentsMargins(16, 16, 16, 16);
  inset->addWidget(canvas_, 1);
  column->addLayout(inset, 1);

  connect(&hub_, &SpaceMonitorHub::levelsChanged, this, &HeatmapView::takeLevels);
  // The constructor sets no wording itself. applyTexts can run again on the existing widgets, but
  // they must all exist before it runs.
  keepStyled(*this, [this] { applyTexts(); });
}

void HeatmapView::applyTexts() {
  title_->setText(localized(QStringLiteral("heatmap")).toUpper());
  rt_->setText(localized(QStringLiteral("heatmap_rt")));
  accum_->setText(localized(QStringLiteral("heatmap_accum")));
  circles_->setText(localized(QStringLiteral("heatmap_circles")));
  fields_->setText(localized(QStringLiteral("heatmap_fields")));
  reset_->setToolTip(localized(QStringLiteral("heatmap_reset")));
}

void HeatmapView::setMode(HeatmapMode mode) {
  // state_ is left alone and heatmapUpdate is not told the mode, so energy goes on being gathered
  // while rt is on show. The button is checked here too, for callers that did not come from a
  // click.
  mode_ = mode;
  (mode == HeatmapMode::rt ? rt_ : accum_)->setChecked(true);
  reset_->setVisible(mode == HeatmapMode::accum);
  canvas_->update();
}

void HeatmapView::setStyle(HeatmapStyle style) {
  style_ = style;
  (style == HeatmapStyle::circles ? circles_ : fields_)->setChecked(true);
  canvas_->update();
}

void HeatmapView::resetAccum() {
  // Drops the sums alone; the rest of state_ stays, so mode rt is not blanked by a reset.
  state_.accum.clear();
  canvas_->update();
}

QAbstractButton* HeatmapView::modeButton(HeatmapMode mode) const { return mode == HeatmapMode::rt ? rt_ : accum_; }
QAbstractButton* HeatmapView::styleButton(HeatmapStyle style) const {
  return style == HeatmapStyle::circles ? circles_ : fields_;
}

void HeatmapView::takeLevels() {
  // Every report goes into the state, while update() only schedules a paint, so several reports
  // between two frames cost one repaint.
  heatmapUpdate(state_, hub_.levels());
  canvas_->update();
}

void HeatmapView::paintEvent(QPaintEvent*) {
  // Painted rather than set in the palette, which the window's appearance replaces.
  QPainter(this).fillRect(rect(), kVoid);
}

void HeatmapView::paintMap(QPainter& painter, double width, double height) const {
  painter.setRenderHint(QPainter::Antialiasing);
  const std::vector<HeatmapSpot> spots = rigSpeakerSpots(TALVEN_RIG_SPEAKERS);
  std::vector<float> values;
  values.reserve(spots.size());
  // values[i] belongs to spots[i]. The field and glow functions take both lists, so neither may be
  // reordered or filtered alone.
  for (const HeatmapSpot& s : spots) values.push_back(heatValue(state_, mode_, s.index));
  const float extent = heatmapExtent(spots);
  const double scale = heatmapScale(width, height, extent);
  const QPointF centre(width / 2.0, height / 2.0);
  // Seen from above with +z at the top. Screen y grows downwards, hence the minus: on a 400 by 400
  // canvas at scale 50, x = 1 and z = 2 land at (250, 100).
  auto at = [&](const HeatmapSpot& s) { return QPointF(centre.x() + scale * s.x, centre.y() - scale * s.z); };

  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(withOpacity(Qt::white, 0.06), 1.0));
  for (float r : heatmapRings(extent)) painter.drawEllipse(centre, scale * r, scale * r);

  painter.setPen(Qt::NoPen);
  if (style_ == HeatmapStyle::fields) {
    const std::vector<float> field = heatmapField(spots, values, width, height, scale);
    const double cellW = width / kHeatmapGrid, cellH = height / kHeatmapGrid;
    // Cell sizes are often fractional. Hard edges and the extra pixel in each cell's width and
    // height keep thin seams from showing between neighbours.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int j = 0; j < kHeatmapGrid; ++j)
      for (int l = 0; l < kHeatmapGrid; ++l) {
        // The field is stored row by row, with row 0 at the top of the canvas.
        const float v = field[size_t(j * kHeatmapGrid + l)];
        if (v <= kHeatmapVisible) continue;
        // Opacity follows the value as well as the colour: 0.5 is drawn at 0.45.
        painter.fillRect(QRectF(cellW * l, cellH * j, cellW + 1, cellH + 1), withOpacity(heatColor(v), 0.9 * v));
      }
    painter.setRenderHint(QPainter::Antialiasing);
  } else {
    // Adding colours makes overlapping glows brighter instead of letting the last one cover the
    // others. The mode must be put back afterwards, or the dots would be added too.
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    for (const HeatmapGlow& g : heatmapGlows(spots, values)) {
      // The radius is used in pixels as it comes; only the position goes through the map's scale.
      QRadialGradient glow(at(g.spot), g.radius);
      const QColor colour = heatColor(g.value);
      glow.setColorAt(0.0, withOpacity(colour, 0.85 * g.value));
      glow.setColorAt(1.0, withOpacity(colour, 0.0));
      painter.setBrush(glow);
      painter.drawEllipse(at(g.spot), g.radius, g.radius);
    }
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }

  // Drawn last so that the speaker dots and the centre mark stay visible over either style.
  painter.setBrush(withOpacity(Qt::white, 0.5));
  for (const HeatmapSpot& s : spots) painter.drawEllipse(at(s), 2.0, 2.0);
  painter.setBrush(withOpacity(Qt::white, 0.9));
  painter.drawEllipse(centre, 5.0, 5.0);
}
