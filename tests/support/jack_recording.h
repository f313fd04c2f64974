#pragma once
// A JackRecorder recording while the test's own thread runs the program: the
// recording waits on a thread of its own and this thread turns the event
// loop, so that the main thread's timers, fades and hand-overs go on as in
// the running studio; and the planes written as the NumPy judges read them.
// Header only.
#include "support/jack_recorder.h"
#include "support/test_env.h"

#include <atomic>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace testenv {

// Records `seconds` from the first sound on: `begin` runs on this thread once
// the recorder listens (it may start the sound), `watch` at every turn of the
// event loop. Empty when the recording did not arrive.
inline std::optional<JackRecorder::Planes> recordWhileRunning(JackRecorder& recorder, double seconds,
                                                              const std::function<void()>& begin = {},
                                                              const std::function<void()>& watch = {}) {
  std::optional<JackRecorder::Planes> planes;
  std::atomic<bool> listening{false}, done{false};
  std::thread recording([&] {
    planes = recorder.record(static_cast<size_t>(seconds * 48000), [&] { listening = true; });
    done = true;
  });
  processEventsUntil([&] { return listening.load() || done.load(); }, 10000);
  if (begin) begin();
  processEventsUntil(
      [&] {
        if (watch) watch();
        return done.load();
      },
      static_cast<int>(recorder.safetyLimit.count() * 1000 + 10000));
  recording.join();
  return planes;
}

// The planes one after the other, 32-bit floats.
inline void writePlanes(const JackRecorder::Planes& planes, const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const auto& plane : planes)
    out.write(reinterpret_cast<const char*>(plane.data()), std::streamsize(plane.size() * sizeof(float)));
}

}  // namespace testenv
