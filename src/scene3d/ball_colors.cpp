/*
 * Picks a ball's colour, its change key and its pumping by first asking whether the id is a
 * deck's: deck ids go to the deck rules, with a fallback when a rule gives no answer, and other
 * ids go to the settings.
 */
#include "scene3d/ball_colors.h"

#include "app/color_hex.h"
#include "core/settings_mirrors.h"

#include <QColor>
#include <QString>

#include <algorithm>
#include <cmath>

namespace {

bool ofDeck(const std::string& id) { return deckBallRules.owns(id).value_or(false); }

}  // namespace

TALVENColor sceneColor(const QColor& colour) {
  return {colour.redF(), colour.greenF(), colour.blueF(), colour.alphaF()};
}

TALVENColor deckObjectColor(const std::string& id, TALVENColor base, float level) {
  if (ofDeck(id)) return deckBallRules.color(id, base, level).value_or(base);
  if (ballColorModeDefault == "single") return sceneColor(nsColorFromHex(QString::fromStdString(ballColorHexDefault)));
  if (ballColorModeDefault == "level") return sceneColor(levelColor(level));
  return base;
}

std::string deckObjectColorKey(const std::string& id, float level) {
  if (ofDeck(id)) return deckBallRules.colorKey(id, level).value_or(std::string{});
  if (ballColorModeDefault == "level") {
    // NaN counts as full level, since clamp would pass it on and converting it to an integer is
    // undefined. A level of 0.52 gives "l10", and 1 gives "l20".
    const double x = std::isnan(level) ? 1.0 : std::clamp(double(level), 0.0, 1.0);
    return "l" + std::to_string(int64_t(std::floor(20 * x)));
  }
  return ballColorModeDefault + ballColorHexDefault;
}

bool deckObjectPumps(const std::string& id) {
  if (ofDeck(id)) return deckBallRules.pumps(id).value_or(true);
  return ballPumpOn.load(std::memory_order_relaxed);
}
