#include "platform/audio_output_jack.h"

#include "platform/jack_ports.h"

#include <jack/jack.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace {

// What the backend learns through the client of a running stream: the client
// itself, usable for the server's port list while the stream lives, and a
// count of the ports and clients that came or went since it was registered.
// Opening a client of our own to list devices costs the server a graph change
// and the audio of every client a cycle; a running stream needs none.
struct JackWatch {
  jack_client_t* client = nullptr;     // main thread: set and cleared by the stream
  std::atomic<uint64_t> changes{0};    // writer: JACK's notification thread; reader: main
  std::atomic<bool> alive{true};       // writer: JACK's shutdown; reader: main
};

class JackStream final : public AudioBackendStream {
 public:
  JackStream(jack_client_t* client, std::vector<std::string> targets, uint32_t channels, AudioRenderCallback& render,
             std::shared_ptr<JackWatch> watch)
      : client_(client),
        name_(jack_get_client_name(client)),
        targets_(std::move(targets)),
        render_(render),
        planes_(channels),
        watch_(std::move(watch)) {
    watch_->client = client_;
  }

  ~JackStream() override {
    stop();
    watch_->client = nullptr;
    // A client the server dropped is left as it is: libjack 1.9.21 crashes
    // closing it once the server is gone, and there is nothing left to release.
    forgetOwnJackClient(name_);
    if (watch_->alive.load(std::memory_order_acquire)) jack_client_close(client_);
  }

  // Registers the ports and callbacks; false with *error on failure.
  bool prepare(std::string& error) {
    for (size_t c = 0; c < planes_.size(); ++c) {
      const std::string name = "out_" + std::to_string(c + 1);
      jack_port_t* port = jack_port_register(client_, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
      if (!port) {
        error = "JACK refused port " + name;
        return false;
      }
      ports_.push_back(port);
    }
    jack_set_process_callback(client_, &JackStream::process, this);
    jack_set_buffer_size_callback(client_, &JackStream::bufferSize, this);
    jack_set_port_registration_callback(client_, &JackStream::portRegistered, watch_.get());
    jack_set_client_registration_callback(client_, &JackStream::clientRegistered, watch_.get());
    jack_set_port_rename_callback(client_, &JackStream::portRenamed, watch_.get());
    jack_on_shutdown(client_, &JackStream::shutdown, watch_.get());
    bufferFrames_.store(jack_get_buffer_size(client_), std::memory_order_relaxed);
    return true;
  }

  std::string start() override {
    if (active_) return {};
    if (jack_activate(client_) != 0) return "JACK refused to activate the stream";
    active_ = true;
    for (size_t c = 0; c < ports_.size() && c < targets_.size(); ++c)
      if (jack_connect(client_, jack_port_name(ports_[c]), targets_[c].c_str()) != 0)
        return "JACK refused to connect to " + targets_[c];
    return {};
  }

  void stop() override {
    if (active_ && watch_->alive.load(std::memory_order_acquire)) jack_deactivate(client_);
    active_ = false;
  }

  bool isAlive() override { return watch_->alive.load(std::memory_order_acquire); }
  uint32_t bufferFrames() const override { return bufferFrames_.load(std::memory_order_relaxed); }

 private:
  static int process(jack_nframes_t frames, void* user) {
    // libjack ends this thread with asynchronous cancellation when the stream
    // stops, which on a busy machine can come in the middle of a block: cut
    // short there, the renderer would be left half way through its state (and
    // a cancel inside a noexcept function ends the program). The cancel waits
    // until the block is done.
    int previous = PTHREAD_CANCEL_ENABLE;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous);
    auto* self = static_cast<JackStream*>(user);
    for (size_t c = 0; c < self->ports_.size(); ++c)
      self->planes_[c] = static_cast<float*>(jack_port_get_buffer(self->ports_[c], frames));
    self->render_.renderAudio(self->planes_.data(), uint32_t(self->planes_.size()), frames);
    pthread_setcancelstate(previous, nullptr);
    return 0;
  }
  static int bufferSize(jack_nframes_t frames, void* user) {
    static_cast<JackStream*>(user)->bufferFrames_.store(frames, std::memory_order_relaxed);
    return 0;
  }
  // JACK's notification thread: the device list is read again at the next look.
  static void changed(void* watch) { static_cast<JackWatch*>(watch)->changes.fetch_add(1, std::memory_order_release); }
  static void portRegistered(jack_port_id_t, int, void* watch) { changed(watch); }
  static void clientRegistered(const char*, int, void* watch) { changed(watch); }
  static void portRenamed(jack_port_id_t, const char*, const char*, void* watch) { changed(watch); }
  static void shutdown(void* watch) { static_cast<JackWatch*>(watch)->alive.store(false, std::memory_order_release); }

