/*
 * Stores each connection in two mirrored maps, by source bus and by input bus, which must change
 * together. connect frees both ends before it enters the new pair, so a bus holds one connection
 * at most. The maps keep bare pointers, which is why nodes are attached, and thereby owned, first.
 */
#include "engine/audio_graph.h"

#include <algorithm>
#include <cassert>

TALVENAudioGraph::TALVENAudioGraph(TALVENGraphFormat outputFormat)
    : outputFormat_(outputFormat),
      output_(std::make_shared<TALVENGraphNode>(TALVENGraphNode::Kind::output)),
      mainMixer_(std::make_shared<TALVENGraphNode>(TALVENGraphNode::Kind::mainMixer)) {
  TALVENGraphFormat mainFormat = outputFormat;
  mainFormat.layoutTag = 0;
  connect(*mainMixer_, *output_, mainFormat, 0, 0);
}

void TALVENAudioGraph::attach(std::shared_ptr<TALVENGraphNode> node) {
  if (node && !knows(*node)) {
    // The pointer is taken before the move, which leaves node empty.
    attached_.insert(node.get());
    nodes_.push_back(std::move(node));
  }
}

bool TALVENAudioGraph::isAttached(const TALVENGraphNode& node) const { return attached_.contains(&node); }

bool TALVENAudioGraph::knows(const TALVENGraphNode& node) const {
  return &node == output_.get() || &node == mainMixer_.get() || isAttached(node);
}

void TALVENAudioGraph::disconnectSource(const Bus& source) {
  const auto existing = bySource_.find(source);
  if (existing == bySource_.end()) return;
  const Connection& c = existing->second;
  // source may refer to the very entry erased here, as when connect passes feeding->second, so it
  // is not read afterwards.
  byInput_.erase({c.to, c.toBus});
  uint32_t& free = freeInputFrom_[c.to];
  // No bus below this mark is free. With 0 to 2 in use the mark is 3; freeing 1 lowers it to 1,
  // and the next connection takes 1.
  free = std::min(free, c.toBus);
  bySource_.erase(existing);
}

void TALVENAudioGraph::connect(const TALVENGraphNode& from, const TALVENGraphNode& to,
                               const TALVENGraphFormat& format, uint32_t fromBus,
                               std::optional<uint32_t> toBus) {
  assert(knows(from) && knows(to));
  // A source bus feeds one place: connecting it again moves it.
  disconnectSource({&from, fromBus});
  uint32_t bus = 0;
  if (toBus) {
    bus = *toBus;
    if (const auto feeding = byInput_.find({&to, bus}); feeding != byInput_.end()) disconnectSource(feeding->second);
  } else {
    bus = freeInputFrom_[&to];
    while (byInput_.contains({&to, bus})) ++bus;
    // Buses taken by explicit number do not move the mark; the search above steps over them.
    freeInputFrom_[&to] = bus + 1;
  }
  bySource_[{&from, fromBus}] = {&from, fromBus, &to, bus, format};
  byInput_[{&to, bus}] = {&from, fromBus};
}

const TALVENAudioGraph::Connection* TALVENAudioGraph::connectionFrom(const TALVENGraphNode& from,
                                                                     uint32_t fromBus) const {
  const auto found = bySource_.find({&from, fromBus});
  return found == bySource_.end() ? nullptr : &found->second;
}

std::vector<const TALVENGraphNode*> TALVENAudioGraph::pathFrom(const TALVENGraphNode& from) const {
  std::vector<const TALVENGraphNode*> path{&from};
  // Every connection is followed at most once, so a cycle cannot hang the walk.
  for (size_t steps = 0; steps < bySource_.size(); ++steps) {
    // Follows output bus 0 only. In a cycle the path repeats nodes until the step limit ends it.
    const Connection* next = connectionFrom(*path.back());
    if (next == nullptr) break;
    path.push_back(next->to);
  }
  return path;
}
