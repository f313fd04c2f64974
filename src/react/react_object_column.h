#pragma once
// The reaction editor's object column: a header over the list of the
// project's objects, one row each with its reactive mark, its name and the
// count of its triggers, the current object highlighted. A click picks a
// row; with the keyboard focus the up and down arrows move the pick, which
// scrolls into view. Rows are painted as they scroll into view. Main thread only.
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>

class ReactTabModel;
class QPropertyAnimation;

// The rows, drawn from the model at every paint.
class ReactObjectList : public QWidget {
  Q_OBJECT
 public:
  static constexpr int rowHeight = 28;
  static constexpr int margin = 4;  // above the first row and below the last
  static constexpr int spacing = 1;

  explicit ReactObjectList(ReactTabModel& model, QWidget* parent = nullptr);

  int rowCount() const;
  QRect rowRect(int row) const;
  // What a row shows.
  QString rowName(int row) const;
  // The trigger count's badge; none for a count of 0.
  std::optional<QString> rowBadge(int row) const;
  QString rowSymbol(int row) const;
  bool rowHighlighted(int row) const;
  QString rowToolTip(int row) const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  std::optional<int> rowAt(QPoint point) const;
  ReactTabModel& model_;
};

class ReactObjectColumn : public QWidget {
  Q_OBJECT
 public:
  static constexpr int columnWidth = 220;

  explicit ReactObjectColumn(ReactTabModel& model, QWidget* parent = nullptr);

  ReactObjectList* list() const { return list_; }
  QScrollArea* scrollArea() const { return scroll_; }
  QString title() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Brings the picked object's row into view with a short ease-out.
  void scrollToSelection();

  ReactTabModel& model_;
  QScrollArea* scroll_;
  ReactObjectList* list_;
  QPropertyAnimation* scrolling_;
};
