#pragma once
// The playback engine's own audio graph as plain data: nodes with their
// parameters, the connections between them with their formats, and a prepared
// flag. The graph is built and adjusted like a platform audio engine (attach,
// connect, prepare) but never started and never rendered: all sound of a
// package comes from the voice mixer, which the engine feeds. The graph keeps
// what the track setters and the speaker controls act on, so that the state
// can be inspected. Main thread only.
#include "core/keyframe.h"
#include "core/matrix_mixer.h"
#include "core/spatial_sections.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// A standard format: deinterleaved 32-bit float at a rate; layoutTag 0 means no
// explicit channel layout.
using TALVENGraphFormat = TALVENDiscreteFormat;

struct TALVENGraphNode {
  enum class Kind { output, mainMixer, environment, reverb, player, timePitch, mixer, matrix };
  explicit TALVENGraphNode(Kind k) : kind(k) {}
  virtual ~TALVENGraphNode() = default;
  const Kind kind;
};

// The first node of a track chain. Nothing ever schedules audio on it.
struct TALVENPlayerNode : TALVENGraphNode {
  TALVENPlayerNode() : TALVENGraphNode(Kind::player) {}
};

struct TALVENTimePitchNode : TALVENGraphNode {
  TALVENTimePitchNode() : TALVENGraphNode(Kind::timePitch) {}
  float pitchCents = 0;
};

enum class TALVENRenderingAlgorithm { platformDefault, hrtf, sphericalHead, equalPowerPanning };

// The last node of a track chain: its output volume and, when it feeds the
// environment, its place in the environment's space (z toward the back).
struct TALVENMixerNode : TALVENGraphNode {
  TALVENMixerNode() : TALVENGraphNode(Kind::mixer) {}
  float outputVolume = 1.0f;
  TALVENPosition position;
  TALVENRenderingAlgorithm renderingAlgorithm = TALVENRenderingAlgorithm::platformDefault;
};

// Exponential distance attenuation (the only model the engine sets).
struct TALVENDistanceAttenuationSettings {
  float referenceDistance = 0;
  float maximumDistance = 0;
  float rolloffFactor = 0;
  friend bool operator==(const TALVENDistanceAttenuationSettings&,
                         const TALVENDistanceAttenuationSettings&) = default;
};

// The 3D mixing node of spatial tracks. Without settings of its own it keeps
// the platform's distance attenuation.
struct TALVENEnvironmentNode : TALVENGraphNode {
  TALVENEnvironmentNode() : TALVENGraphNode(Kind::environment) {}
  std::optional<TALVENDistanceAttenuationSettings> distanceAttenuation;
};

struct TALVENReverbNode : TALVENGraphNode {
  TALVENReverbNode() : TALVENGraphNode(Kind::reverb) {}
  std::optional<TALVENReverbRoom> factoryPreset;  // none until one is selected
  float wetDryMix = 0;                              // percent, 0 … 100
};

// The speaker matrix: the matrix mixer unit's gains, attached as one node.
struct TALVENMatrixNode : TALVENGraphNode {
  explicit TALVENMatrixNode(std::shared_ptr<TALVENMatrixMixerUnit> u)
      : TALVENGraphNode(Kind::matrix), unit(std::move(u)) {}
  std::shared_ptr<TALVENMatrixMixerUnit> unit;
};

class TALVENAudioGraph {
 public:
  struct Connection {
    const TALVENGraphNode* from = nullptr;
    uint32_t fromBus = 0;
    const TALVENGraphNode* to = nullptr;
    uint32_t toBus = 0;
    TALVENGraphFormat format;
  };

  // The output node takes the given format on its input bus 0: the channels of
  // the device the program plays on, at its rate.
  explicit TALVENAudioGraph(TALVENGraphFormat outputFormat);

  const TALVENGraphNode& outputNode() const { return *output_; }
  const TALVENGraphNode& mainMixerNode() const { return *mainMixer_; }
  const TALVENGraphFormat& outputFormat() const { return outputFormat_; }

  // Keeps the node in the graph until the graph is released.
  void attach(std::shared_ptr<TALVENGraphNode> node);
  bool isAttached(const TALVENGraphNode& node) const;

  // Connects an output bus of one node to an input bus of another, replacing what
  // either bus was connected to. Without a target bus the next free input bus of
  // `to` is taken. Both nodes must be attached (or be the graph's own).
  void connect(const TALVENGraphNode& from, const TALVENGraphNode& to, const TALVENGraphFormat& format,
               uint32_t fromBus = 0, std::optional<uint32_t> toBus = std::nullopt);

  // The connection leaving a node's output bus; none when it is not connected.
  const Connection* connectionFrom(const TALVENGraphNode& from, uint32_t fromBus = 0) const;
  // The nodes a chain of single connections passes through from a node, the
  // node itself first, until a node with no outgoing connection.
  std::vector<const TALVENGraphNode*> pathFrom(const TALVENGraphNode& from) const;

  // Marks the graph ready to run. It is never started.
  void prepare() { prepared_ = true; }
  bool isPrepared() const { return prepared_; }

 private:
  bool knows(const TALVENGraphNode& node) const;

  // A bus of a node: (node, bus number).
  using Bus = std::pair<const TALVENGraphNode*, uint32_t>;
  void disconnectSource(const Bus& source);

  TALVENGraphFormat outputFormat_;
  std::shared_ptr<TALVENGraphNode> output_;
  std::shared_ptr<TALVENGraphNode> mainMixer_;
  std::vector<std::shared_ptr<TALVENGraphNode>> nodes_;
  std::unordered_set<const TALVENGraphNode*> attached_;
  // Indexed both ways, so that a package of thousands of tracks builds its
  // graph in n log n: the connection of each source bus, the source bus feeding
  // each input bus, and per node the lowest input bus that may be free.
  std::map<Bus, Connection> bySource_;
  std::map<Bus, Bus> byInput_;
  std::unordered_map<const TALVENGraphNode*, uint32_t> freeInputFrom_;
  bool prepared_ = false;
};
