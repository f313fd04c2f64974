// A soak of the mixer through a real JACK server: 1,024 voices moving with
// propagation delay and Doppler play in real time at 48 kHz with 128-frame
// periods (or --frames) on the dummy driver, once rendered on the render
// thread alone and once with the worker pool, in the same run. Before them the
// server runs the same time with no client of ours: the xruns this machine
// makes by itself. The three phases share the run, so they meet the same load.
//
//   build/…/bench/jack_soak/bench_jack_soak [--minutes M] [--hour] [--voices N] [--frames 64|128|256]
//                                           [--no-realtime] [--busy]
//
// Ten minutes per phase by default (--hour: sixty). For each phase it prints
// the server's xruns (cycles the dummy driver started late, plus cycles a
// client did not finish), those in which our client had not finished, the
// render's share of the period per block: mean, 99.9th percentile and worst,
// and the longest time between the starts of two of our blocks (a client the
// server triggers but whose thread does not run shows there); for the pool
// also the share of the work its workers took and the shares the render
// thread mixed again because a worker was late with them. The goal: the pool
// never later than the render thread alone (no more unfinished cycles, a
// worst block no longer), and where the server alone makes no xruns, none of
// ours and a worst block under one period. The server runs with real-time
// scheduling where the system allows it, and without it with --no-realtime (a
// desktop's server without rtkit; the render thread then has normal
// priority). --busy runs one busy loop at normal priority per processor the
// benchmark may use (under taskset, those), for all three phases. The load
// average is printed with the results.
#include "mixer/physics_settings.h"
#include "mixer/render_stats.h"
#include "mixer/shared_inputs.h"
#include "mixer/transport_values.h"
#include "mixer/voice_mixer.h"
#include "mixer/voice_pool.h"
#include "platform/audio_output.h"
#include "platform/audio_output_jack.h"
#include "platform/cpu_cores.h"
#include "support/child_process.h"
#include "support/moving_scene.h"


#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int sampleRate = 48'000;
int periodFrames = 128;
double periodSeconds = double(periodFrames) / sampleRate;
constexpr double tickSeconds = 1.0 / 30.0;  // the time driver's rate: positions move at 30 Hz

// Spins until told to stop: one processor's worth of normal-priority work.
void busyLoop(const std::atomic<bool>& stop) {
  volatile uint64_t n = 0;
  while (!stop.load(std::memory_order_relaxed)) n = n + 1;
}

pid_t spawnServer(const std::string& name, bool realtime, const std::string& logFile) {
  return benchsupport::spawnLogged({"jackd", realtime ? "-R" : "--no-realtime", "-n", name, "-d", "dummy", "-r",
                                    std::to_string(sampleRate), "-p", std::to_string(periodFrames), "-C", "0", "-P",
                                    "16"},
                                   logFile);
}

// libjack reports every refused connection on standard error; the waits for
// the server to come up would flood it.
void quiet(const char*) {}

bool serverAnswers() {
  jack_status_t status{};
  jack_client_t* client = jack_client_open("talven-soak-probe", JackNoStartServer, &status);
  if (client) jack_client_close(client);
  return client != nullptr;
}

// The server's xrun lines since a point in its log.
struct XrunCount {
  int64_t late = 0;         // cycles the driver started late
  int64_t notFinished = 0;  // cycles some client had not finished
  int64_t ours = 0;         // ... of which our client
};

XrunCount countXruns(const std::string& logFile, std::streamoff from, const std::string& ourClient) {
  XrunCount count;
  std::ifstream log(logFile);
  log.seekg(from);
  for (std::string line; std::getline(log, line);) {
    if (line.find("Process XRun") != std::string::npos) ++count.late;
    if (line.find("was not finished") != std::string::npos) {
      ++count.notFinished;
      if (line.find("client = " + ourClient + " ") != std::string::npos) ++count.ours;
    }
  }
  return count;
}

// The first three fields of /proc/loadavg: the machine's load over 1, 5 and 15 minutes.
std::string loadAverage() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

std::streamoff logSize(const std::string& logFile) {
  std::error_code error;
  const auto size = std::filesystem::file_size(logFile, error);
  return error ? 0 : std::streamoff(size);
}

// The mixer's render block, timed: the share of the period each call took,
// and the longest time from the start of one block to the start of the next.
class TimedSource final : public AudioRenderCallback {
 public:
  TimedSource(TALVENVoiceMixer& mixer, size_t capacity) : mixer_(mixer), shares_(capacity) {}
  void renderAudio(float* const* planes, uint32_t count, uint32_t frames) noexcept override {
    const auto t0 = std::chrono::steady_clock::now();
    mixer_.renderBlock(planes, int(count), int(frames));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const size_t at = used_.load(std::memory_order_relaxed);
    if (recording_.load(std::memory_order_acquire) && at < shares_.size()) {
      shares_[at] = float(seconds / (double(frames) / sampleRate));
      if (at > 0) longestGap_ = std::max(longestGap_, std::chrono::duration<double>(t0 - lastStart_).count());
      lastStart_ = t0;
      used_.store(at + 1, std::memory_order_release);
    }
  }
  void record(bool on) { recording_.store(on, std::memory_order_release); }
  std::vector<float> shares() const {
    return {shares_.begin(), shares_.begin() + long(used_.load(std::memory_order_acquire))};
  }
  // Read once recording has stopped.
  double longestGap() const { return longestGap_; }
  void clear() {
    longestGap_ = 0;
    used_.store(0, std::memory_order_release);
  }

