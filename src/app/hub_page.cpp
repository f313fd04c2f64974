#include "app/hub_page.h"

#include "app/theme_manager.h"
#include "app/view_styling.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

QVBoxLayout* makeHubPage(QScrollArea& area, const QString& pageName) {
  area.setMinimumSize(540, 420);
  area.setFrameShape(QFrame::NoFrame);
  area.setWidgetResizable(true);
  area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The scroll bar always shows and stands in the page's right inset, so the
  // grid's width, and with it the number of columns, never jumps with it.
  area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* page = new QWidget;
  page->setObjectName(pageName);
  page->setAutoFillBackground(true);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(20, 20, std::max(0, 20 - area.verticalScrollBar()->sizeHint().width()), 20);
  column->setSpacing(16);
  area.setWidget(page);
  keepStyled(area, [page, viewport = area.viewport()] {
    for (QWidget* surface : {page, viewport}) {
      QPalette palette = surface->palette();
      palette.setColor(QPalette::Window, themeColor(QStringLiteral("base")));
      surface->setPalette(palette);
    }
  });
  return column;
}
