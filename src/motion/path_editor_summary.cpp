/*
 * Shows a path's duration, the size of its box and a clickable timing strip, all read from the
 * PathEditorModel when needed. Signals of the model and the tempo drive it: the labels are
 * rewritten and the strip repaints, and neither keeps a copy of the path. Painting and clicking
 * each rebuild the blocks from the same inputs, so a click is tested against the geometry that is
 * drawn. A click calls the model's selectNode, and the next paint reads the selection back for the
 * outline.
 */
#include "motion/path_editor_summary.h"

#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "core/shared_routines.h"
#include "motion/path_editor_look.h"
#include "motion/path_editor_model.h"
#include "motion/path_editor_strip.h"
#include "project/edit_project.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

PathTimingStrip::PathTimingStrip(PathEditorModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setFixedHeight(34);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // No block list is stored, so a repaint is enough to follow a change of path, selection or
  // tempo.
  connect(&model_, &PathEditorModel::pathChanged, this, qOverload<>(&QWidget::update));
  connect(&model_, &PathEditorModel::selectedChanged, this, qOverload<>(&QWidget::update));
  connect(&model_.edit(), &EditProject::stageBPMChanged, this, qOverload<>(&QWidget::update));
}

void PathTimingStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath ground;
  ground.addRoundedRect(QRectF(rect()), 4, 4);
  p.fillPath(ground, themeColor(QStringLiteral("surface2")));

  const TALVENPath& path = model_.path();
  const auto& selected = model_.selected();
  p.setFont(monospacedFont(9));
  const QFontMetricsF metrics(p.font());
  for (const PathStripBlock& block : pathStripBlocks(path.loop, path.nodes, model_.edit().stageBPM(), width())) {
    const PathStripRect r = pathStripRect(block);
    const QRectF box(r.x, r.y, r.width, r.height);
    // Blocks carry a node index while the selection is an id. A node's hold and travel blocks
    // share the index, so both get the outline.
    const bool isSelected = selected && block.index < path.nodes.size() && path.nodes[block.index].id == *selected;
    QPainterPath shape;
    shape.addRoundedRect(box, 3, 3);
    p.fillPath(shape, themeColorAt(QStringLiteral("accent"), block.travel ? 0.55 : 0.14));
    QPen outline(isSelected ? themeColor(QStringLiteral("accent")) : themeColor(QStringLiteral("line")),
                 isSelected ? 1.5 : 0.5);
    outline.setJoinStyle(Qt::MiterJoin);
    outline.setMiterLimit(10);
    p.strokePath(shape, outline);
    // A number shows only inside its block: on a long path the blocks are
    // slivers, and their numbers would pile up into a smear.
    if (metrics.horizontalAdvance(block.label) + 3 > box.width()) continue;
    // Travel blocks have the stronger fill (0.55 against 0.14), so their text takes the base
    // colour and hold text the dim one.
    p.setPen(themeColor(block.travel ? QStringLiteral("base") : QStringLiteral("textDim")));
    p.drawText(box.adjusted(3, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, block.label);
  }
}

void PathTimingStrip::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const TALVENPath& path = model_.path();
  const QPointF at = event->position();
  // The last block drawn lies on top where a narrow block's minimum width overlaps the next.
  const auto blocks = pathStripBlocks(path.loop, path.nodes, model_.edit().stageBPM(), width());
  for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) {
    const PathStripRect r = pathStripRect(*block);
    // The test uses the drawn rectangle, so a click in the gap between two blocks or above them
    // selects nothing.
    if (!QRectF(r.x, r.y, r.width, r.height).contains(at)) continue;
    if (block->index < path.nodes.size()) model_.selectNode(path.nodes[block->index].id);
    return;
  }
}

PathSummaryView::PathSummaryView(PathEditorModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(4);
  auto* line = new QHBoxLayout;
  line->setSpacing(12);
  duration_ = new QLabel;
  duration_->setFont(monospacedFont(11));
  extent_ = new QLabel;
  extent_->setFont(monospacedFont(11));
  line->addWidget(duration_);
  line->addWidget(extent_);
  line->addStretch(1);
  stack->addLayout(line);
  strip_ = new PathTimingStrip(model_);
  stack->addWidget(strip_);

  connect(&model_, &PathEditorModel::pathChanged, this, &PathSummaryView::showPath);
  connect(&model_.edit(), &EditProject::stageBPMChanged, this, &PathSummaryView::showPath);
  connect(&ThemeManager::shared(), &ThemeManager::themeChanged, this, &PathSummaryView::showTheme);
  // Needs both labels and the strip to exist, since it colours the first two and repaints the
  // third.
  showTheme();
  followLanguage(*this, [this] { showPath(); });
}

void PathSummaryView::showPath() {
  duration_->setText(localized(QStringLiteral("path_duration")) + QStringLiteral(": ") +
                     QString::fromStdString(formatClockMillis(model_.pathDuration() * 1000)));
  // The label gives the size of the box, not its position: x from -2 to 3 shows as 5.0.
  const auto [low, high] = TALVENPath::extent(model_.path().nodes);
  extent_->setText(talvenFormat(QStringLiteral("%@: %.1f × %.1f × %.1f"),
                                {localized(QStringLiteral("path_extent")), double(high.x - low.x),
                                 double(high.y - low.y), double(high.z - low.z)}));
}

void PathSummaryView::showTheme() {
  setTextRole(duration_, QStringLiteral("accent"));
  setTextRole(extent_, QStringLiteral("textDim"));
  // The strip does not listen for theme changes itself, so its repaint is asked for here.
  strip_->update();
}
