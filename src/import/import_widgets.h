#pragma once
// Widgets the import windows share: the thin divider, the labelled picker with
// its rows (the shown text and the key it stands for), a note of a symbol and
// a wrapping text, and the close and import buttons at a window's foot. Main
// thread only.
#include "import/picker_rows.h"

#include <QString>
#include <Qt>

#include <functional>
#include <vector>

class QBoxLayout;
class QColor;
class QComboBox;
class QLabel;
class QPushButton;
class QShortcut;
class QWidget;
class TALVENJobBar;

// A one-point line in the separator's colour (a faint shade of the text),
// across a column or, vertical, between two columns.
QWidget* importDivider(QWidget* parent, Qt::Orientation orientation = Qt::Horizontal);

// One title over a column of list rows: its key (none for an untitled
// column), the rows' width there (0 for the column that stretches) and its
// alignment.
struct TALVENColumnTitle {
  const char* key;
  int width;
  Qt::Alignment alignment = Qt::AlignLeft;
};
// The header named "columns" over a list: the titles laid out with the rows'
// side margin and spacing (rightInset more on the right, for the list's
// scroll bar), in the secondary text colour of the window it is shown in.
QWidget* columnHeader(const std::vector<TALVENColumnTitle>& titles, int side, int spacing, int rightInset,
                      QWidget* parent);

// A picker of `width` points with the label key's text before it; the combo
// box is the row's child named objectName.
QWidget* labelledPicker(const QString& labelKey, const QString& objectName, int width, QWidget* parent);
// Replaces the picker's rows and shows the one of key, without reporting a choice.
void setPickerRows(QComboBox& picker, const std::vector<TALVENPickerRow>& rows, const QString& key);

// The row at a window's foot, added to the column: the close button
// ("btn_cancel", Escape) that closes the view's window, and the import button
// (goKey, Return or Enter while it is enabled). The caller turns Escape off
// while the job bar owns it.
struct TALVENImportButtons {
  QPushButton* close;
  QPushButton* go;
  QShortcut* escape;
};
TALVENImportButtons importButtonRow(QWidget& view, const QString& goKey, QBoxLayout& column);

// The status line (11 pt monospaced, "glow" while a job runs, "textDim"
// otherwise, hidden while empty) over the job bar, which shows the
// status and progress while a job runs; both added to the column.
struct TALVENImportJobStatus {
  TALVENImportJobStatus(QWidget& view, QBoxLayout& column);
  void show(const QString& status, bool busy, double prog) const;

  QLabel* line;
  TALVENJobBar* bar;
};

// Fills the view with the theme's "base" colour, writes its labels in
// "textPrimary" (in a window of the desktop's look as in a dark one), and runs
// apply on every restyle (keepStyled).
void keepOnThemeBase(QWidget& view, std::function<void()> apply);

// A row of the symbol and the text label (named objectName, wrapping), both
// `points` in size and in colour(), which is asked again on every restyle.
QWidget* symbolNote(const QString& symbol, const QString& objectName, int points, std::function<QColor()> colour,
                    QWidget* parent);
