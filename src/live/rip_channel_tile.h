#pragma once
// One cell of the recorder's channel grid: a 52 × 30 tile with the channel's
// label over a 4-pt level bar. Armed, it is tinted "accent" with a bold label;
// unarmed, it is "surface" with a "line" border and warms towards "accent2" as
// the level rises. Clicking it toggles the channel. Main thread only.
#include <QAbstractButton>
#include <QColor>

// Each of red, green, blue and alpha: base·(1 − t) + target·t, t clamped to 0 … 1.
QColor mixColor(const QColor& base, const QColor& target, double amount);

class RipChannelTile : public QAbstractButton {
 public:
  // `small`: the duo source's 9-pt label, else 12 pt.
  RipChannelTile(const QString& label, bool armed, double level, bool small, QWidget* parent = nullptr);

  bool armed() const { return armed_; }
  double level() const { return level_; }
  void setLevel(double level);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const bool armed_;
  double level_;
};
