#pragma once
// The profile editor's arithmetic and naming, without widgets: the copy ids of
// Duplicate and Import, the file id Save derives from a typed id, the edge
// text of a band row, the expected-contrast stepper's steps, and the table of
// the slider fields (their section, row, range, step, printf format and unit,
// reading widened to double and writing narrowed to the field's own width).
// Any thread.
#include "analysis/ref_profile.h"
#include "tools/common/member_field.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// base + "_copy", else base + "_copy2", "_copy3", … : the first that no id of
// the list equals. The base is used as it stands.
std::string uniqueCopyID(const std::string& base, const std::vector<std::string>& ids);

// The id a profile is saved under (and its file's name without ".json"):
// lower-cased; each of / \ : * ? " < > | line feed and tab made "-"; blanks at
// both ends and leading dots dropped (a hidden file would never be listed);
// "unnamed" when nothing is left; inner blanks made "_".
std::string profileFileID(const std::string& id);

// "9000+ Hz" when hi is 20,000 Hz or more, else "20–60 Hz" (an en dash), the
// edges truncated toward zero; an edge that is no whole 64-bit number shows as "?".
std::string bandEdgeText(double lo, double hi);

// The expected contrast's stepper: 2 … 5 in whole steps.
inline constexpr int kContrastLowest = 2;
inline constexpr int kContrastHighest = 5;
// The value one step (delta ±1) away, brought into 2 … 5; none when that is
// the value itself (the stepper stands at its end).
std::optional<int> steppedContrast(int value, int delta);

// The band rows' tolerance slider and value text.
inline constexpr double kBandTolLowest = 0.5;
inline constexpr double kBandTolHighest = 8.0;
inline constexpr double kBandTolStep = 0.5;
std::string bandTolText(float tol);

// The section cards of the editor column, in their order.
enum class ProfileSection { identity, bands, fold, binaural, limiter, structure };

struct ProfileSliderField {
  ProfileSection section;
  int row;  // 1 or 2, the card's row
  std::string_view labelKey;
  double lower;
  double upper;
  double step;
  const char* format;     // printf format of the value text
  std::string_view unit;  // UTF-8, shown as it stands
  double (*read)(const TLVRefProfile& profile);
  void (*write)(TLVRefProfile& profile, double value);
};

namespace profilefield {

template <auto Field>
constexpr ProfileSliderField slider(ProfileSection section, int row, std::string_view key, double lower, double upper,
                                    double step, const char* format, std::string_view unit) {
  return {section, row, key, lower, upper, step, format, unit, &memberfield::read<Field>, &memberfield::write<Field>};
}

}  // namespace profilefield

inline constexpr std::array<ProfileSliderField, 18> profileSliderFields{{
    profilefield::slider<&TLVRefProfile::bassMonoHz>(ProfileSection::fold, 1, "pe_f_bassmono", 40, 250, 5, "%.0f",
                                                     "Hz"),
    profilefield::slider<&TLVRefProfile::heightLiftDB>(ProfileSection::fold, 1, "pe_f_heightlift", 0, 6, 0.5,
                                                       "%.1f", "dB"),
    profilefield::slider<&TLVRefProfile::lowMidTameDB>(ProfileSection::fold, 1, "pe_f_lowmid", 0, 6, 0.5, "%.1f",
                                                       "dB"),
    profilefield::slider<&TLVRefProfile::bassGainWarnDB>(ProfileSection::fold, 2, "pe_f_basswarn", 1, 8, 0.5,
                                                         "%.1f", "dB"),
    profilefield::slider<&TLVRefProfile::lfeWarnPct>(ProfileSection::fold, 2, "pe_f_lfewarn", 2, 30, 1, "%.0f", "%"),
    profilefield::slider<&TLVRefProfile::heightWarnPct>(ProfileSection::fold, 2, "pe_f_heightwarn", 1, 20, 1, "%.0f",
                                                        "%"),
    profilefield::slider<&TLVRefProfile::itdScale>(ProfileSection::binaural, 1, "fo_itd", 0, 1.6, 0.05, "%.2f",
                                                   "\u00D7"),
    profilefield::slider<&TLVRefProfile::shadowScale>(ProfileSection::binaural, 1, "fo_shadow", 0, 1.6, 0.05, "%.2f",
                                                      "\u00D7"),
    profilefield::slider<&TLVRefProfile::headRadiusCm>(ProfileSection::binaural, 1, "fo_head", 7, 11, 0.25, "%.2f",
                                                       "cm"),
    profilefield::slider<&TLVRefProfile::binauralLUFS>(ProfileSection::binaural, 2, "pe_f_binlufs", -24, -6, 0.5,
                                                       "%.1f", "LUFS"),
    profilefield::slider<&TLVRefProfile::stereoLUFS>(ProfileSection::binaural, 2, "pe_f_stereolufs", -24, -6, 0.5,
                                                     "%.1f", "LUFS"),
    profilefield::slider<&TLVRefProfile::limitLowHz>(ProfileSection::limiter, 1, "pe_f_limlow", 60, 400, 10, "%.0f",
                                                     "Hz"),
    profilefield::slider<&TLVRefProfile::limitHighHz>(ProfileSection::limiter, 1, "pe_f_limhigh", 1500, 8000, 250,
                                                      "%.0f", "Hz"),
    profilefield::slider<&TLVRefProfile::limitLowCeil>(ProfileSection::limiter, 2, "pe_f_lowceil", 0.5, 1.0, 0.02,
                                                       "%.2f", "\u00D7"),
    profilefield::slider<&TLVRefProfile::limitMidCeil>(ProfileSection::limiter, 2, "pe_f_midceil", 0.5, 1.0, 0.02,
                                                       "%.2f", "\u00D7"),
    profilefield::slider<&TLVRefProfile::limitHighCeil>(ProfileSection::limiter, 2, "pe_f_highceil", 0.5, 1.0, 0.02,
                                                        "%.2f", "\u00D7"),
    profilefield::slider<&TLVRefProfile::minSegmentSec>(ProfileSection::structure, 1, "pe_f_minseg", 2, 20, 1, "%.0f",
                                                        "s"),
    profilefield::slider<&TLVRefProfile::changeThresholdDB>(ProfileSection::structure, 1, "pe_f_change", 3, 12, 0.5,
                                                            "%.1f", "dB"),
}};

// The value text of a slider field for the profile.
std::string sliderFieldText(const ProfileSliderField& field, const TLVRefProfile& profile);
