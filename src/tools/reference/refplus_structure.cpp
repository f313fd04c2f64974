/*
 * Draws the own and the reference segments as two lanes of coloured blocks above a legend of
 * states. showLanes passes the segments on; a lane rebuilds its blocks only when the segment ids
 * differ, and place then gives them geometry and times, as it does again on each resize. Blocks
 * keep their state, texts and mark, and resolve colours while painting. The lane remembers the
 * marked index, so blocks built later receive it too.
 */
#include "tools/reference/refplus_structure.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "tools/reference/refplus_display.h"
#include "tools/reference/refplus_title.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal kBlockRadius = 3;
constexpr qreal kMarkWidth = 2;
constexpr double kLabelOpacity = 0.8;
constexpr int kSwatchWidth = 12, kSwatchHeight = 8;
constexpr qreal kSwatchRadius = 2;

// The theme role is resolved at each call, so after a theme change a repaint is enough to show the
// new colour.
QColor stateColour(const std::string& state) {
  const RefPlusShade shade = refPlusStateShade(state);
  return withOpacity(themeColor(QLatin1String(shade.role)), shade.opacity);
}

// "rp_state_" and the state: a state of another name looks its key up the same way.
QString stateText(const std::string& state) {
  const QString key = QStringLiteral("rp_state_") + QString::fromStdString(state);
  return talvenLocalized(key);
}

// A legend's swatch: a small plate in the state's colour.
class StateSwatch : public QWidget {
 public:
  StateSwatch(std::string state, QWidget* parent) : QWidget(parent), state_(std::move(state)) {
    setFixedSize(kSwatchWidth, kSwatchHeight);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), kSwatchRadius, kSwatchRadius);
    painter.fillPath(plate, stateColour(state_));
  }

 private:
  std::string state_;
};

QWidget* stateLegend(QWidget* parent) {
  auto* legend = new QWidget(parent);
  legend->setObjectName(QStringLiteral("stateLegend"));
  auto* row = new QHBoxLayout(legend);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  for (const char* state : kRefPlusLegendStates) {
    auto* item = new QHBoxLayout;
    item->setSpacing(4);
    item->addWidget(new StateSwatch(state, legend), 0, Qt::AlignVCenter);
    auto* text = new QLabel(legend);
    text->setObjectName(QStringLiteral("rp_state_") + QLatin1String(state));
    text->setFont(pointFont(9));
    // The callback keeps the bare pointer, not a copy of the text, so the legend's state names
    // must outlive the label.
    keepStyled(*text, [text, state] {
      text->setText(stateText(state));
      setTextColour(text, themeColor(QStringLiteral("textDim")));
    });
    item->addWidget(text, 0, Qt::AlignVCenter);
    row->addLayout(item);
  }
  // The stretch takes up the spare width and keeps the items together at the left.
  row->addStretch(1);
  return legend;
}

// A lane's label above it: 9 pt monospaced in its role.
QLabel* laneLabel(const QString& key, const QString& role, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(key);
  label->setFont(monospacedFont(9));
  // Key and role are captured by copy because the callback can run long after the caller's strings
  // are gone.
  keepStyled(*label, [label, key, role] {
    label->setText(talvenLocalized(key));
    setTextColour(label, themeColor(role));
  });
  return label;
}

}  // namespace

// The state is fixed for the block's life, so changed segments need new blocks. The times stay
// empty until the lane calls setTimes.
RefPlusSegmentBlock::RefPlusSegmentBlock(const TLVRefSegment& segment, QWidget* parent)
    : QWidget(parent), state_(segment.state) {
  setFont(monospacedFont(8));
  // The tooltip contains localised state text, so it is put together again here as well as in
  // setTimes.
  keepStyled(*this, [this] {
    setToolTip(start_ + QStringLiteral("–") + end_ + QStringLiteral(" · ") + stateText(state_));
    update();
  });
}

// `labelled` governs only the text drawn on the block. For "0:30" to "1:00" without a label
// nothing is written on the plate, but the tooltip still gives both times and the state.
void RefPlusSegmentBlock::setTimes(const std::string& start, const std::string& end, bool labelled) {
  start_ = QString::fromStdString(start);
  end_ = QString::fromStdString(end);
  label_ = labelled ? start_ : QString();
  setProperty("label", label_);
  setToolTip(start_ + QStringLiteral("–") + end_ + QStringLiteral(" · ") + stateText(state_));
  update();
}

void RefPlusSegmentBlock::setMarked(bool marked) {
  // The lane calls this on all its blocks whenever the mark is set, so unchanged ones return
  // without a repaint.
  if (marked == marked_) return;
  marked_ = marked;
  setProperty("marked", marked);
  update();
}

