/*
 * Paints the project's objects as rows of a single widget and turns clicks and arrow keys into
 * picks on the model. The list keeps no copy of the objects: its row methods ask the model again
 * at each call, and the model's changed signal makes it measure its height and repaint. A pick is
 * only passed to the model; the highlight comes back through isCurrentObject, and the column
 * scrolls when selectedTrackChanged arrives. The row positions come from rowRect for painting, hit
 * testing, tooltips and scrolling alike, so a change of row layout belongs there and in sizeHint.
 */
#include "react/react_object_column.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "project/edit_track.h"
#include "react/react_symbols.h"
#include "react/react_tab_model.h"
#include "react/react_tab_rules.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

constexpr int kColumnHeaderHeight = 30;  // 8-point margins around the 11-point title

QColor columnWhite(qreal opacity) { return withOpacity(Qt::white, opacity); }

// Null for a row outside the list: with 3 objects, rows -1 and 3 both give null, and the row
// methods below turn that into an empty or plain answer. Only the vector of pointers is local, not
// the tracks it points to.
const EditTrack* objectAt(const ReactTabModel& model, int row) {
  const std::vector<const EditTrack*> objects = model.reactObjects();
  return row >= 0 && static_cast<size_t>(row) < objects.size() ? objects[static_cast<size_t>(row)] : nullptr;
}

}  // namespace

ReactObjectList::ReactObjectList(ReactTabModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  // As tall as its rows, so that the scroll area scrolls them.
  setMinimumHeight(sizeHint().height());
  // A change may add or remove objects, so the height is measured again before the repaint. With a
  // stale minimum height the scroll range would no longer fit the rows.
  connect(&model_, &ReactTabModel::changed, this, [this] {
    setMinimumHeight(sizeHint().height());
    update();
  });
}

int ReactObjectList::rowCount() const { return static_cast<int>(model_.reactObjects().size()); }

// Row 0 starts at 4, row 1 at 4 + 29 = 33 and row 2 at 62, each 28 high and as wide as the list.
// The row number is not checked against the count.
QRect ReactObjectList::rowRect(int row) const {
  return {0, margin + row * (rowHeight + spacing), width(), rowHeight};
}

QString ReactObjectList::rowName(int row) const {
  const EditTrack* t = objectAt(model_, row);
  return t ? QString::fromStdString(t->name) : QString();
}

std::optional<QString> ReactObjectList::rowBadge(int row) const {
  const EditTrack* t = objectAt(model_, row);
  if (t == nullptr || reactTriggerCount(*t) < 1) return std::nullopt;
  return QString::number(reactTriggerCount(*t));
}

QString ReactObjectList::rowSymbol(int row) const {
  const EditTrack* t = objectAt(model_, row);
  return t && t->reactive ? QStringLiteral("bolt.circle.fill") : QStringLiteral("circle");
}

bool ReactObjectList::rowHighlighted(int row) const {
  const EditTrack* t = objectAt(model_, row);
  return t && model_.isCurrentObject(t->id);
}

// A row that no longer exists gives an empty text, for which QToolTip::showText shows no tip.
QString ReactObjectList::rowToolTip(int row) const {
  const EditTrack* t = objectAt(model_, row);
  if (t == nullptr) return {};
  return talvenLocalized(t->reactive ? QStringLiteral("react_on_hint") : QStringLiteral("react_off_hint"));
}

// Three rows need 8 + 84 + 2 = 94. Without rows the max keeps the spacing from becoming negative,
// and the two margins leave 8.
QSize ReactObjectList::sizeHint() const {
  const int rows = rowCount();
  return {ReactObjectColumn::columnWidth, 2 * margin + rows * rowHeight + std::max(rows - 1, 0) * spacing};
}

// Points in the margins or in the gap between two rows belong to no row: y = 32 lies below row 0,
// which ends at 31, and above row 1, which starts at 33.
std::optional<int> ReactObjectList::rowAt(QPoint point) const {
  for (int row = 0; row < rowCount(); ++row)
    if (rowRect(row).contains(point)) return row;
  return std::nullopt;
}

void ReactObjectList::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const std::vector<const EditTrack*> objects = model_.reactObjects();
  const QFont nameFont = pointFont(12);
  const QFont badgeFont = monospacedFont(9, QFont::Bold);
  const QFontMetricsF badgeMetrics(badgeFont);
  for (int row = 0; row < static_cast<int>(objects.size()); ++row) {
    const QRect r = rowRect(row);
    // Only the rows in view are drawn.
    if (!r.intersects(event->rect())) continue;
    const EditTrack& t = *objects[static_cast<size_t>(row)];
    if (model_.isCurrentObject(t.id)) {
      p.fillRect(r, withOpacity(themeColor(QStringLiteral("accent")), 0.16));
      p.fillRect(QRect(r.left(), r.top(), 2, r.height()), themeColor(QStringLiteral("accent")));
    }
    // Margins 10 and 6, spacing 7: the mark in a 16-point frame, the name, the badge.
    const QColor mark = t.reactive ? themeColor(QStringLiteral("accent")) : columnWhite(0.22);
    const QPixmap symbol = reactSymbol(rowSymbol(row), 12, mark, devicePixelRatioF());
    // The 10 is the row's left margin; the 2 centres the 12-point symbol across its 16-point
    // frame.
    p.drawPixmap(QPointF(r.left() + 10 + 2, r.center().y() - 5.5), symbol);
    // The right end of the space still free, moved left by a badge. In a row 220 wide it starts at
    // 219 - 10 = 209, which leaves the name 209 - 33 = 176; a badge takes its own width and 4
    // more.
    qreal right = r.right() - 10;
    if (const std::optional<QString> badge = rowBadge(row)) {
      // The capsule grows with the digits, 5 points on either side of the text, and its radius of
      // 7 is half its height, so the ends are round.
      const qreal w = badgeMetrics.horizontalAdvance(*badge) + 10;
      const QRectF capsule(right - w, r.center().y() - 7, w, 14);
      QPainterPath path;
      path.addRoundedRect(capsule, 7, 7);
      p.fillPath(path, themeColor(QStringLiteral("accent2")));
      p.setFont(badgeFont);
      p.setPen(Qt::black);
      p.drawText(capsule, Qt::AlignCenter, *badge);
      right = capsule.left() - 4;
    }
    p.setFont(nameFont);
    p.setPen(t.reactive ? columnWhite(1) : columnWhite(0.5));
    const QRectF nameRect(r.left() + 10 + 16 + 7, r.top(), right - (r.left() + 33), r.height());
    p.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(nameFont).elidedText(QString::fromStdString(t.name), Qt::ElideRight, nameRect.width()));
  }
}

