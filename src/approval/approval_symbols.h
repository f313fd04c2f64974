#pragma once
// The approval pane's own symbols ("envelope", "lock.fill",
// "square.and.arrow.up") beside the tools' symbols it shares, drawn in one
// colour; and a label showing one of them that redraws with the theme. Main
// thread only.
#include <QLabel>
#include <QPixmap>
#include <QString>

#include <functional>

// size × size device-independent pixels at the pixel ratio; transparent for an unknown name.
QPixmap approvalSymbol(const QString& symbol, int size, const QColor& color, qreal pixelRatio);

// The symbol at its size in points, its colour looked up at each theme change;
// its name stays readable as the property "symbol".
class ApprovalSymbolLabel : public QLabel {
  Q_OBJECT
 public:
  ApprovalSymbolLabel(const QString& symbol, int points, std::function<QColor()> colour, QWidget* parent = nullptr);

 private:
  int points_;
  std::function<QColor()> colour_;
};
