/*
 * Turns measured values into findings, each with a severity, a code, a file name and a localized
 * text. One function compares a single file with fixed limits and the expected format; the other
 * compares the readable files of a set with each other. Neither changes the files, so offsets,
 * polarity and the reference mark must already be set when the set is judged. The codes are plain
 * strings that callers can match, as the scan does with "clean".
 */
#include "tools/delivery/stem_doc_findings.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>

#include "core/localized_text.h"

namespace {

constexpr const char* kFail = "fail";
constexpr const char* kWarn = "warn";
constexpr const char* kOk = "ok";

constexpr double kRateTolerance = 0.5;    // Hz
constexpr float kDCLimit = 0.002f;        // linear
constexpr double kSilenceLimit = 2.0;     // s at either end
constexpr float kTruePeakLimit = -1.0f;   // dBTP
constexpr double kLengthTolerance = 0.05;  // s
constexpr int64_t kOffsetLimit = 3;       // samples: less is as good as aligned

TLVDocFinding fileFinding(const char* severity, const char* code, const std::string& file, const QString& text) {
  TLVDocFinding made;  // a fresh id
  made.severity = severity;
  made.code = code;
  made.file = file;
  made.text = text.toStdString();
  return made;
}

// A set iterates in ascending order without repeats, so files at 48000, 44100 and 48000 read
// "44100, 48000".
template <class T>
QString joinedValues(const std::set<T>& values) {
  QStringList parts;
  for (const T& v : values) parts << QString::number(v);
  return parts.join(QStringLiteral(", "));
}

}  // namespace

std::vector<TLVDocFinding> stemDocFileFindings(const TLVDocFile& f, int expectBits, double expectRate) {
  // An unreadable file ends here, so its unmeasured fields cannot cause further findings.
  if (!f.err.empty()) return {fileFinding(kFail, "read_error", f.name, QString::fromStdString(f.err))};
  std::vector<TLVDocFinding> found;
  const auto add = [&](const char* severity, const char* code, const QString& text) {
    found.push_back(fileFinding(severity, code, f.name, text));
  };
  // A silent file still passes through the remaining checks and can collect more findings.
  if (f.silent) add(kFail, "silent", talvenLocalized(QStringLiteral("sd_f_silent")));
  if (expectRate > 0 && std::abs(f.rate - expectRate) > kRateTolerance)
    add(kFail, "rate_mismatch",
        talvenLocalizedFormat(QStringLiteral("sd_f_rate"), {qlonglong(f.rate), qlonglong(expectRate)}));
  if (f.clipRuns >= 1) add(kFail, "clipping", talvenLocalizedFormat(QStringLiteral("sd_f_clipping"), {f.clipRuns}));
  // Float files and files without a stated depth are left out, as there is no integer depth to
  // compare.
  if (expectBits > 0 && !f.isFloat && f.bits > 0 && f.bits != expectBits)
    add(kWarn, "bits_mismatch", talvenLocalizedFormat(QStringLiteral("sd_f_bits"), {f.bits, expectBits}));
  // Fires when the samples use fewer bits than the format holds, for example 16 used bits in a
  // 24-bit file.
  if (!f.isFloat && f.usedBits > 0 && f.usedBits < f.bits)
    add(kWarn, "bit_padded", talvenLocalizedFormat(QStringLiteral("sd_f_padded"), {f.usedBits, f.bits}));
  if (f.dualMono) add(kWarn, "dual_mono", talvenLocalized(QStringLiteral("sd_f_dualmono")));
  // The limit also keeps the logarithm's argument above zero. The text gives decibels: 0.002 is
  // about -54 dB.
  if (f.dcMax > kDCLimit)
    add(kWarn, "dc_offset", talvenLocalizedFormat(QStringLiteral("sd_f_dc"), {double(20.0f * std::log10(f.dcMax))}));
  if (f.leadSilence > kSilenceLimit)
    add(kWarn, "lead_silence", talvenLocalizedFormat(QStringLiteral("sd_f_lead"), {f.leadSilence}));
  if (f.tailSilence > kSilenceLimit)
    add(kWarn, "tail_silence", talvenLocalizedFormat(QStringLiteral("sd_f_tail"), {f.tailSilence}));
  if (f.truePeakDB > kTruePeakLimit)
    add(kWarn, "true_peak",
        talvenLocalizedFormat(QStringLiteral("sd_f_truepeak"), {double(f.truePeakDB), double(kTruePeakLimit)}));
  if (f.isRF64) add(kWarn, "rf64", talvenLocalized(QStringLiteral("sd_f_rf64")));
  // Has to stay the last check, because it relies on every earlier one having had its chance to
  // add something.
  if (found.empty()) add(kOk, "clean", talvenLocalized(QStringLiteral("sd_f_clean")));
  return found;
}

