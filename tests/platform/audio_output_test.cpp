// The output layer against a scripted API (ids, preference, fallback to the null
// device, channel and block adaptation, polling, buffer sizes) and, through the
// JACK server of scripts/test.sh, against an independent recording client.
#include "support/jack_test_server.h"
#include "platform/audio_output.h"
#include "platform/audio_output_rtaudio.h"
#include "platform/jack_client_open.h"
#include "platform/jack_ports.h"
#include "support/helper_child.h"
#include "support/jack_recorder.h"
#include "support/allocation_counter.h"
#include "support/scripted_audio.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace audio_output_test {
namespace {

// Sample value that names its channel and its frame: exact in float for frames
// below 65,536 and 16 channels, so a recording shows any lost, doubled or moved sample.
float code(uint64_t frame, uint32_t channel) {
  return float((frame % 65536) * 16 + channel) / 1048576.0f;
}

class CodeRenderer final : public AudioRenderCallback {
 public:
  void renderAudio(float* const* planes, uint32_t planeCount, uint32_t frames) noexcept override {
    const uint64_t first = frame_.load(std::memory_order_relaxed);
    for (uint32_t c = 0; c < planeCount; ++c)
      for (uint32_t i = 0; i < frames; ++i) planes[c][i] = code(first + i, c);
    frame_.store(first + frames, std::memory_order_relaxed);
    planeCounts_.store(planeCount, std::memory_order_relaxed);
    largestBlock_.store(std::max(largestBlock_.load(std::memory_order_relaxed), frames), std::memory_order_relaxed);
    calls_.fetch_add(1, std::memory_order_relaxed);
  }
  uint64_t frames() const { return frame_.load(); }
  uint32_t planeCount() const { return planeCounts_.load(); }
  uint32_t largestBlock() const { return largestBlock_.load(); }
  int calls() const { return calls_.load(); }

 private:
  std::atomic<uint64_t> frame_{0};
  std::atomic<uint32_t> planeCounts_{0};
  std::atomic<uint32_t> largestBlock_{0};
  std::atomic<int> calls_{0};
};

struct Rig {
  CodeRenderer renderer;
  ScriptedAudioBackend* jack = nullptr;
  ScriptedAudioBackend* pulse = nullptr;
  std::unique_ptr<AudioOutput> output;

  explicit Rig(AudioOutputFormat format = {}) {
    auto first = std::make_unique<ScriptedAudioBackend>("JACK");
    auto second = std::make_unique<ScriptedAudioBackend>("PulseAudio");
    jack = first.get();
    pulse = second.get();
    std::vector<std::unique_ptr<AudioBackend>> backends;
    backends.push_back(std::move(first));
    backends.push_back(std::move(second));
    output = std::make_unique<AudioOutput>(renderer, std::move(backends), format);
  }
  uint32_t idOf(const std::string& name) {
    for (const auto& device : output->devices().value_or(std::vector<AudioDeviceInfo>{}))
      if (device.name == name) return device.id;
    return 0;
  }
};

}  // namespace

TEST(AudioOutput, DeviceIdsAreStableAndNeverZero) {
  Rig rig;
  rig.jack->listed = std::vector<AudioBackendDevice>{{"system", 16, true}, {"usb", 2, false}, {"mic", 0, false}};
  const auto first = rig.output->devices();
  ASSERT_TRUE(first);
  ASSERT_EQ(first->size(), 3u);
  EXPECT_EQ((*first)[0].id, 1u);
  EXPECT_EQ((*first)[1].id, 2u);
  EXPECT_EQ((*first)[2].id, 3u);
  EXPECT_EQ((*first)[0].api, "JACK");
  EXPECT_EQ(rig.output->defaultOutputDevice(), 1u);

  // The system reorders its list, drops one device and adds another: ids follow names.
  rig.jack->listed = std::vector<AudioBackendDevice>{{"new", 8, false}, {"usb", 2, true}};
  const auto second = rig.output->devices();
  ASSERT_TRUE(second);
  EXPECT_EQ((*second)[0].id, 4u);
  EXPECT_EQ((*second)[1].id, 2u);
  EXPECT_EQ(rig.output->defaultOutputDevice(), 2u);
  rig.jack->listed = std::vector<AudioBackendDevice>{{"system", 16, true}};
  EXPECT_EQ(rig.idOf("system"), 1u);
}

