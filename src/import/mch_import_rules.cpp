/*
 * Turns a channel count into reading keys, and a key into its Ambisonics order or shown name.
 */
#include "import/mch_import_rules.h"

#include "core/speaker_layout.h"

std::vector<std::string> mchChoices(int64_t channels) {
  std::vector<std::string> choices = layoutsWithChannelCount(channels);
  // 16 channels give "ambi3", since (3 + 1)² = 16; 5 channels match no order.
  for (int order = 1; order <= 3; ++order)
    if ((order + 1) * (order + 1) == channels) choices.push_back("ambi" + std::to_string(order));
  return choices;
}

int mchAmbisonicsOrder(std::string_view choice) {
  constexpr std::string_view prefix = "ambi";
  if (!choice.starts_with(prefix)) return 0;
  const std::string_view digits = choice.substr(prefix.size());
  int order = 0;
  for (const char c : digits) {
    // The order > 9 test refuses a further digit once the value has two, so a long string can't
    // overflow the int.
    if (c < '0' || c > '9' || order > 9) return 0;
    order = order * 10 + (c - '0');
  }
  return order;
}

std::string mchChoiceText(std::string_view choice) {
  switch (mchAmbisonicsOrder(choice)) {
    case 1: return "FOA";
    case 2: return "HOA2";
    case 3: return "HOA3";
    default: return layoutDisplayName(choice);
  }
}

double mchSeconds(const TALVENWavChunks& chunks) {
  // With 6 channels of 24 bits a frame is 6 × 3 = 18 bytes.
  const int64_t frameBytes = chunks.channelCount * (chunks.bitDepth / 8);
  if (frameBytes < 1 || chunks.sampleRate < 1) return 0;
  return static_cast<double>(chunks.dataLength) / static_cast<double>(frameBytes) /
         static_cast<double>(chunks.sampleRate);
}
