/*
 * Flattens a scene into a list of output channels and works out how long its renders last, so that
 * they agree on both.
 */
#include "formats/render/channel_map.h"

std::vector<TALVENADMChannelMap> channelMap(const TALVENNeutralScene& scene) {
  std::vector<TALVENADMChannelMap> map;
  for (size_t e = 0; e < scene.elements.size(); ++e) {
    // The map's size so far is the next output channel: elements with two and one channels give
    // outputs 0, 1, 2 with slots 0, 1, 0.
    const auto& channels = scene.elements[e].audio.channels;
    for (size_t slot = 0; slot < channels.size(); ++slot)
      map.push_back({static_cast<int>(map.size()), channels[slot], static_cast<int>(e), static_cast<int>(slot)});
  }
  return map;
}

double renderLength(const TALVENNeutralScene& scene) {
  // Starting at the floor and taking only larger values passes over a NaN.
  double length = 0.001;
  const auto consider = [&length](double seconds) {
    if (seconds > length) length = seconds;
  };
  consider(scene.meta.duration);
  // With a duration of 10 s, a clip starting at 8 s and lasting 4 s stretches the render to 12 s.
  for (const auto& element : scene.elements) {
    if (element.audio.clipLen > 0) consider(element.audio.startOffset + element.audio.clipLen);
    for (const auto& key : element.trajectory) consider(key.time);
  }
  return length;
}
