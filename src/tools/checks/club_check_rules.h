#pragma once
// The club check pane's arithmetic and texts, apart from its widgets: the
// five metric cards with their thresholds, a band row's severity, range and
// correlation bar, the verdict badge's text, a finding's severity label, the
// source extensions and the menus' entries. No widgets; any thread.
#include "tools/checks/club_check.h"

#include <QString>

#include <array>
#include <string>
#include <string_view>

// The extensions a source may have (compared in lower case).
inline constexpr std::array<std::string_view, 7> clubSourceExtensions{"wav", "wave", "aif", "aiff",
                                                                      "aifc", "caf", "flac"};
bool isClubSourceExtension(const QString& lowerCaseExtension);

// The analysed lengths offered, s (0: the whole file), with their keys.
inline constexpr std::array<double, 3> clubLengths{30, 60, 0};
inline constexpr std::array<const char*, 3> clubLengthKeys{"cc_len_30", "cc_len_60", "cc_len_full"};
// The crossovers the menu offers, Hz; a recommendation may set another.
inline constexpr std::array<double, 6> clubMenuCrossovers{60, 80, 100, 120, 150, 200};
// A crossover as the menu shows it: the whole number and " Hz".
std::string clubCrossoverLabel(double hz);

enum class ClubCard { corr, loss, sub, crest, truePeak };
inline constexpr std::array<ClubCard, 5> clubCards{ClubCard::corr, ClubCard::loss, ClubCard::sub, ClubCard::crest,
                                                   ClubCard::truePeak};
// The card's title key.
const char* clubCardTitleKey(ClubCard card);
// The card's value from the result, as the card shows it.
std::string clubCardValue(ClubCard card, const TLVClubResult& result);
// "ok", "warn" or "fail" for the card's value.
std::string clubCardSeverity(ClubCard card, const TLVClubResult& result);

// "ok" unless the band holds more than 0.5 % of the energy at a correlation
// below 0.5: then "fail" up to 120 Hz, else "warn".
std::string clubBandSeverity(const TLVClubBand& band);
// "lo–hi" in whole Hz, or "lo+" for a band reaching 20,000 Hz.
std::string clubBandRange(const TLVClubBand& band);
std::string clubBandCorrelation(const TLVClubBand& band);  // "%+.2f"
std::string clubBandShare(const TLVClubBand& band);        // "%.0f%%"

// The bar of a correlation in an area `width` wide: from the centre to the
// right for positive values and to the left for negative ones, length
// half × |corr|, at least 2 wide.
struct ClubBar {
  double x = 0;
  double width = 0;
};
ClubBar clubCorrelationBar(double width, float corr);

// The badge: "club_v_fail" with the failures and warnings, "club_v_warn"
// with the warnings, or "club_v_ok".
QString clubVerdictText(const TLVClubResult& result);
// "sd_sev_fail", "sd_sev_warn", or "sd_sev_ok" for any other severity.
const char* clubSeverityLabelKey(const std::string& severity);
