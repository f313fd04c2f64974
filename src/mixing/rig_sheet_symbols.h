#pragma once
// The symbols of the speaker-rig sheet ("play.fill", "stop.fill",
// "arrow.clockwise", "arrow.counterclockwise", "trash", "folder",
// "slider.horizontal.below.rectangle"), drawn by the program in one colour so
// every button shows its symbol on a desktop without an icon theme, and the
// button that carries one. Main thread only.
#include <QColor>
#include <QPixmap>
#include <QPushButton>
#include <QString>

// size × size device-independent pixels at the pixel ratio; transparent for a
// name the sheet does not draw.
QPixmap rigSheetSymbol(const QString& name, int size, const QColor& color, qreal pixelRatio);

// A push button showing a symbol before its text (or alone), optionally tinted.
class RigSheetSymbolButton : public QPushButton {
  Q_OBJECT
 public:
  RigSheetSymbolButton(const QString& symbol, int symbolSize, QWidget* parent = nullptr);

  QString symbol() const { return symbol_; }
  void setSymbol(const QString& symbol);
  // Fills the button with the colour (none: the style's own look).
  void setTint(const QColor& tint);
  bool tinted() const { return tint_.isValid(); }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void drawSymbol();

  QString symbol_;
  int symbolSize_;
  QColor tint_;
};
