#pragma once
// A grab strip beside a side pane that sets the pane's width by dragging: a
// 1-point line centred in a 10-point strip that takes the pointer over its
// whole rectangle. A drag measures from its first movement in global
// coordinates; the width stays within its bounds and is stored under its key
// when the drag ends. Main thread.
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class TALVENSplitter : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kStripWidth = 10;

  struct Binding {
    std::function<double()> width;             // the pane's width now
    std::function<void(double)> setWidth;      // the pane takes this width
  };

  // invert: dragging to the left widens the pane (a pane on the right).
  // colourRole: the theme role of the line.
  TALVENSplitter(Binding width, double lo, double hi, bool invert, QString key, QString colourRole,
                 QWidget* parent = nullptr);

  // The width when the current drag began; none between drags.
  std::optional<double> startW() const { return startW_; }
  // One step of a drag, translation points from where it began.
  void dragChanged(double translation);
  // The drag ended: the width is stored under the key.
  void dragEnded();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  Binding width_;
  double lo_, hi_;
  bool invert_;
  QString key_, colourRole_;
  std::optional<double> startW_;
  std::optional<double> pressX_;  // global x of the press while the button is down
};
