/*
 * Turns results and presets into the short texts of the table and the tiles, without changing or
 * keeping any state.
 */
#include "tools/checks/codec_check_rules.h"

#include "core/number_text.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

constexpr size_t kSpotsShown = 3;

}  // namespace

CodecRowTexts codecRowTexts(const TLVCodecResult& r) {
  CodecRowTexts texts;
  texts.delta = formatC("%.1f", double(r.deltaRMSDB));
  // -0.5 and 0.25 give "-0.50 → 0.25".
  texts.truePeaks = formatC("%.2f → %.2f", double(r.origTPDB), double(r.codedTPDB));
  texts.overs = std::to_string(r.overs);
  texts.kbps = formatC("%.0f", r.kbpsActual);
  texts.shift = formatC("%+.2f", double(r.levelShiftDB));
  // Spots are taken in the order they arrive, loudest first; fewer than three are simply all
  // shown.
  for (size_t i = 0; i < std::min(kSpotsShown, r.worstSpots.size()); ++i) {
    if (i > 0) texts.worst += " · ";
    texts.worst += formatC("%.1fs", r.worstSpots[i].t);
  }
  if (texts.worst.empty()) texts.worst = "—";
  return texts;
}

std::string codecTileLine(const TLVCodecPreset& preset) {
  std::string codec = preset.codec;
  // Through unsigned char, as toupper is undefined for negative values other than EOF.
  std::ranges::transform(codec, codec.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return codec + " · " + std::to_string(preset.kbps);
}

std::string codecPresetName(const std::string& id) {
  const std::optional<TLVCodecPreset> preset = findCodecPreset(id);
  return preset ? preset->name : id;
}
