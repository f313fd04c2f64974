/*
 * Captures audio from other JACK clients and reads or changes the server's connections. A capture
 * is built in `open`, which registers ports and installs callbacks, and goes live in `start`,
 * which activates the client and then connects the sources. From then on JACK's threads enter
 * through the static callbacks, which pass blocks and late cycles to the consumer. The shutdown
 * callback sets `dead_`, which `stop` and the destructor check before they touch the client. The
 * free functions below work through the shared listing client instead, and leave it open.
 */
#include "platform/jack_capture.h"

#include "platform/jack_ports.h"

#include <jack/jack.h>
#include <pthread.h>

#include <cerrno>
#include <utility>

namespace {
constexpr const char* kListerName = "talven capture-list";
}

JackCaptureCalls serverJackCaptureCalls() {
  return {[](const std::string& name, jack_status_t* status) { return openOwnJackClient(name, status); },
          [](jack_client_t* client) { return jack_activate(client); }};
}

std::unique_ptr<JackCapture> JackCapture::open(const std::string& name, uint32_t channels,
                                               JackCaptureConsumer& consumer, JackCallFailure& failure,
                                               const JackCaptureCalls& calls) {
  jack_set_error_function(&silentJackErrors);
  jack_status_t status{};
  jack_client_t* client = calls.openClient(name, &status);
  if (!client) {
    failure = {"jack_client_open", int(status)};
    return nullptr;
  }
  // From here the capture owns the client, so the early return below closes it through the
  // destructor.
  std::unique_ptr<JackCapture> capture(new JackCapture(client, consumer, calls.activate));
  for (uint32_t c = 0; c < channels; ++c) {
    const std::string port = "in_" + std::to_string(c + 1);
    jack_port_t* registered = jack_port_register(client, port.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    if (!registered) {
      failure = {"jack_port_register", -1};
      return nullptr;
    }
    capture->ports_.push_back(registered);
  }
  // Sized before activation, so that `process` only overwrites entries and never allocates on the
  // audio thread.
  capture->planes_.assign(channels, nullptr);
  // JACK wants its callbacks installed while the client is inactive. They hold a raw pointer to
  // the capture, which stays valid because the object lives on the heap and its destructor stops
  // the client first.
  jack_set_process_callback(client, &JackCapture::process, capture.get());
  jack_set_xrun_callback(client, &JackCapture::xrun, capture.get());
  jack_on_shutdown(client, &JackCapture::shutdown, capture.get());
  return capture;
}

// The name is read back from the server, which may have altered the requested one, and kept so
// that the destructor can forget it even after the server is gone.
JackCapture::JackCapture(jack_client_t* client, JackCaptureConsumer& consumer,
                         std::function<int(jack_client_t*)> activate)
    : client_(client), consumer_(consumer), activate_(std::move(activate)), name_(jack_get_client_name(client)) {}

JackCapture::~JackCapture() {
  stop();
  forgetOwnJackClient(name_);
  // A client the server dropped is left as it is: libjack crashes closing it
  // once the server is gone, and there is nothing left to release.
  if (!dead()) jack_client_close(client_);
}

// Activation comes first because JACK refuses to connect ports of an inactive client. With two
// ports and three sources, only sources 0 and 1 are connected; with one source, the second port
// stays unconnected. A call on an active capture returns true without looking at `sources`.
bool JackCapture::start(const std::vector<std::string>& sources, JackCallFailure& failure) {
  if (active_) return true;
  if (const int status = activate_(client_); status != 0) {
    failure = {"jack_activate", status};
    return false;
  }
  active_ = true;
  for (size_t c = 0; c < ports_.size() && c < sources.size(); ++c) {
    const int status = jack_connect(client_, sources[c].c_str(), jack_port_name(ports_[c]));
    // EEXIST means that the connection is already there, which is the wanted result.
    if (status != 0 && status != EEXIST) {
      failure = {"jack_connect " + sources[c], status};
      stop();
      return false;
    }
  }
  return true;
}

void JackCapture::stop() {
  // The `active_` check makes repeated calls harmless, as when the destructor follows an explicit
  // stop.
  if (active_ && !dead()) jack_deactivate(client_);
  active_ = false;
}

uint32_t JackCapture::sampleRate() const { return jack_get_sample_rate(client_); }
uint32_t JackCapture::periodFrames() const { return jack_get_buffer_size(client_); }

int JackCapture::process(jack_nframes_t frames, void* user) {
  // libjack ends this thread with asynchronous cancellation when the client
  // stops, which may come in the middle of a block (and a cancel inside a
  // noexcept consumer ends the program): the cancel waits until the block is done.
  int previous = PTHREAD_CANCEL_ENABLE;
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous);
  auto* self = static_cast<JackCapture*>(user);
  // Port buffers may move between cycles, so their addresses are fetched anew for each block.
  for (size_t c = 0; c < self->ports_.size(); ++c)
    self->planes_[c] = static_cast<const float*>(jack_port_get_buffer(self->ports_[c], frames));
  self->consumer_.captureBlock(self->planes_.data(), uint32_t(self->planes_.size()), frames);
  pthread_setcancelstate(previous, nullptr);
  return 0;
}

