/*
 * Holds the table of offered trigger keys and answers two questions about a key from its text
 * alone. Neither function consults the table, so a key outside it is shortened and classified by
 * the same rules.
 */
#include "react/trigger_keys.h"

#include <algorithm>

// The size is part of the type: an extra entry fails to compile, but a missing one would leave an
// empty key and symbol at the end.
const std::array<TlvTriggerCatalogueEntry, 32> triggerCatalogue{{
    {"session.beat", "metronome"},
    {"session.time", "clock"},
    {"session.loop", "repeat"},
    {"session.play", "play.fill"},
    {"sensor.touch", "hand.tap"},
    {"sensor.shake", "waveform.path"},
    {"sensor.pinch", "arrow.down.right.and.arrow.up.left"},
    {"sensor.tilt", "gyroscope"},
    {"sensor.tilt.left", "arrow.left"},
    {"sensor.tilt.right", "arrow.right"},
    {"sensor.tilt.up", "arrow.up"},
    {"sensor.tilt.down", "arrow.down"},
    {"sensor.head.left", "arrow.turn.up.left"},
    {"sensor.head.right", "arrow.turn.up.right"},
    {"sensor.head.up", "arrow.up.to.line"},
    {"sensor.head.down", "arrow.down.to.line"},
    {"sensor.orient.north", "location.north.fill"},
    {"sensor.orient.east", "location.north.line"},
    {"sensor.orient.south", "location.north.circle"},
    {"sensor.orient.west", "location.circle"},
    {"sensor.orient.deg", "safari"},
    {"env.noise", "mic.fill"},
    {"env.light", "sun.max.fill"},
    {"bio.hr", "heart.fill"},
    {"bio.hrv", "waveform.path.ecg"},
    {"bio.steps", "figure.walk"},
    {"bio.breath", "wind"},
    {"gps.speed", "speedometer"},
    {"gps.heading.deg", "location.north.line.fill"},
    {"gps.altitude", "mountain.2.fill"},
    {"gps.fence.venue", "mappin.and.ellipse"},
    {"app.custom", "app.badge"},
}};

std::string_view shortTriggerKey(std::string_view key) {
  // "sensor.tilt.left" becomes "tilt.left". The result is a view into the caller's text and lives
  // only as long as that does.
  for (const std::string_view prefix : triggerKeyPrefixes)
    if (key.starts_with(prefix)) return key.substr(prefix.size());
  return key;
}

bool isImpulseTrigger(std::string_view key) {
  // A prefix covers the whole branch, so "sensor.tilt" also takes in "sensor.tilt.left".
  static constexpr std::array<std::string_view, 5> valuePrefixes{"sensor.tilt", "sensor.head", "env.", "bio.",
                                                                 "gps.heading"};
  // These must match in full: "sensor.orient.deg" is a value key, while "sensor.orient.north"
  // beside it stays an impulse key.
  static constexpr std::array<std::string_view, 4> valueKeys{"sensor.orient.deg", "gps.speed", "gps.altitude",
                                                             "sensor.pinch"};
  const bool valuePrefix = std::ranges::any_of(valuePrefixes, [key](std::string_view p) { return key.starts_with(p); });
  return !valuePrefix && std::ranges::find(valueKeys, key) == valueKeys.end();
}
