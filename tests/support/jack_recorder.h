#pragma once
// An independent JACK client that records what reaches its input ports, for
// device tests against the server of scripts/test.sh. Because it has input
// ports, audio APIs list it as an output device with that many channels.
//
// A recording runs with the server in freewheel mode unless told otherwise:
// the server then runs its cycles back to back and waits for every client to
// finish each one, so a busy machine slows the recording down but never drops
// a block. When freewheel ends
// the server puts back the connections it had when freewheel began, so the
// producer must be connected before record() and stay so until it returns.
// Header only; the including test links libjack and talven_platform.
#include "platform/jack_client_open.h"

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class JackRecorder {
 public:
  using Planes = std::vector<std::vector<float>>;  // channel c in element c

  // An action run while the server is held after `frame` recorded frames: it
  // lands at a known point of the recording however fast freewheel runs. With
  // `every`, it runs again after each further `every` frames (every block, at
  // the period).
  struct Cue {
    size_t frame;
    std::function<void()> action;
    size_t every = 0;
  };

  JackRecorder(const std::string& name, int channels) {
    jack_status_t status{};
    client_ = openJackClient(name, JackOptions(JackNoStartServer | JackUseExactName), &status);
    if (!client_) return;
    for (int c = 0; c < channels; ++c) {
      const std::string port = "in_" + std::to_string(c + 1);
      ports_.push_back(jack_port_register(client_, port.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
    }
    jack_set_process_callback(client_, &JackRecorder::process, this);
    if (jack_activate(client_) != 0) {
      jack_client_close(client_);
      client_ = nullptr;
    }
  }
  ~JackRecorder() {
    if (client_) jack_client_close(client_);
  }
  JackRecorder(const JackRecorder&) = delete;
  JackRecorder& operator=(const JackRecorder&) = delete;

  bool ok() const { return client_ != nullptr; }
  // How long record() waits for its frames before it gives up: a safety net
  // for a wedged server, not a measurement. Long recordings on a busy machine
  // raise it.
  std::chrono::seconds safetyLimit{60};
  // Whether record() runs the server in freewheel. A judge that only asks
  // whether a program is heard records in real time instead: a player that
  // streams from disk at its own pace cannot keep up with freewheel.
  bool freewheel = true;
  uint32_t period() const { return client_ ? jack_get_buffer_size(client_) : 0; }
  // Links output c to input c, for a producer that plays to another device;
  // false when the server refuses a link.
  bool listenTo(const std::vector<std::string>& outputs) {
    for (size_t c = 0; c < outputs.size() && c < ports_.size(); ++c)
      if (jack_connect(client_, outputs[c].c_str(), jack_port_name(ports_[c])) != 0) return false;
    return client_ != nullptr;
  }
  // The server's output ports whose full names match the regular expression.
  std::vector<std::string> outputsMatching(const std::string& pattern) const {
    std::vector<std::string> names;
    if (!client_) return names;
    if (const char** found = jack_get_ports(client_, pattern.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput)) {
      for (const char** name = found; *name; ++name) names.emplace_back(*name);
      jack_free(found);
    }
    return names;
  }
  // Links the output to input `input` (from 0) unless the two are linked
  // already; false when the server refuses the link. It asks through this
  // client, so no client comes and goes on the server for it, as one of a
  // command-line tool would, each time costing every client a notification.
  bool hear(const std::string& output, size_t input) {
    if (!client_ || input >= ports_.size()) return false;
    if (jack_port_connected_to(ports_[input], output.c_str())) return true;
    return jack_connect(client_, output.c_str(), jack_port_name(ports_[input])) == 0;
  }

  // Records `frames` frames, starting with the first block in which any input
  // carries sound. `begin` runs once the recorder listens (it may start the
  // sound); `cue`, when it has an action, runs while the server is held. Empty
  // when freewheel could not start or the frames did not arrive within a
  // safety limit (not a measurement).
  std::optional<Planes> record(size_t frames, const std::function<void()>& begin = {}, const Cue& cue = Cue{0, {}, 0}) {
    if (!client_ || (freewheel && jack_set_freewheel(client_, 1) != 0)) return std::nullopt;
    recorded_.assign(ports_.size(), std::vector<float>(frames));
    frames_.store(0, std::memory_order_relaxed);
    holdAt_.store(cue.action ? cue.frame : kNever, std::memory_order_relaxed);
    listening_.store(true);
    if (begin) begin();
    bool arrived = true;
    for (size_t at = cue.frame; cue.action && arrived && at < frames; at = cue.every ? at + cue.every : frames) {
      arrived = waitFor(at);
      if (arrived) cue.action();
      holdAt_.store(cue.every ? at + cue.every : kNever, std::memory_order_release);
    }
    arrived = arrived && waitFor(frames);
    listening_.store(false);
    holdAt_.store(kNever, std::memory_order_release);
    while (inCycle_.load()) std::this_thread::yield();  // the recording is ours from here
    if (freewheel) jack_set_freewheel(client_, 0);
    if (!arrived) return std::nullopt;
    return std::move(recorded_);
  }

 private:
  static constexpr size_t kNever = std::numeric_limits<size_t>::max();

  bool waitFor(size_t frames) const {
    const auto limit = std::chrono::steady_clock::now() + safetyLimit;
    while (frames_.load(std::memory_order_acquire) < frames && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return frames_.load(std::memory_order_acquire) >= frames;
  }

  static int process(jack_nframes_t frames, void* user) {
    auto* self = static_cast<JackRecorder*>(user);
    self->inCycle_.store(true);
    if (self->listening_.load()) self->capture(frames);
    self->inCycle_.store(false);
    return 0;
  }

  void capture(jack_nframes_t frames) {
    const auto input = [&](size_t c) { return static_cast<const float*>(jack_port_get_buffer(ports_[c], frames)); };
    const size_t at = frames_.load(std::memory_order_relaxed);
    if (at == 0) {
      bool silent = true;
      for (size_t c = 0; c < ports_.size() && silent; ++c)
        silent = std::all_of(input(c), input(c) + frames, [](float x) { return x == 0.0f; });
      if (silent) return;
    }
    const size_t n = std::min<size_t>(frames, recorded_[0].size() - at);
    for (size_t c = 0; c < ports_.size(); ++c) std::copy(input(c), input(c) + n, recorded_[c].begin() + long(at));
    frames_.store(at + n, std::memory_order_release);
    // Freewheel waits for this cycle to finish, so the cue acts between two blocks.
    while (at + n >= holdAt_.load(std::memory_order_acquire))
      std::this_thread::sleep_for(std::chrono::microseconds(200));
  }

  jack_client_t* client_ = nullptr;
  std::vector<jack_port_t*> ports_;
  Planes recorded_;
  std::atomic<bool> listening_{false};
  std::atomic<bool> inCycle_{false};
  std::atomic<size_t> frames_{0};
  std::atomic<size_t> holdAt_{kNever};
};
