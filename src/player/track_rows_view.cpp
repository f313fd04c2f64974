/*
 * Paints the track list as one widget and turns mouse and drag events into calls on the player
 * model, which holds the selection, hover and drag marks. Row content is cached and rebuilt
 * lazily: refresh raises a generation number, and item rebuilds a row when it is next asked for.
 * shownRow joins that content with the model's current marks for painting, while pieces gives
 * painting and clicks the same rectangles. A row drag starts in startDrag, passes through the drag
 * events and a TrackDropDelegate, and ends in the model's moveItem.
 */
#include "player/track_rows_view.h"

#include "app/fail_color.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "core/play_queue.h"
#include "core/shared_routines.h"
#include "player/player_lift_menu.h"
#include "player/player_tab_model.h"
#include "transport/transport_symbol.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>

#include <algorithm>
#include <cmath>

using namespace tracklist;

namespace {

constexpr int kCoverGlyph = 13;
constexpr int kRowPlaceholderGlyph = 12;
constexpr int kPositionGlyph = 11;
constexpr int kSpinnerSpokes = 8;
constexpr double kSpinnerRadius = 6;  // a small spinner at 60 %
constexpr int kSpinMs = 100;

QColor rowWhite(double opacity) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity)); }
// The desktop's grey for what the player cannot tell.
QColor systemGrey() { return QColor::fromRgb(142, 142, 147); }

// Scales the cover to fill a square in device pixels and crops what sticks out evenly. At ratio 2
// the square is 68 pixels: a 100 × 200 image becomes 68 × 136 and loses 34 lines above and below.
// The ratio set on the result makes it draw 34 points wide again.
QPixmap coverThumb(const QImage& image, qreal ratio) {
  const QSize side = QSize(kCoverSide, kCoverSide) * ratio;
  QImage filled = image.scaled(side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  filled = filled.copy((filled.width() - side.width()) / 2, (filled.height() - side.height()) / 2, side.width(),
                       side.height());
  QPixmap thumb = QPixmap::fromImage(filled);
  thumb.setDevicePixelRatio(ratio);
  return thumb;
}

}  // namespace

TrackRowsView::TrackRowsView(PlayerTabModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  // Without tracking, move events would come only while a button is down, and hovering would mark
  // no row.
  setMouseTracking(true);
  setAcceptDrops(true);
  runDrag_ = [](QDrag& drag) { return drag.exec(Qt::MoveAction); };
  spin_.setInterval(kSpinMs);
  connect(&spin_, &QTimer::timeout, this, [this] {
    ++spinStep_;
    update();
  });
  // A new revision can change the content of rows, so it makes the cache stale. The signals below
  // concern marks that shownRow reads from the model each time, so a repaint is enough for them.
  connect(&model_, &PlayerTabModel::revChanged, this, &TrackRowsView::refresh);
  // The marks of the rows are read while painting.
  for (auto signal : {&PlayerTabModel::activeIndexChanged, &PlayerTabModel::playingChanged,
                      &PlayerTabModel::rowMarksChanged})
    connect(&model_, signal, this, qOverload<>(&QWidget::update));
  keepStyled(*this, [this] { refresh(); });
}

void TrackRowsView::refresh() {
  // Makes all cached rows stale at once; the work of rebuilding falls only on rows that are asked
  // for later.
  ++generation_;
  const auto rows = static_cast<size_t>(playQueue.size());
  // The timer runs only while something is being prepared, so an idle list is not repainted ten
  // times a second.
  if (model_.prefetching().isEmpty()) spin_.stop();
  else if (!spin_.isActive()) spin_.start();
  // The height depends on the row count alone: 10 rows need 480 points. The layout is told only
  // when that count changes.
  if (rows != items_.size()) {
    items_.resize(rows);
    setMinimumHeight(static_cast<int>(std::ceil(kRowHeight * static_cast<double>(rows))));
    updateGeometry();
  }
  update();
}

