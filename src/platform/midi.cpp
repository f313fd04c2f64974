#include "platform/midi.h"

#include "platform/jack_ports.h"
#include "platform/jack_client_open.h"

#include <QTimer>
#include <jack/jack.h>
#include <rtmidi/RtMidi.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <map>
#include <optional>
#include <set>
#include <thread>

namespace {

// RtMidi throws or prints what goes wrong unless an error callback takes it;
// the callback marks the object's last call as failed instead.
struct CallStatus {
  bool failed = false;
};

void recordRtMidiError(RtMidiError::Type type, const std::string&, void* status) {
  if (type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING) static_cast<CallStatus*>(status)->failed = true;
}

// One RtMidi object with the status its error callback writes.
template <class Port>
struct Guarded {
  std::unique_ptr<Port> port;
  std::unique_ptr<CallStatus> status = std::make_unique<CallStatus>();
};

template <class Port>
std::optional<Guarded<Port>> makePort(RtMidi::Api api) {
  try {
    Guarded<Port> made;
    made.port = std::make_unique<Port>(api, kMidiClientName);
    made.port->setErrorCallback(&recordRtMidiError, made.status.get());
    return made;
  } catch (const RtMidiError&) {
    return std::nullopt;  // the MIDI system refused a client
  }
}

template <class Port>
std::vector<std::string> portNames(Guarded<Port>& guarded) {
  std::vector<std::string> names;
  try {
    const unsigned count = guarded.port->getPortCount();
    for (unsigned i = 0; i < count; ++i) names.push_back(guarded.port->getPortName(i));
  } catch (const RtMidiError&) {
  }
  return names;
}

template <class Port>
std::optional<unsigned> portIndex(Guarded<Port>& guarded, const std::string& name) {
  const std::vector<std::string> names = portNames(guarded);
  const auto found = std::find(names.begin(), names.end(), name);
  if (found == names.end()) return std::nullopt;
  return static_cast<unsigned>(found - names.begin());
}

// A port of this program (of any running copy): "client:TALVEN In" on JACK,
// "client:TALVEN In 128:0" on the ALSA sequencer. Joining one to our own input
// would loop our feedback back in.
bool isTalvenPort(const std::string& name) {
  for (const std::string own : {kMidiInPortName, kMidiOutPortName}) {
    const std::string tail = ":" + own;
    for (size_t at = name.find(tail); at != std::string::npos; at = name.find(tail, at + 1)) {
      const size_t end = at + tail.size();
      if (end == name.size() || name[end] == ' ') return true;
    }
  }
  return false;
}

std::vector<std::string> withoutOwnPorts(std::vector<std::string> names) {
  names.erase(std::remove_if(names.begin(), names.end(), isTalvenPort), names.end());
  return names;
}

std::set<std::string> jackMidiInputs(jack_client_t* client) {
  std::set<std::string> names;
  const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
  if (!ports) return names;
  for (size_t i = 0; ports[i]; ++i) names.insert(ports[i]);
  jack_free(ports);
  return names;
}

// Messages of every RtMidi callback thread (JACK's process thread, one ALSA
// thread per joined source) handed one at a time, in arrival order, to the one
// receive thread. The callback runs inside another client's audio cycle on
// JACK, so it never waits, locks or allocates: it claims a cell of a fixed ring
// by compare-and-swap (one writer on JACK; the ALSA threads each claim their
// own), copies the message in, publishes the cell and counts up the receive
// thread's eventfd, a write that never blocks. A message that finds the ring
// full is dropped.
class ReceiveQueue {
 public:
  // The eventfd is made here, before any callback can write to it.
  ReceiveQueue() : wake_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    for (size_t i = 0; i < kCells; ++i) cells_[i].sequence.store(i, std::memory_order_relaxed);
  }
  ~ReceiveQueue() {
    stop();
    if (wake_ >= 0) ::close(wake_);
  }
  ReceiveQueue(const ReceiveQueue&) = delete;
  ReceiveQueue& operator=(const ReceiveQueue&) = delete;

  // False when the system gave no eventfd.
  bool start(MidiBackend::Receiver receive) {
    if (wake_ < 0) return false;
    receive_ = std::move(receive);
    thread_ = std::thread([this] { run(); });
    return true;
  }

