#pragma once
// One column of the timeline's geometry area: a block per track of the project,
// in list order, each the track's main row with, while the track is expanded,
// its automation rows below. The header column and the lanes column are each
// one stack; the rows come from the factories the panel gives, the heights
// from trackBlockRows, so both columns stay level. Blocks are kept by track id
// across edits (a row being dragged lives on while its track changes) and
// rebuilt only when the list, the order or the expanded lanes change. Main
// thread only.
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
  // The main row of a track; null when the track has none.
  QWidget* mainRow(const std::string& trackId) const;
  // The automation rows of a track, in lane order; empty while collapsed.
  std::vector<QWidget*> laneRows(const std::string& trackId) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Block {
    QPointer<QWidget> main;
    std::vector<std::string> lanes;
    std::vector<QPointer<QWidget>> laneRows;
  };
  void place();

  TimelinePanelModel& model_;
  TimelineTrackStackRows rows_;
  QHash<QString, Block> blocks_;
};