// Gives the cached content of a row, rebuilding it first when its generation is behind. The index
// must lie within items_, as it is not checked here. The reference points into the cache, so it
// should not be held across anything that may refresh the rows.
const TrackRowsView::Item& TrackRowsView::item(int64_t index) const {
  Slot& slot = items_[static_cast<size_t>(index)];
  if (slot.generation == generation_) return slot.item;
  slot.generation = generation_;
  Item& made = slot.item;
  made = Item{};
  // The queue may have become shorter since the last refresh; such a row gets an empty path
  // instead of a read past the end.
  made.path = index < playQueue.size() ? playQueue[static_cast<qsizetype>(index)] : QString();
  made.title = trackTitle(index, made.path);
  made.badge = trackBadge(model_.kindOf(made.path), made.path);
  made.preparing = model_.prefetching().contains(made.path);
  if (const auto error = model_.itemErrors().constFind(made.path); error != model_.itemErrors().cend())
    made.error = talvenLocalized(*error);
  const auto duration = model_.durMap().constFind(made.path);
  made.duration = duration == model_.durMap().cend() ? QStringLiteral("--:--")
                                                     : QString::fromStdString(formatPaddedMinutesSeconds(*duration));
  // The smooth scaling is done here once per generation rather than on each repaint.
  if (const std::optional<QImage> cover = model_.coverImage(made.path); cover && !cover->isNull())
    made.thumb = coverThumb(*cover, devicePixelRatioF());
  return made;
}

QSize TrackRowsView::sizeHint() const {
  return {400, static_cast<int>(std::ceil(kRowHeight * static_cast<double>(items_.size())))};
}

QRect TrackRowsView::rowRect(int64_t index) const {
  return QRect(0, static_cast<int>(std::lround(kRowHeight * static_cast<double>(index))), width(),
               static_cast<int>(kRowHeight));
}

// With rows of 48 points, y = 47 is row 0 and y = 48 is row 1. Points beside the widget, above it
// or below the last row give none.
std::optional<int64_t> TrackRowsView::rowAt(QPoint point) const {
  if (point.y() < 0 || point.x() < 0 || point.x() >= width()) return std::nullopt;
  const auto row = static_cast<int64_t>(std::floor(point.y() / kRowHeight));
  if (row >= rowCount()) return std::nullopt;
  return row;
}

QFont TrackRowsView::badgeFont() const { return pointFont(9, QFont::Bold); }

// The padding counts on both sides: text 20 points wide makes a badge of 32.
double TrackRowsView::badgeWidth(const TrackBadge& badge) const {
  return QFontMetricsF(badgeFont()).horizontalAdvance(badge.text) + 2 * kBadgePadX;
}

// Moves the rectangles of trackRowGeometry from the row's own origin to widget coordinates. An
// index outside the rows is measured with an empty badge, which is still as wide as its padding.
TrackRowGeometry TrackRowsView::pieces(int64_t index) const {
  const TrackBadge badge = index >= 0 && index < rowCount() ? item(index).badge : TrackBadge{};
  TrackRowGeometry g = trackRowGeometry(width(), badgeWidth(badge));
  const QPointF top = rowRect(index).topLeft();
  for (QRectF* piece : {&g.cover, &g.position, &g.title, &g.badge, &g.duration, &g.remove}) piece->translate(top);
  return g;
}

