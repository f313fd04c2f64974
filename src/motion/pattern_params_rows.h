#pragma once
// The controls that edit a track's pattern length and parameters while the
// pattern itself is chosen elsewhere: the direction segments and the slider
// rows (speed, radius, height, left/right, front/back, then the tilt and the
// stretch groups, which start collapsed). Each control shows the values it was
// last given and sends the unchanged id with exactly one value replaced. Main
// thread only.
#include "motion/pattern_choice.h"

#include <QString>
#include <QWidget>

#include <vector>

class EditableSliderRow;
class QAbstractButton;
class QButtonGroup;
class QToolButton;

// The segment a direction shows: exactly 0 is "bounce", a negative value
// "ccw", anything else (a value that is not a number too) "cw".
QString directionSegment(float dir);

// The direction control of the pattern grid: a caption and the segments cw,
// ccw and bounce, which write 1, -1 and 0.
class PatternDirectionRow : public QWidget {
  Q_OBJECT
 public:
  PatternDirectionRow(PatternChoice shown, PatternChange onChange, QWidget* parent = nullptr);
  void setValues(const PatternChoice& shown);

  QString shownSegment() const;
  QAbstractButton* segment(const QString& tag) const;

 private:
  PatternChoice shown_;
  PatternChange onChange_;
  QButtonGroup* segments_;
};

// The slider rows. The grid has all of them in theme colours, radius up to
// 10; the compact picker only the first five in the platform's accent colour,
// radius up to 5. A row shows a value outside its range as it stands and
// writes only values within it.
class PatternParameterRows : public QWidget {
  Q_OBJECT
 public:
  enum class Kind { grid, picker };

  PatternParameterRows(Kind kind, PatternChoice shown, PatternChange onChange, QWidget* parent = nullptr);
  void setValues(const PatternChoice& shown);

  // By the value it edits: "speed", "radius", "height", "offX", "offZ",
  // "tiltX", "tiltY", "tiltZ", "stretchX", "stretchY", "stretchZ"; null when
  // this kind has no such row.
  EditableSliderRow* row(const QString& name) const;
  // The headers of the tilt and the stretch group (grid only).
  QToolButton* tiltHeader() const { return tiltHeader_; }
  QToolButton* stretchHeader() const { return stretchHeader_; }

 private:
  struct Row;
  QWidget* addRows(const std::vector<Row>& rows, QWidget* into);
  QWidget* collapsibleGroup(const QString& title, const std::vector<Row>& rows, QToolButton*& header);
  void write(const Row& row, float value);

  Kind kind_;
  PatternChoice shown_;
  PatternChange onChange_;
  std::vector<std::pair<EditableSliderRow*, float PatternParams::*>> rows_;  // null field: the speed row
  QToolButton* tiltHeader_ = nullptr;
  QToolButton* stretchHeader_ = nullptr;
};
