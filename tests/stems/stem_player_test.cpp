// The stem preview player: its position, transport and end on a scripted
// device pulled by hand and on the null device; generations of runs and
// waveforms; meters, the volume ramp and an allocation-free render step; and
// what another client of the JACK test server hears, judged by NumPy.
#include "stems/stem_player.h"

#include "core/claim_playback.h"
#include "platform/audio_output_rtaudio.h"
#include "platform/jack_client_open.h"
#include "stems/waveform_peaks.h"
#include "support/allocation_counter.h"
#include "support/float_wav.h"
#include "support/jack_recorder.h"
#include "support/jack_test_server.h"
#include "support/scripted_audio.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <jack/jack.h>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <cmath>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace stem_player_test {

namespace {

std::string fixture(const std::string& name) { return testenv::scratchFolder("stem_player") + "/" + name; }

// A float WAV whose channel c holds `value(c, frame)`.
std::string writeFile(const std::string& name, int channels, int64_t frames, double rate,
                      const std::function<float(int, int64_t)>& value) {
  std::vector<std::vector<float>> planes(static_cast<size_t>(channels), std::vector<float>(size_t(frames)));
  for (int c = 0; c < channels; ++c)
    for (int64_t i = 0; i < frames; ++i) planes[size_t(c)][size_t(i)] = value(c, i);
  const std::string path = fixture(name);
  testenv::writeFloatWav(path, planes, rate);
  return path;
}

// A ramp that tells every frame apart: frame i of channel c is (i + 1) / 2^20, negated on the right.
float rampSample(int channel, int64_t i) { return float(i % 500000 + 1) / 1048576.0f * (channel == 0 ? 1.0f : -1.0f); }

// The player on a scripted device that the test pulls by hand.
struct ScriptedPlayer {
  ScriptedAudioBackend* device = nullptr;
  TALVENStemPlayer player{TLVABOutput{[this] {
                                        auto backend = std::make_unique<ScriptedAudioBackend>("JACK");
                                        backend->listed = std::vector<AudioBackendDevice>{{"out", 2, true}};
                                        backend->startError = startError;
                                        device = backend.get();
                                        std::vector<std::unique_ptr<AudioBackend>> list;
                                        list.push_back(std::move(backend));
                                        return list;
                                      },
                                      NullDevicePace::realTime,
                                      [this](AudioOutput& out) -> uint32_t {
                                        if (!pinned) return 0;  // follow the default (and fall back)
                                        for (const auto& d : out.devices().value_or(std::vector<AudioDeviceInfo>{}))
                                          if (d.name == "out") return d.id;
                                        return 0;
                                      }}};
  std::string startError;
  bool pinned = false;

