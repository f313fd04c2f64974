/*
 * Gives both scroll bars of an area the same thin look through a style sheet whose handle colour
 * comes from the theme.
 */
#include "dj/dj_scroll_bar.h"

#include "app/theme_manager.h"
#include "app/view_styling.h"

#include <QScrollArea>
#include <QScrollBar>

void styleDJScrollBars(QScrollArea& area) {
  for (QScrollBar* bar : {area.verticalScrollBar(), area.horizontalScrollBar()}) {
    // The colour is looked up inside the callback, so each run takes the current theme's. The
    // callback holds the bar itself, so one installed on the area later is not styled.
    keepStyled(*bar, [bar] {
      bar->setStyleSheet(QStringLiteral("QScrollBar { background: transparent; margin: 0; }"
                                        "QScrollBar:vertical { width: 6px; }"
                                        "QScrollBar:horizontal { height: 6px; }"
                                        "QScrollBar::handle { background: %1; border-radius: 3px; }"
                                        "QScrollBar::handle:vertical { min-height: 20px; }"
                                        "QScrollBar::handle:horizontal { min-width: 20px; }"
                                        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
                                        "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
                             .arg(themeColor(QStringLiteral("textDim")).name()));
    });
  }
}
