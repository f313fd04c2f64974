#pragma once
// Set-up shared by the speaker rig tests.
#include <cstdlib>

namespace rigtest {

// Every rig apply asks the mixer's output for its channel count, which lists the
// audio server's devices. These tests need no device, and libjack can hang in
// jack_client_close when many test processes open and close clients at once, so
// they keep off the JACK test server (the output then resolves to its null device).
inline void keepOffTheAudioServer() { setenv("JACK_DEFAULT_SERVER", "talven-rig-tests-no-server", 1); }

}  // namespace rigtest
