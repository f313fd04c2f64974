#include "mixer/speaker_gains.h"

#include <algorithm>
#include <cmath>

std::vector<TALVENPosition> defaultSpeakerLayout() {
  std::vector<TALVENPosition> layout;
  const auto place = [&](double radius, double height, double degrees) {
    const double theta = degrees * 3.14159265358979323846 / 180.0;
    layout.push_back({static_cast<float>(radius * std::cos(theta)), static_cast<float>(height),
                      static_cast<float>(radius * std::sin(theta))});
  };
  for (int i = 0; i < 8; ++i) place(2.0, 0.0, 45.0 * i);
  for (int i = 0; i < 4; ++i) place(1.4, 1.6, 45.0 + 90.0 * i);
  return layout;
}

void speakerGainsInto(std::span<const TALVENPosition> speakers, float x, float y, float z,
                      float power, float blur, const CutZones& cuts, std::span<float> gains) {
  const float r = std::sqrt(x * x + y * y + z * z);
  if (r > 1.0f) {
    x /= r;
    y /= r;
    z /= r;
  }
  const size_t count = std::min(speakers.size(), gains.size());
  for (size_t i = 0; i < count; ++i) {
    const TALVENPosition& s = speakers[i];
    const float dx = x - s.x, dy = y - s.y, dz = z - s.z;
    gains[i] = 1.0f / std::pow(std::sqrt(blur * blur + dx * dx + dy * dy + dz * dz), power);
  }
  // Cut zones: a source near the edge of a zone fades out the speakers on the
  // far side of that axis, so it cannot leak across the listener.
  constexpr float pi = 3.1415925f;
  const float softStart = std::clamp(cuts.softStart, 0.1f, 0.99f);
  const float widths[3] = {cuts.x, cuts.y, cuts.z};
  const float coords[3] = {x, y, z};
  for (int axis = 0; axis < 3; ++axis) {
    const float W = widths[axis];
    if (!(W > 0.0f)) continue;
    const float c = coords[axis];
    const float h = std::fabs(c);
    if (!(h > W * softStart)) continue;
    const float f =
        h >= W ? 0.0f : std::cos((h - W * softStart) / (W - W * softStart) * (pi / 2.0f));
    if (!(f < 1.0f)) continue;
    for (size_t i = 0; i < count; ++i) {
      const float sc = axis == 0 ? speakers[i].x : axis == 1 ? speakers[i].y : speakers[i].z;
      if (std::fabs(sc) <= 0.05f) continue;
      const bool across = c > 0.0f ? sc <= 0.0f : sc > 0.0f;
      if (across) gains[i] *= f;
    }
  }
  float sum = 0.0f;
  for (size_t i = 0; i < count; ++i) sum += gains[i] * gains[i];
  const float scale = sum > 0.0f ? 1.0f / std::sqrt(sum) : 0.0f;
  for (size_t i = 0; i < count; ++i) gains[i] *= scale;
}

void sortRigSpeakersByChannel(std::vector<TALVENRigSpeaker>& rig) {
  std::stable_sort(rig.begin(), rig.end(), [](const TALVENRigSpeaker& a, const TALVENRigSpeaker& b) {
    return a.channel < b.channel;
  });
}
