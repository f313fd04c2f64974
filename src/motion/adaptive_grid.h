#pragma once
// A vertical grid of equal cells whose number of columns follows the width:
// as many columns as fit with each at least the minimum wide, the spacing
// between them, every cell stretched to its column's width and as high as
// the tallest cell wants. Main thread only.
#include <QWidget>

#include <vector>

class AdaptiveGrid : public QWidget {
  Q_OBJECT
 public:
  AdaptiveGrid(int minColumnWidth, int spacing, QWidget* parent = nullptr);

  // Replaces the cells (the old ones are deleted); the grid takes them over.
  void setCells(std::vector<QWidget*> cells);
  const std::vector<QWidget*>& cells() const { return cells_; }
  int columnsFor(int width) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int rowHeight() const;
  void place();

  int minColumn_;
  int spacing_;
  std::vector<QWidget*> cells_;
};
