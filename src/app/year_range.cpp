/*
 * Builds the year text; an invalid date has year 0 and gives "2025".
 */
#include "app/year_range.h"

QString yearRangeText(const QDate& today) {
  constexpr int kFirstYear = 2025;
  if (today.year() <= kFirstYear) return QString::number(kFirstYear);
  return QString::number(kFirstYear) + QChar(0x2013) + QString::number(today.year());
}
