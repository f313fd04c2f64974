/*
 * Judges measurements against limits and words the outcome. qcFileChecks() compares one file with
 * a target, and qcReleaseChecks() compares the files of a batch with each other; both build their
 * entries through makeCheck(), which looks up the label and hint. Severity expresses the weight of
 * a finding, and the order of the statements is the order in which the checks are listed. Neither
 * function keeps state between calls.
 */
#include "tools/checks/qc_checks.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/localized_text.h"
#include "core/number_text.h"

namespace {

// A true peak this far above the ceiling still passes.
constexpr float kTruePeakToleranceDB = 0.05f;
// A rate this far below the minimum still passes.
constexpr double kRateToleranceHz = 1;
// A tolerance this large switches the loudness check off.
constexpr float kNoLoudnessCheckTol = 90;
// A linear amplitude, not decibels: 0.002 is about -54 dBFS.
constexpr float kMaxDC = 0.002f;
constexpr float kReleaseSpreadWarnDB = 2, kReleaseSpreadFailDB = 4;
constexpr float kUnmeasuredLUFS = -70;
// Stands in the want column of checks that have no limit to quote.
constexpr const char* kNone = "—";

std::string localizedString(const char* key) { return talvenLocalized(QString::fromLatin1(key)).toStdString(); }

std::string localizedFormat(const char* key, const QVariantList& arguments) {
  return talvenLocalizedFormat(QString::fromLatin1(key), arguments).toStdString();
}

// A value shown as a whole number is truncated toward zero.
long long whole(double value) { return static_cast<long long>(value); }

// A passing check gets no hint. With a null hintKey the hint stays empty for the caller to fill
// in, as the loudness check does because its hint carries a number.
TLVQCCheck makeCheck(const char* code, const char* severity, const char* labelKey, std::string value,
                     std::string want, const char* hintKey) {
  TLVQCCheck c;
  c.code = code;
  c.severity = severity;
  c.label = localizedString(labelKey);
  c.value = std::move(value);
  c.want = std::move(want);
  if (c.severity != kQCOk && hintKey) c.hint = localizedString(hintKey);
  return c;
}

// The second argument sets the weight of a miss, so each check chooses between failing and warning
// at its call.
const char* passOr(bool passes, const char* otherwise) { return passes ? kQCOk : otherwise; }

// The values in ascending order joined by ", ".
std::string joinedNumbers(const std::set<long long>& values) {
  // The first value gets no separator, so 44100 and 48000 give "44100, 48000"; an empty set gives
  // an empty text.
  std::string text;
  for (const long long v : values) text += (text.empty() ? "" : ", ") + std::to_string(v);
  return text;
}

}  // namespace

