#include "engine/audio_graph.h"

#include <algorithm>
#include <cassert>
#include <set>

TALVENAudioGraph::TALVENAudioGraph(TALVENGraphFormat outputFormat)
    : outputFormat_(outputFormat),
      output_(std::make_shared<TALVENGraphNode>(TALVENGraphNode::Kind::output)),
      mainMixer_(std::make_shared<TALVENGraphNode>(TALVENGraphNode::Kind::mainMixer)) {
  TALVENGraphFormat mainFormat = outputFormat;
  mainFormat.layoutTag = 0;
  connections_.push_back({mainMixer_.get(), 0, output_.get(), 0, mainFormat});
}

void TALVENAudioGraph::attach(std::shared_ptr<TALVENGraphNode> node) {
  if (node && !knows(*node)) nodes_.push_back(std::move(node));
}

bool TALVENAudioGraph::isAttached(const TALVENGraphNode& node) const {
  return std::any_of(nodes_.begin(), nodes_.end(), [&](const auto& n) { return n.get() == &node; });
}

bool TALVENAudioGraph::knows(const TALVENGraphNode& node) const {
  return &node == output_.get() || &node == mainMixer_.get() || isAttached(node);
}

void TALVENAudioGraph::connect(const TALVENGraphNode& from, const TALVENGraphNode& to,
                               const TALVENGraphFormat& format, uint32_t fromBus,
                               std::optional<uint32_t> toBus) {
  assert(knows(from) && knows(to));
  // A source bus feeds one place: connecting it again moves it.
  std::erase_if(connections_, [&](const Connection& c) { return c.from == &from && c.fromBus == fromBus; });
  uint32_t bus = 0;
  if (toBus) {
    bus = *toBus;
    std::erase_if(connections_, [&](const Connection& c) { return c.to == &to && c.toBus == bus; });
  } else {
    std::set<uint32_t> taken;
    for (const Connection& c : connections_)
      if (c.to == &to) taken.insert(c.toBus);
    while (taken.contains(bus)) ++bus;
  }
  connections_.push_back({&from, fromBus, &to, bus, format});
}

const TALVENAudioGraph::Connection* TALVENAudioGraph::connectionFrom(const TALVENGraphNode& from,
                                                                     uint32_t fromBus) const {
  for (const Connection& c : connections_)
    if (c.from == &from && c.fromBus == fromBus) return &c;
  return nullptr;
}

std::vector<const TALVENGraphNode*> TALVENAudioGraph::pathFrom(const TALVENGraphNode& from) const {
  std::vector<const TALVENGraphNode*> path{&from};
  // Every connection is followed at most once, so a cycle cannot hang the walk.
  for (size_t steps = 0; steps < connections_.size(); ++steps) {
    const Connection* next = connectionFrom(*path.back());
    if (next == nullptr) break;
    path.push_back(next->to);
  }
  return path;
}
