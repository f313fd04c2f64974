// The monitors' periodic work, headless.
// Ear tick: one tick of the space monitor's ear mode that turns the listener
// (the yaw changes by more than the threshold every round), so every stored
// object position is sent again: the physics' push through the program's
// position hook into the voice mixer, which computes each object's gains. The
// mixer holds a voice for as many of the positions as it has slots; the rest
// are stored positions without a voice (the player's and DJ's extra keys).
// `period_share` is the tick's time as a share of its 50 ms period;
// `paced_share` is the share of the main thread the ticks take once the
// window's pacer lets them through (the same re-pan, ticks every 50 ms of a
// clock that also advances by the time each re-pan takes).
// Physics monitor: one 0.1 s tick over a project of 1,024 tracks in a box room
// (readout of every track, row texts and colours, room figures), as a share
// of its 100 ms period.
//   QT_QPA_PLATFORM=offscreen build/test/bench/scene3d/bench_scene3d_monitors
#include "core/player_queries.h"
#include "core/player_state.h"
#include "core/prefs.h"
#include "mixer/physics.h"
#include "mixer/physics_settings.h"
#include "mixer/voice_mixer.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "scene3d/physics_monitor_view.h"
#include "scene3d/space_monitor_logic.h"
#include "support/qt_bench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

namespace {

double secondsOf(const auto& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void EarTick(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TALVENVoiceMixer mixer;
  static const float silence[64] = {};
  int voices = 0;
  trackPositions.clear();
  for (int i = 0; i < count; ++i) {
    const std::string key = "trk_" + std::to_string(i);
    const float a = 0.01f * float(i);
    trackPositions[key] = {2.0f * std::cos(a), 0.3f, 2.0f * std::sin(a)};
    TALVENVoiceMixer::ObjectDescription sound;
    sound.playback.samples = silence;
    sound.playback.frameCount = 64;
    if (voices == i && mixer.addObject(key, sound)) ++voices;
  }
  pushAllObjectPositionsHook.fill([] { pushAllObjectPositions(); });
  engineSetPositionHook.fill([&mixer](const std::string& id, float x, float y, float z) { mixer.setPosition(id, x, y, z); });
  int64_t round = 0;
  double total_s = 0;
  EarTickPacer pacer;
  double clock_s = 0, paced_s = 0, nextTick_s = 0;
  for (auto _ : state) {
    const float cameraTurn = (round % 2 == 0) ? 3.5f : 0.5f;
    const double cost_s = secondsOf([&] { setListenerYaw(wrapEarYaw(cameraTurn)); });
    total_s += cost_s;
    ++round;
    // Timer ticks up to the next one the pacer lets through; that one re-pans.
    while (!pacer.due(nextTick_s)) nextTick_s += 0.05;
    clock_s = std::max(clock_s, nextTick_s);
    pacer.ran(clock_s, clock_s + cost_s);
    paced_s += cost_s;
    clock_s += cost_s;
    nextTick_s += 0.05;
  }
  pushAllObjectPositionsHook.clear();
  engineSetPositionHook.clear();
  trackPositions.clear();
  listenerYaw = 0;
  state.counters["voices"] = voices;
  state.counters["period_share"] = total_s / double(state.iterations()) / 0.05;
  state.counters["paced_share"] = paced_s / clock_s;
}
BENCHMARK(EarTick)->Arg(1024)->Arg(65'536)->Unit(benchmark::kMillisecond)->MinTime(1);

void PhysicsMonitorTick(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  EditProject edit(makeDetachedEditContext());
  edit.setWorldShape("box");
  EditTracks tracks(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    tracks[size_t(i)].number = i + 1;
    tracks[size_t(i)].name = "Object " + std::to_string(i + 1);
    const float a = 0.01f * float(i);
    trackPositions[tracks[size_t(i)].id] = {1.5f * std::cos(a), 0.2f, 1.5f * std::sin(a)};
  }
  edit.setTracks(tracks);
  roomShape = "box";
  roomWidthM = 10, roomDepthM = 8, roomHeightM = 4;
  worldEnabled = true;
  physicsDopplerOn = true;
  physicsDelayOn = true;
  PhysicsMonitorView view(edit, TALVENPrefs::shared());
  view.tickTimer()->stop();
  double total_s = 0;
  for (auto _ : state) total_s += secondsOf([&] { view.onTick(); });
  trackPositions.clear();
  worldEnabled = false;
  state.counters["period_share"] = total_s / double(state.iterations()) / 0.1;
}
BENCHMARK(PhysicsMonitorTick)->Arg(1024)->Unit(benchmark::kMillisecond)->MinTime(1);

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::runQtBenchmarks(argc, argv, [] { TALVENPrefs::shared(); });
}