 private:
  TALVENVoiceMixer& mixer_;
  std::vector<float> shares_;
  std::atomic<size_t> used_{0};
  std::atomic<bool> recording_{false};
  std::chrono::steady_clock::time_point lastStart_;  // the render thread, while recording
  double longestGap_ = 0;                            // seconds; likewise
};

struct Scene {
  std::unique_ptr<TALVENVoiceMixer> mixer = std::make_unique<TALVENVoiceMixer>();
  std::vector<std::vector<float>> buffers;
  std::vector<std::string> keys;

  explicit Scene(int voices) {
    benchsupport::useMovingSceneSettings();
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-0.02f, 0.02f);
    buffers.assign(64, std::vector<float>(4 * sampleRate));
    for (auto& b : buffers)
      for (float& s : b) s = unit(random);
    TALVENVoiceMixer& m = *mixer;
    for (int i = 0; i < voices; ++i) {
      TALVENVoiceMixer::ObjectDescription sound;
      const auto& b = buffers[size_t(i) % buffers.size()];  // outlives the mixer
      sound.playback.samples = b.data();
      sound.playback.frameCount = int64_t(b.size());
      sound.playback.offsetFrames = -(8'000 + (i * 37) % 2'000);
      keys.push_back("v" + std::to_string(i));
      m.addObject(keys.back(), sound);
    }
    move(0);
    m.updateAudibility();
    m.maxFrames = 3 * sampleRate;
  }
  // Every voice on a circle of its own, whose radius breathes, at time t.
  void move(double t) {
    for (size_t i = 0; i < keys.size(); ++i) {
      const double angle = 0.9 * t + double(i) * 2.39996;
      const double radius = 0.8 + 0.4 * std::sin(1.3 * t + double(i));
      mixer->setPosition(keys[i], float(radius * std::cos(angle)), 0.1f, float(radius * std::sin(angle)));
    }
  }
};

struct PhaseResult {
  std::string name;
  XrunCount xruns;
  double mean = 0, p999 = 0, worst = 0;
  double longestGap = 0;  // seconds
  double workerShare = -1;
  int64_t takenOver = 0;
  int64_t blocks = 0;
  std::string load;  // the load average when the phase ended
};

