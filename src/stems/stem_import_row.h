#pragma once
// One row of the stem import window: info and play buttons, the confidence
// dot, name, descriptor, reason and feature summary, the learn button, the
// feature bars, and the pickers of role, type, zone and motion with the
// exclude box. It forwards every edit to the model and shows the row it is
// bound to. Main thread only.
#include "project/stem_class.h"

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QToolButton;
class StemImportModel;
class StemMiniBars;

class StemImportRow : public QWidget {
  Q_OBJECT
 public:
  // Column widths in points, shared with the column header.
  static constexpr int kInfo = 26, kPlay = 32, kDot = 12, kLearn = 22, kAnalyze = 78, kRole = 110, kType = 118,
                       kZone = 120, kMotion = 80, kExcl = 70;
  static constexpr int kSpacing = 8;
  static constexpr int kBarsHeight = 34;
  static constexpr qreal kExcludedOpacity = 0.55;

  StemImportRow(StemImportModel& model, QWidget* parent = nullptr);

  void bind(int index, const TLVStemClass& row);
  int index() const { return index_; }
  // The confidence dot's colour, as painted.
  QColor dotColour() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  StemImportModel& model_;
  int index_ = -1;
  bool excluded_ = false;
  QToolButton* info_;
  QToolButton* play_;
  QWidget* dot_;
  QLabel* name_;
  QLabel* descriptor_;
  QLabel* reason_;
  QLabel* metrics_;
  QToolButton* learn_;
  StemMiniBars* bars_;
  QComboBox* role_;
  QToolButton* object_;
  QToolButton* stage_;
  QComboBox* zone_;
  QCheckBox* motion_;
  QCheckBox* exclude_;
};

// The header above the rows; rightInset makes room for the rows' scroll bar.
QWidget* stemColumnHeader(int rightInset, QWidget* parent);