  // One device block once the reader has it ready (the reader thread fills the
  // ring on its own; the wait is for that, not for time).
  std::vector<std::vector<float>> pull(uint32_t frames = 512) {
    EXPECT_TRUE(testenv::processEventsUntil([&] {
      return player.bufferedFrames() >= frames || player.output() == nullptr ||
             player.bufferedFrames() + player.currentFrame() >= player.totalFrames();
    }));
    return device->stream()->pull(frames);
  }
};

TEST(StemPlayer, ThePositionIsTheStartPlusTheFramesPlayed) {
  const std::string path = writeFile("ramp.wav", 2, 96000, 48000, rampSample);
  ScriptedPlayer s;
  TALVENStemPlayer& p = s.player;
  p.load(path);
  ASSERT_TRUE(p.isPlaying());
  EXPECT_EQ(p.stemName(), "ramp.wav");
  EXPECT_EQ(p.totalFrames(), 96000);
  EXPECT_EQ(p.channels(), 2);
  EXPECT_EQ(p.bitDepth(), 32);
  for (int k = 1; k <= 5; ++k) {
    const auto block = s.pull();
    EXPECT_EQ(p.currentFrame(), 512 * k);
    EXPECT_NEAR(block[0][0], 0.8f * rampSample(0, 512 * (k - 1)), 1e-7f);
  }
  struct Step {
    const char* what;
    std::function<void()> act;
    int pulls;
    int64_t frame;
    bool playing;
  };
  const Step steps[] = {
      {"seek while playing goes on from there", [&] { p.seek(0.5); }, 3, 24000 + 1536, true},
      {"pause keeps the frame", [&] { p.pause(); }, 0, 25536, false},
      {"seek while stopped only moves", [&] { p.seek(1.0); }, 0, 48000, false},
      {"play resumes there", [&] { p.play(); }, 2, 49024, true},
      {"play while playing does nothing", [&] { p.play(); }, 1, 49536, true},
      {"rewind while playing goes on from 0", [&] { p.rewind(); }, 1, 512, true},
      {"a negative time lands on 0", [&] { p.seek(-3); }, 0, 0, true},
      {"seek past the end while playing ends", [&] { p.seek(99); }, 0, 96000, false},
      {"play at the end starts at 0", [&] { p.play(); }, 1, 512, true},
      {"another player's claim pauses and keeps the place", [&] { claimPlayback("ab", [] {}); }, 0, 512, false},
      {"seek past the end while stopped", [&] { p.seek(1e9); }, 0, 96000, false},
      {"rewind while stopped", [&] { p.rewind(); }, 0, 0, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    for (int i = 0; i < step.pulls; ++i) s.pull();
    EXPECT_EQ(p.currentFrame(), step.frame);
    EXPECT_EQ(p.isPlaying(), step.playing);
  }
  EXPECT_DOUBLE_EQ(p.currentTime(), 0.0);
  p.seek(1.25);
  EXPECT_DOUBLE_EQ(p.currentTime(), 1.25);
}

TEST(StemPlayer, TheEndEndsOnceAndAStaleEndChangesNothing) {
  const std::string path = writeFile("short.wav", 1, 4800, 48000, [](int, int64_t) { return 0.5f; });
  {
    // On the null device as fast as it goes: the end arrives by itself.
    TALVENStemPlayer p(TLVABOutput{[] { return std::vector<std::unique_ptr<AudioBackend>>{}; },
                                   NullDevicePace::asFastAsPossible, {}});
    QSignalSpy changes(&p, &TALVENStemPlayer::isPlayingChanged);
    p.load(path);
    ASSERT_TRUE(p.isPlaying());
    ASSERT_TRUE(p.output()->isOnNullDevice());
    ASSERT_TRUE(testenv::processEventsUntil([&] { return !p.isPlaying(); }));
    EXPECT_EQ(p.seekFrame(), 4800);
    EXPECT_DOUBLE_EQ(p.currentTime(), p.duration());
    EXPECT_DOUBLE_EQ(p.duration(), 0.1);
    EXPECT_EQ(changes.count(), 2);
    // The stream stays open, playing silence, for the next run.
    AudioOutput* const output = p.output();
    ASSERT_NE(output, nullptr);
    EXPECT_TRUE(output->isRunning());
    p.play();
    EXPECT_TRUE(p.isPlaying());
    EXPECT_EQ(p.output(), output);
  }
  ScriptedPlayer s;
  TALVENStemPlayer& p = s.player;
  p.load(path);
  for (int i = 0; i < 10; ++i) s.pull();  // 5,120 frames: the run has played its last frame
  EXPECT_EQ(p.currentFrame(), 4800);
  p.seek(0.05);  // before the main thread noticed the end
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(p.isPlaying()) << "the abandoned run's end ended the new one";
  EXPECT_EQ(p.currentFrame(), 2400);
  s.pull();
  EXPECT_EQ(p.currentFrame(), 2912);
}

TEST(StemPlayer, UnreadableFilesAndStreamsThatCannotStart) {
  const std::string path = writeFile("tone.wav", 2, 48000, 44100, [](int, int64_t) { return 0.25f; });
  ScriptedPlayer s;
  TALVENStemPlayer& p = s.player;
  p.load(path);
  s.pull();
  p.pause();
  const std::string notAudio = fixture("notes.wav");
  std::ofstream(notAudio) << "no audio here";
  for (const std::string& bad : {notAudio, fixture("absent.wav")}) {
    SCOPED_TRACE(bad);
    const uint64_t generation = p.loadGeneration();
    p.load(bad);
    EXPECT_EQ(p.loadGeneration(), generation + 1);
    EXPECT_FALSE(p.isPlaying());
    EXPECT_EQ(p.stemName(), "tone.wav");
    EXPECT_EQ(p.sampleRate(), 44100);
    EXPECT_EQ(p.seekFrame(), 470) << "512 output frames are 470.4 frames of the file";
  }
  // A device picked by the user does not give way to the null device: when it
  // refuses the stream, nothing plays.
  ScriptedPlayer refused;
  refused.startError = "device busy";
  refused.pinned = true;
  refused.player.load(path);
  EXPECT_FALSE(refused.player.isPlaying());
  EXPECT_EQ(refused.player.output(), nullptr);
}

TEST(StemPlayer, VolumeRampsOverABlockAndMetersHoldTheirPeaks) {
  const std::string path =
      writeFile("levels.wav", 2, 48000, 48000, [](int c, int64_t i) { return i < 4096 ? (c == 0 ? 0.5f : 0.25f) : 0.0f; });
  ScriptedPlayer s;
  TALVENStemPlayer& p = s.player;
  p.load(path);
  EXPECT_FLOAT_EQ(s.pull(1024)[0][1023], 0.4f);
  p.setVolume(0.4f);
  const auto ramp = s.pull(1024);
  for (const int i : {0, 511, 1023})
    EXPECT_NEAR(ramp[0][size_t(i)], 0.5f * (0.8f + (0.4f - 0.8f) * float(i + 1) / 1024), 1e-6f) << i;
  // Each reading covers 1,024 frames; the holds fall by 0.9 a reading.
  const float peaks[] = {0.4f, ramp[0][0], 0.2f, 0.2f, 0.0f};
  float holdL = std::max(0.4f * 0.9f, peaks[1]);
  for (size_t k = 2; k < std::size(peaks); ++k) {
    SCOPED_TRACE(k);
    s.pull(1024);
    holdL = std::max(holdL * 0.9f, peaks[k]);
    EXPECT_FLOAT_EQ(p.meterL(), peaks[k]);
    EXPECT_FLOAT_EQ(p.meterR(), peaks[k] / 2);
    EXPECT_NEAR(p.pkL(), holdL, 1e-6f);
    EXPECT_NEAR(p.pkR(), holdL / 2, 1e-6f);
  }
  p.setVolume(7);
  EXPECT_EQ(p.volume(), 1.0f);
  p.setVolume(std::nanf(""));
  EXPECT_EQ(p.volume(), 0.0f);
}

TEST(StemPlayer, MonoPlaysOnBothChannelsAndTheRenderStepAllocatesNothing) {
  const std::string mono = writeFile("mono.wav", 1, 48000, 48000, [](int, int64_t i) { return rampSample(0, i); });
  ScriptedPlayer s;
  TALVENStemPlayer& p = s.player;
  p.load(mono);
  const auto block = s.pull();
  EXPECT_EQ(block[0], block[1]);
  EXPECT_EQ(p.meterL(), p.meterR());
  // Spatialised, with the source moving between blocks.
  p.setSpatialize(true);
  p.load(mono);
  s.pull();
  std::vector<std::vector<float>> planes(2, std::vector<float>(4096));
  float* const out[2] = {planes[0].data(), planes[1].data()};
  p.setSourcePosition({3, 0, 0});
  p.setVolume(0.3f);
  const int64_t before = testalloc::allocationsOnThisThread();
  p.render(out, 2, 512);
  p.setSourcePosition({0, 1, -2});
  p.render(out, 2, 512);
  p.render(out, 2, 4096);
  if (testalloc::available) {
    EXPECT_EQ(testalloc::allocationsOnThisThread(), before);
  }
}

TEST(StemPlayer, OnlyTheLastLoadsWaveformIsPublished) {
  const std::string loud = writeFile("loud.wav", 2, 30000, 48000, [](int, int64_t i) { return i == 7000 ? 0.9f : 0.1f; });
  const std::string silent = writeFile("silent.wav", 1, 30000, 48000, [](int, int64_t) { return 0.0f; });
  ScriptedPlayer s;
  TALVENStemPlayer& p = s.player;
  std::vector<QList<float>> published;
  QObject::connect(&p, &TALVENStemPlayer::waveformChanged, [&] { published.push_back(p.waveform()); });
  p.load(silent);
  p.load(loud);
  EXPECT_TRUE(p.waveform().isEmpty()) << "the loading text shows until the job is done";
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !p.waveform().isEmpty(); }));
  for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
  const std::vector<float> expected = waveformPeaks(loud);
  ASSERT_EQ(published.size(), 3u) << "two clears and one result";
  EXPECT_EQ(published[2], QList<float>(expected.begin(), expected.end()));
  p.load(silent);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !p.waveform().isEmpty(); }));
  EXPECT_EQ(p.waveform(), QList<float>(600, 0.0f));
}

