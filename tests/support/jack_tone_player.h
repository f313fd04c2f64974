#pragma once
// An independent JACK client that plays given planes through its output ports
// "out_1" …, the counterpart of JackRecorder: a stand-in for another program or
// a microphone in capture tests. Silent until told to play; plays the planes
// once, then silence. Players told to start at one frame time start on the
// same cycle, so their sound is aligned to the sample.
//
// Freewheel runs the server's cycles back to back and waits for every client
// each cycle, so no cycle is late and every frame played reaches a capture,
// however loaded the machine. A player may hold each freewheeling cycle (its
// "hold"), which paces the whole server: at real time, so that a recorder's
// writer drains as it would live, or as fast as a recorder keeps up. Header
// only; the including test links libjack.
#include "platform/jack_client_open.h"

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class JackTonePlayer {
 public:
  using Planes = std::vector<std::vector<float>>;  // channel c in element c

  JackTonePlayer(const std::string& name, int channels) {
    jack_status_t status{};
    client_ = openJackClient(name, JackOptions(JackNoStartServer | JackUseExactName), &status);
    if (!client_) return;
    for (int c = 0; c < channels; ++c) {
      const std::string port = "out_" + std::to_string(c + 1);
      ports_.push_back(jack_port_register(client_, port.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
    }
    jack_set_process_callback(client_, &JackTonePlayer::process, this);
    jack_set_freewheel_callback(client_, &JackTonePlayer::freewheelChanged, this);
    jack_set_xrun_callback(client_, &JackTonePlayer::xrun, this);
    if (jack_activate(client_) != 0) {
      jack_client_close(client_);
      client_ = nullptr;
    }
  }
  ~JackTonePlayer() {
    if (client_) jack_client_close(client_);
  }
  JackTonePlayer(const JackTonePlayer&) = delete;
  JackTonePlayer& operator=(const JackTonePlayer&) = delete;

  bool ok() const { return client_ != nullptr; }
  std::string port(int c) const { return std::string(jack_get_client_name(client_)) + ":out_" + std::to_string(c + 1); }
  // The frame time at the start of the latest cycle.
  jack_nframes_t lastFrameTime() const { return jack_last_frame_time(client_); }
  bool connect(int c, const std::string& to) { return jack_connect(client_, port(c).c_str(), to.c_str()) == 0; }
  // Runs the server's cycles back to back (every client finishes each one) or
  // in real time again. JACK2 begins freewheel without waiting for a client
  // still in a late real-time cycle. Once that client has been late longer
  // than the server's client timeout, the server passes over the cycle and
  // then counts the client's cycles one behind for as long as it freewheels,
  // so it starts a cycle before that client ended the last one: a capture may
  // still be copying a port buffer when the player writes its next period
  // there, and the take then holds that period twice. Or the freewheel never
  // runs a cycle at all, waiting for one that does not finish. So
  // freewheel(true) begins only once the server has reported no late cycle
  // for a second of real time (longer than its client timeout, and a client
  // still late is reported again after each timeout), and returns once the
  // player's own cycles run in it with no late cycle reported meanwhile;
  // otherwise it goes back to real time and tries again.
  bool freewheel(bool on) {
    if (!on) return jack_set_freewheel(client_, 0) == 0;
    const uint64_t twoCycles = 2 * uint64_t(jack_get_buffer_size(client_));
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (!settled()) return false;
      const uint64_t late = lateCycles();
      if (jack_set_freewheel(client_, 1) != 0) return false;
      const uint64_t from = framesRun();
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      while (framesRun() < from + twoCycles && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (framesRun() >= from + twoCycles && lateCycles() == late) return true;
      jack_set_freewheel(client_, 0);
    }
    return false;
  }
  // While the server freewheels, each cycle of the player first waits while
  // hold(frames of the cycles run so far) says so. Set once, before
  // freewheel(true); it runs on the process thread.
  using Hold = std::function<bool(uint64_t framesRun)>;
  void holdInFreewheel(Hold hold) {
    hold_ = std::move(hold);
    holds_.store(true, std::memory_order_release);
  }
  // The hold that lets one cycle through per period of real time.
  void paceFreewheelAtRealTime() {
    const auto period =
        std::chrono::nanoseconds(int64_t(1e9 * jack_get_buffer_size(client_) / jack_get_sample_rate(client_)));
    holdInFreewheel([period, next = std::chrono::steady_clock::time_point{}](uint64_t) mutable {
      const auto now = std::chrono::steady_clock::now();
      if (now < next) return true;
      next = std::max(next, now - period) + period;
      return false;
    });
  }
  // The player's next cycle lasts this long: in real time the server finds it
  // late, an xrun every client hears of.
  void stallNextCycle(std::chrono::milliseconds stall) { stallMs_.store(stall.count()); }
  // Cycles the server reported late (xruns) since the player started (any thread).
  uint64_t lateCycles() const { return lateCycles_.load(); }
  // Frames of the cycles the player has run since it started (any thread).
  uint64_t framesRun() const { return framesRun_.load(std::memory_order_acquire); }

  // Plays the planes from the first cycle whose frame time reaches `at` (0: the
  // next cycle). Not while the player still plays.
  void play(Planes planes, jack_nframes_t at = 0) {
    planes_ = std::move(planes);
    startAt_ = at;
    position_ = 0;
    playing_.store(true);
  }
  bool finished() const { return !playing_.load(); }

 private:
  // Waits until the server has reported no late cycle for a second (false
  // when it still does after a minute).
  bool settled() const {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    uint64_t late = lateCycles();
    auto quietSince = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - quietSince < std::chrono::seconds(1)) {
      if (std::chrono::steady_clock::now() > limit) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (const uint64_t now = lateCycles(); now != late) {
        late = now;
        quietSince = std::chrono::steady_clock::now();
      }
    }
    return true;
  }

  static int xrun(void* user) {
    static_cast<JackTonePlayer*>(user)->lateCycles_.fetch_add(1);
    return 0;
  }

  static void freewheelChanged(int starting, void* user) {
    static_cast<JackTonePlayer*>(user)->freewheeling_.store(starting != 0);
  }

  static int process(jack_nframes_t frames, void* user) {
    auto* self = static_cast<JackTonePlayer*>(user);
    if (self->holds_.load(std::memory_order_acquire) && self->freewheeling_.load())
      while (self->hold_(self->framesRun_.load(std::memory_order_relaxed)))
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    if (const int64_t stall = self->stallMs_.exchange(0); stall > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(stall));
    self->framesRun_.fetch_add(frames, std::memory_order_release);
    const bool playing = self->playing_.load() &&
                         (self->startAt_ == 0 || int32_t(jack_last_frame_time(self->client_) - self->startAt_) >= 0);
    for (size_t c = 0; c < self->ports_.size(); ++c) {
      auto* out = static_cast<float*>(jack_port_get_buffer(self->ports_[c], frames));
      std::fill(out, out + frames, 0.0f);
      if (!playing || c >= self->planes_.size()) continue;
      const auto& plane = self->planes_[c];
      const size_t n = std::min<size_t>(frames, plane.size() - std::min(plane.size(), self->position_));
      std::copy_n(plane.begin() + long(self->position_), n, out);
    }
    if (playing) {
      self->position_ += frames;
      if (self->planes_.empty() || self->position_ >= self->planes_[0].size()) self->playing_.store(false);
    }
    return 0;
  }

  jack_client_t* client_ = nullptr;
  std::vector<jack_port_t*> ports_;
  Planes planes_;
  jack_nframes_t startAt_ = 0;
  size_t position_ = 0;
  std::atomic<bool> playing_{false};
  Hold hold_;                         // written once by main before holds_
  std::atomic<bool> holds_{false};    // writer: main; reader: process
  std::atomic<bool> freewheeling_{false};  // writer: JACK's freewheel callback; reader: process
  std::atomic<uint64_t> framesRun_{0};
  std::atomic<int64_t> stallMs_{0};
  std::atomic<uint64_t> lateCycles_{0};
};
