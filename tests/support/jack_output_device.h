#pragma once
// Shared steps of the tests that play through the output engine into a
// JackRecorder: finding the recorder in the engine's device list, and waiting
// until the live mixer has run a few silent blocks. Templates, so the support
// library needs none of the mixer's targets.
#include <QDeadlineTimer>

#include <cstdint>
#include <string>
#include <thread>

namespace jacktest {

// Other tests' clients come and go on the same server; a list read while one
// does may miss a device, so the list is read a few times.
template <class Engine>
uint32_t listedDeviceId(Engine& engine, const std::string& name) {
  for (int look = 0; look < 10; ++look)
    for (const auto& device : engine.outputDevices())
      if (device.name == name) return device.id;
  return 0;
}

// Silent blocks drain the queued voice starts before the transport runs.
// Bounded by time: a loaded machine may take long, a stopped stream forever.
template <class Mixer>
bool waitForSilentBlocks(Mixer& live, int timeoutMs = 30000) {
  QDeadlineTimer ready(timeoutMs);
  while (live.pendingCommandCount() != 0 || live.blocksSeen.load() < 4) {
    if (ready.hasExpired()) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace jacktest
