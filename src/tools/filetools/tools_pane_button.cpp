/*
 * Paints a pane's button by hand: symbol, label and, for a pane marked soon, a badge, over a
 * tinted plate when selected. sizeHint and paintEvent step through the same constants and text
 * widths, so a change to one must be made in the other, or the content is clipped or misplaced.
 * Both take fonts and texts from the same small helpers. Selection changes the label's weight as
 * well as its colour, and so the button's width.
 */
#include "tools/filetools/tools_pane_button.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "tools/common/tool_symbols.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kPaneButtonSymbolSize = 12;
constexpr int kSpacing = 6;
constexpr int kPadX = 12;
constexpr int kPadY = 6;

// A string_view need not end in a zero, so its size is passed along.
QString lookedUp(std::string_view key) { return talvenLocalized(QString::fromLatin1(key.data(), qsizetype(key.size()))); }

}  // namespace

ToolsPaneButton::ToolsPaneButton(const ToolsPane& pane, QWidget* parent, IdleInk idleInk)
    : QAbstractButton(parent), pane_(pane), idleInk_(idleInk) {
  setObjectName(QStringLiteral("pane_") + QString::fromLatin1(pane.id.data(), qsizetype(pane.id.size())));
  setProperty("symbol", QString::fromLatin1(pane.symbol.data(), qsizetype(pane.symbol.size())));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // The label's width depends on the language, so new texts need a new layout as well as a
  // repaint.
  keepStyled(*this, [this] {
    setToolTip(pane_.helpKey.empty() ? QString() : lookedUp(pane_.helpKey));
    setAccessibleName(labelText());
    updateGeometry();
    update();
  });
}

void ToolsPaneButton::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  updateGeometry();  // the semibold label is wider
  update();
}

QString ToolsPaneButton::labelText() const { return lookedUp(pane_.labelKey); }

QString ToolsPaneButton::badgeText() const { return pane_.soon ? lookedUp("tools_soon").toUpper() : QString(); }

// The textDim ink is not faded any further. Idle textPrimary ink is, and a little more so for a
// pane marked soon.
qreal ToolsPaneButton::labelOpacity() const {
  if (selected_ || idleInk_ == IdleInk::textDim) return 1.0;
  return pane_.soon ? 0.45 : 0.55;
}

QColor ToolsPaneButton::inkColour() const {
  const bool dim = !selected_ && idleInk_ == IdleInk::textDim;
  return withOpacity(themeColor(dim ? QStringLiteral("textDim") : QStringLiteral("textPrimary")), labelOpacity());
}

QFont ToolsPaneButton::labelFont() const { return pointFont(13, selected_ ? QFont::DemiBold : QFont::Normal); }

QFont ToolsPaneButton::badgeFont() const { return letterSpaced(monospacedFont(8, QFont::Bold), 0.5); }

QSize ToolsPaneButton::badgeSize() const {
  if (!pane_.soon) return {};
  const QFontMetrics metrics(badgeFont());
  // Leaves 4 on each side of the text and 1 above and below it.
  return {metrics.horizontalAdvance(badgeText()) + 8, metrics.height() + 2};
}

QSize ToolsPaneButton::sizeHint() const {
  const QFontMetrics metrics(labelFont());
  // A label 50 wide gives 12 + 12 + 6 + 50 + 12 = 92; a badge 30 wide adds 6 + 30, which makes
  // 128.
  int width = kPadX + kPaneButtonSymbolSize + kSpacing + metrics.horizontalAdvance(labelText()) + kPadX;
  if (pane_.soon) width += kSpacing + badgeSize().width();
  return {width, std::max(kPaneButtonSymbolSize, metrics.height()) + 2 * kPadY};
}

void ToolsPaneButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor accent = themeColor(QStringLiteral("accent"));
  if (selected_) {
    QPainterPath plate;
    // Half a pixel inwards centres the outline of width 1 on the pixels and keeps it inside the
    // widget.
    plate.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    painter.fillPath(plate, withOpacity(accent, 0.22));
    painter.setPen(QPen(withOpacity(accent, 0.6), 1));
    painter.drawPath(plate);
  }
  const QColor ink = inkColour();
  int x = kPadX;
  const int middle = height() / 2;
  painter.drawPixmap(x, middle - kPaneButtonSymbolSize / 2,
                     toolSymbol(property("symbol").toString(), kPaneButtonSymbolSize, ink, devicePixelRatioF()));
  x += kPaneButtonSymbolSize + kSpacing;
  painter.setFont(labelFont());
  painter.setPen(ink);
  const QFontMetrics metrics(labelFont());
  const QString label = labelText();
  painter.drawText(QRect(x, 0, metrics.horizontalAdvance(label), height()), Qt::AlignVCenter | Qt::AlignLeft, label);
  // With a label 50 wide, x has gone from 12 to 30 and now to 86. A badge 30 wide ends at 116,
  // which leaves the right padding of 12 in a button of 128.
  x += metrics.horizontalAdvance(label) + kSpacing;
  if (!pane_.soon) return;
  // The badge text keeps the full glow colour, whatever the label's opacity.
  const QColor glow = themeColor(QStringLiteral("glow"));
  const QRect badge(QPoint(x, middle - badgeSize().height() / 2), badgeSize());
  QPainterPath shape;
  shape.addRoundedRect(QRectF(badge), 3, 3);
  painter.fillPath(shape, withOpacity(glow, 0.22));
  painter.setFont(badgeFont());
  painter.setPen(glow);
  painter.drawText(badge, Qt::AlignCenter, badgeText());
}

