#pragma once
// The compact chooser of a track's motion pattern: group chips, text chips of
// the open group's patterns and the five main parameter rows, coloured with
// the desktop's selection colour. It keeps no copy of the track: every change
// leaves through onChange as the complete values, and the host gives the
// stored ones back through setValues. The open group is the view's only
// state: only its chips move it, never a choice of pattern. Main thread only.
#include "motion/pattern_choice.h"

#include <QWidget>

#include <span>
#include <string>
#include <string_view>
#include <vector>

class AdaptiveGrid;
class PatternChip;
class PatternParameterRows;

class PatternPickerView : public QWidget {
  Q_OBJECT
 public:
  PatternPickerView(std::string patternID, PatternParams params, double beats, PatternChange onChange,
                    std::string activeGroup = "Basics", QWidget* parent = nullptr);

  void setValues(const std::string& patternID, const PatternParams& params, double beats);

  const std::string& activeGroup() const { return activeGroup_; }
  // The open group's ids; empty when no group has that name.
  std::span<const std::string_view> shownPatterns() const;
  void pick(std::string_view id);
  void openGroup(std::string_view group);

  PatternChip* groupChip(std::string_view group) const;
  const std::vector<PatternChip*>& patternChips() const { return patternChips_; }
  PatternParameterRows* parameterRows() const { return parameterRows_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void showGroupChips();
  void showPatternChips();
  void colourPatternChips();

  PatternChoice shown_;
  PatternChange onChange_;
  std::string activeGroup_;
  std::vector<PatternChip*> groupChips_;
  AdaptiveGrid* grid_ = nullptr;
  std::vector<PatternChip*> patternChips_;
  PatternParameterRows* parameterRows_ = nullptr;
};