std::vector<TLVDocFinding> stemDocGroupFindings(const std::vector<TLVDocFile>& files) {
  // Pointers into the caller's list, valid for this call only; they spare copying the records.
  std::vector<const TLVDocFile*> readable;
  for (const TLVDocFile& f : files)
    if (f.err.empty()) readable.push_back(&f);
  if (readable.size() < 2) return {};

  std::vector<TLVDocFinding> found;
  // The elements are pointers, so the results are iterators to pointers and need two dereferences.
  // The size check above guarantees that both exist.
  const auto [shortest, longest] = std::minmax_element(
      readable.begin(), readable.end(), [](const TLVDocFile* a, const TLVDocFile* b) { return a->seconds < b->seconds; });
  if ((*longest)->seconds - (*shortest)->seconds > kLengthTolerance)
    found.push_back(
        fileFinding(kFail, "length_mismatch", "",
                    talvenLocalizedFormat(QStringLiteral("sd_g_length"), {(*shortest)->seconds, (*longest)->seconds})));
  // Rates are cut to whole hertz before they are compared, so 44100.0 and 44100.4 count as one
  // rate.
  std::set<qlonglong> rates, bits, channels;
  for (const TLVDocFile* f : readable) {
    rates.insert(qlonglong(f->rate));
    // A float file adds no depth, so a set of 24-bit integer and 32-bit float files is not
    // reported as mixed.
    if (!f->isFloat && f->bits >= 1) bits.insert(f->bits);
    channels.insert(f->channels);
  }
  if (rates.size() > 1)
    found.push_back(fileFinding(kFail, "rates_mixed", "",
                                talvenLocalizedFormat(QStringLiteral("sd_g_rates"), {joinedValues(rates)})));
  if (bits.size() > 1)
    found.push_back(
        fileFinding(kWarn, "bits_mixed", "", talvenLocalizedFormat(QStringLiteral("sd_g_bits"), {joinedValues(bits)})));
  if (channels.size() > 1)
    found.push_back(fileFinding(kWarn, "channels_mixed", "",
                                talvenLocalizedFormat(QStringLiteral("sd_g_channels"), {joinedValues(channels)})));

  std::map<std::string, std::string> firstWithHash;
  for (const TLVDocFile* f : readable) {
    // Without this, all files lacking a hash would count as duplicates of each other.
    if (f->audioHash.empty()) continue;
    // `emplace` keeps an existing entry, so with three equal files A, B and C, both B and C are
    // reported as duplicates of A.
    const auto [earlier, isNew] = firstWithHash.emplace(f->audioHash, f->name);
    if (!isNew)
      found.push_back(
          fileFinding(kFail, "dup", f->name,
                      talvenLocalizedFormat(QStringLiteral("sd_g_dup"), {QString::fromStdString(earlier->second)})));
  }
  // A second pass keeps all duplicates ahead of the offsets and polarities.
  for (const TLVDocFile* f : readable) {
    if (f->isReference) continue;
    // Early and late stems are treated alike: -3 and 3 are reported, -2 and 2 are not.
    if (std::abs(f->offsetSamples) >= kOffsetLimit) {
      const double ms = f->rate > 0 ? double(f->offsetSamples) / f->rate * 1000 : 0;
      found.push_back(
          fileFinding(kWarn, "offset", f->name,
                      talvenLocalizedFormat(QStringLiteral("sd_g_offset"), {qlonglong(f->offsetSamples), ms})));
    }
    if (f->polarityFlip)
      found.push_back(fileFinding(kWarn, "polarity", f->name, talvenLocalized(QStringLiteral("sd_g_polarity"))));
  }
  return found;
}