TrackRowsView::Shown TrackRowsView::shownRow(int64_t index) const {
  Shown shown;
  if (index < 0 || index >= rowCount()) return shown;
  const Item& entry = item(index);
  const bool current = index == model_.activeIndex();
  const bool playingHere = current && model_.playing();
  // The active row wins over the selected one: a row that is both gets the accent tint, not the
  // white one.
  shown.background = current                         ? withOpacity(themeColor(QStringLiteral("accent")), 0.12)
                     : model_.selectedIdx() == index ? rowWhite(0.07)
                                                     : QColor(Qt::transparent);
  shown.opacity = model_.dragIdx() == index ? 0.4 : 1.0;
  // The dragged row shows no bar on itself, since dropping it there moves nothing.
  shown.dropBar = model_.dropIdx() == index && model_.dragIdx() != index;
  shown.placeholder = entry.thumb.isNull();
  // Pause is offered only on the active row while it plays; the active row at rest offers play
  // like the others.
  if (model_.hoverIdx() == index) shown.coverGlyph = playingHere ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
  if (playingHere) shown.positionGlyph = QStringLiteral("speaker.wave.2.fill");
  else shown.position = QString::number(index + 1);
  shown.title = entry.title;
  shown.titleColour = current ? rowWhite(1) : rowWhite(0.85);
  shown.titleWeight = current ? QFont::DemiBold : QFont::Normal;
  shown.badge = entry.badge;
  shown.badgeColour = entry.badge.role.isEmpty() ? systemGrey() : themeColor(entry.badge.role);
  shown.error = entry.error;
  shown.spinner = entry.preparing;
  if (!entry.preparing) shown.duration = entry.duration;
  return shown;
}

void TrackRowsView::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
  const QRect exposed = event->rect();
  // Only rows that touch the exposed area are painted: a top of 100 and a bottom of 199 give rows
  // 2 to 4. For an empty list last is -1 and the loop does not run.
  const auto first = static_cast<int64_t>(std::max(0.0, std::floor(exposed.top() / kRowHeight)));
  const auto last = std::min(rowCount() - 1, static_cast<int64_t>(std::floor(exposed.bottom() / kRowHeight)));
  for (int64_t i = first; i <= last; ++i) paintRow(p, i);
}

