// Proves the device harness: scripts/test.sh starts JACK servers on the dummy
// driver and names them in TALVEN_JACK_SERVERS; a 16-channel output stream on
// the one a test holds must run its callback in real time.
#include "support/jack_test_server.h"
#include <gtest/gtest.h>

#include <rtaudio/RtAudio.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace jack_device_test {
namespace {
int countFrames(void* out, void*, unsigned int frames, double, RtAudioStreamStatus, void* user) {
  std::memset(out, 0, sizeof(float) * 16 * frames);
  static_cast<std::atomic<unsigned long>*>(user)->fetch_add(frames);
  return 0;
}
}  // namespace

TEST(JackDevice, SixteenChannelStreamRunsForASecond) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
#if defined(__SANITIZE_THREAD__)
  // RtAudio's JACK stop waits on its own callback thread in a way the thread
  // sanitizer's slowed scheduling turns into a hang.
  GTEST_SKIP() << "RtAudio's JACK stop hangs under the thread sanitizer";
#endif
  RtAudio audio(RtAudio::UNIX_JACK);
  audio.showWarnings(false);
  ASSERT_GT(audio.getDeviceCount(), 0u);
  const unsigned device = audio.getDefaultOutputDevice();
  ASSERT_GE(audio.getDeviceInfo(device).outputChannels, 16u);

  RtAudio::StreamParameters params;
  params.deviceId = device;
  params.nChannels = 16;
  unsigned int frames = 512;
  std::atomic<unsigned long> counted{0};
  audio.openStream(&params, nullptr, RTAUDIO_FLOAT32, 48000, &frames, &countFrames, &counted);
  audio.startStream();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (counted.load() < 48000 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  audio.stopStream();
  audio.closeStream();
  EXPECT_GE(counted.load(), 48000u);
}

}  // namespace jack_device_test
