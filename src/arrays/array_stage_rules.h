#pragma once
// What the array stage view draws, as plain numbers: the sketch of a turned
// array seen from the front and a little above. A point (x, y, z) in units of
// the sphere's radius lands at cx + m·x, cy - m·y + 0.28·m·z on the screen
// (points, y down), with the centre (cx, cy) at the middle of the canvas and
// m = 0.3 · min(width, height). Plain C++; any thread.
#include "arrays/mic_array.h"

#include <optional>
#include <string>
#include <vector>

struct TALVENStagePoint {
  double x = 0, y = 0;
};

// One capsule's mark, in drawing order.
struct TALVENStageDot {
  enum class Shape { circle, square };  // the square marks channel 1 of a documented array
  enum class Tone { dim, accent, red };
  int index = 0;  // channel index from 0
  TALVENStagePoint centre;
  double size = 0;  // the circle's radius, the square's half side
  Shape shape = Shape::circle;
  Tone tone = Tone::dim;
  double opacity = 1;
  bool ring = false;  // the highlight ring, size + 4 around the centre, drawn first
  std::string label;  // "#1", "#2" or empty
};

struct TALVENStageSketch {
  TALVENStagePoint centre;
  double radius = 0;                          // m, the sphere outline's radius
  std::vector<TALVENStagePoint> floorRing;    // closed polyline, 49 points
  TALVENStagePoint frontFrom, frontTo;        // the front mark on the floor
  TALVENStagePoint frontText;                 // centre of the "arr_front" text
  TALVENStagePoint stemEnd;                   // the stem runs from the centre to here
  std::vector<TALVENStageDot> dots;           // back to front
};

// Distance of a capsule label's centre above its dot's top, points.
inline constexpr double kStageLabelGap = 9;
// How much larger the highlight ring is than its dot, points.
inline constexpr double kStageRingGap = 4;

// levels: one linear level per channel (missing ones are 0); highlight: the
// channel to ring, or none.
TALVENStageSketch stageSketch(const TALVENMicArray& array, double yaw, double pitch, double roll,
                              const std::vector<float>& levels, std::optional<int> highlight, double width,
                              double height);
