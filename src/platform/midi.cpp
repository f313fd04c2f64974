#include "platform/midi.h"

#include "platform/jack_ports.h"
#include "platform/jack_client_open.h"

#include <QTimer>
#include <jack/jack.h>
#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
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
// receive thread. A backlog beyond kMaxPending messages is dropped.
class ReceiveQueue {
 public:
  ~ReceiveQueue() { stop(); }

  void start(MidiBackend::Receiver receive) {
    receive_ = std::move(receive);
    thread_ = std::thread([this] { run(); });
  }

  // Writer: RtMidi's callback threads.
  void push(const std::vector<unsigned char>& message) {
    if (message.empty() || message.size() > 3) return;  // channel messages only
    Message m{};
    std::copy(message.begin(), message.end(), m.bytes);
    m.size = static_cast<uint8_t>(message.size());
    {
      const std::lock_guard lock(mutex_);
      if (pending_.size() >= kMaxPending) return;
      pending_.push_back(m);
    }
    wake_.notify_one();
  }

  void stop() {
    if (!thread_.joinable()) return;
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

 private:
  struct Message {
    uint8_t bytes[3];
    uint8_t size;
  };
  static constexpr size_t kMaxPending = 4096;

  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
      if (stopping_) return;
      const Message m = pending_.front();
      pending_.pop_front();
      lock.unlock();
      receive_(m.bytes, m.size);
      lock.lock();
    }
  }

  MidiBackend::Receiver receive_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Message> pending_;  // guarded by mutex_
  bool stopping_ = false;        // guarded by mutex_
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

    queue_.start(std::move(receive));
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
