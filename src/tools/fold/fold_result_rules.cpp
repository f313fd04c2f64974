/*
 * Turns a run's measured values into the texts, keys and colour roles the pane shows, without
 * touching any widget. The three public functions read the same result and setup and share the
 * limits below, so the columns, the verdict line and the table rows are tuned in one place.
 * Numbers are formatted here, while keys are passed on for the pane to look up. Nothing is kept
 * between calls, so the same input gives the same output.
 */
#include "tools/fold/fold_result_rules.h"

#include <cmath>
#include <utility>

#include "core/number_text.h"

namespace {

// A level at or below this is no measurement: its before cell shows a dash.
constexpr float kNoLevelDB = -144;
// All limits here are compared strictly, so a value exactly on its limit is neither "ok" by
// closeness nor noted as a warning.
constexpr float kOnTargetLU = 1;        // "to" is "ok" closer than this to the target
constexpr float kBassRawWarnDB = 2;     // the plain fold-down's bass is "warn" above this
constexpr float kBassDoneOkDB = 1.5f;   // the result's bass is "ok" closer than this to the source
constexpr float kCrestLossWarnDB = 3;   // crest lost beyond this is noted
constexpr float kLimitWarnDB = 4;       // limiting beyond this is noted
constexpr float kCorrelationWarn = 0.2f;  // correlation below this is noted
constexpr const char* kFoldDash = "\u2014";  // the em dash

// A new record's input peak of -144 shows the dash, while its input loudness of -70 prints as
// "-70.0".
std::string levelOrDash(float value, const char* format) {
  return value <= kNoLevelDB ? std::string(kFoldDash) : formatC(format, double(value));
}

// Compares with the current setup's ceiling, unlike TLVFoldResult::verdict, which uses the one
// stored with the run.
bool overCeiling(const TLVFoldResult& res, const TLVFoldSetup& setup) { return setup.ceilingDB < res.outTruePeak; }

}  // namespace

std::array<FoldVerdictColumn, 2> foldVerdictColumns(const TLVFoldResult& res, const TLVFoldSetup& setup) {
  // Mono counts as "every other" here, since channelsIn keeps the file's own count of 1.
  if (res.channelsIn == 2) {
    const bool onTarget = std::fabs(res.outLUFS - setup.targetLUFS) < kOnTargetLU;
    return {{{"fo_lufs_from", formatC("%.1f LUFS", double(res.inLUFS)), "textDim", "", ""},
             {"fo_lufs_to", formatC("%.1f LUFS", double(res.outLUFS)), onTarget ? "ok" : "warn", "fo_limited_by",
              formatC("%.1f", double(res.limitedDB))}}};
  }
  // Only too much bass marks the plain fold-down, so -3 dB stays dim. The processed figure is
  // judged both ways: +1.2 is "ok", -1.8 is "warn".
  return {{{"fo_bass_raw", formatC("%+.1f dB", double(res.bassGainRaw)),
            res.bassGainRaw > kBassRawWarnDB ? "warn" : "textDim", "fo_bass_raw_note", ""},
           {"fo_bass_done", formatC("%+.1f dB", double(res.bassGainDone)),
            std::fabs(res.bassGainDone) < kBassDoneOkDB ? "ok" : "warn", "fo_bass_done_note", ""}}};
}

FoldVerdictLine foldVerdictLine(const TLVFoldResult& res, const TLVFoldSetup& setup) {
  // The peak comes first, so a result that is too loud in peak and off in loudness reports only
  // the peak.
  if (overCeiling(res, setup)) return {"fo_v_peak", ""};
  const std::string lufs = formatC("%.1f", double(res.outLUFS));
  // With a target of -14, an output of -15.2 is short and one of -14.6 is fine. An output that is
  // too loud by more than 1 LU takes this key as well.
  if (std::fabs(res.outLUFS - setup.targetLUFS) > kOnTargetLU) return {"fo_v_short", lufs};
  return {"fo_v_ok", lufs};
}

std::array<FoldResultRow, 6> foldResultRows(const TLVFoldResult& res, const TLVFoldSetup& setup) {
  // Leaves the roles and the note at the defaults of FoldResultRow, to be changed below where a
  // limit is passed.
  const auto row = [](std::string label, bool labelIsKey, std::string before, std::string after) {
    FoldResultRow made;
    made.label = std::move(label);
    made.labelIsKey = labelIsKey;
    made.before = std::move(before);
    made.after = std::move(after);
    return made;
  };
  std::array<FoldResultRow, 6> rows{
      row("LUFS", false, levelOrDash(res.inLUFS, "%.1f"), formatC("%.1f", double(res.outLUFS))),
      row("fo_r_peak", true, levelOrDash(res.inPeak, "%.2f"), formatC("%.2f", double(res.outPeak))),
      row("dBTP", false, kFoldDash, formatC("%.2f", double(res.outTruePeak))),
      row("fo_r_crest", true, levelOrDash(res.inCrest, "%.1f"), formatC("%.1f", double(res.outCrest))),
      row("fo_r_limit", true, formatC("%.1f", 0.0), formatC("%.1f", double(res.limitedDB))),
      row("fo_r_corr", true, formatC("%.2f", 0.0), formatC("%.2f", double(res.correlation)))};
  // The loudness row always carries its note, the summed gain with its sign, and keeps the dim
  // role.
  rows[0].noteKey = "fo_n_gain";
  rows[0].noteNumber = formatC("%+.1f", double(res.gainApplied));
  const auto note = [](FoldResultRow& noted, bool when, const char* key) {
    if (!when) return;
    noted.afterRole = "warn";
    noted.noteKey = key;
    noted.noteRole = "warn";
  };
  // The indices follow the order of the rows above, so a moved or inserted row needs them changed
  // too.
  note(rows[2], overCeiling(res, setup), "fo_n_over");
  // Only a loss counts: from 18 dB the note appears below 15, and a gain in crest is never noted.
  note(rows[3], res.outCrest < res.inCrest - kCrestLossWarnDB, "fo_n_crest");
  note(rows[4], res.limitedDB > kLimitWarnDB, "fo_n_limit");
  note(rows[5], res.correlation < kCorrelationWarn, "fo_n_corr");
  return rows;
}