TEST(AudioOutput, TheFirstApiWithAnOutputDeviceIsListed) {
  struct Case {
    const char* name;
    std::optional<std::vector<AudioBackendDevice>> jack, pulse;
    std::optional<std::string> expectApi;  // nullopt: the list could not be read
    size_t expectCount;
  };
  const std::vector<Case> cases = {
      {"jack has outputs", std::vector<AudioBackendDevice>{{"system", 16, true}},
       std::vector<AudioBackendDevice>{{"pulse", 2, true}}, "JACK", 1},
      {"jack only inputs", std::vector<AudioBackendDevice>{{"capture", 0, false}},
       std::vector<AudioBackendDevice>{{"pulse", 2, true}}, "PulseAudio", 1},
      {"jack unreadable", std::nullopt, std::vector<AudioBackendDevice>{{"pulse", 2, true}}, "PulseAudio", 1},
      {"nothing plays", std::vector<AudioBackendDevice>{}, std::vector<AudioBackendDevice>{}, "", 0},
      {"nothing readable", std::nullopt, std::nullopt, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.jack->listed = c.jack;
    rig.pulse->listed = c.pulse;
    const auto listed = rig.output->devices();
    ASSERT_EQ(listed.has_value(), c.expectApi.has_value());
    if (!listed) continue;
    ASSERT_EQ(listed->size(), c.expectCount);
    if (c.expectCount) {
      EXPECT_EQ(listed->front().api, *c.expectApi);
    }
  }
}

TEST(AudioOutput, FollowingTheDefaultFallsBackApiByApiThenToTheNullDevice) {
  struct Case {
    const char* name;
    bool jackRefuses, pulseRefuses;
    const char* expectApi;  // "" for the null device
  };
  const Case cases[] = {
      {"jack plays", false, false, "JACK"},
      {"jack refuses", true, false, "PulseAudio"},
      {"nothing plays", true, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.jack->listed = std::vector<AudioBackendDevice>{{"system", 16, true}};
    rig.pulse->listed = std::vector<AudioBackendDevice>{{"pulse", 2, true}};
    if (c.jackRefuses) rig.jack->refused.insert("system");
    if (c.pulseRefuses) rig.pulse->refused.insert("pulse");
    ASSERT_EQ(rig.output->start(), "");
    EXPECT_TRUE(rig.output->isRunning());
    EXPECT_EQ(rig.output->isOnNullDevice(), std::string(c.expectApi).empty());
    EXPECT_EQ(rig.jack->stream() != nullptr, std::string(c.expectApi) == "JACK");
    EXPECT_EQ(rig.pulse->stream() != nullptr, std::string(c.expectApi) == "PulseAudio");
    EXPECT_EQ(rig.output->outputChannels(), std::string(c.expectApi) == "PulseAudio" ? 2u : 16u);
    rig.output->stop();
    EXPECT_FALSE(rig.output->isRunning());
  }
}

TEST(AudioOutput, ASelectedDeviceThatIsGoneOrRefusesIsAnError) {
  Rig rig;
  rig.jack->listed = std::vector<AudioBackendDevice>{{"system", 16, true}, {"usb", 2, false}};
  const uint32_t usb = rig.idOf("usb");
  rig.output->setCurrentDevice(usb);
  rig.jack->refused.insert("usb");
  EXPECT_NE(rig.output->start(), "");
  EXPECT_FALSE(rig.output->isRunning());

  rig.jack->refused.clear();
  rig.jack->listed = std::vector<AudioBackendDevice>{{"system", 16, true}};
  EXPECT_NE(rig.output->start(), "");
  EXPECT_FALSE(rig.output->isRunning());
  EXPECT_EQ(rig.jack->stream(), nullptr);

  rig.jack->listed = std::vector<AudioBackendDevice>{{"usb", 2, false}};
  ASSERT_EQ(rig.output->start(), "");
  ASSERT_NE(rig.jack->stream(), nullptr);
  EXPECT_EQ(rig.jack->stream()->device(), "usb");
}

TEST(AudioOutput, DevicesGetTheFirstChannelsInBlocksTheRendererAccepts) {
  struct Case {
    const char* name;
    uint32_t deviceChannels, deviceFrames, maxRender;
    uint32_t expectStreamChannels, expectLargestBlock;
  };
  const Case cases[] = {
      {"16 channels, one block", 16, 512, 4096, 16, 512},
      {"stereo device", 2, 512, 4096, 2, 512},
      {"32-channel device", 32, 256, 4096, 16, 256},
      {"buffer above the render limit", 16, 10000, 4096, 16, 4096},
      {"stereo with a split buffer", 2, 1000, 300, 2, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AudioOutputFormat format;
    format.maxFramesPerRender = c.maxRender;
    Rig rig(format);
    rig.jack->listed = std::vector<AudioBackendDevice>{{"dev", c.deviceChannels, true}};
    rig.output->setBufferFrames(rig.idOf("dev"), c.deviceFrames);
    ASSERT_EQ(rig.output->start(), "");
    auto* stream = rig.jack->stream();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->channels(), c.expectStreamChannels);
    EXPECT_EQ(rig.output->outputChannels(), c.deviceChannels);
    const auto planes = stream->pull();
    EXPECT_EQ(rig.renderer.planeCount(), 16u);
    EXPECT_EQ(rig.renderer.largestBlock(), c.expectLargestBlock);
    ASSERT_EQ(planes.size(), c.expectStreamChannels);
    for (uint32_t ch = 0; ch < planes.size(); ++ch)
      for (uint32_t i = 0; i < c.deviceFrames; ++i)
        ASSERT_EQ(planes[ch][i], code(i, ch)) << "channel " << ch << " frame " << i;
  }
}

TEST(AudioOutput, PollingReportsRealChangesOnceAndNeverAtStart) {
  Rig rig;
  rig.jack->listed = std::vector<AudioBackendDevice>{{"system", 2, true}};
  ASSERT_EQ(rig.output->start(), "");
  EXPECT_FALSE(rig.output->pollConfigurationChange()) << "the first poll only takes note";
  EXPECT_FALSE(rig.output->pollConfigurationChange());

  struct Step {
    const char* name;
    std::optional<std::vector<AudioBackendDevice>> jack;
    bool killStream;
    bool expectChange;
  };
  const Step steps[] = {
      {"another device appears", {{{"system", 2, true}, {"usb", 8, false}}}, false, false},
      {"the followed device grows", {{{"system", 16, true}, {"usb", 8, false}}}, false, true},
      {"nothing new", {{{"system", 16, true}, {"usb", 8, false}}}, false, false},
      {"the list cannot be read once", std::nullopt, false, false},
      {"readable again, unchanged", {{{"system", 16, true}, {"usb", 8, false}}}, false, false},
      {"the default moves", {{{"system", 16, false}, {"usb", 8, true}}}, false, true},
      {"the stream dies", {{{"system", 16, false}, {"usb", 8, true}}}, true, true},
      {"a dead stream is told once", {{{"system", 16, false}, {"usb", 8, true}}}, false, false},
      {"every device goes", std::vector<AudioBackendDevice>{}, false, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    rig.jack->listed = step.jack;
    if (step.killStream) rig.jack->stream()->alive = false;
    EXPECT_EQ(rig.output->pollConfigurationChange(), step.expectChange);
  }
  // Restarting after the change lands on the null device, with all channels.
  rig.output->stop();
  ASSERT_EQ(rig.output->start(), "");
  EXPECT_TRUE(rig.output->isOnNullDevice());
  EXPECT_EQ(rig.output->outputChannels(), 16u);
}

TEST(AudioOutput, BufferSizesFollowRequestsUntilTheDeviceFixesThem) {
  Rig rig;
  rig.jack->listed = std::vector<AudioBackendDevice>{{"system", 16, true}, {"usb", 2, false}};
  rig.jack->range = AudioBufferRange{14, 4096};
  const uint32_t system = rig.idOf("system");
  const uint32_t usb = rig.idOf("usb");
  EXPECT_EQ(rig.output->bufferFrames(system), 512u);
  EXPECT_EQ(rig.output->bufferFrames(0), std::nullopt);
  EXPECT_EQ(rig.output->bufferFrameRange(system)->minimum, 14u);
  EXPECT_EQ(rig.output->setBufferFrames(system, 1024), 0);
  EXPECT_EQ(rig.output->setBufferFrames(usb, 256), 0);
  EXPECT_EQ(rig.output->bufferFrames(system), 1024u);
  EXPECT_EQ(rig.output->bufferFrames(usb), 256u);

  ASSERT_EQ(rig.output->start(), "");
  EXPECT_EQ(rig.jack->stream()->requestedFrames(), 1024u);
  EXPECT_EQ(rig.jack->opens, 1);
  // A change on the running device reopens its stream; on another device it waits.
  EXPECT_EQ(rig.output->setBufferFrames(system, 2048), 0);
  EXPECT_EQ(rig.jack->opens, 2);
  EXPECT_EQ(rig.jack->stream()->requestedFrames(), 2048u);
  EXPECT_EQ(rig.output->setBufferFrames(usb, 128), 0);
  EXPECT_EQ(rig.jack->opens, 2);
  // A server that fixes the period: the open stream reports what it really uses.
  rig.jack->forcedFrames = 512;
  EXPECT_EQ(rig.output->bufferFrames(system), 512u);
}

TEST(AudioOutput, TheNullDeviceRunsTheRendererInBothPaces) {
  for (const NullDevicePace pace : {NullDevicePace::asFastAsPossible, NullDevicePace::realTime}) {
    SCOPED_TRACE(pace == NullDevicePace::realTime ? "real time" : "as fast as possible");
    CodeRenderer renderer;
    AudioOutputFormat format;
    format.nullDevicePace = pace;
    format.nullDeviceBufferFrames = 256;
    AudioOutput output(renderer, {}, format);
    EXPECT_EQ(output.devices()->size(), 0u);
    ASSERT_EQ(output.start(), "");
    EXPECT_TRUE(output.isOnNullDevice());
    while (renderer.calls() < 3) std::this_thread::yield();
    output.stop();
    const uint64_t after = renderer.frames();
    EXPECT_EQ(renderer.planeCount(), 16u);
    EXPECT_EQ(renderer.largestBlock(), 256u);
    EXPECT_EQ(after % 256, 0u);
    EXPECT_EQ(renderer.frames(), after) << "nothing renders after stop";
  }
}

// A 1 kHz sine at the renderer's 48 kHz, of amplitude 0.5 on every plane.
class SineRenderer final : public AudioRenderCallback {
 public:
  void renderAudio(float* const* planes, uint32_t planeCount, uint32_t frames) noexcept override {
    for (uint32_t i = 0; i < frames; ++i, ++frame_) {
      const float value = 0.5f * float(std::sin(2.0 * M_PI * 1000.0 * double(frame_) / 48000.0));
      for (uint32_t c = 0; c < planeCount; ++c) planes[c][i] = value;
    }
  }

 private:
  uint64_t frame_ = 0;
};

// A device fixed at another rate (a JACK server at 44.1 or 96 kHz) plays the
// renderer resampled: the stream opens at the device's rate, the renderer's
// 1 kHz sine arrives as 1 kHz at its level (NumPy's spectrum), and once the
// stream runs, filling device buffers allocates nothing.
TEST(AudioOutput, ADeviceAtAnotherRateGetsTheRendererResampled) {
  for (const uint32_t rate : {44100u, 96000u}) {
    SCOPED_TRACE(rate);
    SineRenderer renderer;
    ScriptedAudioBackend api("JACK");
    api.listed = std::vector<AudioBackendDevice>{{"system", 2, true, rate}};
    api.forcedFrames = 512;
    std::vector<std::unique_ptr<AudioBackend>> backends;
    backends.push_back(std::make_unique<LentAudioBackend>(api));
    AudioOutputFormat format;
    format.channels = 2;
    AudioOutput output(renderer, std::move(backends), format);
    ASSERT_EQ(output.start(), "");
    ASSERT_TRUE(api.stream());
    EXPECT_EQ(api.stream()->sampleRate(), rate);
    EXPECT_EQ(output.deviceSampleRate(), rate);

    // Two seconds in device buffers of an odd size.
    std::vector<float> heard(2 * rate + 997), right(997);
    const int64_t before = testalloc::allocationsOnThisThread();
    for (size_t at = 0; at + 997 <= heard.size(); at += 997) {
      float* planes[] = {heard.data() + at, right.data()};
      api.stream()->pullInto(planes, 997);
    }
    if (testalloc::available) {
      EXPECT_EQ(testalloc::allocationsOnThisThread(), before);
    }
    output.stop();

    const std::string path = testenv::scratchFolder("resampled") + "/heard.f32";
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(heard.data() + rate), std::streamsize(rate * sizeof(float)));
    }
    std::string measured;
    ASSERT_EQ(testenv::runPython("import numpy as np\n"
                                 "x = np.fromfile('" + path + "', dtype='<f4').astype(np.float64)\n"
                                 "spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x))))\n"
                                 "peak = np.argmax(spectrum) * " + std::to_string(rate) + " / len(x)\n"
                                 "print('%.1f %.4f' % (peak, np.sqrt((x * x).mean())))\n",
                                 &measured),
              0);
    std::istringstream words(measured);
    std::string peak, rms;
    words >> peak >> rms;
    EXPECT_NEAR(testenv::numberIn(peak), 1000.0, 1.0);
    EXPECT_NEAR(testenv::numberIn(rms), 0.5 / std::sqrt(2.0), 0.005);
  }
}

TEST(AudioOutputJack, AnotherClientRecordsEverySampleInOrder) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  const std::string recorderName = "talven-rec-" + std::to_string(getpid());
  constexpr size_t kFrames = 48000;
  JackRecorder recorder(recorderName, 16);
  ASSERT_TRUE(recorder.ok());

  CodeRenderer renderer;
  AudioOutput output(renderer, systemAudioBackends("talven-test-" + std::to_string(getpid())));
  const auto listed = output.devices();
  ASSERT_TRUE(listed);
  uint32_t recorderId = 0;
  bool sawSystem = false;
  for (const auto& device : *listed) {
    EXPECT_EQ(device.api, "JACK");
    if (device.name == "system") sawSystem = device.outputChannels == 16;
    if (device.name == recorderName) recorderId = device.id;
  }
  EXPECT_TRUE(sawSystem);
  ASSERT_NE(recorderId, 0u);
  ASSERT_TRUE(output.bufferFrameRange(recorderId));
  EXPECT_EQ(output.bufferFrameRange(recorderId)->minimum, recorder.period());

  output.setCurrentDevice(recorderId);
  ASSERT_EQ(output.start(), "");
  EXPECT_FALSE(output.isOnNullDevice());
  EXPECT_EQ(output.outputChannels(), 16u);
  EXPECT_EQ(output.bufferFrames(recorderId), recorder.period());
  const auto recorded = recorder.record(kFrames);
  output.stop();
  ASSERT_TRUE(recorded);

  // From the first sound on, every channel must carry consecutive frames of its
  // own code (channel 1 is never 0, so it marks the start).
  const auto& planes = *recorded;
  const uint64_t start = (uint64_t(planes[1][0] * 1048576.0f) - 1) / 16;
  for (uint32_t c = 0; c < 16; ++c)
    for (size_t i = 0; i < kFrames; ++i)
      ASSERT_EQ(planes[c][i], code(start + i, c)) << "channel " << c << " frame " << i;
}