// The list takes the focus even when the click hits no row, so the arrow keys work afterwards. The
// pick itself changes only on a row.
void ReactObjectList::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  if (const std::optional<int> row = rowAt(event->position().toPoint()))
    if (const EditTrack* t = objectAt(model_, *row)) model_.pickObject(t->id);
}

// The arrow keys end here and do not reach the scroll area, which would scroll by them. Other keys
// go to the base class, which lets them travel on to the parent.
void ReactObjectList::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Up: model_.arrow(-1); return;
    case Qt::Key_Down: model_.arrow(1); return;
    case Qt::Key_Left:
    case Qt::Key_Right: return;  // the list has no columns
    default: QWidget::keyPressEvent(event);
  }
}

// One widget holds all the rows, so the tip is chosen by position instead of being set once.
// Passing the row's rectangle makes the tip disappear when the pointer leaves that row, and
// between rows an open tip is hidden.
bool ReactObjectList::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (const std::optional<int> row = rowAt(help->pos()))
      QToolTip::showText(help->globalPos(), rowToolTip(*row), this, rowRect(*row));
    else
      QToolTip::hideText();
    return true;
  }
  return QWidget::event(event);
}

ReactObjectColumn::ReactObjectColumn(ReactTabModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setFixedWidth(columnWidth);
  auto* stack = new QVBoxLayout(this);
  // The top margin keeps the scroll area below the header that paintEvent draws, so both use the
  // same height.
  stack->setContentsMargins(0, kColumnHeaderHeight, 0, 0);
  stack->setSpacing(0);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The list follows the viewport's width but never gets smaller than its minimum height, which is
  // what makes it scroll.
  scroll_->setWidgetResizable(true);
  scroll_->viewport()->setAutoFillBackground(false);
  list_ = new ReactObjectList(model_);
  // The list is created without a parent because setWidget takes ownership of it.
  scroll_->setWidget(list_);
  stack->addWidget(scroll_);
  scrolling_ = new QPropertyAnimation(scroll_->verticalScrollBar(), "value", this);
  scrolling_->setDuration(150);
  scrolling_->setEasingCurve(QEasingCurve::OutCubic);
  connect(&model_, &ReactTabModel::selectedTrackChanged, this, &ReactObjectColumn::scrollToSelection);
  keepStyled(*this, [this] { update(); });
}

QString ReactObjectColumn::title() const { return talvenLocalized(QStringLiteral("react_objects")); }

// Without a current object in the list the view stays where it is.
void ReactObjectColumn::scrollToSelection() {
  const std::vector<const EditTrack*> objects = model_.reactObjects();
  const auto it = std::ranges::find_if(objects, [this](const EditTrack* t) { return model_.isCurrentObject(t->id); });
  if (it == objects.end()) return;
  const QRect row = list_->rowRect(static_cast<int>(it - objects.begin()));
  // Nearest edge, no anchor: a row already in view does not move.
  QScrollBar* bar = scroll_->verticalScrollBar();
  // The bar's value is read as it stands, even in the middle of a running scroll, so a new pick
  // carries on from there without a jump. With a view of 200 at 0, row 10 spans 294 to 321 and the
  // target is 321 - 200 + 1 = 122, which puts its last line at the bottom edge.
  const int viewTop = bar->value(), viewHeight = scroll_->viewport()->height();
  int target = viewTop;
  if (row.top() < viewTop)
    target = row.top();
  else if (row.bottom() > viewTop + viewHeight)
    target = row.bottom() - viewHeight + 1;
  if (target == viewTop) return;
  scrolling_->stop();
  scrolling_->setStartValue(viewTop);
  // The margins and a small list can put the target near the ends of the range; the clamp keeps
  // the animation within what the bar accepts.
  scrolling_->setEndValue(std::clamp(target, bar->minimum(), bar->maximum()));
  scrolling_->start();
}

void ReactObjectColumn::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), themeColor(QStringLiteral("surface")));
  const QRect header(0, 0, width(), kColumnHeaderHeight);
  p.fillRect(header, themeColor(QStringLiteral("surface2")));
  p.drawPixmap(QPointF(12, (kColumnHeaderHeight - 11) / 2.0),
               reactSymbol(QStringLiteral("circle.grid.3x3.fill"), 11, themeColor(QStringLiteral("accent")),
                           devicePixelRatioF()));
  p.setFont(pointFont(11, QFont::DemiBold));
  p.setPen(columnWhite(0.85));
  // The title starts at 12 + 11 + 7 = 30, after the left margin, the symbol and a gap.
  p.drawText(header.adjusted(12 + 11 + 7, 0, -12, 0), Qt::AlignLeft | Qt::AlignVCenter, title());
}
