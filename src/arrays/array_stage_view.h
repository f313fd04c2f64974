#pragma once
// A microphone array as a small 3D sketch: the sphere outline, the capsules as
// dots after the array's turn (back to front), a floor ring with the front
// mark, a stem that shows the tilt, channel activity and a highlighted capsule.
// The array editor, the array import window and the array recorder show it
// with their array, turn, levels and selection. It only paints; a change of
// its fields or of the theme redraws it. Main thread.
#include "arrays/mic_array.h"

#include <QWidget>

#include <optional>
#include <vector>

class ArrayStageView : public QWidget {
  Q_OBJECT

 public:
  explicit ArrayStageView(QWidget* parent = nullptr);

  const TALVENMicArray& array() const { return array_; }
  void setArray(const TALVENMicArray& array);
  // Degrees.
  void setTurn(double yaw, double pitch, double roll);
  // One linear level per channel (0 silent, 1 full scale); an empty list shows no activity.
  void setLevels(std::vector<float> levels);
  // The channel (from 0) to ring, or none.
  void setHighlight(std::optional<int> channel);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TALVENMicArray array_;
  double yaw_ = 0, pitch_ = 0, roll_ = 0;
  std::vector<float> levels_;
  std::optional<int> highlight_;
};
