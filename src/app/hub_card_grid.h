#pragma once
// The adaptive grid of a hub page: as many columns as fit at the least column
// width, each column as wide as the width allows, `spacing` points between
// columns and between rows, items in their order row by row. Main thread.
#include <QWidget>

#include <vector>

class QGridLayout;

class HubCardGrid : public QWidget {
  Q_OBJECT

 public:
  HubCardGrid(int minimumColumnWidth, int spacing, QWidget* parent = nullptr);

  // Takes the widget, after the ones added before.
  void addItem(QWidget* item);
  int columnCount() const { return columns_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void arrange(int columns);

  int minimumColumnWidth_;
  int spacing_;
  int columns_ = 0;
  QGridLayout* grid_;
  std::vector<QWidget*> items_;
};

// The columns of that least width and spacing that fit in a width; at least one.
int hubGridColumns(int width, int minimumColumnWidth, int spacing);
