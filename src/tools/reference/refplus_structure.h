#pragma once
// The structure section of the reference-plus pane: its title, the own mix's
// lane and the reference's lane of segment blocks (each lane scaled to its own
// length, a block coloured by its state, its start written on it when it is
// wide enough, its times and state as its tooltip; the marked own block
// outlined in "warn"), and the legend of the five states. Colours follow the
// theme, texts the language. Main thread only.
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/reference/refplus_segments.h"

class QLabel;

// One block of a lane: a rounded plate in its state's colour, its start
// ("m:ss", shown as the property "label" too) when labelled, and the outline
// while marked.
class RefPlusSegmentBlock : public QWidget {
  Q_OBJECT
 public:
  RefPlusSegmentBlock(const TLVRefSegment& segment, QWidget* parent);
  void setMarked(bool marked);
  bool marked() const { return marked_; }
  QString label() const { return label_; }
  // The tooltip of the block in the language now.
  void setTimes(const std::string& start, const std::string& end, bool labelled);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string state_;
  QString start_, end_;
  QString label_;
  bool marked_ = false;
};

// A lane 26 high across the width it is given; blocks are named "block<i>".
class RefPlusSegmentLane : public QWidget {
  Q_OBJECT
 public:
  // own: the own mix's lane, the only one that shows a marking.
  RefPlusSegmentLane(bool own, QWidget* parent = nullptr);
  void showSegments(const std::vector<TLVRefSegment>& segments);
  void showMarked(int64_t marked);
  std::vector<RefPlusSegmentBlock*> blocks() const { return blocks_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();

  bool own_;
  std::vector<TLVRefSegment> segments_;
  std::vector<RefPlusSegmentBlock*> blocks_;
  int64_t marked_ = -1;
};

class RefPlusStructureSection : public QWidget {
  Q_OBJECT
 public:
  explicit RefPlusStructureSection(QWidget* parent = nullptr);
  void showLanes(const std::vector<TLVRefSegment>& mine, const std::vector<TLVRefSegment>& refs, int64_t marked);
  RefPlusSegmentLane& mineLane() const { return *mine_; }
  RefPlusSegmentLane& refLane() const { return *refs_; }

 private:
  RefPlusSegmentLane* mine_;
  RefPlusSegmentLane* refs_;
};
