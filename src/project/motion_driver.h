#pragma once
// The motion driver: once per tick of the mixer's time driver it works out
// where every spatial object of the project is, from its pattern, live path,
// reactions and modulation routes, and sends the position to the engine and to
// the two 3D views; it also pumps the space monitor's balls with the mixer's
// levels. The studio model calls it on every tick in every tab, with the
// project's tracks in the create tab and none elsewhere (then it still
// advances the reactive fades and pumps the balls the player places).
//
// It keeps which tracks it moved, so that a track it stops moving is handed
// back to the engine's keyframes once, and when each object last sounded.
// Positions are scene units (y up); motion arithmetic is 32-bit float. Main
// thread only; a tick allocates nothing once the stores hold their tracks.
#include "project/edit_context.h"
#include "project/edit_track.h"
#include "project/motion_react.h"
#include "project/motion_scene.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

class TALVENMotionDriver {
 public:
  // The context gives the player-state tables, the pattern and path stores,
  // the engine, the mixer's levels, the room and the release slot; the views
  // are the shared ones of the 3D scene folder.
  TALVENMotionDriver(EditProjectContext context, MotionTransactions& transactions, MotionSpaceMonitor& spaceMonitor);

  // The reactive runtime; the composition root fills these.
  TALVENMotionReactHooks react;

  // One tick: the tracks in list order (only "spatial_object" tracks move), the
  // main window's scene, the transport time (s), the stage tempo (bpm) and the
  // sample rate (Hz). A time or rate that is not finite moves nothing.
  void driveMotion(std::span<const EditTrack> tracks, MotionScene& scene, double time_s, double stageBPM,
                   double sampleRate);

  // Where the track's motion starts (time 0) with its motion switched on: a
  // path's first position as drawn, or the pattern's phase-0 position (a
  // stateful one as stored, taking no step) held to the track's bounds; none
  // otherwise.
  std::optional<TALVENPosition> motionStartPosition(const EditTrack& track, double stageBPM);

  // Forgets the pattern states, the moved tracks, the live-driven marks and the
  // ball mute and solo sets, then resets the reactive runtime. When each object
  // last sounded and the fade clock (lastFadeTickMS) are kept.
  void resetMotionState();

  const std::set<std::string, std::less<>>& motionMovedIDs() const { return motionMovedIDs_; }

 private:
  struct Tick;
  bool isAudible(const EditTrack& track, bool soloActive) const;
  bool moveTrack(const EditTrack& track, bool audible, Tick& tick);
  void releaseTrack(const EditTrack& track, bool audible, Tick& tick);
  void showOnMainScene(MotionObjectNode& node, const EditTrack& track, TALVENPosition at, float shown) const;
  void applySpreadHalo(MotionObjectNode& node, const std::string& trackId) const;

  EditProjectContext context_;
  MotionTransactions& transactions_;
  MotionSpaceMonitor& spaceMonitor_;

  std::set<std::string, std::less<>> motionMovedIDs_;
  std::map<std::string, double, std::less<>> motionLastAudible_;  // seconds of the project clock
  TALVENReactSnapshot snapshot_;
  std::vector<std::pair<const std::string*, float>> monitorLevels_;  // kept between ticks for its capacity
};
