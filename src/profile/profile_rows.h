#pragma once
// The looks every section of the project profile sheet shares: its accent
// colours, section headers, labelled rows, hint texts and the sheet's own
// number format. Texts arrive already looked up. Main thread only.
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QLocale>
#include <QString>

class QWidget;

// Violet: the sliders' tint. Pink: the physics hints. Cyan: section headers,
// the selected tab and the room metrics' wall heading.
inline const QColor profileI2 = QColor::fromRgbF(0.49f, 0.36f, 1.0f);
inline const QColor profileI3 = QColor::fromRgbF(0.78f, 0.43f, 0.84f);
inline const QColor profileI4 = QColor::fromRgbF(0.36f, 0.88f, 0.88f);
inline const QColor profileBackground = QColor::fromRgbF(0.035f, 0.03f, 0.08f);

// The monospaced design at a size and weight (figures, headers, results).
QFont monoFont(qreal pointSize, QFont::Weight weight = QFont::Normal);

// "rgba(r, g, b, a)" for a style sheet.
QString cssColor(const QColor& color);

// The text upper-cased, 10 pt medium monospaced, letter spacing 2, in the cyan accent.
QLabel* sectionHeader(const QString& text);
// A label at 11 pt in the secondary colour.
QLabel* secondaryLabel(const QString& text);
// The label above its control, 3 pt apart.
QWidget* labeledRow(const QString& label, QWidget* control);
// A text in white at 0.5 (the dimmest that reads at 4.5:1 on the sheet) that
// wraps onto as many lines as it needs.
QLabel* hintText(const QString& text, int points = 10);
// A thin line at opacity 0.3 with the vertical inset.
QWidget* sheetDivider(int inset = 0);

// The user's number format without group separators, which a field would
// otherwise show and then have to read back.
QLocale sheetLocale();
