#pragma once
// The heat map's arithmetic without its widget: where the speakers stand in the
// top view, how the levels the mixer reports build up the per-channel heat
// (peak hold) and the accumulated energy, the value and colour of a speaker,
// the drawing's scale and rings, and the interpolated field. Main thread.
#include "core/package_types.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <vector>

// A speaker in the top view: its channel index (channel − 1) and its x and z;
// the speaker's height is not drawn.
struct HeatmapSpot {
  int index = 0;
  float x = 0, z = 0;
  QString name;
  friend bool operator==(const HeatmapSpot&, const HeatmapSpot&) = default;
};

// One spot per rig speaker in list order; an empty rig gives L and R slightly
// in front of the listener. A speaker whose channel lies outside 1 … 64 has no
// output to glow with, so it gets no spot.
std::vector<HeatmapSpot> rigSpeakerSpots(const std::vector<TALVENRigSpeaker>& rig);

// What the map has gathered since its window opened.
struct HeatmapState {
  std::vector<float> heat;   // per channel, linear level with peak hold
  std::vector<float> accum;  // per channel, sum of normalised levels since the last reset
  int64_t fieldTick = 0;     // counts level updates
};

enum class HeatmapMode { rt, accum };
enum class HeatmapStyle { circles, fields };

// 0 at or below 1e-7, else the level in dB mapped from −60 … 0 dB to 0 … 1.
float heatmapNormalised(float level);
// One report of the output levels (index = channel − 1): the heat holds its
// peaks falling by 4 % per report, the accumulated energy grows.
void heatmapUpdate(HeatmapState& state, const std::vector<float>& levels);
// The value 0 … 1 of channel index k: in "accum" relative to the loudest channel.
float heatValue(const HeatmapState& state, HeatmapMode mode, int k);
// The blue-cyan-green-yellow-red ramp of a value (clamped to 0 … 1).
QColor heatColor(float t);

// The largest |x| or |z| of the spots, 1 without spots, at least 0.1.
float heatmapExtent(const std::vector<HeatmapSpot>& spots);
// Points per unit in a canvas of width × height for that extent.
double heatmapScale(double width, double height, float extent);
// Radii (units) of the distance rings.
std::vector<float> heatmapRings(float extent);
// Radius in points of a speaker's glow of value v.
inline double heatCircleRadius(float v) { return 70.0 * v + 18.0; }

// The field's samples per side and the value below which nothing is drawn.
inline constexpr int kHeatmapGrid = 44;
inline constexpr float kHeatmapVisible = 0.02f;
// The inverse-distance mean of the spot values at kHeatmapGrid² sample points
// (row-major, row 0 at the top) over a canvas of width × height at `scale`
// points per unit; all 0 without spots.
std::vector<float> heatmapField(const std::vector<HeatmapSpot>& spots, const std::vector<float>& values, double width,
                                double height, double scale);

// A speaker's glow in style "circles": its spot, value and radius in points.
struct HeatmapGlow {
  HeatmapSpot spot;
  float value = 0;
  double radius = 0;
};
// The glows of the spots whose value (values[i] for spots[i]) is above kHeatmapVisible.
std::vector<HeatmapGlow> heatmapGlows(const std::vector<HeatmapSpot>& spots, const std::vector<float>& values);
