#pragma once
// What the floating transport reads from the object mixer at each redraw and
// the calls its controls make into the mixer, its transport, its output engine,
// the playback engine and the live loudness meter. The composition root fills
// them with the shared objects; tests hand in their own. Main thread.
#include "mixer/output_engine.h"

#include <cstdint>
#include <functional>
#include <vector>

struct TransportReading {
  bool playing = false;
  int64_t playheadFrame = 0;     // frames at 48 kHz
  double anchorWall_s = 0.0;     // when the render thread last moved the playhead (media clock)
  int64_t objectsCreated = 0;    // objects the mixer was ever given
  int64_t contentEndFrame = 0;   // frames at 48 kHz
  float peak = 0.0f;             // largest output channel peak, linear
};

struct TransportServices {
  std::function<TransportReading()> read;
  // Seconds of the clock the render thread stamps anchorWall_s with.
  std::function<double()> clock;
  // The playback engine loads its tracks into the mixer (without playing).
  std::function<void()> feed;
  std::function<void()> play, pause, stop;
  std::function<void(int64_t frame)> seek;
  // The output engine's device list (devices with outputs) and its log of every device.
  std::function<std::vector<TALVENOutputDevice>()> outputDevices;
  std::function<void()> logOutputDevices;
  // The engine rewrites its speaker matrix after the output mute changed.
  std::function<void()> applySpeakerMatrix;
  std::function<void()> resetLoudness;
  // What the output's warning chip shows: no audio server, a rig wider than the device.
  std::function<TALVENOutputCondition()> outputCondition;
};
