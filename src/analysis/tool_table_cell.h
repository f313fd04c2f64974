#pragma once
// The text cell of the tools' result tables: the text shown as given, at a fixed
// width, or filling the row's free width when the width is 0 or less. Main thread.
#include <QString>
#include <Qt>

class QWidget;

QWidget* toolTableCell(const QString& text, double width, Qt::Alignment alignment, QWidget* parent = nullptr);
