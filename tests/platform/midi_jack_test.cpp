// The machine's MIDI input on the JACK test server: ten thousand messages from a
// JACK MIDI port of the test's own reach the receiver whole and in order, while
// the thread that hands them over (JACK's process thread of RtMidi's client,
// inside the server's audio cycle) neither allocates nor takes a lock, as
// counted by the test's operator new and mutex hooks on every thread libjack
// starts for the backend.
#include "platform/jack_client_open.h"
#include "platform/midi.h"
#include "support/allocation_counter.h"
#include "support/jack_test_server.h"

#include <gtest/gtest.h>

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/thread.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace platform_midi_jack_test {

namespace {

constexpr uint32_t kMessages = 10'000;
constexpr uint32_t kPerCycle = 100;

// Message n as three bytes: a note-on whose note and velocity carry n's 14 bits.
void encode(uint32_t n, unsigned char* bytes) {
  bytes[0] = 0x90;
  bytes[1] = static_cast<unsigned char>((n >> 7) & 0x7F);
  bytes[2] = static_cast<unsigned char>(n & 0x7F);
}

// Every thread libjack starts from now on counts for the watch (the backend's
// clients: RtMidi's process threads among them).
std::atomic<int> watchedThreads{0};
struct Start {
  void* (*function)(void*);
  void* argument;
};
void* watchedStart(void* start) {
  const Start s = *static_cast<Start*>(start);
  delete static_cast<Start*>(start);
  testalloc::watchThisThread();
  watchedThreads.fetch_add(1);
  return s.function(s.argument);
}
int watchingCreator(pthread_t* thread, const pthread_attr_t* attributes, void* (*function)(void*), void* argument) {
  return pthread_create(thread, attributes, &watchedStart, new Start{function, argument});
}

// A controller of the test's own: a JACK client with one MIDI output that sends
// messages 0, 1, 2, … in its process callback, up to `allowed`, kPerCycle a
// cycle, the next batch only once the receiver has them all.
class Sender {
 public:
  explicit Sender(const std::atomic<uint32_t>& received) : received_(received) {
    jack_status_t status{};
    client_ = openJackClient("midi-test-sender", JackNoStartServer, &status);
    if (!client_) return;
    port_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(client_, &Sender::process, this);
    if (!port_ || jack_activate(client_) != 0) {
      jack_client_close(client_);
      client_ = nullptr;
    }
  }
  ~Sender() {
    if (client_) jack_client_close(client_);
  }
  bool ok() const { return client_ != nullptr; }
  jack_client_t* client() const { return client_; }
  std::string port() const { return jack_port_name(port_); }
  void allow(uint32_t messages) { allowed_.store(messages, std::memory_order_release); }

 private:
  static int process(jack_nframes_t frames, void* self) {
    static_cast<Sender*>(self)->send(frames);
    return 0;
  }
  void send(jack_nframes_t frames) {
    void* buffer = jack_port_get_buffer(port_, frames);
    jack_midi_clear_buffer(buffer);
    const uint32_t allowed = allowed_.load(std::memory_order_acquire);
    if (received_.load(std::memory_order_acquire) != sent_) return;
    for (uint32_t i = 0; i < kPerCycle && sent_ < allowed; ++i, ++sent_) {
      unsigned char bytes[3];
      encode(sent_, bytes);
      if (jack_midi_event_write(buffer, 0, bytes, 3) != 0) break;
    }
  }

  const std::atomic<uint32_t>& received_;
  jack_client_t* client_ = nullptr;
  jack_port_t* port_ = nullptr;
  std::atomic<uint32_t> allowed_{0};
  uint32_t sent_ = 0;  // the process thread only
};

template <class Done>
bool within30s(Done done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done() && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return done();
}

}  // namespace

TEST(MidiJack, TenThousandMessagesArriveInOrderAndTheCallbackNeverLocksOrAllocates) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "scripts/test.sh starts a JACK server";
  if (!testalloc::available) GTEST_SKIP() << "the sanitizer runtime owns operator new and the mutex functions";

  std::vector<uint32_t> messages;
  messages.reserve(kMessages + 1);
  std::atomic<uint32_t> received{0};
  bool whole = true;
  Sender sender(received);
  ASSERT_TRUE(sender.ok());

  jack_set_thread_creator(&watchingCreator);
  std::unique_ptr<MidiBackend> midi = makeSystemMidiBackend();
  const bool opened = midi->open([&](const uint8_t* bytes, size_t size) {
    // The receive thread: the backend's own, not watched.
    whole = whole && size == 3 && bytes[0] == 0x90;
    messages.push_back(uint32_t(bytes[1]) << 7 | bytes[2]);
    received.store(received.load() + 1, std::memory_order_release);
  });
  jack_set_thread_creator(nullptr);
  ASSERT_TRUE(opened);
  ASSERT_GT(watchedThreads.load(), 0) << "libjack started no thread through the creator";
  const auto sources = midi->sources();
  ASSERT_NE(std::find(sources.begin(), sources.end(), sender.port()), sources.end()) << sender.port();
  midi->connectSource(sender.port());

  // Every message in freewheel: the server runs its cycles back to back and
  // waits for every client, so no cycle's messages are skipped on a busy
  // machine, as a late client's are in real time.
  ASSERT_EQ(jack_set_freewheel(sender.client(), 1), 0);
  // The first message: RtMidi's own buffer for it grows on the callback's
  // thread, which shows that the watch sees that thread.
  const int64_t allocationsAtStart = testalloc::allocationsOnWatchedThreads();
  sender.allow(1);
  const bool first = within30s([&] { return received.load() == 1; });
  if (!first) jack_set_freewheel(sender.client(), 0);
  ASSERT_TRUE(first);
  EXPECT_GT(testalloc::allocationsOnWatchedThreads(), allocationsAtStart) << "the watch misses the callback's thread";

  const int64_t allocations = testalloc::allocationsOnWatchedThreads();
  const int64_t locks = testalloc::lockAcquisitionsOnWatchedThreads();
  sender.allow(kMessages + 1);
  const bool arrived = within30s([&] { return received.load() == kMessages + 1; });
  const int64_t allocated = testalloc::allocationsOnWatchedThreads() - allocations;
  const int64_t locked = testalloc::lockAcquisitionsOnWatchedThreads() - locks;
  jack_set_freewheel(sender.client(), 0);
  ASSERT_TRUE(arrived) << received.load() << " of " << kMessages + 1;

  EXPECT_EQ(allocated, 0) << "allocations on the callback's thread";
  EXPECT_EQ(locked, 0) << "mutex acquisitions on the callback's thread";
  EXPECT_TRUE(whole);
  ASSERT_EQ(messages.size(), kMessages + 1);
  for (uint32_t n = 0; n <= kMessages; ++n) ASSERT_EQ(messages[n], n) << "message " << n;
}

}  // namespace platform_midi_jack_test
