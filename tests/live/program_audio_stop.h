#pragma once
// For a test whose live lift plays through the program's shared transport and
// output engine: at the end of its scope both stop, while the test still holds
// its JACK server. Declared after the server's guard, it ends first. The
// engine's client would otherwise stay on that server while a later test makes
// another one the process's default, and libjack, whose state is process-wide,
// then crashes in the client's thread: a whole test_live run in one process
// ended that way.
#include "mixer/output_engine.h"
#include "mixer/transport.h"

namespace livetest {

struct ProgramAudioStop {
  ProgramAudioStop() = default;
  ProgramAudioStop(const ProgramAudioStop&) = delete;
  ProgramAudioStop& operator=(const ProgramAudioStop&) = delete;
  ~ProgramAudioStop() {
    TALVENMixerTransport::shared().stop();
    TALVENOutputEngine::shared().stopEngine();
  }
};

}  // namespace livetest
