/*
 * Lays its cells out in rows by hand, without a QLayout. The width gives the column count, the
 * tallest size hint gives the row height, and both give the height the grid needs. That height is
 * also set as the minimum height, on new cells and on each resize.
 */
#include "motion/adaptive_grid.h"

#include <algorithm>

AdaptiveGrid::AdaptiveGrid(int minColumnWidth, int spacing, QWidget* parent)
    : QWidget(parent), minColumn_(minColumnWidth), spacing_(spacing) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void AdaptiveGrid::setCells(std::vector<QWidget*> cells) {
  // The old cells go when the event loop next runs, so the new list must not hold any of them;
  // hiding takes them off screen at once.
  for (QWidget* old : cells_) old->deleteLater();
  for (QWidget* old : cells_) old->hide();
  cells_ = std::move(cells);
  for (QWidget* cell : cells_) {
    cell->setParent(this);
    cell->show();
  }
  setMinimumHeight(heightForWidth(width()));
  place();
  updateGeometry();
}

int AdaptiveGrid::columnsFor(int width) const {
  // The last column needs no spacing after it, so one is added to the width. With a minimum of 100
  // and spacing 10, width 320 gives 330 / 110 = 3 columns and 319 gives 2. A narrower grid still
  // gets one.
  return std::max(1, (width + spacing_) / (minColumn_ + spacing_));
}

int AdaptiveGrid::rowHeight() const {
  int tallest = 0;
  for (const QWidget* cell : cells_) tallest = std::max(tallest, cell->sizeHint().height());
  return tallest;
}

int AdaptiveGrid::heightForWidth(int width) const {
  // Without this, zero rows would give a negative height of one spacing.
  if (cells_.empty()) return 0;
  const int columns = columnsFor(width);
  const int rows = (int(cells_.size()) + columns - 1) / columns;
  return rows * rowHeight() + (rows - 1) * spacing_;
}

QSize AdaptiveGrid::sizeHint() const { return {minColumn_ * 3 + spacing_ * 2, heightForWidth(minColumn_ * 3 + spacing_ * 2)}; }

QSize AdaptiveGrid::minimumSizeHint() const { return {minColumn_, 0}; }

void AdaptiveGrid::resizeEvent(QResizeEvent*) {
  // A column narrower than a layout expected needs more rows: the grid never
  // gives up a row to its neighbours.
  const int needed = heightForWidth(width());
  if (minimumHeight() != needed) setMinimumHeight(needed);
  place();
}

void AdaptiveGrid::place() {
  const int columns = columnsFor(width());
  const double cellWidth = (width() - (columns - 1) * spacing_) / double(columns);
  const int height = rowHeight();
  for (size_t i = 0; i < cells_.size(); ++i) {
    const int column = int(i) % columns;
    const int row = int(i) / columns;
    // Both edges are cut from the fractional position, so rounding does not add up across a row:
    // four columns in 432 with spacing 10 are 100.5 wide and come out as 100, 101, 100 and 101.
    const int left = int(column * (cellWidth + spacing_));
    const int right = int((column + 1) * (cellWidth + spacing_) - spacing_);
    cells_[i]->setGeometry(left, row * (height + spacing_), right - left, height);
  }
}
