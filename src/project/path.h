#pragma once
// Motion paths: hand-drawn routes through the room. A path is a list of nodes;
// the object waits at each node for its hold time, then travels to the next node
// in the node's travel time along a straight or arc leg, with per-node easing and
// corner shaping. Positions are room units (x right, y up, z front), times
// seconds; a node's hold and travel may be counted in beats of the tempo the
// caller passes. Position arithmetic is 32-bit.
//
// Plain values and pure functions, any thread. The path dictionary (path files
// and spatial.json) is read and written in path_dictionary.cpp.
#include "core/keyframe.h"
#include "core/neutral_scene.h"
#include "project/ids.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct TALVENPathNode {
  std::string id = newPathNodeID();
  float x = 0, y = 0, z = 0;
  double hold = 0;      // wait at the node before leaving, in `unit`
  double travel = 1.0;  // the leg from this node to the next, in `unit`
  std::string unit = "sec";       // "beats" counts hold and travel in beats; anything else seconds
  std::string way = "line";       // shape of the leaving leg: "arc", else a line
  std::string ease = "lin";       // easing of the leaving leg: "in", "out", "inout", else linear
  float arcRadius = 1.0f;         // room units
  std::string arcAxis = "y";      // "x", "y" or "z": the arc lies in a plane across it
  float arcAngle = 0;             // rotation of the arc's plane about the chord, degrees
  bool arcFlip = false;           // centre on the other side
  std::string corner = "sharp";   // "round", "ease", "overshoot", "snap", else sharp
  float cornerRadius = 0.4f;      // size of a round corner, room units
  float cornerAmount = 0.3f;      // share of the leg shaped by ease, overshoot and snap corners

  TALVENPosition position() const { return {x, y, z}; }
  friend bool operator==(const TALVENPathNode&, const TALVENPathNode&) = default;
};

// When a node is reached and left, in seconds from the path start.
struct TALVENPathNodeTimes {
  size_t index = 0;
  double arrive = 0, hold = 0, depart = 0;
  double travel = 0;  // the leaving leg; 0 for the last node of a path that does not loop
  friend bool operator==(const TALVENPathNodeTimes&, const TALVENPathNodeTimes&) = default;
};

struct TALVENPathSample {
  double time = 0;  // seconds
  TALVENPosition position;
};

struct TALVENPath {
  using Nodes = std::vector<TALVENPathNode>;

  // The most nodes a path read from a file may have: more is a broken or
  // hostile file (a few bytes a node), which would take the editor minutes.
  static constexpr size_t maxNodes = 10'000;

  std::string id = newPathID();
  std::string name;
  bool loop = false;  // after the last node the object travels back to the first, and the path repeats
  Nodes nodes;        // node i's travel is the leg to node i + 1; the last node's closes the loop

  friend bool operator==(const TALVENPath&, const TALVENPath&) = default;

  // Seconds per beat at a tempo: 60 / max(bpm, 1).
  static double secondsPerBeat(double bpm);
  // Total time of one pass: every hold, every leg but the closing one unless the path loops.
  static double duration(bool loop, const Nodes& nodes, double bpm);
  static std::vector<TALVENPathNodeTimes> nodeStartTimes(bool loop, const Nodes& nodes, double bpm);
  // Where the object is at time t (seconds): a looping path repeats; one that
  // does not stays at its first node before 0 and at its last node after the end.
  static TALVENPosition position(bool loop, const Nodes& nodes, double time, double bpm);
  // Every 0.1 s from 0 to the duration, each time moved by timeOffset; empty for
  // fewer than 2 nodes or no duration.
  static std::vector<TALVENPathSample> sample(bool loop, const Nodes& nodes, double bpm, double timeOffset);
  // Trajectory keys every 1 / max(rate, 1) s with gain 0 dB; empty as sample().
  static std::vector<TALVENNeutralKey> sampleAtRate(bool loop, const Nodes& nodes, double bpm, double rate_hz);
  // Minimum and maximum corner of the nodes' bounding box; the origin twice for no nodes.
  static std::pair<TALVENPosition, TALVENPosition> extent(const Nodes& nodes);
  // The path with every hold and travel scaled so that it lasts `seconds`;
  // unchanged when either length is 0.001 s or less.
  static TALVENPath fittedToDuration(const TALVENPath& path, double seconds, double bpm);

  // The path dictionary (path files, exported files, a track's "path" entry):
  // written with the marker "tlvpath" 1, name, loop and one object per node.
  static nlohmann::json toDictionary(const std::string& name, bool loop, const Nodes& nodes);
  // None unless the marker key is present and "nodes" is a non-empty list of
  // at most maxNodes objects. The path and its nodes get fresh ids; other
  // values fall back to their defaults where absent, mistyped or out of range.
  static std::optional<TALVENPath> fromDictionary(const nlohmann::json& dictionary);
};

// The point of an arc leg from start to end at progress 0 … 1: a circle of the
// given radius (at least half the chord) in the plane across `axis`, that plane
// turned by angle_deg about the chord; `flip` puts the centre on the other side.
// A chord of 0.00001 or less gives the start; a half circle a straight leg.
TALVENPosition arcPoint(const std::string& axis, bool flip, TALVENPosition start, TALVENPosition end, float progress,
                        float radius, float angle_deg);
