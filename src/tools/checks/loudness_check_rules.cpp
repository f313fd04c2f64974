/*
 * Turns measured loudness rows into pass or fail, cell texts, verdict marks and a JSON report. The
 * functions keep no state: each takes the row and, where it judges, the target from the caller.
 * Both the verdict text and the mark rest on loudnessPasses and truePeakPasses, as does the
 * report's "pass", so a changed tolerance reaches them together. The tests use the unrounded
 * values, while texts and report show one decimal.
 */
#include "tools/checks/loudness_check_rules.h"

#include "core/localized_text.h"

#include <QStringList>

#include <charconv>
#include <filesystem>
#include <cmath>

namespace {

const QString kLoudnessDash = QStringLiteral("—");

// The value as "%.1f" shows it, read back as a number; 0 when that is no number.
double oneDecimal(float value) {
  // The largest finite float has 39 digits before the point, so sign, digits, point and one
  // decimal fit.
  char text[64];
  // Going through text gives the double nearest to the short decimal: -14.1f merely widened would
  // appear in the report as -14.100000381…, read back it is -14.1.
  const auto written = std::to_chars(text, text + sizeof text, double(value), std::chars_format::fixed, 1);
  double read = 0;
  if (written.ec != std::errc() || std::from_chars(text, written.ptr, read).ec != std::errc()) return 0;
  return read;
}

}  // namespace

TALVENLoudnessTarget chosenLoudnessTarget(const std::string& id) {
  if (std::optional<TALVENLoudnessTarget> target = TALVENLoudnessTarget::byID(id)) return *target;
  return {"atmos", "Dolby Atmos / Apple Spatial", -18, -1, "Standard"};
}

QString loudnessPickerLabel(const TALVENLoudnessTarget& target) {
  // Truncation moves toward zero, so a target of -14.5 is labelled -14, not -15.
  return QStringLiteral("%1 · %2").arg(QString::fromStdString(target.name)).arg(qlonglong(std::trunc(target.lufsTarget)));
}

bool loudnessPasses(const TALVENCheckRow& row, const TALVENLoudnessTarget& target) {
  // The edge counts as a pass: against -14, a row at -15.0 or -13.0 passes and one at -15.5 fails.
  // A NaN loudness fails, since its comparison is false.
  return std::fabs(row.lufs - target.lufsTarget) <= 1.0f;
}

bool truePeakPasses(const TALVENCheckRow& row, const TALVENLoudnessTarget& target) {
  return row.truePeak <= target.truePeakDB;
}

QString loudnessVerdictText(const TALVENCheckRow& row, const TALVENLoudnessTarget& target) {
  if (row.channels > loudnessCheckChannelLimit) return talvenLocalized(QStringLiteral("lc_toomany"));
  const bool loudness = loudnessPasses(row, target), peak = truePeakPasses(row, target);
  if (loudness && peak) return talvenLocalized(QStringLiteral("lc_pass"));
  QStringList failures;
  // The sign tells the direction: -12.5 against -14 gives "+1.5 LU" (too loud), -16 gives "-2.0
  // LU" (too quiet).
  if (!loudness) failures << QString::asprintf("%+.1f LU", double(row.lufs - target.lufsTarget));
  // A peak just above the ceiling still fails but rounds away: -0.98 against -1 reads "TP +0.0".
  if (!peak) failures << QString::asprintf("TP %+.1f", double(row.truePeak - target.truePeakDB));
  return failures.join(QStringLiteral(" · "));
}

LoudnessVerdictMark loudnessVerdictMark(const TALVENCheckRow& row, const TALVENLoudnessTarget& target) {
  const bool pass = loudnessPasses(row, target) && truePeakPasses(row, target);
  const QString role = !row.done ? QStringLiteral("textDim") : pass ? QStringLiteral("ok") : QStringLiteral("warn");
  // Tested before done, because a failed measurement sets done too and would otherwise get the
  // check or cross.
  if (!row.err.empty()) return {QStringLiteral("exclamationmark.triangle"), QString::fromStdString(row.err), role};
  if (row.done)
    return {pass ? QStringLiteral("checkmark.circle") : QStringLiteral("xmark.circle"), loudnessVerdictText(row, target),
            role};
  return {QStringLiteral("clock"), talvenLocalized(QStringLiteral("lc_pending")), role};
}

QString loudnessChannelsCell(const TALVENCheckRow& row) {
  return row.done ? QString::number(row.channels) : kLoudnessDash;
}

QString loudnessLengthCell(const TALVENCheckRow& row) {
  return row.done ? QString::asprintf("%.0fs", row.seconds) : kLoudnessDash;
}

QString loudnessLufsCell(const TALVENCheckRow& row) {
  return row.done ? QString::asprintf("%.1f", double(row.lufs)) : kLoudnessDash;
}

QString loudnessTruePeakCell(const TALVENCheckRow& row) {
  return row.done ? QString::asprintf("%+.1f", double(row.truePeak)) : kLoudnessDash;
}

nlohmann::json loudnessCheckReport(const std::vector<TALVENCheckRow>& rows, const TALVENLoudnessTarget& target) {
  // An explicit array, so that a report without measured rows holds [] and not null.
  nlohmann::json files = nlohmann::json::array();
  for (const TALVENCheckRow& row : rows) {
    if (!row.done) continue;
    // The name's own bytes: the report's writer escapes what is no UTF-8.
    files.push_back({{"file", std::filesystem::path(row.url).filename().string()},
                     {"channels", row.channels},
                     {"seconds", int64_t(std::trunc(row.seconds))},
                     {"lufs", oneDecimal(row.lufs)},
                     {"true_peak_db", oneDecimal(row.truePeak)},
                     {"pass", loudnessPasses(row, target) && truePeakPasses(row, target)}});
  }
  return {{"tool", "TALVEN Studio"},
          {"target", target.id},
          {"target_lufs", target.lufsTarget},
          {"target_true_peak_db", target.truePeakDB},
          {"files", std::move(files)}};
}
