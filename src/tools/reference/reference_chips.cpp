/*
 * Draws a button as a rounded plate with a symbol and, except for the add look, a shortened name.
 * The look is fixed at construction and decides font weight, size and colours, so another look
 * takes another chip. sizeHint and paintEvent use the same margins and the same shownName(), and
 * must be changed together for the name to fit.
 */
#include "tools/reference/reference_chips.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "tools/common/tool_symbols.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kChipNameWidth = 150;
constexpr int kChipSymbolPoints = 10;
constexpr int kAddPoints = 11;

struct ChipColours {
  QString symbol;
  QColor foreground, fill, outline;
  bool bold;
};

// Resolved at each paint, so a theme change needs only a repaint. The add case leaves the switch
// for the last return, which also gives the function a value on every path.
ChipColours coloursOf(RefFileChip::Look look) {
  const QColor accent = themeColor(QStringLiteral("accent"));
  const QColor glow = themeColor(QStringLiteral("glow"));
  switch (look) {
    case RefFileChip::Look::own:
      return {QStringLiteral("waveform.circle.fill"), accent, withOpacity(accent, 0.16), withOpacity(accent, 0.5), true};
    case RefFileChip::Look::selected:
      return {QStringLiteral("music.note"), themeColor(QStringLiteral("textPrimary")), withOpacity(glow, 0.14),
              withOpacity(glow, 0.5), true};
    case RefFileChip::Look::other:
      return {QStringLiteral("music.note"), themeColor(QStringLiteral("textDim")), themeColor(QStringLiteral("surface")),
              themeColor(QStringLiteral("line")), false};
    case RefFileChip::Look::add: break;
  }
  return {QStringLiteral("plus"), themeColor(QStringLiteral("textDim")), themeColor(QStringLiteral("surface")),
          themeColor(QStringLiteral("line")), false};
}

}  // namespace

RefFileChip::RefFileChip(Look look, const QString& name, QWidget* parent) : QAbstractButton(parent), look_(look) {
  // The whole name stays the button's text; only shownName() shortens it.
  setText(name);
  // The weight has to be in the widget's font, not just in the painting, because sizeHint measures
  // the name with it.
  QFont shown = pointFont(10, look == Look::own || look == Look::selected ? QFont::DemiBold : QFont::Normal);
  setFont(shown);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  keepStyled(*this, [this] { update(); });
}

QString RefFileChip::look() const {
  switch (look_) {
    case Look::own: return QStringLiteral("own");
    case Look::selected: return QStringLiteral("selected");
    case Look::other: return QStringLiteral("other");
    case Look::add: break;
  }
  return QStringLiteral("add");
}

QString RefFileChip::shownName() const { return fontMetrics().elidedText(text(), Qt::ElideMiddle, kChipNameWidth); }

QSize RefFileChip::sizeHint() const {
  if (look_ == Look::add) return {kAddPoints + 18, kAddPoints + 14};
  const int name = fontMetrics().horizontalAdvance(shownName());
  // Margin, symbol, gap, name, margin: a name 80 wide gives 9 + 10 + 5 + 80 + 9 = 113.
  return {9 + kChipSymbolPoints + 5 + name + 9, std::max(kChipSymbolPoints, fontMetrics().height()) + 12};
}

void RefFileChip::paintEvent(QPaintEvent*) {
  const ChipColours colours = coloursOf(look_);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath plate;
  plate.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  painter.fillPath(plate, colours.fill);
  painter.setPen(QPen(colours.outline, 1));
  painter.drawPath(plate);
  const int points = look_ == Look::add ? kAddPoints : kChipSymbolPoints;
  const QPixmap symbol = toolSymbol(colours.symbol, points, colours.foreground, devicePixelRatioF());
  const int x = look_ == Look::add ? (width() - points) / 2 : 9;
  painter.drawPixmap(QPoint(x, (height() - points) / 2), symbol);
  if (look_ == Look::add) return;
  painter.setPen(colours.foreground);
  painter.setFont(font());
  // At the hinted width the box is exactly as wide as the shortened name: 113 - 24 - 9 = 80.
  painter.drawText(QRect(9 + kChipSymbolPoints + 5, 0, width() - (9 + kChipSymbolPoints + 5) - 9, height()),
                   Qt::AlignLeft | Qt::AlignVCenter, shownName());
}
