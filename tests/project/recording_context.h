#pragma once
// A project context for tests: private tables (as a detached project has),
// attached behaviour (session folder, timers) on a manual clock, an engine
// that counts as prepared when the test says so, and recorders on the calls the
// project makes. Header only.
#include "manual_clock.h"
#include "project/edit_context.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct ContextRecorder {
  std::shared_ptr<ManualEditClock> clock = std::make_shared<ManualEditClock>();
  bool prepared = false;               // the engine's prepared package, as the project sees it
  std::vector<std::vector<TALVENMovement>> movements;  // lists handed to the engine, in order
  std::vector<double> movementTimes;   // clock seconds of each hand-over
  std::vector<WorldPhysicsState> physics;
  std::vector<std::pair<std::string, float>> reverbs;
  int positionPushes = 0;
  int bedRoutings = 0;
  std::vector<std::string> selections;
  std::vector<std::string> readAheads;  // "read <folder> <files stamped>" and "drop", in order
  std::optional<TALVENAutoReverb> roomReverb;  // what the room answers

  EditProjectContext context() {
    EditProjectContext c = makeDetachedEditContext();
    c.attached = true;
    c.clock = clock;
    c.player.playerPrepared = &prepared;
    c.engine.setMovements.fill([this](std::vector<TALVENMovement> list) {
      movements.push_back(std::move(list));
      movementTimes.push_back(clock->seconds());
    });
    c.engine.routeBeds.fill([this] { ++bedRoutings; });
    c.engine.readAheadTracks.fill([this](const std::string& folder, const TALVENFolderStamp& stamp) {
      readAheads.push_back("read " + folder + " " + std::to_string(stamp.files.size()));
    });
    c.engine.dropReadAhead.fill([this] { readAheads.emplace_back("drop"); });
    c.world.setPhysics.fill([this](const WorldPhysicsState& s) { physics.push_back(s); });
    c.world.autoReverbFromRoom.fill(
        [this](const std::string&, const std::string&, bool, double, double, double, double) { return roomReverb; });
    c.world.setReverb.fill([this](const std::string& preset, float mix) { reverbs.emplace_back(preset, mix); });
    c.mixer.pushAllObjectPositions.fill([this] { ++positionPushes; });
    c.callbacks.selectionChanged.fill([this](const std::string& id) { selections.push_back(id); });
    return c;
  }
};
