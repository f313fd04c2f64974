// Where an object on a motion path is: the walk over holds and legs, easing,
// corner shaping and arc legs. All position arithmetic is 32-bit float.
#include "project/path.h"

#include "project/path_time.h"

#include <algorithm>
#include <cmath>

namespace {

// The constant these curves were tuned with: π rounded to 3.1415925.
constexpr float kPi = 3.1415925f;
constexpr float kOvershoot = 0.35f;  // how far past the node an overshoot corner swings, as a share of R

using Vec = TALVENPosition;

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator-(Vec a) { return {-a.x, -a.y, -a.z}; }
Vec operator*(Vec a, float k) { return {a.x * k, a.y * k, a.z * k}; }
Vec operator/(Vec a, float k) { return {a.x / k, a.y / k, a.z / k}; }
float pathDot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float length(Vec a) { return std::sqrt(pathDot(a, a)); }
Vec normalized(Vec a) { return a / length(a); }

// v turned about the unit axis k by theta radians (Rodrigues' rotation formula).
Vec rotated(Vec v, Vec k, float theta) {
  const float c = std::cos(theta), s = std::sin(theta);
  return v * c + cross(k, v) * s + k * (pathDot(k, v) * (1 - c));
}

float eased(const std::string& ease, float p) {
  if (ease == "in") return p * p;
  if (ease == "out") return 1 - (1 - p) * (1 - p);
  if (ease == "inout") return p * p * (3 - 2 * p);
  return p;
}

// The share of the leg a corner shapes: at most one half; none at 0.001 or less.
std::optional<float> cornerShare(float amount) {
  if (!(amount > 0.001f)) return std::nullopt;
  return amount >= 0.5f ? 0.5f : amount;
}

bool shapesOnLeaveOrArrive(const std::string& corner) { return corner != "sharp" && corner != "round"; }

// The corner of the node the leg leaves, applied at the leg's start.
float leavingCorner(const TALVENPathNode& a, float q) {
  const std::optional<float> share = cornerShare(a.cornerAmount);
  if (!share || q >= *share) return q;
  const float j = *share;
  if (a.corner == "ease") return j * (q / j) * (q / j);
  if (a.corner == "snap") return 0;  // waits at the node for the first share of the leg
  return q;
}

// The corner of the node the leg arrives at, applied at the leg's end.
float arrivingCorner(const TALVENPathNode& b, float q) {
  const std::optional<float> share = cornerShare(b.cornerAmount);
  if (!share) return q;
  const float r = *share;
  if (!(q > 1 - r)) return q;
  if (b.corner == "ease") {
    const float u = 1 - (q - (1 - r)) / r;
    return 1 - r + r * (1 - u * u);
  }
  if (b.corner == "overshoot")  // passes the node and swings back to it at the leg's end
    return (1 - r) + r * (1 + kOvershoot * std::sin(((q - (1 - r)) / r) * kPi));
  if (b.corner == "snap") return 1;
  return q;
}

// The point of the leg a → b at progress q, by a's way.
Vec legPoint(const TALVENPathNode& a, const TALVENPathNode& b, float q) {
  if (a.way == "arc") return arcPoint(a.arcAxis, a.arcFlip, a.position(), b.position(), q, a.arcRadius, a.arcAngle);
  return a.position() + (b.position() - a.position()) * q;
}

// The point of the leg from node i to the next at raw progress p.
Vec pathLegPoint(const TALVENPath::Nodes& nodes, size_t i, float p, double holdA_s, bool loop) {
  const size_t n = nodes.size();
  const TALVENPathNode& a = nodes[i];
  const TALVENPathNode& b = nodes[(i + 1) % n];
  float q = eased(a.ease, p);
  if (holdA_s <= 0 && shapesOnLeaveOrArrive(a.corner)) q = leavingCorner(a, q);
  // The arriving node's hold counts in its own unit: only its sign matters here.
  if (b.hold <= 0 && shapesOnLeaveOrArrive(b.corner)) q = arrivingCorner(b, q);
  Vec point = legPoint(a, b, q);

  // A round corner bends only the approach to b towards the next leg; that leg
  // itself starts at b.
  const bool bIsLast = i + 2 == n;
  if (b.hold <= 0 && b.corner == "round" && (!bIsLast || loop)) {
    const float chord = length(b.position() - a.position());
    float v = b.cornerRadius / std::max(chord, 0.001f);
    v = v < 0.49f ? std::max(v, 0.01f) : 0.49f;
    if (q > 1 - v) {
      const TALVENPathNode& c = nodes[(i + 2) % n];
      const float w = (q - (1 - v)) / v;
      const Vec m = legPoint(b, c, v * w);
      const float k = w * w * (3 - 2 * w);
      point = point + (m - point) * 0.5f * k;
    }
  }
  return point;
}

}  // namespace

TALVENPosition TALVENPath::position(bool loop, const Nodes& nodes, double time, double bpm) {
  if (nodes.empty()) return {};
  const double total = duration(loop, nodes, bpm);
  if (nodes.size() == 1 || !(total > 0)) return nodes.front().position();

  double t = loop ? std::fmod(time, total) : std::min(time, total);
  if (loop && t < 0) t += total;
  if (!(t >= 0)) t = 0;  // before the start, or not a number

  const double beat_s = secondsPerBeat(bpm);
  double clock = 0;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const TALVENPathNode& a = nodes[i];
    const double hold_s = pathtime::holdSeconds(a, beat_s);
    const double holdEnd = clock + hold_s;
    if (t < holdEnd) return a.position();
    if (i + 1 == nodes.size() && !loop) return a.position();
    const double travel_s = pathtime::travelSeconds(a, beat_s);
    const double legEnd = holdEnd + travel_s;
    if (travel_s > 0 && t < legEnd) {
      const float p = std::clamp(static_cast<float>((t - holdEnd) / travel_s), 0.0f, 1.0f);
      return pathLegPoint(nodes, i, p, hold_s, loop);
    }
    clock = legEnd;
  }
  return nodes.back().position();  // a looping time just past the last leg by rounding
}

TALVENPosition arcPoint(const std::string& axis, bool flip, TALVENPosition start, TALVENPosition end, float progress,
                        float radius, float angle_deg) {
  const Vec d = end - start;
  const float chord = length(d);
  if (chord <= 0.00001f) return start;
  const float half = chord / 2;
  const float rho = std::max(half, radius);
  const Vec u = d / chord;

  Vec a = axis == "x" ? Vec{1, 0, 0} : axis == "z" ? Vec{0, 0, 1} : Vec{0, 1, 0};
  // A chord (nearly) along the axis has no plane across it: turn to the next axis.
  if (std::fabs(pathDot(u, a)) > 0.98f) a = {a.z, a.x, a.y};
  Vec n = normalized(cross(u, a));
  if (angle_deg != 0) n = normalized(rotated(n, u, angle_deg * kPi / 180));
  if (flip) n = -n;

  const Vec centre = (start + end) / 2 - n * std::sqrt(rho * rho - half * half);
  const Vec e0 = normalized(start - centre);
  const Vec e1 = normalized(end - centre);
  const Vec w = cross(e0, e1);
  // A half circle (the radius does not exceed half the chord) has no single
  // plane either: the leg runs straight.
  if (length(w) < 0.00001f) return start + d * progress;
  const float phi = std::acos(std::min(pathDot(e0, e1), 1.0f));
  return centre + rotated(e0, normalized(w), phi * progress) * rho;
}
