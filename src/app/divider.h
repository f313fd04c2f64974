#pragma once
// The draggable split bar between two panes. It moves a size the caller owns
// (a panel height or a column width, in pixels) by drag, arrow keys and a
// double click back to a reset value, always inside a range; the caller stores
// each value handed to onChange and gives it back through setValue. A caller
// that keeps the size in a file writes it when told the change is complete:
// once per drag, key step or reset. Main thread only.
#include "app/value_range.h"

#include <QWidget>
#include <functional>
#include <optional>

class TALVENDivider : public QWidget {
  Q_OBJECT
 public:
  // h: a horizontal line between stacked panes, dragged vertically;
  // v: a vertical line between side-by-side panes, dragged horizontally.
  enum class Axis { h, v };

  struct Config {
    Axis axis = Axis::h;
    ClosedRange<double> range;
    bool invert = false;  // for a size that grows when the divider moves up or left
    std::optional<double> reset;
    double step = 16;  // arrow-key step
    double line = 1;   // thickness of the idle line
    double grab = 9;   // thickness of the area that takes the pointer
    // After the last onChange of a drag (at the release), of a key step and of a reset.
    std::function<void()> settled = nullptr;
  };

  TALVENDivider(const Config& config, double value, std::function<void(double)> onChange, QWidget* parent = nullptr);

  void setValue(double value) { value_ = value; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void dragTo(QPointF windowPos);
  void write(double value);
  void settle();

  Config config_;
  double value_;
  std::function<void(double)> onChange_;
  std::optional<double> start_;  // the value when the running drag began
  QPointF pressAt_;              // where it began, in window coordinates
  bool hot_ = false;
};