PhaseResult runPhase(const std::string& name, double seconds, const std::string& logFile, const std::string& ourClient,
                     Scene* scene, TimedSource* source, AudioOutput* output) {
  PhaseResult result;
  result.name = name;
  const int64_t sharesBefore = poolShares.load(), workerSharesBefore = poolWorkerShares.load();
  const int64_t takenBefore = poolTakenOverShares.load();
  if (output) {
    if (const std::string error = output->start(); !error.empty()) {
      std::fprintf(stderr, "%s: the output did not start: %s\n", name.c_str(), error.c_str());
      return result;
    }
    // Silent blocks drain the voice starts before the transport runs.
    while (scene->mixer->pendingCommandCount() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    scene->mixer->isPlaying = true;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    source->clear();
    source->record(true);
  }
  const std::streamoff logFrom = logSize(logFile);
  const auto start = std::chrono::steady_clock::now();
  for (double t = 0; t < seconds;) {
    if (scene) scene->move(t);
    std::this_thread::sleep_for(std::chrono::duration<double>(tickSeconds));
    t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  result.xruns = countXruns(logFile, logFrom, ourClient);
  result.load = loadAverage();
  if (output) {
    source->record(false);
    scene->mixer->isPlaying = false;
    output->stop();
    std::vector<float> shares = source->shares();
    result.blocks = int64_t(shares.size());
    result.longestGap = source->longestGap();
    if (!shares.empty()) {
      double sum = 0;
      for (float s : shares) sum += s;
      result.mean = sum / double(shares.size());
      std::sort(shares.begin(), shares.end());
      result.p999 = shares[std::min(shares.size() - 1, size_t(double(shares.size()) * 0.999))];
      result.worst = shares.back();
    }
    const int64_t pooled = poolShares.load() - sharesBefore;
    if (pooled > 0) result.workerShare = double(poolWorkerShares.load() - workerSharesBefore) / double(pooled);
    result.takenOver = poolTakenOverShares.load() - takenBefore;
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  double minutes = 10;
  int voices = 1'024;
  bool realtime = true;
  bool busy = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--hour")) minutes = 60;
    else if (!std::strcmp(argv[i], "--no-realtime")) realtime = false;
    else if (!std::strcmp(argv[i], "--busy")) busy = true;
    else if (!std::strcmp(argv[i], "--minutes") && i + 1 < argc) minutes = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--voices") && i + 1 < argc) voices = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) periodFrames = std::atoi(argv[++i]);
    else {
      std::fprintf(stderr,
                   "usage: %s [--minutes M] [--hour] [--voices N] [--frames 64|128|256] [--no-realtime] [--busy]\n",
                   argv[0]);
      return 2;
    }
  }
  if (periodFrames < 16 || periodFrames > 4'096 || (periodFrames & (periodFrames - 1)) != 0) {
    std::fprintf(stderr, "--frames takes a power of two from 16 to 4096\n");
    return 2;
  }
  periodSeconds = double(periodFrames) / sampleRate;
  const double seconds = minutes * 60;
  const std::string server = "talven-soak-" + std::to_string(getpid());
  const std::string folder = std::filesystem::temp_directory_path().string() + "/" + server;
  std::filesystem::create_directories(folder);
  const std::string logFile = folder + "/jackd.log";
  setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
  setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
  jack_set_error_function(&quiet);
  jack_set_info_function(&quiet);

  pid_t jackd = spawnServer(server, realtime, logFile);
  for (int i = 0; i < 100 && !serverAnswers(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!serverAnswers() && realtime) {
    benchsupport::terminate(jackd);
    realtime = false;
    jackd = spawnServer(server, realtime, logFile);
    for (int i = 0; i < 200 && !serverAnswers(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!serverAnswers()) {
    std::fprintf(stderr, "jackd did not start (see %s)\n", logFile.c_str());
    benchsupport::terminate(jackd);
    return 1;
  }
  {
    // A server asked for real-time scheduling that the system refuses says so and runs on.
    std::ifstream log(logFile);
    for (std::string line; std::getline(log, line);)
      if (line.find("Cannot use real-time") != std::string::npos) realtime = false;
  }
  std::atomic<bool> stopBusy{false};
  std::vector<std::thread> busyLoops;
  if (busy)
    for (int i = 0; i < usableProcessorCount(); ++i) busyLoops.emplace_back(busyLoop, std::cref(stopBusy));
  std::printf("JACK dummy driver, %d Hz, %d-frame periods (%.3f ms), %s scheduling; %d voices, %g min per phase;"
              " %d processors to run on, %zu busy loops beside; load average %s\n",
              sampleRate, periodFrames, periodSeconds * 1000, realtime ? "real-time" : "normal", voices, minutes,
              usableProcessorCount(), busyLoops.size(), loadAverage().c_str());
  std::fflush(stdout);

  std::vector<PhaseResult> results;
  results.push_back(runPhase("server alone", seconds, logFile, "", nullptr, nullptr, nullptr));

  Scene scene(voices);
  const std::string ourClient = "talven-soak";
  TimedSource source(*scene.mixer, size_t(seconds / periodSeconds * 1.05) + 1'000);
  AudioOutputFormat format;
  format.maxFramesPerRender = 4'096;
  std::vector<std::unique_ptr<AudioBackend>> backends;
  backends.push_back(makeJackAudioBackend(ourClient));
  AudioOutput output(source, std::move(backends), format);

  TALVENVoicePool* pool = scene.mixer->voicePool.load();
  scene.mixer->voicePool = nullptr;
  results.push_back(runPhase("render thread alone", seconds, logFile, ourClient, &scene, &source, &output));
  scene.mixer->voicePool = pool;
  results.push_back(runPhase("with the worker pool", seconds, logFile, ourClient, &scene, &source, &output));
  stopBusy.store(true);
  for (std::thread& loop : busyLoops) loop.join();
  benchsupport::terminate(jackd);

  std::printf("\n%-22s %8s %10s %12s %10s %10s %10s %10s %10s %8s %8s\n", "phase", "blocks", "late",
              "unfinished", "ours", "mean", "p99.9", "worst", "gap (ms)", "workers", "redone");
  for (const PhaseResult& r : results) {
    std::printf("%-22s %8lld %10lld %12lld %10lld", r.name.c_str(), (long long)r.blocks, (long long)r.xruns.late,
                (long long)r.xruns.notFinished, (long long)r.xruns.ours);
    if (r.blocks > 0)
      std::printf(" %9.1f%% %9.1f%% %9.1f%% %10.1f", r.mean * 100, r.p999 * 100, r.worst * 100, r.longestGap * 1000);
    else
      std::printf(" %10s %10s %10s %10s", "-", "-", "-", "-");
    if (r.workerShare >= 0)
      std::printf(" %7.0f%% %8lld", r.workerShare * 100, (long long)r.takenOver);
    else
      std::printf(" %8s %8s", "", "");
    std::printf("   load %s\n", r.load.c_str());
  }
  std::printf("(late: cycles the driver started late; unfinished: cycles a client had not finished, \"ours\" ours;\n"
              " mean, p99.9, worst: the render block's time as a share of the %.3f ms period; gap: the longest time\n"
              " from the start of one of our blocks to the next; workers: the share of pooled work the pool's\n"
              " workers took, the render thread mixing the rest; redone: shares a worker was late with, mixed again\n"
              " by the render thread)\n",
              periodSeconds * 1000);
  std::printf(" load: the load average (1, 5, 15 minutes) as each phase ended\n");
  std::filesystem::remove_all(folder);
  return 0;
}
