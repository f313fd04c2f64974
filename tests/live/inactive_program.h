#pragma once
// A program that has registered its outputs but not started: the server
// connects none of them.
#include "platform/jack_client_open.h"

#include <jack/jack.h>

#include <string>

namespace livetest {

struct InactiveProgram {
  InactiveProgram(const char* name, int outputs)
      : client(openJackClient(name, JackOptions(JackNoStartServer | JackUseExactName), nullptr)) {
    for (int k = 1; client && k <= outputs; ++k)
      jack_port_register(client, ("out_" + std::to_string(k)).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
  }
  ~InactiveProgram() {
    if (client) jack_client_close(client);
  }
  InactiveProgram(const InactiveProgram&) = delete;
  InactiveProgram& operator=(const InactiveProgram&) = delete;
  jack_client_t* client;
};

}  // namespace livetest