void TrackRowsView::paintRow(QPainter& p, int64_t index) {
  const Item entry = item(index);  // a copy: asking for a cover may change the rows
  const Shown shown = shownRow(index);
  const TrackRowGeometry g = pieces(index);
  const QRect row = rowRect(index);
  const qreal ratio = devicePixelRatioF();
  // A streamable package's cover is asked for once, when its row first shows.
  if (shown.placeholder && !coversAsked_.contains(entry.path)) {
    // Noted before the call, so a repaint caused by the loading does not ask again. Nothing here
    // takes the path out, so a load that brings no cover is not repeated either.
    coversAsked_.insert(entry.path);
    model_.loadPackageCover(entry.path);
  }

  p.save();
  // Holds for each piece drawn up to the last restore, so a dragged row fades as a whole.
  p.setOpacity(shown.opacity);
  if (shown.background.alpha() > 0) p.fillRect(row, shown.background);

  // The cover, its corners rounded; the placeholder without one. Only the
  // picture is clipped to its corners: the placeholder's and the overlay's
  // rounded shapes are filled, as a clip path costs a path intersection on
  // every row of every repaint.
  p.save();
  // No outline for the rounded shapes below; the restore after the cover brings the pen back.
  p.setPen(Qt::NoPen);
  if (!entry.thumb.isNull()) {
    QPainterPath corners;
    corners.addRoundedRect(g.cover, kCoverRadius, kCoverRadius);
    // A level of its own, so the clip is gone before the hover overlay is drawn.
    p.save();
    p.setClipPath(corners);
    p.drawPixmap(g.cover.topLeft(), entry.thumb);
    p.restore();
  } else {
    QLinearGradient gradient(g.cover.topLeft(), g.cover.bottomRight());
    gradient.setColorAt(0, withOpacity(themeColor(QStringLiteral("accent")), 0.6));
    gradient.setColorAt(1, withOpacity(themeColor(QStringLiteral("glow")), 0.6));
    p.setBrush(gradient);
    p.drawRoundedRect(g.cover, kCoverRadius, kCoverRadius);
    const QPointF at = g.cover.center() - QPointF(kRowPlaceholderGlyph / 2.0, kRowPlaceholderGlyph / 2.0);
    p.drawPixmap(at, transportSymbol(QStringLiteral("music.note"), kRowPlaceholderGlyph, rowWhite(0.6), ratio));
  }
  if (!shown.coverGlyph.isEmpty()) {
    // Darkens the cover so the white glyph stays readable on a bright picture.
    p.setBrush(QColor::fromRgbF(0, 0, 0, 0.45f));
    p.drawRoundedRect(g.cover, kCoverRadius, kCoverRadius);
    const QPointF at = g.cover.center() - QPointF(kCoverGlyph / 2.0, kCoverGlyph / 2.0);
    p.drawPixmap(at, transportSymbol(shown.coverGlyph, kCoverGlyph, rowWhite(1), ratio));
  }
  p.restore();

  // The position, or the playing mark.
  if (!shown.positionGlyph.isEmpty()) {
    const QPointF at = g.position.center() - QPointF(kPositionGlyph / 2.0, kPositionGlyph / 2.0);
    p.drawPixmap(at, transportSymbol(shown.positionGlyph, kPositionGlyph, themeColor(QStringLiteral("accent2")), ratio));
  } else {
    p.setFont(pointFont(11));
    p.setPen(rowWhite(0.35));
    // A number wider than its column stays whole, centred on it.
    p.drawText(g.position.adjusted(-kSpacing, 0, kSpacing, 0), Qt::AlignCenter, shown.position);
  }

  // The title on one line, and after it why the item could not be played,
  // which keeps at most half the room.
  const QFont titleFont = pointFont(13, shown.titleWeight);
  QRectF titleBox = g.title;
  if (!shown.error.isEmpty()) {
    const QFont errorFont = pointFont(11);
    const QFontMetricsF errorMetrics(errorFont);
    // With a title box of 192 and an error text of 150, the error is cut to 96 and the title keeps
    // 192 - 96 - 10 = 86.
    const double errorWidth = std::min(errorMetrics.horizontalAdvance(shown.error), g.title.width() / 2);
    const QRectF errorBox(g.title.right() - errorWidth, g.title.top(), errorWidth, g.title.height());
    titleBox.setRight(errorBox.left() - kSpacing);
    p.setFont(errorFont);
    p.setPen(failColor());
    p.drawText(errorBox, Qt::AlignRight | Qt::AlignVCenter,
               errorMetrics.elidedText(shown.error, Qt::ElideRight, errorWidth));
  }
  p.setFont(titleFont);
  p.setPen(shown.titleColour);
  p.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetricsF(titleFont).elidedText(shown.title, Qt::ElideRight, titleBox.width()));

  // The kind badge: its text in an outline of its colour.
  const QFont badge = badgeFont();
  const double badgeHeight = QFontMetricsF(badge).height() + 2 * kBadgePadY;
  // The badge piece is as tall as the row's content; the outline takes only the height of the text
  // and is centred in it.
  const QRectF badgeBox(g.badge.left(), g.badge.center().y() - badgeHeight / 2, g.badge.width(), badgeHeight);
  p.setPen(QPen(withOpacity(shown.badgeColour, 0.6), 1));
  p.setBrush(Qt::NoBrush);
  // Half a point inwards, so the 1-point line lies inside the box instead of straddling its edge.
  p.drawRoundedRect(badgeBox.adjusted(0.5, 0.5, -0.5, -0.5), kBadgeRadius, kBadgeRadius);
  p.setFont(badge);
  p.setPen(shown.badgeColour);
  p.drawText(badgeBox, Qt::AlignCenter, shown.badge.text);

  // The length, or the spinner while the item is being prepared.
  if (shown.spinner) {
    const QPointF centre(g.duration.right() - kSpinnerRadius, g.duration.center().y());
    p.save();
    p.translate(centre);
    // Each tick turns the spinner by one spoke, 45 degrees, so a full turn takes 8 ticks of 100
    // ms.
    p.rotate(360.0 / kSpinnerSpokes * spinStep_);
    for (int spoke = 0; spoke < kSpinnerSpokes; ++spoke) {
      // The opacity rises from 0.25 at the first spoke to 0.8 at the last, so the brightest spoke
      // leads the clockwise turn and the others trail behind it.
      p.setPen(QPen(rowWhite(0.25 + 0.55 * spoke / (kSpinnerSpokes - 1)), 1.5, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(0, -kSpinnerRadius * 0.45), QPointF(0, -kSpinnerRadius));
      p.rotate(360.0 / kSpinnerSpokes);
    }
    p.restore();
  } else {
    p.setFont(monospacedFont(11));
    p.setPen(rowWhite(0.4));
    p.drawText(g.duration, Qt::AlignRight | Qt::AlignVCenter, shown.duration);
  }

  // The remove button.
  const QPointF at(g.remove.left(), g.remove.center().y() - kRemoveGlyph / 2.0);
  p.drawPixmap(at, transportSymbol(QStringLiteral("xmark"), kRemoveGlyph, rowWhite(0.3), ratio));

  if (shown.dropBar) p.fillRect(QRectF(row.left(), row.top(), row.width(), kDropBarHeight), themeColor(QStringLiteral("accent")));
  p.restore();
}

