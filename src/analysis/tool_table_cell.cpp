#include "analysis/tool_table_cell.h"

#include <QLabel>
#include <cmath>

QWidget* toolTableCell(const QString& text, double width, Qt::Alignment alignment, QWidget* parent) {
  auto* cell = new QLabel(parent);
  cell->setTextFormat(Qt::PlainText);
  cell->setText(text);
  cell->setAlignment(alignment);
  if (width > 0) {
    cell->setFixedWidth(int(std::lround(width)));
  } else {
    // No minimum or ideal width of its own: the cell takes whatever the row leaves.
    cell->setMinimumWidth(0);
    cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }
  return cell;
}
