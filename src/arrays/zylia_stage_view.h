#pragma once
// The ZM-1 import window's capsule drawing: an oblique view of the turned
// array with a floor ring and front mark, the array's down axis, the sphere
// outline and the 19 capsules in capsule order (capsule 1 a square "#1",
// capsule 2 an accent ring "#2"). Paints only; main thread.
#include <QWidget>

class ZyliaStageView : public QWidget {
  Q_OBJECT

 public:
  explicit ZyliaStageView(QWidget* parent = nullptr);
  void setTurn(double yaw, double pitch, double roll);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double yaw_ = 0, pitch_ = 0, roll_ = 0;
};
