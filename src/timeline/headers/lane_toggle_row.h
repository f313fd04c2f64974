#pragma once
// The header column's row beside one automation lane of an expanded track:
// a dot that switches the lane on or off and the lane's name (no control).
// Switching only changes the track's flag; the lane stays shown and editable.
// Main thread only.
#include <QWidget>
#include <string>

class TimelinePanelModel;

class TimelineLaneToggleRow : public QWidget {
  Q_OBJECT
 public:
  TimelineLaneToggleRow(TimelinePanelModel& model, std::string trackId, std::string lane, QWidget* parent = nullptr);

  QRectF dotRect() const;
  QRectF labelRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  TimelinePanelModel& model_;
  std::string trackId_, lane_;
  bool pressed_ = false;
};
