#pragma once
// A scripted MIDI backend for unit tests: the test sets the ports it lists and
// whether it opens, plays the receive thread by delivering bytes, and reads
// what was joined and sent. Header only; the including test links talven_platform.
#include "platform/midi.h"

#include <cstdint>
#include <string>
#include <vector>

class ScriptedMidiBackend final : public MidiBackend {
 public:
  struct Sent {
    std::string destination;
    std::vector<uint8_t> bytes;
  };

  bool open(Receiver receive) override {
    ++opens;
    if (!opens_) return false;
    receive_ = std::move(receive);
    return true;
  }
  std::vector<std::string> sources() override { return listedSources; }
  std::vector<std::string> destinations() override { return listedDestinations; }
  void connectSource(const std::string& source) override { joined.push_back(source); }
  void send(const std::string& destination, const uint8_t* bytes, size_t size) override {
    sent.push_back({destination, std::vector<uint8_t>(bytes, bytes + size)});
  }
  void setPortsChanged(std::function<void()> changed) override { portsChanged = std::move(changed); }

  // Hands one message to the service as the receive thread would (on the calling thread).
  void deliver(std::vector<uint8_t> bytes) const { receive_(bytes.data(), bytes.size()); }
  void refuseOpen() { opens_ = false; }

  std::vector<std::string> listedSources;
  std::vector<std::string> listedDestinations;
  std::vector<std::string> joined;
  std::vector<Sent> sent;
  std::function<void()> portsChanged;
  int opens = 0;

 private:
  Receiver receive_;
  bool opens_ = true;
};
