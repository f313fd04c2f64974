#pragma once
// What the space monitor lays over its 3D view while a pick runs: a hint
// bubble in the top-left corner (what is being placed and how), and beside
// the handle a cancel and an accept button over the live coordinates.
// Empty while no pick runs. The overlay lets the mouse through to the view
// everywhere except on its two buttons, which are therefore siblings above
// it in the host rather than children. Escape cancels, Return accepts.
// Main thread only.
#include <QWidget>

class QAbstractButton;
class TALVENMoveTarget;

// "%.2f  %.2f  %.2f" of the model position.
QString moveTargetCoordinatesText(float x, float y, float z);

class TALVENMoveHandleOverlay : public QWidget {
  Q_OBJECT
 public:
  // host: the 3D view's container, which the overlay covers whole.
  TALVENMoveHandleOverlay(TALVENMoveTarget& target, QWidget* host);

  QAbstractButton* cancelButton() const { return cancel_; }
  QAbstractButton* acceptButton() const { return accept_; }
  // Where the coordinates text is drawn, in the overlay's coordinates.
  QRect coordinatesRect() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void follow();

  TALVENMoveTarget& target_;
  QAbstractButton* cancel_;
  QAbstractButton* accept_;
};
