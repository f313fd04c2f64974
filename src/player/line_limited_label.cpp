/*
 * Lays the full text out by hand at the label's current width and hands the base label the
 * resulting lines, joined by breaks. New text, a resize and a font change all lead to the same
 * relayout, which starts from the full text each time, so words cut at a narrow width return at a
 * wider one.
 */
#include "player/line_limited_label.h"

#include <QEvent>
#include <QTextLayout>

#include <algorithm>

LineLimitedLabel::LineLimitedLabel(int maxLines, QWidget* parent) : QLabel(parent), maxLines_(maxLines) {
  // The width comes from the layout, never from the text.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  setMinimumWidth(1);
}

void LineLimitedLabel::setFullText(const QString& text) {
  full_ = text;
  relayout();
}

void LineLimitedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  relayout();
}

void LineLimitedLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) relayout();
}

void LineLimitedLabel::relayout() {
  const int width = std::max(1, contentsRect().width());
  QTextLayout layout(full_, font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  QStringList lines;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    // With a limit of 2 this is met at the second line, which takes everything from its start
    // onwards. Line breaks in that rest become blanks, so it stays one line. A limit of 0 never
    // matches and shows every line.
    if (lines.size() == maxLines_ - 1) {
      // The last line shown takes the rest of the text, cut to fit.
      lines << fontMetrics().elidedText(full_.mid(line.textStart()).simplified(), Qt::ElideRight, width);
      break;
    }
    lines << full_.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  const QString shown = lines.join(QLatin1Char('\n'));
  // Setting a label's text asks for a new layout, so unchanged lines are not set again.
  if (shown != text()) setText(shown);
}
