#include "timeline/lanes/track_stack.h"

#include "project/edit_project.h"
#include "timeline/lanes/track_block_layout.h"
#include "timeline/panel/timeline_geometry.h"
#include "timeline/panel/timeline_panel_model.h"

#include <QResizeEvent>
#include <QSet>
#include <cmath>

TimelineTrackStack::TimelineTrackStack(TimelinePanelModel& model, TimelineTrackStackRows rows, QWidget* parent)
    : QWidget(parent), model_(model), rows_(std::move(rows)) {
  sync();
}

namespace {

// deleteLater: the row may be the one whose event (a menu, a drag) removed its track.
void dropRow(QWidget* row) {
  if (!row) return;
  row->hide();
  row->deleteLater();
}

}  // namespace

void TimelineTrackStack::sync() {
  const EditTracks& tracks = model_.edit().tracks();
  QHash<QString, Block> kept;
  kept.reserve(static_cast<qsizetype>(tracks.size()));
  for (const EditTrack& track : tracks) {
    const QString key = QString::fromStdString(track.id);
    if (kept.contains(key)) continue;  // a repeated id shows once
    Block block = blocks_.take(key);
    if (!block.main) {
      block.main = rows_.mainRow(track.id, this);
      block.main->show();
    }
    const std::vector<std::string> lanes =
        timeline::trackBlockRows(track, model_.laneH(), model_.expanded().contains(track.id)).lanes;
    if (lanes != block.lanes) {
      for (QPointer<QWidget>& row : block.laneRows) dropRow(row);
      block.laneRows.clear();
      for (const std::string& lane : lanes) {
        QWidget* row = rows_.laneRow ? rows_.laneRow(track.id, lane, this) : new QWidget(this);
        row->show();
        block.laneRows.emplace_back(row);
      }
      block.lanes = lanes;
    }
    kept.insert(key, std::move(block));
  }
  for (Block& gone : blocks_) {
    dropRow(gone.main);
    for (QPointer<QWidget>& row : gone.laneRows) dropRow(row);
  }
  blocks_ = std::move(kept);
  place();
}

void TimelineTrackStack::place() {
  const double laneH = model_.laneH();
  const double mainH = timeline::trackRowHeight(laneH);
  double y = 0;
  const auto put = [&](QWidget* row, double height) {
    const int top = static_cast<int>(std::lround(y));
    row->setGeometry(0, top, width(), static_cast<int>(std::lround(y + height)) - top);
    row->update();
    y += height;
  };
  QSet<QString> placed;
  for (const EditTrack& track : model_.edit().tracks()) {
    const QString key = QString::fromStdString(track.id);
    auto found = blocks_.find(key);
    if (found == blocks_.end() || !found->main || placed.contains(key)) continue;
    placed.insert(key);
    put(found->main, mainH);
    for (QPointer<QWidget>& row : found->laneRows)
      if (row) put(row, laneH);
  }
}

double TimelineTrackStack::rowsHeight() const {
  return timeline::trackBlocksHeight(model_.edit().tracks(), model_.laneH(), model_.expanded());
}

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