// The JACK test server's recorder as the device the player plays on.
TLVABOutput onRecorder(const std::string& recorderName) {
  return {[] { return systemAudioBackends("talven-stem-" + std::to_string(getpid())); }, NullDevicePace::realTime,
          [recorderName](AudioOutput& out) -> uint32_t {
            for (const auto& device : out.devices().value_or(std::vector<AudioDeviceInfo>{}))
              if (device.name == recorderName) return device.id;
            return 0;
          }};
}

// The NumPy judge over a recording (see stem_player_oracle.py).
std::map<std::string, double> numpyJudge(const JackRecorder::Planes& planes) {
  const std::string raw = fixture("recorded.f32");
  std::vector<float> interleaved;
  for (size_t i = 0; i < planes[0].size(); ++i) interleaved.push_back(planes[0][i]), interleaved.push_back(planes[1][i]);
  std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(interleaved.data()),
                                              std::streamsize(interleaved.size() * sizeof(float)));
  std::string out;
  EXPECT_EQ(testenv::runPythonFile(testenv::sourceFile("tests/stems/stem_player_oracle.py"), raw + " 48000", &out), 0)
      << out;
  std::map<std::string, double> values;
  std::istringstream lines(out);
  for (std::string key; lines >> key;) lines >> values[key];
  return values;
}

