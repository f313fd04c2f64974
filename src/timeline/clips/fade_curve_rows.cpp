/*
 * Pairs each curve name with its text, which is looked up again at every call.
 */
#include "timeline/clips/fade_curve_rows.h"

#include "app/lang.h"

std::vector<FadeCurveRow> fadeCurveRows() {
  return {{"linear", localized(QStringLiteral("tf_curve_linear"))},
          {"exp", localized(QStringLiteral("tf_curve_exp"))},
          {"log", localized(QStringLiteral("tf_curve_log"))},
          {"scurve", localized(QStringLiteral("tf_curve_scurve"))}};
}
