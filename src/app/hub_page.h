#pragma once
// The page of a hub window (import, export, lift) in its scroll view: the view
// at least 540 × 420, scrolling vertically with its bar always shown; the page
// a column padded 20 on every side with 16 between rows, on the theme's base
// colour. Main thread.
#include <QString>

class QScrollArea;
class QVBoxLayout;

// Sets the scroll view up with a page named pageName and returns the page's
// column, for the caller to fill.
QVBoxLayout* makeHubPage(QScrollArea& area, const QString& pageName);
