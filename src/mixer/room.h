#pragma once
// The project's room ("world") around the listener: its geometry by shape,
// the containment test, Sabine reverberation time, the metrics of the project
// sheet, the automatic reverb chosen from the room and lengths in the user's
// unit. The room is centred on the listener at the origin: x width, y height
// (up), z depth; sizes in metres, object positions in scene units (× worldScale
// gives metres). Main thread only.
#include <nlohmann/json.hpp>

#include <atomic>
#include <optional>
#include <string>

// Half the room's largest extent in scene units, written each time the room
// nodes are built; the space monitor frames its camera by it.
inline std::atomic<double> roomExtent{0.0};

// Volume (m³), surface (m²) and diagonal (m) of a room shape. Shapes outside
// the table have no volume or surface and the cylinder's diagonal.
struct TALVENRoomBody {
  double volumeM3 = 0;
  double surfaceM2 = 0;
  double diagonalM = 0;
};
TALVENRoomBody roomBody(const std::string& shape, double radius, double width, double depth, double height);

// Mean absorption coefficient of a wall material ("hall", "room", "studio",
// "outdoor"; 0.25 for any other text).
double roomAbsorption(const std::string& material);

// True when an object at (x, y, z) scene units lies outside the current room
// (the world settings); never outside when there is no room. Walls count as inside.
bool isOutsideWorld(float x, float y, float z);

// Reverberation time in seconds by Sabine's formula, 0.161·V / (α·S); 0 when
// the volume or the absorption area is not above 0.
double roomRT60(const std::string& material, double volume, double surface);

// The metrics of the project sheet, keys in this order: "shape", "volume_m3",
// "surface_m2", "rt60_s", "material", "diagonal_m", "delay_max_s", "scale_m",
// "listener" {"x","y","z"} and "walls_m" (wall name → the listener's distance
// from it, negative outside).
nlohmann::ordered_json roomMetrics(const std::string& shape, const std::string& material, double radius,
                                   double width, double depth, double height, double listenerX,
                                   double listenerY, double listenerZ, double scale);

struct TALVENAutoReverb {
  std::string preset;  // "none", "smallRoom", "mediumRoom", "largeRoom", "mediumHall", "largeHall", "cathedral"
  float wetMix = 0;    // 0.1 ... 0.55
  friend bool operator==(const TALVENAutoReverb&, const TALVENAutoReverb&) = default;
};

// The reverb preset and wet mix a room calls for; none when the automatic
// reverb is off, there is no room, the physics is bypassed or the room has no
// reverberation time. Logs the choice when it changes.
std::optional<TALVENAutoReverb> autoReverbFromRoom(const std::string& shape, const std::string& material,
                                                   bool automaticReverbOn, double radius, double width,
                                                   double depth, double height);

// A length in metres shown in a unit ("mm", "cm", "m", "km", "in", "ft", "yd",
// "mi"; any other text shows metres): 0 to 3 decimals by size, a space and the unit.
std::string formatLength(const std::string& unit, double metres);
