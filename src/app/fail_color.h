#pragma once
// The colour of failure in the current theme. Main thread only.
#include <QColor>

// The theme's "fail" when it has that role, else its "warn".
QColor failColor();
