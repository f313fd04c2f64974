#pragma once
// The list of the ADM import window: its column header, and the rows of the
// model built only while they are on screen (a long import has hundreds of
// rows), each row rebuilt when its features or exclusion change. A row shows
// the info and play buttons, the kind symbol, name, category chip, position,
// motion, the analysis cell and the include checkbox. Main thread only.
#include "project/adm_class.h"

#include <QAbstractScrollArea>
#include <QWidget>

#include <map>
#include <vector>

class ADMImportModel;
class QCheckBox;
class QLabel;
class QToolButton;
class TALVENStemCell;

// The category of a row on a capsule of its colour at 22 %, in that colour.
class ADMCategoryChip : public QWidget {
  Q_OBJECT
 public:
  explicit ADMCategoryChip(QWidget* parent = nullptr);
  void set(const QString& text, const QColor& colour);
  QString text() const { return text_; }
  QColor colour() const { return colour_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QColor colour_;
};

// One row of the list, bound to a row index of the model.
class ADMImportRowView : public QWidget {
  Q_OBJECT
 public:
  ADMImportRowView(ADMImportModel& model, QWidget* parent = nullptr);
  void bind(int index, const TLVADMClass& row);
  int index() const { return index_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void elideName();

  ADMImportModel& model_;
  int index_ = -1;
  QString name_;
  QToolButton* info_;
  QToolButton* play_;
  QLabel* kind_;
  QLabel* nameLabel_;
  ADMCategoryChip* chip_;
  QLabel* position_;
  QLabel* motionSymbol_;
  QLabel* motionCount_;
  TALVENStemCell* cell_ = nullptr;  // from the stem services, else the plain label
  QLabel* noCell_ = nullptr;
  QCheckBox* include_;
};

class ADMImportList : public QAbstractScrollArea {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 40;  // the 30-high analysis cell and 5 above and below
  static constexpr int kPitch = kRowHeight + 1;  // and the divider below each row

  explicit ADMImportList(ADMImportModel& model, QWidget* parent = nullptr);
  // The row built for the index, none while it is off screen.
  ADMImportRowView* rowView(int index) const;
  int builtRows() const { return static_cast<int>(shown_.size()); }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void reset();
  void refresh(const std::vector<int>& indices);
  void layoutRows();

  ADMImportModel& model_;
  std::map<int, ADMImportRowView*> shown_;  // by row index
  std::vector<ADMImportRowView*> spare_;    // built, off screen
};

// The header above the list's columns; rightInset keeps it above the rows
// beside the list's scroll bar.
QWidget* admColumnHeader(int rightInset, QWidget* parent);
