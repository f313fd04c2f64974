/*
 * Stacks the rows of all tracks but keeps widgets just for blocks near the visible part, plus
 * those in use. sync drops the blocks of tracks that have gone, then place walks the track list,
 * making, moving or dropping rows as it goes. Scrolling moves this widget inside its parent, so
 * move and resize events run place again. The event filter on the rows notes which one holds a
 * mouse press, so that scrolling does not delete it in the middle of a drag.
 */
#include "timeline/lanes/track_stack.h"

#include "project/edit_project.h"
#include "timeline/lanes/track_block_layout.h"
#include "timeline/panel/timeline_geometry.h"
#include "timeline/panel/timeline_panel_model.h"

#include <QApplication>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QSet>
#include <cmath>

// Rows can be made right here, so the mainRow factory must be set and ready to run before
// construction.
TimelineTrackStack::TimelineTrackStack(TimelinePanelModel& model, TimelineTrackStackRows rows, QWidget* parent)
    : QWidget(parent), model_(model), rows_(std::move(rows)) {
  sync();
}

namespace {

// deleteLater: the row may be the one whose event (a menu, a drag) removed its track.
void dropRow(QWidget* row) {
  // Hidden at once, because the deletion waits for the event loop and the old row would stay
  // visible until then.
  if (!row) return;
  row->hide();
  row->deleteLater();
}

}  // namespace

void TimelineTrackStack::sync() {
  // Blocks of tracks that went are dropped; a block whose lanes changed makes
  // its lane rows again when it is next in view.
  QSet<QString> present;
  for (const EditTrack& track : model_.edit().tracks()) present.insert(QString::fromStdString(track.id));
  for (auto block = blocks_.begin(); block != blocks_.end();) {
    if (present.contains(block.key())) {
      ++block;
      continue;
    }
    dropBlock(*block);
    // erase gives the next block, so the loop advances either here or in the branch above.
    block = blocks_.erase(block);
  }
  place();
  for (const Block& block : blocks_) {
    if (block.main) block.main->update();
    for (const QPointer<QWidget>& row : block.laneRows)
      if (row) row->update();
  }
}

// The blank block makes place build its rows afresh if it is used again.
void TimelineTrackStack::dropBlock(Block& block) {
  dropRow(block.main);
  for (QPointer<QWidget>& row : block.laneRows) dropRow(row);
  block = Block{};
}

// A row counts as in use while it holds the mouse press or it or a child of it has keyboard focus.
// Deleting it then would cut off the drag or the typing.
bool TimelineTrackStack::inUse(const Block& block) const {
  const auto busy = [this](const QWidget* row) {
    if (!row) return false;
    const QWidget* focus = QApplication::focusWidget();
    return row == pressed_ || focus == row || (focus && row->isAncestorOf(focus));
  };
  if (busy(block.main)) return true;
  for (const QPointer<QWidget>& row : block.laneRows)
    if (busy(row)) return true;
  return false;
}

void TimelineTrackStack::place() {
  const double laneH = model_.laneH();
  const double mainH = timeline::trackRowHeight(laneH);
  // The part of the stack its scroll area shows, widened by a view each way.
  const QWidget* view = parentWidget();
  const double seen = view ? view->height() : height();
  // pos().y() is negative once scrolled. With a view 400 high scrolled down by 1000, blocks
  // between 600 and 1800 are kept, while 1000 to 1400 is visible.
  const double top = -pos().y() - seen, bottom = -pos().y() + 2 * seen;
  double y = 0;
  // Rounds the edges and not the heights, so rows meet without gaps. Three rows of 20.4 get tops
  // 0, 20 and 41 and heights 20, 21 and 20, while y itself stays unrounded.
  const auto put = [&](QWidget* row, double height) {
    const int rowTop = static_cast<int>(std::lround(y));
    const QRect place(0, rowTop, width(), static_cast<int>(std::lround(y + height)) - rowTop);
    if (row->geometry() != place) row->setGeometry(place);
    y += height;
  };
  QSet<QString> placed;
  for (const EditTrack& track : model_.edit().tracks()) {
    const QString key = QString::fromStdString(track.id);
    if (placed.contains(key)) continue;  // a repeated id shows once
    placed.insert(key);
    const std::vector<std::string> lanes =
        timeline::trackBlockRows(track, laneH, model_.expanded().contains(track.id)).lanes;
    const double blockH = mainH + static_cast<double>(lanes.size()) * laneH;
    auto found = blocks_.find(key);
    const bool inView = y + blockH > top && y < bottom;
    if (!inView && (found == blocks_.end() || !inUse(*found))) {
      if (found != blocks_.end()) {
        dropBlock(*found);
        blocks_.erase(found);
      }
      // A skipped block still takes up its height, or the blocks below it would move up.
      y += blockH;
      continue;
    }
    Block& block = found != blocks_.end() ? *found : blocks_[key];
    if (!block.main) {
      block.main = rows_.mainRow(track.id, this);
      block.main->installEventFilter(this);
      block.main->show();
    }
    // Also true when a track collapses: the new list is empty, so the old rows are dropped and
    // none are made.
    if (lanes != block.lanes) {
      for (QPointer<QWidget>& row : block.laneRows) dropRow(row);
      block.laneRows.clear();
      for (const std::string& lane : lanes) {
        // Without a lane factory a plain widget keeps the row's place.
        QWidget* row = rows_.laneRow ? rows_.laneRow(track.id, lane, this) : new QWidget(this);
        row->installEventFilter(this);
        row->show();
        block.laneRows.emplace_back(row);
      }
      block.lanes = lanes;
    }
    put(block.main, mainH);
    for (QPointer<QWidget>& row : block.laneRows)
      if (row) put(row, laneH);
  }
}

// Computed from the model and not from the widgets, so blocks without rows at the moment count
// too.
double TimelineTrackStack::rowsHeight() const {
  return timeline::trackBlocksHeight(model_.edit().tracks(), model_.laneH(), model_.expanded());
}

// Null also for a track that exists but is scrolled too far away to have a row.
QWidget* TimelineTrackStack::mainRow(const std::string& trackId) const {
  auto found = blocks_.find(QString::fromStdString(trackId));
  return found == blocks_.end() ? nullptr : found->main.data();
}

std::vector<QWidget*> TimelineTrackStack::laneRows(const std::string& trackId) const {
  std::vector<QWidget*> rows;
  auto found = blocks_.find(QString::fromStdString(trackId));
  if (found != blocks_.end())
    for (const QPointer<QWidget>& row : found->laneRows) rows.push_back(row.data());
  return rows;
}

void TimelineTrackStack::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

bool TimelineTrackStack::eventFilter(QObject* watched, QEvent* event) {
  // The row a button went down on is being dragged until it comes up.
  if (event->type() == QEvent::MouseButtonPress) pressed_ = qobject_cast<QWidget*>(watched);
  // A release seen by another row leaves pressed_ alone. The base filter's result is passed on, so
  // the rows still receive their mouse events.
  if (event->type() == QEvent::MouseButtonRelease && watched == pressed_) pressed_ = nullptr;
  return QWidget::eventFilter(watched, event);
}

void TimelineTrackStack::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // Sideways scrolling does not change which blocks are in view, so it needs no new layout.
  if (event->pos().y() != event->oldPos().y()) place();  // scrolled up or down
}