// A renderer whose blocks take a long time once `slow` is set, so that a stop
// comes while one renders.
class SlowRenderer final : public AudioRenderCallback {
 public:
  void renderAudio(float* const* planes, uint32_t planeCount, uint32_t frames) noexcept override {
    for (uint32_t c = 0; c < planeCount; ++c) std::fill(planes[c], planes[c] + frames, 0.0f);
    if (!slow.load()) return;
    started.fetch_add(1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (std::chrono::steady_clock::now() < until) {
    }
    finished.fetch_add(1);
  }
  std::atomic<bool> slow{false};
  std::atomic<int> started{0};
  std::atomic<int> finished{0};
};

TEST(AudioOutputJack, StoppingDuringABlockLetsTheBlockFinish) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  SlowRenderer renderer;
  AudioOutput output(renderer, systemAudioBackends("talven-slow-" + std::to_string(getpid())));
  ASSERT_EQ(output.start(), "");
  ASSERT_FALSE(output.isOnNullDevice());
  renderer.slow = true;
  while (renderer.started.load() == 0) std::this_thread::yield();
  output.stop();
  EXPECT_EQ(renderer.finished.load(), renderer.started.load());
}

// A steady level on every channel: any block that reaches the recorder carries sound.
class LevelRenderer final : public AudioRenderCallback {
 public:
  void renderAudio(float* const* planes, uint32_t planeCount, uint32_t frames) noexcept override {
    for (uint32_t c = 0; c < planeCount; ++c) std::fill(planes[c], planes[c] + frames, 0.25f);
  }
};

