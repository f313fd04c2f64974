#pragma once
// One node's card in the path editor's list: the header row (number, position,
// the two ways of taking a position from the room, hold and unit, reorder and
// remove), the leg row (travel, way, ease and the arc) and the corner row.
// The card shows what it is given and hands every change to the model by the
// node's index at that moment. A click on the card outside its controls
// selects the node. Main thread only.
#include "project/path.h"

#include <QWidget>

class PathEditorModel;
class PathGlyphButton;
class PathNumberField;
class QComboBox;
class QLabel;

// What a card shows; a card is redrawn only when this changes.
struct PathNodeCardState {
  TALVENPathNode node;
  int index = 0;
  int count = 1;
  bool loop = false;
  bool selected = false;
  bool hasTrack = false;
  friend bool operator==(const PathNodeCardState&, const PathNodeCardState&) = default;
};

class PathNodeCard : public QWidget {
  Q_OBJECT
 public:
  explicit PathNodeCard(PathEditorModel& model, QWidget* parent = nullptr);

  void present(const PathNodeCardState& state);
  const PathNodeCardState& state() const { return state_; }

  // The leg row shows unless this is the last node of a path that does not
  // loop; the corner row for a node after the first that does not hold.
  static bool showsLegRow(int index, int count, bool loop);
  static bool showsCornerRow(int index, double hold);

  // The controls, for the window's tests.
  PathNumberField* positionField(int axis) const { return position_[axis]; }
  PathNumberField* holdField() const { return hold_; }
  QComboBox* unitPicker() const { return unit_; }
  PathGlyphButton* setInSpaceButton() const { return inSpace_; }
  PathGlyphButton* fromObjectButton() const { return fromObject_; }
  PathGlyphButton* upButton() const { return up_; }
  PathGlyphButton* downButton() const { return down_; }
  PathGlyphButton* removeButton() const { return remove_; }
  QWidget* legRow() const { return legRow_; }
  PathNumberField* travelField() const { return travel_; }
  QComboBox* wayPicker() const { return way_; }
  QComboBox* easePicker() const { return ease_; }
  QWidget* arcControls() const { return arc_; }
  PathNumberField* arcRadiusField() const { return arcRadius_; }
  QComboBox* axisPicker() const { return axis_; }
  PathNumberField* arcAngleField() const { return arcAngle_; }
  PathGlyphButton* flipButton() const { return flip_; }
  QWidget* cornerRow() const { return cornerRow_; }
  QComboBox* cornerPicker() const { return corner_; }
  PathNumberField* cornerRadiusField() const { return cornerRadius_; }
  PathNumberField* cornerAmountField() const { return cornerAmount_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QWidget* buildHeaderRow();
  QWidget* buildLegRow();
  QWidget* buildCornerRow();

  PathEditorModel& model_;
  PathNodeCardState state_;
  bool shown_ = false;

  QWidget* badge_;
  PathNumberField* position_[3];
  PathGlyphButton* inSpace_;
  PathGlyphButton* fromObject_;
  PathNumberField* hold_;
  QComboBox* unit_;
  PathGlyphButton* up_;
  PathGlyphButton* down_;
  PathGlyphButton* remove_;

  QWidget* legRow_;
  PathNumberField* travel_;
  QComboBox* way_;
  QComboBox* ease_;
  QWidget* arc_;
  PathNumberField* arcRadius_;
  QComboBox* axis_;
  PathNumberField* arcAngle_;
  PathGlyphButton* flip_;

  QWidget* cornerRow_;
  QComboBox* corner_;
  PathNumberField* cornerRadius_;
  PathNumberField* cornerAmount_;
};