  jack_client_t* client_;
  const std::string name_;  // the server's name for our client, read while it answers
  const std::vector<std::string> targets_;
  AudioRenderCallback& render_;
  std::vector<jack_port_t*> ports_;
  std::vector<float*> planes_;             // written and read by the process thread only
  const std::shared_ptr<JackWatch> watch_;
  std::atomic<uint32_t> bufferFrames_{0};  // writer: JACK's buffer-size callback and open; reader: main
  bool active_ = false;                    // main only
};

// The devices of a port list: every client with audio input ports, all at the
// server's rate, but our own capture clients, which take what other programs
// play. The hardware's playback client is the default, else the first one that
// takes audio.
std::vector<AudioBackendDevice> devicesOf(std::vector<JackClientPorts> clients, uint32_t serverRate) {
  std::erase_if(clients, [](const auto& c) { return isOwnJackClient(c.name); });
  auto preferred = std::find_if(clients.begin(), clients.end(),
                                [](const auto& c) { return c.physical && !c.inputs.empty(); });
  if (preferred == clients.end())
    preferred = std::find_if(clients.begin(), clients.end(), [](const auto& c) { return !c.inputs.empty(); });
  std::vector<AudioBackendDevice> result;
  for (auto c = clients.begin(); c != clients.end(); ++c)
    result.push_back({c->name, uint32_t(c->inputs.size()), c == preferred, serverRate});
  return result;
}

class JackBackend final : public AudioBackend {
 public:
  explicit JackBackend(std::string clientName) : clientName_(std::move(clientName)) {
    jack_set_error_function(&silentJackErrors);
  }

  std::string apiName() const override { return "JACK"; }

  std::optional<std::vector<AudioBackendDevice>> devices() override {
    // While a stream runs, its own client lists the ports, and only after the
    // server told it that ports or clients came or went.
    if (jack_client_t* live = liveClient()) {
      const uint64_t changes = watch_->changes.load(std::memory_order_acquire);
      if (!cached_ || changes != cachedChanges_) {
        cached_ = devicesOf(readJackClients(live), jack_get_sample_rate(live));
        cachedChanges_ = changes;
      }
      return *cached_;
    }
    cached_.reset();
    jack_client_t* client = listingJackClient(clientName_ + "-list");
    if (!client) return std::vector<AudioBackendDevice>{};  // no server: no devices
    return devicesOf(readJackClients(client), jack_get_sample_rate(client));
  }

  std::optional<AudioBufferRange> bufferFrameRange(const std::string&) override {
    // Every JACK client runs at the server's period.
    jack_client_t* live = liveClient();
    jack_client_t* client = live ? live : listingJackClient(clientName_ + "-list");
    if (!client) return std::nullopt;
    const uint32_t period = jack_get_buffer_size(client);
    if (period == 0) return std::nullopt;
    return AudioBufferRange{period, period};
  }

  std::unique_ptr<AudioBackendStream> openStream(const std::string& device, uint32_t channels, uint32_t sampleRate,
                                                 uint32_t, AudioRenderCallback& render, std::string& error) override {
    jack_client_t* client = openOwnJackClient(clientName_);
    if (!client) {
      error = "no JACK server";
      return nullptr;
    }
    if (jack_get_sample_rate(client) != sampleRate) {
      error = "JACK runs at " + std::to_string(jack_get_sample_rate(client)) + " Hz, not " +
              std::to_string(sampleRate) + " Hz";
      forgetOwnJackClient(jack_get_client_name(client));
      jack_client_close(client);
      return nullptr;
    }
    std::vector<std::string> targets;
    for (const auto& c : readJackClients(client))
      if (c.name == device) targets = c.inputs;
    if (targets.empty()) {
      error = "no device named " + device;
      forgetOwnJackClient(jack_get_client_name(client));
      jack_client_close(client);
      return nullptr;
    }
    // A new stream brings its own watch; a watch whose stream is gone lists nothing.
    watch_ = std::make_shared<JackWatch>();
    cached_.reset();
    auto stream = std::make_unique<JackStream>(client, std::move(targets), channels, render, watch_);
    if (!stream->prepare(error)) return nullptr;
    return stream;
  }

 private:
  // The client of the running stream, when there is one and the server still has it.
  jack_client_t* liveClient() const {
    return watch_ && watch_->client && watch_->alive.load(std::memory_order_acquire) ? watch_->client : nullptr;
  }

  const std::string clientName_;
  std::shared_ptr<JackWatch> watch_;                       // main: the last stream's
  std::optional<std::vector<AudioBackendDevice>> cached_;  // main: the list the watch last read
  uint64_t cachedChanges_ = 0;                             // main: the watch's count at that reading
};

}  // namespace

std::unique_ptr<AudioBackend> makeJackAudioBackend(const std::string& clientName) {
  return std::make_unique<JackBackend>(clientName);
}
