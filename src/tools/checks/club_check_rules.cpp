/*
 * Turns a club check result into what the pane displays: formatted numbers, severities, bar
 * geometry and the localised verdict. The title, value and severity functions switch over the same
 * cards, so a new card needs a case in each of the three. Severities travel as plain strings and
 * are compared by content, in the findings as well. Nothing is kept between calls.
 */
#include "tools/checks/club_check_rules.h"

#include "core/localized_text.h"
#include "core/number_text.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kClubBarMinimum = 2;
constexpr double kClubWideBandHz = 20000;

}  // namespace

bool isClubSourceExtension(const QString& lowerCaseExtension) {
  // The match is exact, so "WAV" is not found unless the caller lower-cases it first.
  return std::ranges::any_of(clubSourceExtensions, [&](std::string_view known) {
    return lowerCaseExtension == QLatin1String(known.data(), qsizetype(known.size()));
  });
}

// The fraction is cut, not rounded: 99.9 gives "99 Hz".
std::string clubCrossoverLabel(double hz) { return std::to_string(static_cast<long long>(hz)) + " Hz"; }

const char* clubCardTitleKey(ClubCard card) {
  switch (card) {
    case ClubCard::corr: return "club_m_corr";
    case ClubCard::loss: return "club_m_loss";
    case ClubCard::sub: return "club_m_sub";
    case ClubCard::crest: return "club_m_crest";
    case ClubCard::truePeak: return "club_m_tp";
  }
  return "";
}

std::string clubCardValue(ClubCard card, const TLVClubResult& r) {
  switch (card) {
    case ClubCard::corr: return formatC("%.2f", double(r.corrOverall));
    case ClubCard::loss: return formatC("%.1f dB", double(r.monoLossDB));
    case ClubCard::sub: return formatC("%.0f %%", double(r.subPct));
    case ClubCard::crest: return formatC("%.1f dB", double(r.bassCrestDB));
    case ClubCard::truePeak: return formatC("%.2f", double(r.truePeakDB));
  }
  return {};
}

std::string clubCardSeverity(ClubCard card, const TLVClubResult& r) {
  switch (card) {
    // The limits belong to the milder side: -0.1 is "fail", 0 and 0.3 are "warn", 0.5 is "ok".
    case ClubCard::corr: return r.corrOverall < 0 ? "fail" : r.corrOverall < 0.5f ? "warn" : "ok";
    case ClubCard::loss: return r.monoLossDB > 3 ? "warn" : "ok";
    case ClubCard::sub: return r.subPct > 40 ? "warn" : "ok";
    // A crest of 0 or less raises no warning; 5.9 warns and 6 does not.
    case ClubCard::crest: return r.bassCrestDB > 0 && r.bassCrestDB < 6 ? "warn" : "ok";
    case ClubCard::truePeak: return r.truePeakDB > -1 ? "warn" : "ok";
  }
  return "ok";
}

std::string clubBandSeverity(const TLVClubBand& band) {
  // Both limits are strict: a band with exactly 0.5 % of the energy, or a correlation of exactly
  // 0.5, stays "ok".
  if (!(band.energyPct > 0.5f && band.corr < 0.5f)) return "ok";
  return band.hiHz <= 120 ? "fail" : "warn";
}

std::string clubBandRange(const TLVClubBand& band) {
  const std::string low = std::to_string(static_cast<long long>(band.loHz));
  if (band.hiHz >= kClubWideBandHz) return low + "+";
  return low + "\u2013" + std::to_string(static_cast<long long>(band.hiHz));
}

std::string clubBandCorrelation(const TLVClubBand& band) { return formatC("%+.2f", double(band.corr)); }

std::string clubBandShare(const TLVClubBand& band) { return formatC("%.0f%%", double(band.energyPct)); }

ClubBar clubCorrelationBar(double width, float corr) {
  const double half = width / 2;
  const double length = half * std::abs(double(corr));
  // At width 200 and corr -0.25, half is 100 and length 25, giving x 75 and width 25. At corr 0
  // the bar starts at 100 and the minimum makes it 2 wide.
  return {corr >= 0 ? half : half - length, std::max(length, kClubBarMinimum)};
}

QString clubVerdictText(const TLVClubResult& r) {
  const auto count = [&r](const char* severity) {
    return qlonglong(std::ranges::count_if(r.findings, [severity](const TLVDocFinding& f) { return f.severity == severity; }));
  };
  const qlonglong fails = count("fail"), warns = count("warn");
  // Failures take precedence: one failure and two warnings use the failure text with both counts.
  if (fails > 0) return talvenLocalizedFormat(QStringLiteral("club_v_fail"), {fails, warns});
  if (warns > 0) return talvenLocalizedFormat(QStringLiteral("club_v_warn"), {warns});
  return talvenLocalized(QStringLiteral("club_v_ok"));
}

const char* clubSeverityLabelKey(const std::string& severity) {
  if (severity == "fail") return "sd_sev_fail";
  if (severity == "warn") return "sd_sev_warn";
  return "sd_sev_ok";
}
