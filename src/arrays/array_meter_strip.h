#pragma once
// The array recorder's meter strip: one level bar with its held peak per
// channel (a single empty bar without channels), side by side along the bottom
// of the strip, all as wide as the strip's width allows between 6 and 22
// pixels, each numbered below while there are at most 24. Main thread.
#include <QWidget>

#include <vector>

class MeterBar;
class QHBoxLayout;
class QLabel;

class ArrayMeterStrip : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxNumbered = 24;

  explicit ArrayMeterStrip(QWidget* parent = nullptr);

  // The bars' width for a strip width and a channel count (at least one):
  // (width − 24) / count − 3, kept within 6 … 22.
  static int barWidth(int stripWidth, int count);
  // One level and peak per channel (linear); a missing peak is 0.
  void setLevels(const std::vector<float>& levels, const std::vector<float>& peaks);

  const std::vector<MeterBar*>& bars() const { return bars_; }
  // The channel numbers under the bars; empty above 24 channels.
  const std::vector<QLabel*>& numbers() const { return numbers_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild(size_t count);
  void applyWidth();

  QHBoxLayout* row_;
  std::vector<QWidget*> columns_;
  std::vector<MeterBar*> bars_;
  std::vector<QLabel*> numbers_;
};
