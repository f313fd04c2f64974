#pragma once
// The system's MIDI ports: a client "TALVEN" with the virtual ports "TALVEN In"
// and "TALVEN Out", the sources and destinations of the machine by display
// name, sources joined to the input, bytes sent to one destination, and a
// callback when the ports change. Every call but the receiver's is made on the
// main thread; received messages reach the receiver on one receive thread of
// the backend's own, one complete MIDI 1.0 message per call.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class MidiBackend {
 public:
  // One complete message (status byte first); called on the receive thread.
  using Receiver = std::function<void(const uint8_t* bytes, size_t size)>;

  virtual ~MidiBackend() = default;

  // Makes the client and its two virtual ports; false when no MIDI system
  // answers. Messages reach receive from then on, whatever the source.
  virtual bool open(Receiver receive) = 0;
  // Display names of the sources (ports that send) and destinations (ports
  // that receive) in the system's order; the backend's own ports are left out.
  virtual std::vector<std::string> sources() = 0;
  virtual std::vector<std::string> destinations() = 0;
  // Joins the named source to the input; a source already joined stays joined once.
  virtual void connectSource(const std::string& source) = 0;
  // Sends one message to the named destination; a destination that is gone
  // is passed over without a word.
  virtual void send(const std::string& destination, const uint8_t* bytes, size_t size) = 0;
  // Called on the main thread when the list of sources or destinations changed.
  virtual void setPortsChanged(std::function<void()> changed) = 0;
};

// The machine's MIDI on RtMidi: JACK MIDI when a JACK server answers, else the
// ALSA sequencer. RtMidi has no notice of ports coming and going, so the lists
// are compared every kMidiPortPollMs on the main thread.
std::unique_ptr<MidiBackend> makeSystemMidiBackend();

inline constexpr int kMidiPortPollMs = 2000;
inline constexpr const char* kMidiClientName = "TALVEN";
inline constexpr const char* kMidiInPortName = "TALVEN In";
inline constexpr const char* kMidiOutPortName = "TALVEN Out";