  // Writer: RtMidi's callback threads.
  void push(const std::vector<unsigned char>& message) noexcept {
    if (message.empty() || message.size() > 3) return;  // channel messages only
    uint64_t claim = head_.load(std::memory_order_relaxed);
    Cell* cell = nullptr;
    for (;;) {
      cell = &cells_[claim % kCells];
      const uint64_t sequence = cell->sequence.load(std::memory_order_acquire);
      if (sequence == claim) {
        if (head_.compare_exchange_weak(claim, claim + 1, std::memory_order_relaxed)) break;
      } else if (sequence < claim) {
        return;  // the receive thread has not yet taken the cell a lap ago: full
      } else {
        claim = head_.load(std::memory_order_relaxed);
      }
    }
    std::copy(message.begin(), message.end(), cell->bytes);
    cell->size = static_cast<uint8_t>(message.size());
    cell->sequence.store(claim + 1, std::memory_order_release);
    wake();
  }

  void stop() {
    if (!thread_.joinable()) return;
    stopping_.store(true, std::memory_order_release);
    wake();
    thread_.join();
  }

 private:
  // One message; `sequence` is the claim that may write it next (free) or that
  // claim + 1 (written, for the receive thread).
  struct Cell {
    std::atomic<uint64_t> sequence{0};
    uint8_t bytes[3] = {};
    uint8_t size = 0;
  };
  static constexpr size_t kCells = 4096;

  void wake() noexcept {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
  }

  void run() {
    for (;;) {
      // Every cell published so far, in claim order; a cell claimed but not
      // yet written ends the pass (its writer's eventfd count comes after it).
      for (;;) {
        Cell& cell = cells_[next_ % kCells];
        if (cell.sequence.load(std::memory_order_acquire) != next_ + 1) break;
        uint8_t bytes[3];
        std::copy(cell.bytes, cell.bytes + 3, bytes);
        const size_t size = cell.size;
        cell.sequence.store(next_ + kCells, std::memory_order_release);
        ++next_;
        receive_(bytes, size);
      }
      if (stopping_.load(std::memory_order_acquire)) return;
      pollfd wait{wake_, POLLIN, 0};
      while (::poll(&wait, 1, -1) < 0 && errno == EINTR) {
      }
      uint64_t count = 0;
      [[maybe_unused]] const ssize_t taken = ::read(wake_, &count, sizeof count);
    }
  }

  MidiBackend::Receiver receive_;
  std::array<Cell, kCells> cells_;
  std::atomic<uint64_t> head_{0};  // the next claim; writers
  uint64_t next_ = 0;              // the next cell to hand on; receive thread only
  const int wake_;                 // eventfd: writers count up, the receive thread waits on it
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

void onRtMidiMessage(double, std::vector<unsigned char>* message, void* queue) {
  static_cast<ReceiveQueue*>(queue)->push(*message);
}

class RtMidiBackend final : public MidiBackend {
 public:
  ~RtMidiBackend() override {
    poll_.reset();
    // The RtMidi clients go first, so that no callback pushes into the queue
    // while it stops.
    senders_.clear();
    sourceInputs_.clear();
    out_.port.reset();
    in_.port.reset();
    if (jack_) jack_client_close(jack_);
    queue_.stop();
  }

  bool open(Receiver receive) override {
    jack_set_error_function(&silentJackErrors);
    jack_status_t status{};
    jack_ = openJackClient(kMidiClientName, JackNoStartServer, &status);
    api_ = jack_ ? RtMidi::UNIX_JACK : RtMidi::LINUX_ALSA;

    auto in = makePort<RtMidiIn>(api_);
    if (!in) return false;
    const std::set<std::string> inputsBefore = jack_ ? jackMidiInputs(jack_) : std::set<std::string>{};
    try {
      in->port->ignoreTypes(true, true, true);
      in->port->setCallback(&onRtMidiMessage, &queue_);
      in->port->openVirtualPort(kMidiInPortName);
    } catch (const RtMidiError&) {
      return false;
    }
    if (in->status->failed) return false;
    in_ = std::move(*in);
    if (jack_) {
      // Our input's full name, for the server's own connect call: the client
      // name the server gave is not ours to choose.
      for (const std::string& name : jackMidiInputs(jack_))
        if (!inputsBefore.count(name) && isTalvenPort(name)) inPortName_ = name;
    }

    // The output port's failure leaves MIDI running: sends then go nowhere.
    if (auto out = makePort<RtMidiOut>(api_)) {
      try {
        out->port->openVirtualPort(kMidiOutPortName);
      } catch (const RtMidiError&) {
      }
      out_ = std::move(*out);
    }

    if (!queue_.start(std::move(receive))) return false;
    lastSources_ = sources();
    lastDestinations_ = destinations();
    poll_ = std::make_unique<QTimer>();
    QObject::connect(poll_.get(), &QTimer::timeout, poll_.get(), [this] { poll(); });
    poll_->start(kMidiPortPollMs);
    return true;
  }

