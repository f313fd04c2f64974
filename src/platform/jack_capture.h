#pragma once
// The JACK API as an audio input: a capture is a client of our own whose input
// ports are connected, by name, to other clients' output ports (a hardware
// client's capture ports, another program's playback), and whose process
// callback hands the ports' planes to one consumer. `captureSources` reads in
// one pass of the server's port list what can be captured. Links lists and
// changes the connections of output ports, so that a program's sound can be
// taken away from where it played and given back. Main thread, except where a
// function says otherwise.
#include <jack/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Takes each block of a capture; runs on JACK's process thread.
class JackCaptureConsumer {
 public:
  // `planes` holds `channels` planes of `frames` samples, valid during the call.
  virtual void captureBlock(const float* const* planes, uint32_t channels, uint32_t frames) noexcept = 0;
  // The server reported a late cycle (an xrun): some client did not finish in
  // time, so blocks around it may miss or repeat a period, or mix two periods
  // across channels. Runs on JACK's notification thread.
  virtual void cycleLate() noexcept {}

 protected:
  ~JackCaptureConsumer() = default;
};

// A JACK call that failed: its name and the status it gave.
struct JackCallFailure {
  std::string call;
  int status = 0;
};

// The two calls by which the server may refuse a capture: opening its client
// (a nonzero status and no client) and activating it (a nonzero result). A
// server refuses them only when its client table is full or its graph is
// stuck, so tests hand in calls that refuse.
struct JackCaptureCalls {
  std::function<jack_client_t*(const std::string& name, jack_status_t* status)> openClient;
  std::function<int(jack_client_t* client)> activate;
};

// The server's own: `openOwnJackClient` and `jack_activate`.
JackCaptureCalls serverJackCaptureCalls();

class JackCapture {
 public:
  // Opens a client named `name` (the server makes it unique) with `channels`
  // input ports "in_1" … and the consumer as its process callback; nullptr and
  // *failure when the client or a port is refused. The client is not active
  // yet; `calls` open it here and activate it in start.
  static std::unique_ptr<JackCapture> open(const std::string& name, uint32_t channels, JackCaptureConsumer& consumer,
                                           JackCallFailure& failure,
                                           const JackCaptureCalls& calls = serverJackCaptureCalls());
  ~JackCapture();  // stops and closes
  JackCapture(const JackCapture&) = delete;
  JackCapture& operator=(const JackCapture&) = delete;

  // Activates the client and connects sources[i] to input port i (sources
  // beyond the ports are left out); false and *failure when refused, the
  // client then inactive again.
  bool start(const std::vector<std::string>& sources, JackCallFailure& failure);
  // Deactivates the client: when it returns, no block runs or will run.
  void stop();

  const std::string& name() const { return name_; }
  uint32_t sampleRate() const;
  uint32_t periodFrames() const;
  // Cycles the server reported late since the open (any thread).
  uint64_t xruns() const { return xruns_.load(std::memory_order_relaxed); }
  // True once the server is gone (any thread).
  bool dead() const { return dead_.load(std::memory_order_acquire); }

 private:
  JackCapture(jack_client_t* client, JackCaptureConsumer& consumer, std::function<int(jack_client_t*)> activate);
  static int process(jack_nframes_t frames, void* self);
  static int xrun(void* self);
  static void shutdown(void* self);

  jack_client_t* client_;
  JackCaptureConsumer& consumer_;
  std::function<int(jack_client_t*)> activate_;
  std::string name_;
  std::vector<jack_port_t*> ports_;
  std::vector<const float*> planes_;  // process thread only
  bool active_ = false;               // main only
  std::atomic<uint64_t> xruns_{0};    // writer: JACK's xrun callback; reader: any
  std::atomic<bool> dead_{false};     // writer: JACK's shutdown; reader: any
};

// One client whose audio can be captured: a client with audio output ports.
struct CaptureSource {
  std::string client;
  std::vector<std::string> ports;  // its output ports, in reading order
  bool physical = false;           // the hardware's own client
  int pid = 0;                     // its process; 0 when the server cannot tell
  bool playing = false;            // some output port is connected
};

struct CaptureSourceList {
  bool serverUp = false;  // false: no JACK server answered
  int status = 0;         // the server's status when it did not answer
  uint32_t sampleRate = 0;
  uint32_t periodFrames = 0;
  std::vector<CaptureSource> sources;  // in the server's order, our own clients left out
};

CaptureSourceList captureSources();

// One connection from an output port to an input port, by full port names.
struct JackLink {
  std::string from;
  std::string to;
  bool operator==(const JackLink&) const = default;
};

// Every connection of the given output ports, in port order.
std::vector<JackLink> jackLinksFrom(const std::vector<std::string>& outputs);
// 0 on success, else the server's status.
int jackDisconnect(const JackLink& link);
int jackConnect(const JackLink& link);
