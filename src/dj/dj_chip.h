#pragma once
// The DJ views' plain buttons, drawn by the view itself: a text or a symbol (or
// both, the symbol first) on a rounded fill with an optional outline. The
// owner sets the look from the model each time it changes; the chip keeps no
// state of its own. Main thread only.
#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QMargins>
#include <QSize>
#include <QString>

class DJChip final : public QAbstractButton {
  Q_OBJECT
 public:
  struct Look {
    QColor fill;
    QColor outline;  // invalid: none
    QColor text;     // text and symbol colour
    QFont font;
    double radius = 4;
    QMargins padding;
    QString symbol;   // a symbol name of the DJ views; empty: none
    int symbolSize = 0;
    QSize fixed;      // invalid: sized by its content
  };

  explicit DJChip(QWidget* parent = nullptr);
  void setLook(const Look& look);
  const Look& look() const { return look_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Look look_;
};
