#pragma once
// The expert settings of the fold pane as a table: each control edits one
// field of the settings, in the field's own unit, over its range in its steps,
// shown with its printf format. The rows of the card: 1 always, 2 and 3 (the
// three-band limiter) while multiband limiting is on, 4 and 5 (height, low
// mids, head model) while the target is "binaural". No Qt; any thread.
#include "tools/common/member_field.h"
#include "tools/fold/fold_setup.h"

#include <array>
#include <string_view>

struct FoldExpertControl {
  int row;
  std::string_view labelKey;
  double lower;
  double upper;
  double step;
  const char* format;     // printf format of the value text
  std::string_view unit;  // UTF-8, shown as it stands
  // The field widened to double; the value narrowed to the field's width.
  double (*read)(const TLVFoldSetup& setup);
  void (*write)(TLVFoldSetup& setup, double value);
};

namespace foldexpert {

template <auto Field>
constexpr FoldExpertControl control(int row, std::string_view key, double lower, double upper, double step,
                                    const char* format, std::string_view unit) {
  return {row, key, lower, upper, step, format, unit, &memberfield::read<Field>, &memberfield::write<Field>};
}

}  // namespace foldexpert

inline constexpr int foldExpertRowCount = 5;

inline constexpr std::array<FoldExpertControl, 12> foldExpertControls{{
    foldexpert::control<&TLVFoldSetup::bassMonoHz>(1, "fo_bassmono", 40, 250, 5, "%.0f", "Hz"),
    foldexpert::control<&TLVFoldSetup::ceilingDB>(1, "fo_ceiling", -3.0, -0.1, 0.1, "%.1f", "dBTP"),
    foldexpert::control<&TLVFoldSetup::limitLowHz>(2, "fo_lim_low", 60, 400, 10, "%.0f", "Hz"),
    foldexpert::control<&TLVFoldSetup::limitHighHz>(2, "fo_lim_high", 1500, 8000, 250, "%.0f", "Hz"),
    foldexpert::control<&TLVFoldSetup::limitLowCeil>(3, "fo_lim_lowc", 0.5, 1.0, 0.02, "%.2f", "\u00D7"),
    foldexpert::control<&TLVFoldSetup::limitMidCeil>(3, "fo_lim_midc", 0.5, 1.0, 0.02, "%.2f", "\u00D7"),
    foldexpert::control<&TLVFoldSetup::limitHighCeil>(3, "fo_lim_highc", 0.5, 1.0, 0.02, "%.2f", "\u00D7"),
    foldexpert::control<&TLVFoldSetup::heightLiftDB>(4, "fo_height", 0, 6, 0.5, "%.1f", "dB"),
    foldexpert::control<&TLVFoldSetup::lowMidTameDB>(4, "fo_lowmid", 0, 6, 0.5, "%.1f", "dB"),
    foldexpert::control<&TLVFoldSetup::itdScale>(5, "fo_itd", 0, 1.6, 0.05, "%.2f", "\u00D7"),
    foldexpert::control<&TLVFoldSetup::shadowScale>(5, "fo_shadow", 0, 1.6, 0.05, "%.2f", "\u00D7"),
    foldexpert::control<&TLVFoldSetup::headRadiusCm>(5, "fo_head", 7, 11, 0.25, "%.2f", "cm"),
}};

// Whether a row of the expert card shows for these settings.
inline bool foldExpertRowShown(int row, const TLVFoldSetup& setup) {
  if (row == 2 || row == 3) return setup.limitBands;
  if (row == 4 || row == 5) return setup.target == "binaural";
  return true;
}