// Another program on the server: its client opens, and on the test's word
// (microseconds to wait) the program ends without closing it, as a program
// that quits or crashes does; the server drops the client when it notices.
TEST(AudioOutputJack, DISABLED_AnotherProgramThatEndsOnAWord) {
  setenv("JACK_DEFAULT_SERVER", std::getenv("TALVEN_JACK_SERVER"), 1);
  jack_status_t status{};
  std::cout << (openJackClient("talven-leaving", JackNoStartServer, &status) ? "open" : "refused") << std::endl;
  std::string wait;
  std::getline(std::cin, wait);
  std::this_thread::sleep_for(std::chrono::microseconds(std::atoi(wait.c_str())));
  _exit(0);
}

// A program whose first JACK client (for the device list) opens just as another
// program's client leaves the server, and whose stream opens next, as the
// studio does at its start: the stream must be heard. Each round is a program
// start of its own (no client of ours is left open between rounds), and the
// other program ends 0 to 2.85 ms after the test's word, a little later each
// round, across the moments that the opening of our first client takes.
TEST(AudioOutputJack, AStreamOpenedJustAfterAnotherProgramLeftIsHeard) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  const std::string clientName = "talven-heard-" + std::to_string(getpid());
  constexpr int kRounds = 80;
  std::string unheard;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    testenv::HelperChild other("AudioOutputJack.DISABLED_AnotherProgramThatEndsOnAWord");
    ASSERT_TRUE(other.waitForLine("open"));
    LevelRenderer renderer;
    AudioOutput output(renderer, systemAudioBackends(clientName));
    ASSERT_TRUE(other.send(std::to_string(round % 20 * 150)));
    ASSERT_TRUE(output.devices());
    ASSERT_EQ(output.start(), "");
    ASSERT_FALSE(output.isOnNullDevice());
    JackRecorder recorder("talven-heard-rec-" + std::to_string(getpid()), 1);
    ASSERT_TRUE(recorder.ok());
    ASSERT_TRUE(recorder.listenTo({clientName + ":out_1"}));
    recorder.freewheel = false;
    recorder.safetyLimit = std::chrono::seconds(3);  // a stream never called back is never heard
    const auto heard = recorder.record(2048);
    if (!heard) unheard += " " + std::to_string(round);
    output.stop();
    other.wait();
    closeListingJackClient();  // the next round starts with no client of ours, as a new program does
  }
  EXPECT_EQ(unheard, "") << "rounds unheard, of " << kRounds;
}

}  // namespace audio_output_test
