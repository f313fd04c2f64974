#include "tools/filetools/null_test_rules.h"

#include "core/localized_text.h"
#include "core/number_text.h"
#include "tools/common/qt_text.h"
#include "tools/filetools/null_test_report.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Offsets up to this many frames and gains up to this many dB pass unremarked.
constexpr int64_t kQuietOffsetFrames = 2;
constexpr float kQuietGainDB = 0.1f;
constexpr double kSpotLeadSeconds = 0.2;
// An unmatched or inverted B leaves a residual near or above full scale, which
// a lift of +40 dB would turn into clipped noise in the user's headphones.
constexpr float kListeningPeakDB = -1;

}  // namespace

QString nullTestVerdictText(const TLVNullResult& result) {
  if (result.identical) return talvenLocalized(QStringLiteral("nt_v_identical"));
  // The verdict's depth bands: "ok" inaudible, "warn" small, "fail" different.
  const std::string verdict = nullTestVerdict(result);
  if (verdict == "ok") return talvenLocalized(QStringLiteral("nt_v_inaudible"));
  return talvenLocalizedFormat(verdict == "warn" ? QStringLiteral("nt_v_small") : QStringLiteral("nt_v_different"),
                               {double(nullTestDepthDB(result))});
}

std::array<NullTestMeasure, 5> nullTestMeasures(const TLVNullResult& r) {
  const auto role = [](bool warn) { return std::string(warn ? "warn" : "ok"); };
  return {{
      {QStringLiteral("nt_m_depth"), qs(formatC("%.1f dB", double(nullTestDepthDB(r)))), nullTestVerdict(r)},
      {QStringLiteral("nt_m_residual"), qs(formatC("%.1f dB", double(r.rmsDB))), "ok"},
      {QStringLiteral("nt_m_offset"),
       r.offset == 0 ? QStringLiteral("0")
                     : qs(formatC("%lld · %+.2f ms", static_cast<long long>(r.offset), r.offsetMs)),
       role(std::llabs(r.offset) > kQuietOffsetFrames)},
      {QStringLiteral("nt_m_gain"), qs(formatC("%+.2f dB", double(r.gainDB))), role(std::abs(r.gainDB) > kQuietGainDB)},
      {QStringLiteral("nt_m_polarity"),
       talvenLocalized(r.flipped ? QStringLiteral("nt_flipped") : QStringLiteral("nt_same")), role(r.flipped)},
  }};
}

QString nullTestLiftText(double liftDB) { return qs(formatC("+%.0f dB", liftDB)); }

float nullTestListeningLiftDB(float liftDB, float residualPeakDB) {
  return std::min(liftDB, kListeningPeakDB - residualPeakDB);
}

double nullTestSpotSeconds(double t) { return std::max(0.0, t - kSpotLeadSeconds); }