// A limit of 0 for rate, bit depth, channels or loudness range switches that check off. The
// true-peak check has no such switch, so the list is never empty.
std::vector<TLVQCCheck> qcFileChecks(const TLVQCResult& r, const TLVQCTarget& t) {
  std::vector<TLVQCCheck> checks;
  const auto add = [&checks](TLVQCCheck c) { checks.push_back(std::move(c)); };
  // In single precision like the levels: a peak of -0.95 passes a ceiling of -1.
  const float ceiling = t.maxTruePeak + kTruePeakToleranceDB;
  const std::string ceilingText = formatC("≤ %.1f dBTP", double(t.maxTruePeak));

  if (t.minRate > 0)
    add(makeCheck("rate", passOr(r.rate >= t.minRate - kRateToleranceHz, kQCFail), "qc_c_rate",
                  std::to_string(whole(r.rate)) + " Hz", "≥ " + std::to_string(whole(t.minRate)) + " Hz", "qc_h_rate"));
  // A lossy file states no depth to judge.
  if (t.minBits > 0 && !r.isFloat && r.bits > 0)
    add(makeCheck("bits", passOr(r.bits >= t.minBits, kQCFail), "qc_c_bits", std::to_string(r.bits) + " bit",
                  "≥ " + std::to_string(t.minBits) + " bit", "qc_h_bits"));
  // A float file skips the bit-depth check above, so this warning is what it gets unless the
  // target allows float.
  if (r.isFloat && !t.allowFloat)
    add(makeCheck("float", kQCWarn, "qc_c_format", "32 bit float", localizedString("qc_v_int"), "qc_h_float"));
  // Fires when fewer bits are used than the file declares: 16 used in a 24-bit file reads "16 → 24
  // bit". A usedBits of 0 is not judged.
  if (r.usedBits > 0 && r.usedBits < r.bits)
    add(makeCheck("padded", kQCWarn, "qc_c_padded", std::to_string(r.usedBits) + " → " + std::to_string(r.bits) + " bit",
                  kNone, "qc_h_padded"));
  if (t.wantChannels > 0 && r.channels != t.wantChannels)
    add(makeCheck("channels", kQCFail, "qc_c_channels", std::to_string(r.channels), std::to_string(t.wantChannels),
                  "qc_h_channels"));
  add(makeCheck("tp", passOr(r.truePeak <= ceiling, kQCFail), "qc_c_tp",
                formatC("%.2f dBTP", double(r.truePeak)), ceilingText, "qc_h_tp"));
  // A value of -144 or lower means no codec measurement was made. The ceiling is the same as for
  // the file itself, but going over it after coding warns instead of failing.
  if (r.truePeakCoded > -144)
    add(makeCheck("tp_codec", passOr(r.truePeakCoded <= ceiling, kQCWarn), "qc_c_tp_codec",
                  formatC("%.2f dBTP", double(r.truePeakCoded)), ceilingText, "qc_h_tp_codec"));
  if (r.clipRuns > 0)
    add(makeCheck("clip", kQCFail, "qc_c_clip", localizedFormat("qc_v_runs", {qlonglong(r.clipRuns)}), "0",
                  "qc_h_clip"));
  if (t.lufsTol < kNoLoudnessCheckTol) {
    // With a target of -14 ± 2, a file at -10.5 has a delta of 3.5, which warns with the "loud"
    // hint and 3.5; one at -17 has -3, which warns with the "quiet" hint and 3. The sign picks the
    // hint, and the number shown is positive.
    const float delta = r.lufs - t.lufs;
    TLVQCCheck c = makeCheck("lufs", passOr(std::fabs(delta) <= t.lufsTol, kQCWarn), "qc_c_lufs",
                             formatC("%.1f LUFS", double(r.lufs)),
                             formatC("%.0f ± %.0f", double(t.lufs), double(t.lufsTol)), nullptr);
    // The hint names the way to go and how far.
    if (c.severity != kQCOk)
      c.hint = delta > 0 ? localizedFormat("qc_h_loud", {double(delta)}) : localizedFormat("qc_h_quiet", {-double(delta)});
    add(std::move(c));
  }
  if (t.minLRA > 0)
    add(makeCheck("lra", passOr(r.lra >= t.minLRA, kQCWarn), "qc_c_lra", formatC("%.1f dB", double(r.lra)),
                  formatC("≥ %.0f dB", double(t.minLRA)), "qc_h_lra"));
  // Too much silence at the start fails, while too much at the end, judged next, only warns.
  if (r.leadSilence > t.maxLeadSilence)
    add(makeCheck("lead", kQCFail, "qc_c_lead", formatC("%.1f s", r.leadSilence),
                  formatC("≤ %.1f s", t.maxLeadSilence), "qc_h_lead"));
  if (r.tailSilence > t.maxTailSilence)
    add(makeCheck("tail", kQCWarn, "qc_c_tail", formatC("%.1f s", r.tailSilence),
                  formatC("≤ %.1f s", t.maxTailSilence), "qc_h_tail"));
  // The bound also keeps zero away from the logarithm. An offset of 0.01 is shown as -40.0 dBFS.
  if (r.dcMax > kMaxDC)
    add(makeCheck("dc", kQCWarn, "qc_c_dc", formatC("%.1f dBFS", 20 * std::log10(double(r.dcMax))), kNone, "qc_h_dc"));
  // A dual-mono pair is reported as such; its correlation is not judged.
  if (r.channels == 2 && r.dualMono)
    add(makeCheck("dual", kQCWarn, "qc_c_dual", localizedString("qc_v_identical"), kNone, "qc_h_dual"));
  if (r.channels == 2 && !r.dualMono && r.correlation < t.minCorrelation)
    add(makeCheck("corr", kQCWarn, "qc_c_corr", formatC("%.2f", double(r.correlation)),
                  formatC("≥ %.1f", double(t.minCorrelation)), "qc_h_corr"));
  return checks;
}

// Files with an error or without a usable loudness are left out entirely, so their rates and bit
// depths do not count either. The collected pointers refer into results and are not kept beyond
// the call.
std::vector<TLVQCCheck> qcReleaseChecks(const std::vector<TLVQCResult>& results) {
  std::vector<const TLVQCResult*> measured;
  for (const TLVQCResult& r : results)
    if (r.err.empty() && r.lufs > kUnmeasuredLUFS) measured.push_back(&r);
  std::vector<TLVQCCheck> checks;
  if (measured.size() < 2) return checks;

  // At least two files are present here, so both iterators can be dereferenced. Files at -9, -12.5
  // and -14 give a spread of 5 dB, which fails.
  const auto [quietest, loudest] =
      std::ranges::minmax_element(measured, {}, [](const TLVQCResult* r) { return r->lufs; });
  const float spread = (*loudest)->lufs - (*quietest)->lufs;
  if (spread > kReleaseSpreadWarnDB)
    checks.push_back(makeCheck("rel_lufs", spread > kReleaseSpreadFailDB ? kQCFail : kQCWarn, "qc_r_lufs",
                               formatC("%.1f dB", double(spread)), "≤ 2 dB", "qc_hr_lufs"));
  // The sets drop duplicates, so two or more entries mean the files disagree. Rates are compared
  // as whole numbers, and float files or those without a stated depth add nothing to the bit
  // depths.
  std::set<long long> rates, bits;
  for (const TLVQCResult* r : measured) {
    rates.insert(whole(r->rate));
    if (!r->isFloat && r->bits > 0) bits.insert(r->bits);
  }
  if (rates.size() >= 2)
    checks.push_back(
        makeCheck("rel_rate", kQCFail, "qc_r_rate", joinedNumbers(rates), localizedString("qc_v_one"), "qc_hr_rate"));
  if (bits.size() >= 2)
    checks.push_back(
        makeCheck("rel_bits", kQCWarn, "qc_r_bits", joinedNumbers(bits), localizedString("qc_v_one"), "qc_hr_bits"));
  return checks;
}
