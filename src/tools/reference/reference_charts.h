#pragma once
// The reference pane's drawn parts: the band spectrum of the own master over
// the compared reference (130 high), the band differences as bars about a
// centre line (54 high), both on a "surface" plate, and the band labels
// lined up with the bars. They draw what they are given, in the current
// theme. Main thread only.
#include <QWidget>

#include <vector>

class RefSpectrumChart : public QWidget {
  Q_OBJECT
 public:
  explicit RefSpectrumChart(QWidget* parent = nullptr);
  // Both curves' 31 band levels; an own list of another length draws nothing.
  void setBands(std::vector<float> mine, std::vector<float> reference);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<float> mine_;
  std::vector<float> reference_;
};

class RefDifferenceChart : public QWidget {
  Q_OBJECT
 public:
  explicit RefDifferenceChart(QWidget* parent = nullptr);
  // The 31 band differences (own minus reference); another length draws nothing.
  void setDifferences(std::vector<float> diff);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<float> diff_;
};

// The band labels, one cell per band, each as wide as a bar's column.
QWidget* refBandLabelRow(QWidget* parent = nullptr);
