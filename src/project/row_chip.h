#pragma once
// The small flat buttons of the track rows: a rounded rectangle with a centred
// text or symbol, in colours its owner sets from the track it shows. Sizes in
// device-independent pixels. Main thread only.
#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

class TALVENRowChip : public QAbstractButton {
  Q_OBJECT
 public:
  TALVENRowChip(QSize size, qreal cornerRadius, QWidget* parent = nullptr);

  // Either a text in the font, or one of the row symbols (see rowSymbol).
  void setLabelText(const QString& text, const QFont& font);
  void setLabelSymbol(const QString& symbol);
  // The fill behind the label and the label's colour.
  void setColors(const QColor& fill, const QColor& label);

  QSize sizeHint() const override { return size(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  qreal cornerRadius_;
  QString symbol_;
  QColor fill_, label_;
};

// The glyphs of the track rows: "power", "circle.dotted", "eye.slash", "eye",
// "speaker.wave.2.fill". The desktop theme's icon of the same meaning when it
// has one, else the program's own drawing; in one colour, size × size pixels
// at the screen's pixel ratio.
QPixmap rowSymbol(const QString& symbol, int size, const QColor& color, qreal pixelRatio);
