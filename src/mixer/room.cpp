#include "mixer/room.h"

#include "core/log.h"
#include "core/number_text.h"
#include "mixer/physics_settings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string_view>

namespace {

bool isBox(const std::string& shape) { return shape == "box" || shape == "rect"; }


std::string& lastAutoReverbChoice() {
  static std::string choice;  // main thread
  return choice;
}

}  // namespace

TALVENRoomBody roomBody(const std::string& shape, double radius, double width, double depth, double height) {
  const double R = radius, W = width, D = depth, H = height;
  const double cylinderDiagonal = std::sqrt(4.0 * R * R + H * H);
  const double cylinderSurface = 2.0 * std::numbers::pi * R * R + 2.0 * std::numbers::pi * R * H;
  if (isBox(shape)) return {W * D * H, 2.0 * (W * D + W * H + D * H), std::sqrt(W * W + D * D + H * H)};
  if (shape == "sphere") return {4.1887902047863905 * R * R * R, 12.566370614359172 * R * R, 2.0 * R};
  if (shape == "cylinder" || shape == "circle") return {std::numbers::pi * R * R * H, cylinderSurface, cylinderDiagonal};
  if (shape == "hexagon") return {2.598076211353316 * R * R * H, cylinderSurface, cylinderDiagonal};
  if (shape == "octagon") return {2.8284271247461903 * R * R * H, cylinderSurface, cylinderDiagonal};
  return {0.0, 0.0, cylinderDiagonal};
}

double roomAbsorption(const std::string& material) {
  if (material == "hall") return 0.05;
  if (material == "room") return 0.25;
  if (material == "studio") return 0.45;
  if (material == "outdoor") return 0.95;
  return 0.25;
}

bool isOutsideWorld(float x, float y, float z) {
  if (!worldEnabled.load(std::memory_order_relaxed) || roomShape.empty()) return false;
  const double scale = worldScale.load(std::memory_order_relaxed);
  const double px = scale * x, py = scale * y, pz = scale * z;
  if (isBox(roomShape))
    return !(std::fabs(px) <= roomWidthM / 2 && std::fabs(py) <= roomHeightM / 2 &&
             std::fabs(pz) <= roomDepthM / 2);
  if (roomShape == "sphere") return !(std::sqrt(px * px + py * py + pz * pz) <= roomRadiusM);
  // Cylinders, and prisms tested as their circumscribed cylinder.
  return !(std::sqrt(px * px + pz * pz) <= roomRadiusM && std::fabs(py) <= roomHeightM / 2);
}

double roomRT60(const std::string& material, double volume, double surface) {
  const double area = roomAbsorption(material) * surface;  // m² of open window
  return volume > 0 && area > 0 ? 0.161 * volume / area : 0.0;
}

nlohmann::ordered_json roomMetrics(const std::string& shape, const std::string& material, double radius,
                                   double width, double depth, double height, double listenerX,
                                   double listenerY, double listenerZ, double scale) {
  const TALVENRoomBody body = roomBody(shape, radius, width, depth, height);
  nlohmann::ordered_json walls = nlohmann::ordered_json::object();
  const double axisDistance = std::sqrt(listenerX * listenerX + listenerZ * listenerZ);
  if (isBox(shape)) {
    walls["right"] = roundToDecimals(width / 2 - listenerX, 2);
    walls["left"] = roundToDecimals(width / 2 + listenerX, 2);
    walls["front"] = roundToDecimals(depth / 2 - listenerZ, 2);
    walls["back"] = roundToDecimals(depth / 2 + listenerZ, 2);
    walls["up"] = roundToDecimals(height / 2 - listenerY, 2);
    walls["down"] = roundToDecimals(height / 2 + listenerY, 2);
  } else {
    walls["radial"] = roundToDecimals(radius - axisDistance, 2);
    if (shape != "sphere") {
      walls["up"] = roundToDecimals(height / 2 - listenerY, 2);
      walls["down"] = roundToDecimals(height / 2 + listenerY, 2);
    }
  }
  nlohmann::ordered_json metrics = nlohmann::ordered_json::object();
  metrics["shape"] = shape;
  metrics["volume_m3"] = roundToDecimals(body.volumeM3, 2);
  metrics["surface_m2"] = roundToDecimals(body.surfaceM2, 2);
  metrics["rt60_s"] = roundToDecimals(roomRT60(material, body.volumeM3, body.surfaceM2), 3);
  metrics["material"] = material;
  metrics["diagonal_m"] = roundToDecimals(body.diagonalM, 2);
  metrics["delay_max_s"] = roundToDecimals(std::max(body.diagonalM, 0.0) / speedOfSoundMS, 3);
  metrics["scale_m"] = roundToDecimals(scale, 3);
  metrics["listener"] = {{"x", roundToDecimals(listenerX, 2)},
                         {"y", roundToDecimals(listenerY, 2)},
                         {"z", roundToDecimals(listenerZ, 2)}};
  metrics["walls_m"] = std::move(walls);
  return metrics;
}

std::optional<TALVENAutoReverb> autoReverbFromRoom(const std::string& shape, const std::string& material,
                                                   bool automaticReverbOn, double radius, double width,
                                                   double depth, double height) {
  if (!automaticReverbOn || shape.empty() || physicsBypass.load(std::memory_order_relaxed)) return std::nullopt;
  const TALVENRoomBody body = roomBody(shape, radius, width, depth, height);
  const double t = roomRT60(material, body.volumeM3, body.surfaceM2);
  if (!(t > 0)) return std::nullopt;
  std::string preset;
  if (t < 0.25) preset = "none";
  else if (t < 0.45) preset = "smallRoom";
  else if (t < 0.75) preset = "mediumRoom";
  else if (t < 1.2) preset = "largeRoom";
  else if (t < 1.8) preset = "mediumHall";
  else if (t < 3) preset = "largeHall";
  else preset = "cathedral";
  const float wet = static_cast<float>(0.1 + 0.45 * std::min(t / 3, 1.0));
  const float wetShown = std::round(wet * 100.0f) / 100.0f;
  const std::string choice = preset + "|" + talvenShortestText(wetShown);
  if (choice != lastAutoReverbChoice()) {
    lastAutoReverbChoice() = choice;
    talvenLog(TALVENLogLevel::info,
              "Auto-Hall: V=" + formatC("%.0f", std::trunc(body.volumeM3)) + " m³ RT60=" +
                  talvenShortestText(roundToDecimals(t, 2)) + " s -> " + preset + " @ " + talvenShortestText(wetShown));
  }
  return TALVENAutoReverb{preset, wet};
}

std::string formatLength(const std::string& unit, double metres) {
  struct Unit {
    std::string_view name;
    double metres;
  };
  static constexpr std::array<Unit, 8> units{{{"mm", 0.001}, {"cm", 0.01}, {"m", 1.0}, {"km", 1000.0},
                                              {"in", 0.0254}, {"ft", 0.3048}, {"yd", 0.9144},
                                              {"mi", 1609.344}}};
  Unit chosen{"m", 1.0};
  for (const Unit& u : units)
    if (u.name == unit) chosen = u;
  const double v = metres / chosen.metres;
  const double size = std::fabs(v);
  const int decimals = size >= 100 ? 0 : size >= 10 ? 1 : size >= 1 ? 2 : 3;
  return formatC("%.*f %.*s", decimals, v, static_cast<int>(chosen.name.size()), chosen.name.data());
}
