#pragma once
// The title of a section of the reference-plus pane's result: the key's text
// upper-cased, 10 pt semibold monospaced, letter spacing 1, "textDim",
// following the language and the theme. Main thread only.
#include <QString>

class QLabel;
class QWidget;

QLabel* refPlusSectionTitle(const QString& key, QWidget* parent);
