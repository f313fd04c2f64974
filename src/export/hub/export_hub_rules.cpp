/*
 * Turns a parked object-limit question into the alert the hub view runs. The message is put
 * together first, from the count, format, budget and bed layout, then wrapped with a title and two
 * buttons.
 */
#include "export/hub/export_hub_rules.h"

#include "core/localized_text.h"
#include "export/hub/export_hub_jobs.h"
#include "formats/adm/adm_bwf_writer.h"

QString reductionBedLayout(const QString& fmt) {
  if (fmt == QLatin1String("adm")) return QString::fromLatin1(kProfileBedLayout);
  if (fmt == QLatin1String("iab")) return QString::fromLatin1(kIABReductionLayout);
  return {};
}

QString reduceMessage(const std::optional<TALVENReduceInfo>& info) {
  if (!info) return {};
  const QString body = talvenLocalizedFormat(
      QStringLiteral("red_body"),
      {static_cast<qlonglong>(info->count), info->fmt.toUpper(), info->budget, reductionBedLayout(info->fmt)});
  return body + QStringLiteral("\n\n") + talvenLocalized(QStringLiteral("red_note"));
}

TALVENAlert reduceAlert(const TALVENReduceInfo& info) {
  TALVENAlert alert;
  alert.style = TALVENAlert::Style::warning;
  alert.message = talvenLocalized(QStringLiteral("red_title"));
  alert.informativeText = reduceMessage(info);
  // The order must match kReduceCancelButton (0) and kReduceGoButton (1), as the view compares the
  // alert's answer with those indexes.
  alert.buttons = {talvenLocalized(QStringLiteral("red_cancel")), talvenLocalized(QStringLiteral("red_go"))};
  alert.escapeButton = kReduceCancelButton;
  return alert;
}