  std::vector<std::string> sources() override {
    if (!in_.port) return {};
    std::vector<std::string> names = withoutOwnPorts(portNames(in_));
    // A joined source that went away is forgotten, so that it is joined again when it comes back.
    std::erase_if(sourceInputs_, [&](const auto& entry) {
      return std::find(names.begin(), names.end(), entry.first) == names.end();
    });
    return names;
  }

  std::vector<std::string> destinations() override {
    if (!out_.port) return {};
    std::vector<std::string> names = withoutOwnPorts(portNames(out_));
    // A sender whose destination went away lets go of its port and opens it
    // afresh when the destination is back. The sender itself stays: closing a
    // JACK client while libjack's notification thread runs can hang the process.
    for (auto& [name, sender] : senders_)
      if (std::find(names.begin(), names.end(), name) == names.end()) {
        try {
          sender.port->closePort();
        } catch (const RtMidiError&) {
        }
      }
    return names;
  }

  void connectSource(const std::string& source) override {
    if (!in_.port) return;
    if (jack_) {
      // EEXIST for a source already joined: nothing happens.
      if (!inPortName_.empty()) jack_connect(jack_, source.c_str(), inPortName_.c_str());
      return;
    }
    // The ALSA sequencer: an input of its own subscribed to the source.
    if (sourceInputs_.count(source)) return;
    auto input = makePort<RtMidiIn>(api_);
    if (!input) return;
    const std::optional<unsigned> index = portIndex(*input, source);
    if (!index) return;
    try {
      input->port->ignoreTypes(true, true, true);
      input->port->setCallback(&onRtMidiMessage, &queue_);
      input->port->openPort(*index, kMidiInPortName);
    } catch (const RtMidiError&) {
      return;
    }
    if (!input->status->failed) sourceInputs_.emplace(source, std::move(*input));
  }

  void send(const std::string& destination, const uint8_t* bytes, size_t size) override {
    if (!in_.port) return;
    auto found = senders_.find(destination);
    if (found == senders_.end()) {
      auto sender = makePort<RtMidiOut>(api_);
      if (!sender) return;
      found = senders_.emplace(destination, std::move(*sender)).first;
    }
    Guarded<RtMidiOut>& sender = found->second;
    try {
      if (!sender.port->isPortOpen()) {
        const std::optional<unsigned> index = portIndex(sender, destination);
        if (!index) return;
        sender.status->failed = false;
        sender.port->openPort(*index, kMidiOutPortName);
        if (sender.status->failed) return;
      }
      sender.port->sendMessage(bytes, size);
    } catch (const RtMidiError&) {
    }
  }

  void setPortsChanged(std::function<void()> changed) override { changed_ = std::move(changed); }

 private:
  void poll() {
    std::vector<std::string> s = sources(), d = destinations();
    if (s == lastSources_ && d == lastDestinations_) return;
    lastSources_ = std::move(s);
    lastDestinations_ = std::move(d);
    if (changed_) changed_();
  }

  ReceiveQueue queue_;  // first member: outlives every RtMidi object that pushes into it
  RtMidi::Api api_ = RtMidi::UNSPECIFIED;
  jack_client_t* jack_ = nullptr;  // JACK only: joins sources to the input by name
  std::string inPortName_;         // JACK only: the input's full port name
  Guarded<RtMidiIn> in_;           // "TALVEN In"; also lists the sources
  Guarded<RtMidiOut> out_;         // "TALVEN Out"; also lists the destinations
  std::map<std::string, Guarded<RtMidiIn>> sourceInputs_;  // ALSA: one input per joined source
  std::map<std::string, Guarded<RtMidiOut>> senders_;      // one output per destination sent to
  std::unique_ptr<QTimer> poll_;
  std::vector<std::string> lastSources_, lastDestinations_;
  std::function<void()> changed_;
};

}  // namespace

std::unique_ptr<MidiBackend> makeSystemMidiBackend() { return std::make_unique<RtMidiBackend>(); }
