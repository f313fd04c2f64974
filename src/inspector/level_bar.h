#pragma once
// The level section's meter bar: a faint capsule over the whole width and on
// it a capsule in the level's colour as wide as the level (clamped to 0 … 1).
// It repaints only itself, 30 times a second while it is shown, reading the
// level anew each time. Main thread only.
#include <QTimer>
#include <QWidget>
#include <functional>

class LevelBar : public QWidget {
  Q_OBJECT
 public:
  explicit LevelBar(std::function<float()> level, QWidget* parent = nullptr);
  float shownLevel() const { return level_; }
  // Reads the level and repaints; the timer calls it.
  void tick();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  std::function<float()> read_;
  float level_ = 0;
  QTimer timer_;
};