// Waits until the current run has `frames` read ahead and a block more: a
// recording in freewheel then never waits for the file's reader, however busy
// the machine.
bool readAhead(const TALVENStemPlayer& p, int64_t frames) {
  return testenv::processEventsUntil([&] { return p.bufferedFrames() >= frames + 4096; });
}

TEST(StemPlayerJack, AnotherClientHearsTheFileTimesTheVolume) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  const std::string name = "talven-stem-rec-" + std::to_string(getpid());
  JackRecorder recorder(name, 2);
  ASSERT_TRUE(recorder.ok());
  TALVENStemPlayer p(onRecorder(name));
  // Ten seconds, so that a busy machine may start the recording late and still
  // find a whole second of the file after it.
  constexpr int64_t frames = 480'000;
  const std::string path = writeFile("heard.wav", 2, frames, 48000, rampSample);
  // The stream is connected before the recording holds the server (see JackRecorder).
  p.load(path);
  ASSERT_TRUE(p.isPlaying());
  ASSERT_FALSE(p.output()->isOnNullDevice());
  ASSERT_TRUE(readAhead(p, 48000));
  const auto recorded = recorder.record(48000);
  p.pause();
  ASSERT_TRUE(recorded);
  // The recording starts wherever the file was when it began; the ramp tells the frame.
  const auto first = int64_t(std::lround((*recorded)[0][0] / 0.8f * 1048576.0f)) - 1;
  ASSERT_GE(first, 0);
  ASSERT_LE(first, frames - 48000);
  for (size_t i = 0; i < 48000; ++i)
    for (int c = 0; c < 2; ++c)
      ASSERT_NEAR((*recorded)[size_t(c)][i], 0.8f * rampSample(c, first + int64_t(i)), 1e-6f) << "frame " << i;
}

