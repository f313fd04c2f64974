#pragma once
// An independent JACK client that records what reaches its input ports, for
// device tests against the server of scripts/test.sh. Because it has input
// ports, audio APIs list it as an output device with that many channels. It
// counts the server's xruns: a recording with one may lack blocks.
// Header only; the including test links libjack.
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

class JackRecorder {
 public:
  JackRecorder(const std::string& name, int channels, size_t capacityFrames)
      : recorded_(size_t(channels), std::vector<float>(capacityFrames)) {
    jack_status_t status{};
    client_ = jack_client_open(name.c_str(), JackOptions(JackNoStartServer | JackUseExactName), &status);
    if (!client_) return;
    for (int c = 0; c < channels; ++c) {
      const std::string port = "in_" + std::to_string(c + 1);
      ports_.push_back(jack_port_register(client_, port.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
    }
    jack_set_process_callback(client_, &JackRecorder::process, this);
    jack_set_xrun_callback(client_, &JackRecorder::xrun, this);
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
  uint32_t period() const { return client_ ? jack_get_buffer_size(client_) : 0; }

  // Starts a recording from its first frame.
  void startRecording() {
    recording_.store(false, std::memory_order_release);
    frames_.store(0, std::memory_order_release);
    xruns_.store(0, std::memory_order_release);
    recording_.store(true, std::memory_order_release);
  }
  size_t recordedFrames() const { return frames_.load(std::memory_order_acquire); }
  // Xruns since the recording started.
  int xruns() const { return xruns_.load(std::memory_order_acquire); }

  // Waits until `frames` are recorded or the server stops delivering (a safety
  // limit, not a measurement); true when they arrived.
  bool waitFor(size_t frames) const {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (recordedFrames() < frames && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return recordedFrames() >= frames;
  }

  // The recording so far; channel c in element c.
  std::vector<std::vector<float>> take() {
    recording_.store(false, std::memory_order_release);
    const size_t n = recordedFrames();
    std::vector<std::vector<float>> result;
    for (const auto& channel : recorded_) result.emplace_back(channel.begin(), channel.begin() + long(n));
    return result;
  }

 private:
  static int process(jack_nframes_t frames, void* user) {
    auto* self = static_cast<JackRecorder*>(user);
    if (!self->recording_.load(std::memory_order_acquire)) return 0;
    const size_t at = self->frames_.load(std::memory_order_relaxed);
    const size_t n = std::min<size_t>(frames, self->recorded_[0].size() - at);
    for (size_t c = 0; c < self->ports_.size(); ++c) {
      const auto* in = static_cast<const float*>(jack_port_get_buffer(self->ports_[c], frames));
      std::copy(in, in + n, self->recorded_[c].begin() + long(at));
    }
    self->frames_.store(at + n, std::memory_order_release);
    return 0;
  }

  static int xrun(void* user) {
    static_cast<JackRecorder*>(user)->xruns_.fetch_add(1, std::memory_order_acq_rel);
    return 0;
  }

  jack_client_t* client_ = nullptr;
  std::vector<jack_port_t*> ports_;
  std::vector<std::vector<float>> recorded_;
  std::atomic<bool> recording_{false};
  std::atomic<size_t> frames_{0};
  std::atomic<int> xruns_{0};
};
