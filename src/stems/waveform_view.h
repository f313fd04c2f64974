#pragma once
// The preview's waveform: one bar per peak, in the accent colour before the
// playhead and faint after it, with the playhead as a line. A press and drag
// report the share of the width under the pointer; the release reports it
// once more as the end of the drag, so a plain click is a drag of length 0.
// Main thread.
#include <QList>
#include <QWidget>
#include <functional>

class WaveformView : public QWidget {
  Q_OBJECT
 public:
  using Scrub = std::function<void(double fraction, bool ended)>;

  explicit WaveformView(Scrub onScrub, QWidget* parent = nullptr);

  void setPeaks(const QList<float>& peaks);
  void setProgress(double progress);
  const QList<float>& peaks() const { return peaks_; }
  double progress() const { return progress_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void scrub(double x, bool ended);

  Scrub onScrub_;
  QList<float> peaks_;
  double progress_ = 0;
};