// Turns pointer positions into one enter and one leave call per change of row. Moves within the
// same row end at the first line, so the model is not called for them.
void TrackRowsView::pointerAt(std::optional<int64_t> row) {
  if (row == pointerRow_) return;
  const std::optional<int64_t> left = std::exchange(pointerRow_, row);
  // The new row is entered before the old one is left: the old row's leave
  // then finds the hover on the new row and keeps it.
  if (row) model_.hoverChanged(true, *row);
  if (left) model_.hoverChanged(false, *left);
}

void TrackRowsView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  // The press is only remembered; it becomes a click on release or a drag once the pointer has
  // moved far enough.
  pressRow_ = rowAt(event->position().toPoint());
  pressPos_ = event->position().toPoint();
}

void TrackRowsView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  pointerAt(rowAt(point));
  if (!(event->buttons() & Qt::LeftButton) || !pressRow_) return;
  if ((point - pressPos_).manhattanLength() < QApplication::startDragDistance()) return;
  // The press is forgotten before the drag runs, so no later move starts a second drag and a
  // release after it is not taken for a click.
  startDrag(*std::exchange(pressRow_, std::nullopt));
}

void TrackRowsView::mouseReleaseEvent(QMouseEvent* event) {
  const std::optional<int64_t> pressed = std::exchange(pressRow_, std::nullopt);
  const QPointF point = event->position();
  // A click counts only when the button is let go on the row it was pressed on.
  if (event->button() != Qt::LeftButton || !pressed || rowAt(point.toPoint()) != pressed) return;
  const int64_t row = *pressed;
  // The remove button is tested first, then the cover; the rest of the row selects it. At a width
  // of 400 the remove area runs from x = 370 to 388.
  const TrackRowGeometry g = pieces(row);
  // The remove button takes a few points around its glyph.
  if (g.remove.adjusted(-kRemoveGap, 0, kRemoveGap, 0).contains(point)) model_.removeItem(row);
  else if (g.cover.contains(point)) model_.coverTapped(row == model_.activeIndex(), row);
  else model_.selectItem(row);
}

void TrackRowsView::mouseDoubleClickEvent(QMouseEvent* event) {
  pressRow_.reset();  // the release that follows is no click of its own
  if (event->button() != Qt::LeftButton) return;
  const QPointF point = event->position();
  const std::optional<int64_t> row = rowAt(point.toPoint());
  if (!row) return;
  // The cover and the remove button took the first click already.
  const TrackRowGeometry g = pieces(*row);
  if (g.cover.contains(point) || g.remove.adjusted(-kRemoveGap, 0, kRemoveGap, 0).contains(point)) return;
  // The first click of the pair has already selected the row; the second one starts it.
  model_.startItem(*row);
}

