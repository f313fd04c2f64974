#pragma once
// A controller of the test's own on a JACK server: a JACK client with one MIDI
// output port "out" that sends the messages the test queues, in order, at the
// start of the next cycles. The test thread queues, the process callback
// sends; up to kCapacity messages per sender. Header only; the including test
// links libjack.
#include "platform/jack_client_open.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

class JackMidiSender {
 public:
  static constexpr size_t kCapacity = 256;

  explicit JackMidiSender(const std::string& name) {
    jack_status_t status{};
    client_ = openJackClient(name, JackOptions(JackNoStartServer | JackUseExactName), &status);
    if (!client_) return;
    port_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(client_, &JackMidiSender::process, this);
    if (!port_ || jack_activate(client_) != 0) {
      jack_client_close(client_);
      client_ = nullptr;
    }
  }
  ~JackMidiSender() {
    if (client_) jack_client_close(client_);
  }
  JackMidiSender(const JackMidiSender&) = delete;
  JackMidiSender& operator=(const JackMidiSender&) = delete;

  bool ok() const { return client_ != nullptr; }
  std::string port() const { return jack_port_name(port_); }
  // Queues a control change: channel 1 … 16, controller and value 0 … 127.
  bool controlChange(int channel, int controller, int value) {
    return queue({static_cast<uint8_t>(0xB0 | ((channel - 1) & 0x0F)), static_cast<uint8_t>(controller & 0x7F),
                  static_cast<uint8_t>(value & 0x7F)});
  }
  // Whether every queued message has gone out.
  bool sentAll() const { return sent_.load(std::memory_order_acquire) == queued_.load(std::memory_order_acquire); }

 private:
  using Message = std::array<uint8_t, 3>;

  bool queue(const Message& message) {
    const size_t at = queued_.load(std::memory_order_relaxed);
    if (at >= kCapacity) return false;
    messages_[at] = message;
    queued_.store(at + 1, std::memory_order_release);
    return true;
  }
  static int process(jack_nframes_t frames, void* self) {
    static_cast<JackMidiSender*>(self)->send(frames);
    return 0;
  }
  // One message a cycle, so the receiver meets them one by one.
  void send(jack_nframes_t frames) {
    void* buffer = jack_port_get_buffer(port_, frames);
    jack_midi_clear_buffer(buffer);
    const size_t at = sent_.load(std::memory_order_relaxed);
    if (at >= queued_.load(std::memory_order_acquire)) return;
    if (jack_midi_event_write(buffer, 0, messages_[at].data(), messages_[at].size()) == 0)
      sent_.store(at + 1, std::memory_order_release);
  }

  jack_client_t* client_ = nullptr;
  jack_port_t* port_ = nullptr;
  std::array<Message, kCapacity> messages_{};
  std::atomic<size_t> queued_{0};  // written by the test thread
  std::atomic<size_t> sent_{0};    // written by the process thread
};