TEST(StemPlayerJack, A44kHzSineKeepsItsPitchAndASpatialisedSourceOnTheRightLeadsThere) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  const std::string name = "talven-stem-rec2-" + std::to_string(getpid());
  JackRecorder recorder(name, 2);
  ASSERT_TRUE(recorder.ok());
  TALVENStemPlayer p(onRecorder(name));

  // Each file lasts ten seconds, so that a busy machine may start a recording
  // late and still find the file playing (the recording begins with its sound).
  const std::string sine44 = writeFile("sine44.wav", 1, 441000, 44100, [](int, int64_t i) {
    return float(0.5 * std::sin(2 * M_PI * 1000.0 * double(i) / 44100.0 + 0.1));
  });
  p.load(sine44);
  ASSERT_TRUE(p.isPlaying());
  ASSERT_FALSE(p.output()->isOnNullDevice());
  ASSERT_TRUE(readAhead(p, 32768));
  auto recorded = recorder.record(32768);
  ASSERT_TRUE(recorded);
  EXPECT_NEAR(numpyJudge(*recorded)["peak"], 1000.0, 48000.0 / 32768);

  // Noise as the source: its cross-correlation has one clear peak.
  std::mt19937 random(11);
  std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
  std::vector<float> noise(480000);
  for (float& v : noise) v = uniform(random);
  const std::string noisy =
      writeFile("noise.wav", 2, int64_t(noise.size()), 48000, [&](int, int64_t i) { return noise[size_t(i)]; });
  p.setSpatialize(true);
  p.setSourcePosition({3, 0, 0});
  p.load(noisy);
  ASSERT_TRUE(p.isPlaying());
  ASSERT_FALSE(p.output()->isOnNullDevice());
  ASSERT_TRUE(readAhead(p, 32768));
  recorded = recorder.record(32768);
  p.pause();
  ASSERT_TRUE(recorded);
  const auto judged = numpyJudge(*recorded);
  // The renderer's spherical head delays the far ear by the path around half the
  // head, (r/c)(π/2 + 1): 31 samples at 48 kHz (0.65 ms).
  EXPECT_EQ(judged.at("lag"), -31.0);
  EXPECT_GT(judged.at("right2k"), judged.at("left2k") + 3);
}

// A 500 Hz tone placed in 3D, its position set on every block of a recording
// (the cue holds the server between two blocks): held still, then moving 0.1°
// a block. A move keeps what the renderer's delay lines and head-shadow filters
// hold and glides to the new values, and a set that changes nothing is passed
// over, so the largest step between two samples stays within twice that of the
// tone left alone; cleared at every set, it clicked at 14 times that.
TEST(StemPlayerJack, APositionSetEveryBlockStillOrMovingNeverClicks) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  const std::string name = "talven-stem-rec3-" + std::to_string(getpid());
  JackRecorder recorder(name, 2);
  ASSERT_TRUE(recorder.ok());
  TALVENStemPlayer p(onRecorder(name));
  const std::string tone = writeFile("tone500.wav", 1, 480000, 48000, [](int, int64_t i) {
    return float(0.5 * std::sin(2 * M_PI * 500.0 * double(i) / 48000.0));
  });
  // 1.5 m away at `degrees` to the right of straight ahead (−z).
  const auto at = [](double degrees) {
    const double a = degrees * M_PI / 180;
    return TALVENPosition{float(1.5 * std::sin(a)), 0.0f, float(-1.5 * std::cos(a))};
  };
  p.setSpatialize(true);
  p.setSourcePosition(at(30));
  p.load(tone);
  ASSERT_TRUE(p.isPlaying());
  ASSERT_FALSE(p.output()->isOnNullDevice());
  const auto judged = [&](size_t frames, const std::function<void()>& everyBlock) {
    std::map<std::string, double> values{{"step", INFINITY}, {"rms", 0}};
    const bool ahead = readAhead(p, int64_t(frames));
    const auto recorded = ahead ? recorder.record(frames, {}, {0, everyBlock, recorder.period()}) : std::nullopt;
    EXPECT_TRUE(ahead && recorded) << p.bufferedFrames() << " frames read ahead";
    if (recorded) values = numpyJudge(*recorded);
    return values;
  };
  const auto still = judged(12000, {});
  ASSERT_GT(still.at("rms"), 0.05) << "the tone is heard on both ears";
  const double stillStep = still.at("step");
  EXPECT_LE(judged(12000, [&] { p.setSourcePosition(at(30)); }).at("step"), 2 * stillStep) << "set again, still";
  double degrees = 30;
  EXPECT_LE(judged(36000, [&] { p.setSourcePosition(at(degrees += 0.1)); }).at("step"), 2 * stillStep)
      << "moving 0.1° a block";
  EXPECT_GT(degrees, 36.5) << "the source moved on every block";
  p.pause();
}

