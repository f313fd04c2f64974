#pragma once
// The 3D views as the motion driver sees them, recording what it does: balls
// of the main scene keep their last values, the space monitor and the
// transactions keep a log that clear() empties (keeping its capacity, so that
// a tick that is watched for allocations records without allocating). Header
// only; used by the tests and the benchmark.
#include "project/motion_scene.h"

#include <map>
#include <string>
#include <vector>

struct RecordingNode : MotionObjectNode {
  float spreadValue = 0;
  float haloScale = 1;
  bool haloShown = false;
  int spreadChanges = 0;
  TALVENPosition position;
  float volume = -1;  // -1: never updated
  int updates = 0;
  int transaction = -1;  // the transaction of the last update, counted from 0
  bool outside = false;
  const int* openTransaction = nullptr;

  float spread() const override { return spreadValue; }
  void setSpread(float s) override {
    spreadValue = s;
    ++spreadChanges;
  }
  void setHalo(float scale, bool shown) override {
    haloScale = scale;
    haloShown = shown;
  }
  void update(TALVENPosition p, float v) override {
    position = p;
    volume = v;
    ++updates;
    transaction = *openTransaction;
  }
  void setOutside(bool o) override { outside = o; }
};

struct RecordingViews : MotionScene, MotionSpaceMonitor, MotionTransactions {
  struct Move {
    std::string key;
    TALVENPosition position;
    int transaction;
  };
  struct Level {
    std::string key;
    float level;
    int transaction;
  };

  std::map<std::string, RecordingNode> nodes;
  bool monitorShown = false;
  std::vector<double> transactions;  // animation durations, in the order begun
  int open = -1;                     // the transaction open now; -1 none
  int commits = 0;
  std::vector<Move> moves;
  std::vector<Level> levels;

  RecordingNode& addNode(const std::string& id) {
    RecordingNode& node = nodes[id];
    node.openTransaction = &open;
    return node;
  }
  void clear() {
    transactions.clear();
    moves.clear();
    levels.clear();
    commits = 0;
  }

  MotionObjectNode* objectNode(const std::string& id) override {
    const auto it = nodes.find(id);
    return it != nodes.end() ? &it->second : nullptr;
  }
  bool visible() const override { return monitorShown; }
  void moveObject(const std::string& key, float x, float y, float z) override {
    moves.push_back({key, {x, y, z}, open});
  }
  void setObjectLevel(const std::string& key, float level) override { levels.push_back({key, level, open}); }
  void begin(double animation_s) override {
    transactions.push_back(animation_s);
    open = static_cast<int>(transactions.size()) - 1;
  }
  void commit() override {
    ++commits;
    open = -1;
  }
};
