#pragma once
// A streamable package's energy and position envelope drawn as a strip of four
// bands (balance left/right, back/front, down/up, and the energy at the
// bottom), a playhead over it redrawn 30 times a second while shown, and a tap
// reported as a position across the strip. The bands are drawn once into a
// picture kept until the envelope, the size or the theme changes, so a redraw
// costs the picture and one line. Main thread.
#include "tlvd/envelope.h"

#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <functional>

// The playhead across the strip (0 … 1): time over duration, limited to the
// strip; 0 when the duration is not above 0 or the time is not a number.
double envelopePlayheadFraction(double time_s, double duration_s);
// The balance of a lane's pair towards its second value (−1 … 1); 0 when the
// pair sums to 0.001 or less.
double envelopeBalance(float first, float second);
// Where a tap at x lies across a strip this wide; never divides by less than 1.
double envelopeTapFraction(double x, double width);

class TALVENEnvelopeStrip : public QWidget {
  Q_OBJECT
 public:
  // Where the playhead stands: seconds played of the item and its length.
  struct Playhead {
    double time_s = 0;
    double duration_s = 0;
  };
  using PlayheadSource = std::function<Playhead()>;
  using SeekAction = std::function<void(double fraction)>;

  // measured picks the help text; a tap calls onSeek when there is one.
  TALVENEnvelopeStrip(TLVEnvelope env, bool measured, SeekAction onSeek, PlayheadSource playhead,
                      QWidget* parent = nullptr);

  void setEnvelope(TLVEnvelope env);
  const TLVEnvelope& envelope() const { return env_; }

  // The strip's redraw period, milliseconds.
  static constexpr int kRedrawMs = 33;
  const QTimer& redrawTimer() const { return redraw_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // Draws the background, the bands and the lanes' names into bands_.
  void drawBands(double w, double h);

  TLVEnvelope env_;
  bool measured_;
  SeekAction onSeek_;
  PlayheadSource playhead_;
  QTimer redraw_;
  QPixmap bands_;  // null when it must be drawn again
};
