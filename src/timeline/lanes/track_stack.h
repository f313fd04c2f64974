#pragma once
// One column of the timeline's geometry area: a block per track of the project,
// in list order, each the track's main row with, while the track is expanded,
// its automation rows below. The header column and the lanes column are each
// one stack, the widget of a scroll area; the rows come from the factories the
// panel gives, the heights from trackBlockRows, so both columns stay level.
// Rows exist only for the blocks in view and a view's height above and below:
// scrolling makes the blocks coming near and drops those going far, so a
// project of a thousand tracks has the rows of a screen or three. Blocks are
// kept by track id across edits (a row being dragged, or holding the focus,
// lives on while its track changes or scrolls away); lane rows are made again
// only when the expanded lanes change. Main thread only.
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class TimelinePanelModel;

// What a stack builds its rows with. Each row is made for one track id and
// reads its track from the project when it draws.
struct TimelineTrackStackRows {
  // The track's main row: its clip row or its header row.
  std::function<QWidget*(const std::string& trackId, QWidget* parent)> mainRow;
  // One automation row of an expanded track (lane "x", "y", "z" or "vol"):
  // the lane or its toggle row. Empty: a plain row of that height.
  std::function<QWidget*(const std::string& trackId, const std::string& lane, QWidget* parent)> laneRow;
};

class TimelineTrackStack : public QWidget {
  Q_OBJECT
 public:
  TimelineTrackStack(TimelinePanelModel& model, TimelineTrackStackRows rows, QWidget* parent = nullptr);
  // Brings the blocks in line with the project's tracks, the expanded set and
  // the lane height, and repaints every row.
  void sync();
  // The blocks' total height.
  double rowsHeight() const;
  // The main row of a track; null when the track has none or is out of view.
  QWidget* mainRow(const std::string& trackId) const;
  // The automation rows of a track, in lane order; empty while collapsed or
  // out of view.
  std::vector<QWidget*> laneRows(const std::string& trackId) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Block {
    QPointer<QWidget> main;
    std::vector<std::string> lanes;
    std::vector<QPointer<QWidget>> laneRows;
  };
  // Makes the rows of the blocks near the view, drops the others, and places them.
  void place();
  static void dropBlock(Block& block);
  bool inUse(const Block& block) const;

  TimelinePanelModel& model_;
  TimelineTrackStackRows rows_;
  QHash<QString, Block> blocks_;
  QPointer<QWidget> pressed_;  // the row a mouse button is down on
};
