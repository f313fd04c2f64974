#include "mixing/main_mixer_strips.h"

#include "mixer/speaker_gains.h"

#include <algorithm>
#include <cmath>

std::vector<MainMixerStrip> mainMixerStrips(const std::string& outputMode, std::vector<TALVENRigSpeaker> rig) {
  if (outputMode != "rig" || rig.empty()) return {{1, QStringLiteral("L")}, {2, QStringLiteral("R")}};
  sortRigSpeakersByChannel(rig);
  std::vector<MainMixerStrip> strips;
  strips.reserve(rig.size());
  for (const TALVENRigSpeaker& s : rig) strips.push_back({s.channel, QString::fromStdString(s.name)});
  return strips;
}

float mainMixerLevel(int64_t ch, const std::vector<float>& hubLevels, std::span<const std::atomic<float>> liveMeters) {
  const int64_t i = ch - 1;
  const float a = i >= 0 && i < int64_t(hubLevels.size()) ? hubLevels[size_t(i)] : 0.0f;
  const float b = i >= 0 && i < int64_t(liveMeters.size()) ? liveMeters[size_t(i)].load(std::memory_order_relaxed) : 0.0f;
  return std::max(a, b);
}

QString faderReadout(float gain) {
  if (!(gain > 0.0001f)) return QStringLiteral("\u2212\u221E");
  return QString::asprintf("%.1f", 20.0 * std::log10(double(gain)));
}