void TrackRowsView::leaveEvent(QEvent* event) {
  // No move event comes once the pointer is outside, so the last row's hover has to be ended here.
  pointerAt(std::nullopt);
  QWidget::leaveEvent(event);
}

void TrackRowsView::contextMenuEvent(QContextMenuEvent* event) {
  const std::optional<int64_t> row = rowAt(event->pos());
  if (!row) return;
  auto* menu = new QMenu(this);
  // popup returns at once, so the menu must outlive this call. It deletes itself on closing;
  // otherwise each one would stay until the view is destroyed.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  fillLiftMenu(*menu, model_, item(*row).path);
  menu->popup(event->globalPos());
}

void TrackRowsView::startDrag(int64_t row) {
  auto* payload = new QMimeData;
  // Plain text without URLs, which is what dragEnterEvent lets in.
  payload->setText(model_.beginDrag(row));
  // The drag is this view's child; its run hands it over to be deleted.
  auto* drag = new QDrag(this);
  drag->setMimeData(payload);
  drag->setPixmap(grab(rowRect(row)));
  // exec returns when the drag is over, and a drop on this view is handled before that. The marks
  // cleared below are therefore still set when performDrop reads them.
  runDrag_(*drag);
  // A drag that ended anywhere but on a row leaves no row faint or marked.
  model_.setDragIdx(std::nullopt);
  model_.setDropIdx(std::nullopt);
}

// Made afresh for each event, as its only own state is the row; the marks stay in the model. Its
// functions capture this view, so a delegate must not outlive it.
TrackDropDelegate TrackRowsView::delegate(int64_t row) {
  TrackDropDelegate d;
  d.target = row;
  d.current = {[this] { return model_.dragIdx(); }, [this](TrackDropDelegate::Mark m) { model_.setDragIdx(m); }};
  d.hover = {[this] { return model_.dropIdx(); }, [this](TrackDropDelegate::Mark m) { model_.setDropIdx(m); }};
  d.move = [this](int64_t from, int64_t to) { model_.moveItem(from, to); };
  return d;
}

// Rows take dragged text (a row's index); files go on to the list.
void TrackRowsView::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls() || !event->mimeData()->hasText()) return event->ignore();
  // Forgets any row of an earlier drag, so the move handling enters the current row anew.
  dragOverRow_.reset();
  dragMoveEvent(event);
}

void TrackRowsView::dragMoveEvent(QDragMoveEvent* event) {
  const std::optional<int64_t> row = rowAt(event->position().toPoint());
  if (row != dragOverRow_) {
    // Entering comes before leaving, as in pointerAt. From row 2 to row 3 the mark becomes 3
    // first, and row 2 then finds a mark that is not its own and leaves it alone.
    const std::optional<int64_t> left = std::exchange(dragOverRow_, row);
    if (row) delegate(*row).dropEntered();
    if (left) delegate(*left).dropExited();
  }
  if (row) delegate(*row).dropUpdated();
  // Accepted even where there is no row; it is dropEvent that turns down a drop there.
  event->setDropAction(Qt::MoveAction);
  event->accept();
}

void TrackRowsView::dragLeaveEvent(QDragLeaveEvent* event) {
  if (const std::optional<int64_t> left = std::exchange(dragOverRow_, std::nullopt)) delegate(*left).dropExited();
  event->accept();
}

void TrackRowsView::dropEvent(QDropEvent* event) {
  // No leave event follows a drop, so the row is forgotten here.
  dragOverRow_.reset();
  const std::optional<int64_t> row = rowAt(event->position().toPoint());
  if (!row || !delegate(*row).validateDrop()) return event->ignore();
  // The row to move is read from the model's drag mark, not from the dropped text. Text dragged in
  // from elsewhere thus moves nothing while that mark is empty.
  if (delegate(*row).performDrop()) {
    event->setDropAction(Qt::MoveAction);
    event->accept();
  }
}