// Counts the clients whose name begins with a prefix as the server registers
// and unregisters them: a JACK client of the test's own, told by the server.
class ClientWatch {
 public:
  explicit ClientWatch(std::string prefix) : prefix_(std::move(prefix)) {
    jack_status_t status{};
    client_ = openJackClient("stem-test-watch", JackNoStartServer, &status);
    if (!client_) return;
    jack_set_client_registration_callback(client_, &ClientWatch::changed, this);
    if (jack_activate(client_) != 0) {
      jack_client_close(client_);
      client_ = nullptr;
    }
  }
  ~ClientWatch() {
    if (client_) jack_client_close(client_);
  }
  bool ok() const { return client_ != nullptr; }
  int changes() const { return changes_.load(); }

 private:
  static void changed(const char* name, int, void* self) {
    auto* watch = static_cast<ClientWatch*>(self);
    if (std::string(name).rfind(watch->prefix_, 0) == 0) watch->changes_.fetch_add(1);
  }
  const std::string prefix_;
  jack_client_t* client_ = nullptr;
  std::atomic<int> changes_{0};
};

// Twelve seeks while the preview plays on the JACK server: the server neither
// registers nor drops a client of the player's meanwhile, jack_lsp lists its one
// client after them, and the recording then plays the file from the last seek on.
TEST(StemPlayerJack, SeeksWhilePlayingKeepTheOneClient) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  const std::string name = "talven-stem-rec4-" + std::to_string(getpid());
  const std::string client = "talven-stem-" + std::to_string(getpid());
  JackRecorder recorder(name, 2);
  ASSERT_TRUE(recorder.ok());
  ClientWatch watch(client);
  ASSERT_TRUE(watch.ok());
  TALVENStemPlayer p(onRecorder(name));
  constexpr int64_t frames = 480'000;
  p.load(writeFile("seeks.wav", 2, frames, 48000, rampSample));
  ASSERT_TRUE(p.isPlaying());
  ASSERT_FALSE(p.output()->isOnNullDevice());
  const auto ports = [&] {
    const std::string listed = testenv::commandOutput(testenv::jackTool("jack_lsp"));
    int count = 0;
    for (size_t at = listed.find(client + ":"); at != std::string::npos; at = listed.find(client + ":", at + 1))
      ++count;
    return count;
  };
  ASSERT_TRUE(testenv::processEventsUntil([&] { return ports() == 2 && watch.changes() > 0; }));
  const int changesBefore = watch.changes();
  for (int k = 1; k <= 12; ++k) {
    p.seek(0.5 * k);
    ASSERT_TRUE(p.isPlaying()) << "seek " << k;
    QElapsedTimer played;
    played.start();
    while (played.elapsed() < 30) QCoreApplication::processEvents();
  }
  // Once the last run plays (the render step takes it when it holds a block).
  ASSERT_TRUE(testenv::processEventsUntil([&] { return p.currentFrame() > 6 * 48000; }));
  ASSERT_TRUE(readAhead(p, 4800));
  const auto recorded = recorder.record(4800);
  EXPECT_EQ(watch.changes(), changesBefore) << "the server registered or dropped clients of the player";
  EXPECT_EQ(ports(), 2) << testenv::commandOutput(testenv::jackTool("jack_lsp"));
  p.pause();
  ASSERT_TRUE(recorded);
  const auto first = int64_t(std::lround((*recorded)[0][0] / 0.8f * 1048576.0f)) - 1;
  EXPECT_GE(first, 6 * 48000) << "the recording starts before the last seek's frame";
  for (size_t i = 0; i < 4800; ++i)
    ASSERT_NEAR((*recorded)[0][i], 0.8f * rampSample(0, first + int64_t(i)), 1e-6f) << "frame " << i;
}

}  // namespace

}  // namespace stem_player_test
