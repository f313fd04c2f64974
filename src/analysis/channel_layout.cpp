#include "analysis/channel_layout.h"

namespace {

const std::vector<std::string>* namedLayout(int64_t count) {
  static const std::vector<std::string> mono{"C"};
  static const std::vector<std::string> stereo{"L", "R"};
  static const std::vector<std::string> s51{"L", "R", "C", "LFE", "Lss", "Rss"};
  static const std::vector<std::string> s71{"L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs"};
  static const std::vector<std::string> s514{"L",   "R",   "C",   "LFE", "Lss",
                                             "Rss", "Ltf", "Rtf", "Ltr", "Rtr"};
  static const std::vector<std::string> s714{"L",   "R",   "C",   "LFE", "Lss", "Rss",
                                             "Lrs", "Rrs", "Ltf", "Rtf", "Ltr", "Rtr"};
  static const std::vector<std::string> s916{"L",   "R",   "C",  "LFE", "Lss", "Rss",
                                             "Lrs", "Rrs", "Lw", "Rw",  "Ltf", "Rtf",
                                             "Ltm", "Rtm", "Ltr", "Rtr"};
  switch (count) {
    case 1: return &mono;
    case 2: return &stereo;
    case 6: return &s51;
    case 8: return &s71;
    case 10: return &s514;
    case 12: return &s714;
    case 16: return &s916;
    default: return nullptr;
  }
}

}  // namespace

std::vector<std::string> channelNamesForCount(int64_t count) {
  if (const auto* names = namedLayout(count)) return *names;
  std::vector<std::string> names;
  for (int64_t i = 1; i <= count; ++i) names.push_back("Ch" + std::to_string(i));
  return names;
}

std::string layoutNameForCount(int64_t count) {
  switch (count) {
    case 1: return "Mono";
    case 2: return "Stereo";
    case 6: return "5.1";
    case 8: return "7.1";
    case 10: return "5.1.4";
    case 12: return "7.1.4";
    case 16: return "9.1.6";
    default: return std::to_string(count) + " ch";
  }
}

std::pair<float, float> foldDownGains(const std::string& name) {
  constexpr float g = 0.7079458f;  // -3 dB
  if (name == "L") return {1.0f, 0.0f};
  if (name == "R") return {0.0f, 1.0f};
  if (name == "C") return {g, g};
  for (const char* left : {"Lss", "Lrs", "Lw", "Ltf", "Ltm", "Ltr"})
    if (name == left) return {g, 0.0f};
  for (const char* right : {"Rss", "Rrs", "Rw", "Rtf", "Rtm", "Rtr"})
    if (name == right) return {0.0f, g};
  return {0.0f, 0.0f};
}

float loudnessWeightForName(const std::string& name) {
  if (name == "LFE") return 0.0f;
  for (const char* prefix : {"Ls", "Rs", "Lr", "Rr", "Lss", "Rss"})
    if (name.starts_with(prefix)) return 1.41f;
  return 1.0f;
}

namespace {

std::vector<float> foldWithGains(const std::vector<float>& interleaved,
                                 const std::vector<std::pair<float, float>>& gains) {
  const auto channels = static_cast<int64_t>(gains.size());
  const int64_t frames = static_cast<int64_t>(interleaved.size()) / channels;
  std::vector<float> out;
  if (frames == 0) return out;
  out.resize(static_cast<size_t>(frames) * 2);
  for (int64_t f = 0; f < frames; ++f) {
    const float* frame = interleaved.data() + f * channels;
    float left = 0, right = 0;
    for (int64_t c = 0; c < channels; ++c) {
      left += gains[c].first * frame[c];
      right += gains[c].second * frame[c];
    }
    out[f * 2] = left;
    out[f * 2 + 1] = right;
  }
  return out;
}

}  // namespace

std::vector<float> foldDownToStereo(const std::vector<float>& interleaved, int64_t channels) {
  if (channels < 3) return interleaved;
  std::vector<std::pair<float, float>> gains;
  for (const std::string& name : channelNamesForCount(channels)) gains.push_back(foldDownGains(name));
  return foldWithGains(interleaved, gains);
}

std::pair<float, float> foldDownGainsForLabel(std::string_view label) {
  constexpr float g = 0.7079458f;  // -3 dB
  if (label == "L") return {1.0f, 0.0f};
  if (label == "R") return {0.0f, 1.0f};
  if (label.starts_with("LFE")) return {0.0f, 0.0f};
  if (label.starts_with('L')) return {g, 0.0f};
  if (label.starts_with('R')) return {0.0f, g};
  return {g, g};
}

std::vector<float> foldDownToStereo(const std::vector<float>& interleaved, std::span<const TLVLayoutSpeaker> speakers) {
  if (speakers.size() < 3) return interleaved;
  std::vector<std::pair<float, float>> gains;
  for (const TLVLayoutSpeaker& speaker : speakers) gains.push_back(foldDownGainsForLabel(speaker.label));
  return foldWithGains(interleaved, gains);
}
