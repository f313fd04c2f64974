/*
 * Paints a whole tab as two centred lines of text. Positions, fonts and colours are worked out
 * from the widget's current size and the theme at each paint and nothing is cached, so a resize or
 * a change of theme needs no more than a repaint.
 */
#include "mainwindow/coming_soon_page.h"

#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

ComingSoonPage::ComingSoonPage(std::function<QString()> title, QWidget* parent)
    : QWidget(parent), title_(std::move(title)) {
  keepStyled(*this, [this] { update(); });
}

void ComingSoonPage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), themeColor(QStringLiteral("base")));

  const QString title = title_();
  const QString soon = localized(QStringLiteral("tab_soon"));
  QFont titleFont = pointFont(40, QFont::DemiBold);
  titleFont.setStyleHint(QFont::SansSerif);  // the desktop's rounded face where it has one
  const QFont soonFont = pointFont(15);
  const QFontMetricsF titleMetrics(titleFont), soonMetrics(soonFont);
  const double gap = 10;
  const double height = titleMetrics.height() + gap + soonMetrics.height();
  // The two lines and their gap are centred as one block: in a page 600 high, with lines of 48 and
  // 18, the block is 76 high and starts at 262, and the second line starts at 320.
  const double top = (this->height() - height) / 2;

  const double titleWidth = titleMetrics.horizontalAdvance(title);
  // The box is only as wide as the title, so the gradient runs its full range across the letters
  // instead of across the page.
  const QRectF titleBox((width() - titleWidth) / 2, top, titleWidth, titleMetrics.height());
  QLinearGradient fill(titleBox.topLeft(), titleBox.topRight());
  fill.setColorAt(0, themeColor(QStringLiteral("accent")));
  fill.setColorAt(0.5, themeColor(QStringLiteral("glow")));
  fill.setColorAt(1, themeColor(QStringLiteral("accent2")));
  painter.setFont(titleFont);
  // drawText colours its glyphs with the pen, so the gradient has to go in as the pen's brush.
  painter.setPen(QPen(QBrush(fill), 1));
  painter.drawText(titleBox, Qt::AlignCenter, title);

  QColor soonColour(Qt::white);
  soonColour.setAlphaF(0.5f);
  painter.setFont(soonFont);
  painter.setPen(soonColour);
  painter.drawText(QRectF(0, titleBox.bottom() + gap, width(), soonMetrics.height()), Qt::AlignCenter, soon);
}