void RefPlusSegmentBlock::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath plate;
  plate.addRoundedRect(QRectF(rect()), kBlockRadius, kBlockRadius);
  painter.fillPath(plate, stateColour(state_));
  if (!label_.isEmpty()) {
    painter.setPen(withOpacity(themeColor(QStringLiteral("textPrimary")), kLabelOpacity));
    painter.drawText(rect(), Qt::AlignCenter, label_);
  }
  if (marked_) {
    QPainterPath outline;
    // A pen is centred on its path, so a 2 px line along the edge would lose its outer half.
    // Moving the path in by 1 px keeps the whole line inside the widget.
    const qreal inset = kMarkWidth / 2;
    outline.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kBlockRadius, kBlockRadius);
    painter.setPen(QPen(themeColor(QStringLiteral("warn")), kMarkWidth));
    painter.drawPath(outline);
  }
}

RefPlusSegmentLane::RefPlusSegmentLane(bool own, QWidget* parent) : QWidget(parent), own_(own) {
  setFixedHeight(kRefPlusLaneHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Segments are compared by id alone. Copies keep their id, so showing the same result again costs
// nothing, while a segment edited under the same id would not be redrawn.
void RefPlusSegmentLane::showSegments(const std::vector<TLVRefSegment>& segments) {
  const auto sameSegment = [](const TLVRefSegment& a, const TLVRefSegment& b) { return a.id == b.id; };
  if (std::ranges::equal(segments, segments_, sameSegment)) return;
  segments_ = segments;
  // The blocks are deleted at once, not deferred, so no old block remains among the new ones.
  for (RefPlusSegmentBlock* block : blocks_) delete block;
  blocks_.clear();
  for (size_t i = 0; i < segments_.size(); ++i) {
    auto* block = new RefPlusSegmentBlock(segments_[i], this);
    block->setObjectName(QStringLiteral("block%1").arg(i));
    block->setMarked(own_ && int64_t(i) == marked_);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    block->show();
    blocks_.push_back(block);
  }
  place();
}

// The index is stored in either lane, but own_ keeps the reference lane unmarked. An index of -1
// matches no block and clears the mark.
void RefPlusSegmentLane::showMarked(int64_t marked) {
  marked_ = marked;
  for (size_t i = 0; i < blocks_.size(); ++i) blocks_[i]->setMarked(own_ && int64_t(i) == marked_);
}

void RefPlusSegmentLane::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

// Relies on blocks_ and segments_ having the same length and order, and on one placed entry for
// each segment.
void RefPlusSegmentLane::place() {
  const std::vector<RefPlusBlock> placed = refPlusLaneBlocks(segments_, width());
  for (size_t i = 0; i < blocks_.size(); ++i) {
    const RefPlusBlock& block = placed[i];
    // Position and width are rounded separately: x 10.6 with width 20.4 becomes 11 and 20.
    blocks_[i]->setGeometry(int(std::lround(block.x)), 0, int(std::lround(block.drawn)), kRefPlusLaneHeight);
    // The times are handed over at each placement because `labelled` comes from a layout made for
    // the current width.
    blocks_[i]->setTimes(block.start, block.end, block.labelled);
  }
}

RefPlusStructureSection::RefPlusStructureSection(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("structureSection"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(refPlusSectionTitle(QStringLiteral("rp_structure"), this));
  // Stacks a label closely over its lane, while the column's wider spacing separates the two
  // pairs. The lane must already be built.
  const auto row = [this, column](const QString& key, const QString& role, RefPlusSegmentLane* lane) {
    auto* stack = new QVBoxLayout;
    stack->setSpacing(2);
    stack->addWidget(laneLabel(key, role, this));
    stack->addWidget(lane);
    column->addLayout(stack);
  };
  mine_ = new RefPlusSegmentLane(true, this);
  mine_->setObjectName(QStringLiteral("mineLane"));
  row(QStringLiteral("rp_yours"), QStringLiteral("accent"), mine_);
  refs_ = new RefPlusSegmentLane(false, this);
  refs_->setObjectName(QStringLiteral("refLane"));
  row(QStringLiteral("rp_theirs"), QStringLiteral("textDim"), refs_);
  column->addWidget(stateLegend(this));
}

void RefPlusStructureSection::showLanes(const std::vector<TLVRefSegment>& mine, const std::vector<TLVRefSegment>& refs,
                                        int64_t marked) {
  // With the mark set first, blocks built by showSegments start out with the current one. If the
  // segments are unchanged and showSegments returns early, the existing blocks have already been
  // updated here.
  mine_->showMarked(marked);
  mine_->showSegments(mine);
  refs_->showSegments(refs);
}
