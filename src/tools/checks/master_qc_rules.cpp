/*
 * Turns targets, results and batch counts into the short texts of the QC pane. The functions hold
 * no state and do no judging; they format values decided elsewhere.
 */
#include "tools/checks/master_qc_rules.h"

#include "analysis/codec_preset.h"
#include "core/localized_text.h"

#include <QStringList>

QString qcTargetSummary(const TLVQCTarget& target) {
  QStringList parts;
  if (target.minRate > 0) parts << QStringLiteral("≥ %1 Hz").arg(qlonglong(target.minRate));
  if (target.minBits >= 1) parts << QStringLiteral("≥ %1 bit").arg(target.minBits);
  // The same bound of 90 switches the loudness check off in qcFileChecks(), so the summary does
  // not name a window that is not judged.
  if (target.lufsTol < 90) parts << QString::asprintf("%.0f ± %.0f LUFS", double(target.lufs), double(target.lufsTol));
  parts << QString::asprintf("≤ %.1f dBTP", double(target.maxTruePeak));
  if (!target.codecID.empty())
    if (const std::optional<TLVCodecPreset> preset = findCodecPreset(target.codecID))
      parts << talvenLocalizedFormat(QStringLiteral("qc_via"), {QString::fromStdString(preset->name)});
  return parts.join(QStringLiteral("  ·  "));
}

QString qcFormatText(const TLVQCResult& result) {
  const QString bits = result.isFloat ? QStringLiteral("32f") : QStringLiteral("%1b").arg(result.bits);
  // The rate loses its fraction here, as in the check texts.
  return QStringLiteral("%1 · %2 · %3ch").arg(qlonglong(result.rate)).arg(bits).arg(result.channels);
}

QString qcLoudnessText(float lufs) { return QString::asprintf("%.1f LUFS", double(lufs)); }

QString qcTruePeakText(float truePeak) { return QString::asprintf("%.2f dBTP", double(truePeak)); }

// Failures hide warnings: 1 failure with 5 warnings gives the failure text with 1, and the
// warnings go unmentioned.
QString qcVerdictText(const TLVQCBatchCounts& counts) {
  if (counts.fails > 0) return talvenLocalizedFormat(QStringLiteral("qc_v_fail"), {qlonglong(counts.fails)});
  if (counts.warns > 0) return talvenLocalizedFormat(QStringLiteral("qc_v_warn"), {qlonglong(counts.warns)});
  return talvenLocalized(QStringLiteral("qc_v_ok"));
}
