/*
 * Lays out a grid of colour buttons and reports the one clicked. The grid holds the current colour
 * as text, and each swatch reads it through a reference while painting, so one repaint moves the
 * outline. A click only calls onPick; the outline stays where it is until setCurrent is called.
 */
#include "app/color_grid.h"

#include "app/color_hex.h"
#include "app/colors.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>

namespace {

constexpr int kSwatchWidth = 22;
constexpr int kSwatchHeight = 14;
constexpr qreal kSwatchCornerRadius = 3;
constexpr int kSwatchGap = 4;
constexpr qreal kOutlineWidth = 2;

// One swatch: a plain button, no chrome, that shows its colour and, when it
// is the grid's current one, a white outline inside its corner shape.
class Swatch : public QAbstractButton {
 public:
  Swatch(const QString& hex, TALVENColorGrid& grid)
      : QAbstractButton(&grid), grid_(grid), hex_(hex), colour_(nsColorFromHex(hex)) {
    setFixedSize(kSwatchWidth, kSwatchHeight);
    setToolTip(hex_);
    setCursor(Qt::PointingHandCursor);
  }
  const QString& hex() const { return hex_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kSwatchCornerRadius, kSwatchCornerRadius);
    painter.fillPath(shape, colour_);
    // Only the current value is upper-cased, so the match relies on hex_ being in upper case
    // already. A colour that is not in the grid outlines no swatch.
    if (grid_.current().toUpper() == hex_) {
      // Stroked half a width inside, so the whole outline lies on the swatch.
      const qreal inset = kOutlineWidth / 2;
      QPainterPath outline;
      // With a width of 2 the inset is 1: the path is 20 by 12 inside the 22 by 14 swatch, and its
      // radius drops from 3 to 2 to stay parallel to the corner.
      outline.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kSwatchCornerRadius - inset,
                             kSwatchCornerRadius - inset);
      painter.strokePath(outline, QPen(Qt::white, kOutlineWidth));
    }
    // QAbstractButton draws nothing itself, so keyboard focus would be invisible without this
    // frame.
    if (hasFocus()) {
      QStyleOptionFocusRect focus;
      focus.initFrom(this);
      style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
  }

 private:
  const TALVENColorGrid& grid_;
  QString hex_;
  QColor colour_;
};

}  // namespace

TALVENColorGrid::TALVENColorGrid(const QString& current, std::function<void(const QString&)> onPick,
                                 QWidget* parent)
    : QWidget(parent), current_(current) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kSwatchGap);
  column->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  for (int row = 0; row < kRows; ++row) {
    auto* line = new QHBoxLayout;
    line->setSpacing(kSwatchGap);
    line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int col = 0; col < kColumns; ++col) {
      auto* swatch = new Swatch(hueVariantHex(col, row), *this);
      // Each connection keeps its own copy of onPick, which may be empty. The column picks the
      // hue, the row its variant.
      connect(swatch, &QAbstractButton::clicked, this, [onPick, swatch] {
        if (onPick) onPick(swatch->hex());
      });
      line->addWidget(swatch);
    }
    column->addLayout(line);
  }
}

void TALVENColorGrid::setCurrent(const QString& current) {
  current_ = current;
  update();  // the swatches read the choice when they paint
}