int JackCapture::xrun(void* user) {
  auto* self = static_cast<JackCapture*>(user);
  // Relaxed order is enough: the count publishes no other data.
  self->xruns_.fetch_add(1, std::memory_order_relaxed);
  self->consumer_.cycleLate();
  return 0;
}

void JackCapture::shutdown(void* user) { static_cast<JackCapture*>(user)->dead_.store(true, std::memory_order_release); }

CaptureSourceList captureSources() {
  jack_set_error_function(&silentJackErrors);
  CaptureSourceList list;
  jack_status_t status{};
  // The listing client belongs to `listingJackClient` and is reused by later calls, so it is not
  // closed here.
  jack_client_t* client = listingJackClient(kListerName, &status);
  if (!client) {
    list.status = int(status);
    return list;
  }
  list.serverUp = true;
  list.sampleRate = jack_get_sample_rate(client);
  list.periodFrames = jack_get_buffer_size(client);
  for (auto& c : readJackClients(client)) {
    if (c.outputs.empty() || isOwnJackClient(c.name)) continue;
    const int pid = jack_get_client_pid(c.name.c_str());
    // Only the port list is moved out; a pid that is not positive is stored as 0.
    list.sources.push_back({c.name, std::move(c.outputs), c.physical, pid > 0 ? pid : 0, c.outputConnected});
  }
  return list;
}

std::vector<JackLink> jackLinksFrom(const std::vector<std::string>& outputs) {
  std::vector<JackLink> links;
  jack_client_t* client = listingJackClient(kListerName);
  if (!client) return links;
  for (const auto& output : outputs) {
    const jack_port_t* port = jack_port_by_name(client, output.c_str());
    if (!port) continue;
    // This variant asks the server, so it also works for ports of other clients. It returns null
    // for a port without connections, and otherwise an array that the caller must release with
    // `jack_free`.
    const char** to = jack_port_get_all_connections(client, port);
    if (!to) continue;
    for (size_t i = 0; to[i]; ++i) links.push_back({output, to[i]});
    jack_free(to);
  }
  return links;
}

int jackDisconnect(const JackLink& link) {
  jack_client_t* client = listingJackClient(kListerName);
  // -1 stands for no listing client, so nothing was changed.
  return client ? jack_disconnect(client, link.from.c_str(), link.to.c_str()) : -1;
}

int jackConnect(const JackLink& link) {
  jack_client_t* client = listingJackClient(kListerName);
  if (!client) return -1;
  const int status = jack_connect(client, link.from.c_str(), link.to.c_str());
  // An existing link counts as success, so restoring the same link twice gives 0 both times.
  return status == EEXIST ? 0 : status;
}
