#pragma once
// The year text of the rights notice: "2025", or "2025–YYYY" from 2026 on
// (an en dash). The clock is the caller's, so a test can name the day.
#include <QDate>
#include <QString>

QString yearRangeText(const QDate& today = QDate::currentDate());
