#pragma once
// The full chooser of a track's motion pattern, for a column of the
// inspector (about 260 to 320 points wide): a header with the current
// pattern's name and a link to its group, the direction segments, a row of
// group chips, a grid of one group's patterns with their thumbnails, and the
// parameter rows. It keeps no copy of the track: every change leaves through
// onChange as the complete values, and the host, having stored them, gives
// them back through setValues. The group the user opened with a chip or the
// link is the view's only state; it starts unset with every new view, and
// setValues keeps it. Main thread only.
#include "motion/pattern_choice.h"

#include <QWidget>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class AdaptiveGrid;
class PatternCell;
class PatternChip;
class PatternDirectionRow;
class PatternParameterRows;
class QAbstractButton;
class QLabel;

class PatternGridView : public QWidget {
  Q_OBJECT
 public:
  PatternGridView(std::string patternID, PatternParams params, double beats, PatternChange onChange,
                  QWidget* parent = nullptr);

  // The track's stored values, after a change from this view or from elsewhere.
  void setValues(const std::string& patternID, const PatternParams& params, double beats);

  // The first group listing the current id; none for an id no group lists and for "".
  std::optional<std::string_view> groupOfCurrent() const;
  // The opened group, else the current pattern's group, else the first group.
  std::string_view shownGroup() const;
  std::span<const std::string_view> shownPatterns() const;
  const std::optional<std::string>& browseGroup() const { return browseGroup_; }

  // The current id clears the pattern; any other is chosen. Parameters and beats stay.
  void pick(std::string_view id);
  void openGroup(std::string_view group);

  // What the view shows, for its callers' tests.
  QLabel* headerName() const { return headerName_; }
  QAbstractButton* groupLink() const { return groupLink_; }
  PatternChip* chip(std::string_view group) const;
  const std::vector<PatternCell*>& cells() const { return cells_; }
  PatternDirectionRow* directionRow() const { return directionRow_; }
  PatternParameterRows* parameterRows() const { return parameterRows_; }

 private:
  QWidget* buildHeader();
  QWidget* buildChips();
  void showHeader();
  void showChips();
  void showCells();

  PatternChoice shown_;
  PatternChange onChange_;
  std::optional<std::string> browseGroup_;

  QWidget* header_ = nullptr;
  QLabel* headerMark_ = nullptr;
  QLabel* headerCaption_ = nullptr;
  QLabel* headerName_ = nullptr;
  QLabel* headerDot_ = nullptr;
  QAbstractButton* groupLink_ = nullptr;
  PatternDirectionRow* directionRow_ = nullptr;
  std::vector<PatternChip*> chips_;
  AdaptiveGrid* grid_ = nullptr;
  std::string gridGroup_;  // the group whose cells the grid holds
  float gridDir_ = 1;      // the direction its thumbnails draw
  std::vector<PatternCell*> cells_;
  PatternParameterRows* parameterRows_ = nullptr;
};
