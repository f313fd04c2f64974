#pragma once
// The verdict roles of the tools' rows, tiles and badges ("ok", "warn",
// "fail"): their colour in the current theme and their symbol. Main thread.
#include <QColor>
#include <QString>

// "fail": the theme's "fail" when the theme has that role, else "warn";
// "warn": "warn"; any other text: "ok".
QColor severityColor(const QString& role);
// "xmark.octagon.fill", "exclamationmark.triangle.fill" or "checkmark.circle.fill".
QString severityIcon(const QString& role);
