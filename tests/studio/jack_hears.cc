// Listens on the default JACK server for what a client plays, as an
// independent judge for the tests that drive a program on a real X server:
//   jack-hears <client name> <seconds> [<recording>]
// Waits up to <seconds> for the named client's output ports, connects its
// first two to a JackRecorder, records a quarter second from the first block
// that carries sound, prints its peak and writes it to <recording> (two
// interleaved float channels) for the caller's own judge. Status 0 when the
// peak is above -60 dBFS (a fade-in's first step of a -20 dBFS file is 1/60 of
// it, -56 dBFS); 1 when the client never showed or played nothing that loud; 2
// without a server.
#include "support/jack_recorder.h"

#include <jack/jack.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kRecorder = "talven-hears";
constexpr size_t kFrames = 12000;
constexpr float kAudible = 0.001f;  // -60 dBFS

// The client's audio output ports, in the server's order.
std::vector<std::string> outputsOf(jack_client_t* client, const std::string& name) {
  std::vector<std::string> found;
  const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
  if (!ports) return found;
  for (const char** port = ports; *port; ++port)
    if (std::string(*port).rfind(name + ":", 0) == 0) found.emplace_back(*port);
  jack_free(ports);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: jack-hears <client name> <seconds> [<recording>]\n");
    return 2;
  }
  const std::string name = argv[1];
  const auto seconds = std::chrono::seconds(std::atoi(argv[2]));
  JackRecorder recorder(kRecorder, 2);
  if (!recorder.ok()) {
    std::fprintf(stderr, "jack-hears: no JACK server\n");
    return 2;
  }
  // The recorder keeps its client to itself: a second one looks and connects.
  jack_status_t status{};
  jack_client_t* wiring = openJackClient("talven-hears-wiring", JackNoStartServer, &status);
  if (!wiring) return 2;
  const auto limit = std::chrono::steady_clock::now() + seconds;
  std::vector<std::string> outputs = outputsOf(wiring, name);
  while (outputs.empty() && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    outputs = outputsOf(wiring, name);
  }
  if (outputs.empty()) {
    std::fprintf(stderr, "jack-hears: no output ports of '%s' within %s s\n", name.c_str(), argv[2]);
    jack_client_close(wiring);
    return 1;
  }
  // A client's ports show before the client is active, and the server refuses
  // connections to an inactive client: try again until it takes them.
  for (size_t c = 0; c < outputs.size() && c < 2; ++c) {
    const std::string input = std::string(kRecorder) + ":in_" + std::to_string(c + 1);
    int made = jack_connect(wiring, outputs[c].c_str(), input.c_str());
    while (made != 0 && made != EEXIST && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      made = jack_connect(wiring, outputs[c].c_str(), input.c_str());
    }
    if (made != 0 && made != EEXIST) {
      std::fprintf(stderr, "jack-hears: could not connect %s within %s s\n", outputs[c].c_str(), argv[2]);
      jack_client_close(wiring);
      return 1;
    }
  }
  jack_client_close(wiring);

  // In real time: the player streams its file at its own pace.
  recorder.freewheel = false;
  recorder.safetyLimit = std::chrono::duration_cast<std::chrono::seconds>(
      std::max(limit - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration(std::chrono::seconds(1))));
  const auto planes = recorder.record(kFrames);
  if (!planes) {
    std::fprintf(stderr, "jack-hears: '%s' played nothing\n", name.c_str());
    return 1;
  }
  float peak = 0;
  for (const auto& plane : *planes)
    for (float x : plane) peak = std::max(peak, std::abs(x));
  std::printf("peak %.4f\n", static_cast<double>(peak));
  if (argc == 4) {
    std::vector<float> interleaved;
    for (size_t i = 0; i < kFrames; ++i) interleaved.insert(interleaved.end(), {(*planes)[0][i], (*planes)[1][i]});
    FILE* file = std::fopen(argv[3], "wb");
    const bool written =
        file && std::fwrite(interleaved.data(), sizeof(float), interleaved.size(), file) == interleaved.size();
    if (file) std::fclose(file);
    if (!written) {
      std::fprintf(stderr, "jack-hears: could not write %s\n", argv[3]);
      return 1;
    }
  }
  return peak > kAudible ? 0 : 1;
}
