// The object mixer beside a reference renderer (the peer that install-deps.sh
// installs) in the same run: CPU seconds per second of audio for 64, 256 and 1,024 moving sources
// on the same 16 loudspeakers (a circle of radius 2 m, the first at the right),
// one audio thread each, rendering as fast as possible.
//
//   TALVEN  the mixer on the null device with no pacing, delay and Doppler on,
//           every source moving every block far enough (about 8 m/s) that its
//           gains and delay are computed afresh every block, which the summary
//           checks and prints; the thread's CPU time covers the render and the
//           gain updates of the moves. The target row keeps Doppler on, though
//           the reference's AAP renderer, an amplitude panner, names no
//           propagation delay in its options or manual; "no Doppler" is the
//           same scene with the moving delay off (a whole-frame delay per
//           source, fixed while it plays), the like-for-like figure beside it.
//   reference  its AAP renderer (feeds every loudspeaker from every source,
//           like the mixer) and its VBAP renderer (feeds two), one audio
//           thread, on a private JACK server in freewheel mode, fed by a JACK
//           client of ours. The figure is the CPU time of its audio thread.
//           "static": sources stand still (its cheapest case); "moving":
//           position updates stream over its WebSocket interface as fast as it
//           takes them.
//
// Then the worker pool: render time per block for 4,096 and 65,536 moving
// voices on the render thread alone and with 1 … all cores' workers.
//
//   build/…/bench/mixer_ssr/bench_mixer_ssr [--benchmark_filter=…]
//
// The summary at the end gives the ratios and how many position updates per
// source and block each side did. Without the reference renderer or
// jackd on PATH the reference cases are skipped and say so.
#include "core/player_state.h"
#include "core/rig_state.h"
#include "mixer/physics_settings.h"
#include "mixer/transport_values.h"
#include "mixer/voice_mixer.h"
#include "mixer/voice_pool.h"
#include "platform/audio_output.h"
#include "platform/cpu_cores.h"
#include "support/child_process.h"
#include "support/moving_scene.h"

#include <benchmark/benchmark.h>
#include <jack/jack.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int sampleRate = 48'000;
constexpr int blockFrames = 512;
constexpr int channels = 16;
constexpr double measureSeconds = 4.0;  // wall time of one reference measurement window
constexpr double mixerAudioSeconds = 20.0;
// The reference renderer's two commands (its package is in install-deps.sh).
const std::string aapRenderer = "ssr-aap.nox";
const std::string vbapRenderer = "ssr-vbap.nox";

// Results for the summary: name → CPU seconds per second of audio.
std::map<std::string, double>& results() {
  static std::map<std::string, double> table;
  return table;
}

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Moving positions: each source on its own circle whose radius breathes, in
// metres; at 4 rad/s a source moves 8 to 12 m/s.
void sourcePosition(int source, double t, double& x, double& y) {
  const double angle = 4.0 * t + source * 2.39996;
  const double radius = 2.5 + 0.5 * std::sin(1.3 * t + source);
  x = radius * std::cos(angle);
  y = radius * std::sin(angle);
}

std::vector<std::vector<float>> noiseBuffers(int count, int64_t frames) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(-0.05f, 0.05f);
  std::vector<std::vector<float>> buffers(static_cast<size_t>(count), std::vector<float>(static_cast<size_t>(frames)));
  for (auto& buffer : buffers)
    for (float& s : buffer) s = unit(random);
  return buffers;
}

// The reference's loudspeakers (setup16.asd below) as a rig of the mixer: positions
// in metres, which the mixer takes as its scene units here (world scale 1).
std::vector<TALVENRigSpeaker> referenceCircle() {
  std::vector<TALVENRigSpeaker> rig;
  for (int i = 0; i < 16; ++i) {
    const double angle = 2.0 * M_PI * i / 16.0;
    rig.push_back({"S" + std::to_string(i + 1), i + 1, float(2.0 * std::cos(angle)), 0.0f,
                   float(2.0 * std::sin(angle))});
  }
  return rig;
}

// A mixer with `voices` objects on the reference's loudspeakers that move every
// block, delay and Doppler on.
struct MovingScene {
  std::unique_ptr<TALVENVoiceMixer> mixer = std::make_unique<TALVENVoiceMixer>();
  std::vector<std::vector<float>> buffers = noiseBuffers(256, 4 * sampleRate);
  std::vector<std::string> keys;
  int64_t block = 0;

  explicit MovingScene(int voices, bool doppler = true) {
    benchsupport::useMovingSceneSettings();
    physicsDopplerOn = doppler;
    worldScale = 1.0;
    TALVENVoiceMixer& m = *mixer;
    TALVEN_RIG_SPEAKERS = referenceCircle();
    m.loadRig();
    for (int i = 0; i < voices; ++i) {
      TALVENVoiceMixer::ObjectDescription sound;
      const auto& buffer = buffers[size_t(i % 256)];  // outlives the mixer
      sound.playback.samples = buffer.data();
      sound.playback.frameCount = int64_t(buffer.size());
      sound.playback.offsetFrames = -(8'000 + (i * 37) % 2'000);  // content ahead of the transport
      keys.push_back("v" + std::to_string(i));
      m.addObject(keys.back(), sound);
    }
    move();
    m.updateAudibility();
    m.maxFrames = 3 * sampleRate;
    std::vector<std::vector<float>> planes(channels, std::vector<float>(blockFrames));
    std::vector<float*> out;
    for (auto& p : planes) out.push_back(p.data());
    while (m.pendingCommandCount() != 0) m.renderBlock(out.data(), channels, blockFrames);
    m.isPlaying = true;
  }
  ~MovingScene() {
    currentTab = TALVENMainTab::welcome;
    playerLoopOn = false;
    worldScale = 5.0;
    TALVEN_RIG_SPEAKERS.clear();
  }
  // The main thread's part of a block: every object to its next position.
  void move() {
    const double t = double(block++) * blockFrames / sampleRate;
    for (size_t i = 0; i < keys.size(); ++i) {
      double x = 0, y = 0;
      sourcePosition(int(i), t, x, y);
      mixer->setPosition(keys[i], float(x), 0.0f, float(y));
    }
  }
  // The share of position updates over `blocks` blocks that computed the
  // voice's gains afresh (its target row changed), rather than keeping them.
  double recomputedShare(int blocks) {
    int64_t updates = 0, recomputed = 0;
    float before[16];
    for (int b = 0; b < blocks; ++b) {
      const double t = double(block++) * blockFrames / sampleRate;
      for (size_t i = 0; i < keys.size(); ++i) {
        const int32_t voice = mixer->object(mixer->objectSlots().at(keys[i])).voice;
        for (int k = 0; k < 16; ++k) before[k] = mixer->tgtGain(voice, k).load(std::memory_order_relaxed);
        double x = 0, y = 0;
        sourcePosition(int(i), t, x, y);
        mixer->setPosition(keys[i], float(x), 0.0f, float(y));
        bool changed = false;
        for (int k = 0; k < 16; ++k) changed |= mixer->tgtGain(voice, k).load(std::memory_order_relaxed) != before[k];
        ++updates;
        recomputed += changed ? 1 : 0;
      }
    }
    return double(recomputed) / double(updates);
  }
};

// Runs move() and the render block back to back on the null device's thread.
class SceneSource final : public AudioRenderCallback {
 public:
  explicit SceneSource(MovingScene& scene) : scene_(scene) {}
  void renderAudio(float* const* planes, uint32_t planeCount, uint32_t frames) noexcept override {
    const int64_t done = frames_.load(std::memory_order_relaxed);
    if (done == warmUpFrames) cpuStart_ = threadCpuSeconds();
    scene_.move();
    scene_.mixer->renderBlock(planes, int(planeCount), int(frames));
    frames_.store(done + frames, std::memory_order_relaxed);
    if (done + frames >= warmUpFrames + int64_t(mixerAudioSeconds * sampleRate) && !finished_.load()) {
      cpuSeconds_ = threadCpuSeconds() - cpuStart_;
      finished_.store(true, std::memory_order_release);
    }
  }
  bool finished() const { return finished_.load(std::memory_order_acquire); }
  double cpuSeconds() const { return cpuSeconds_; }
  static constexpr int64_t warmUpFrames = 50 * blockFrames;

 private:
  MovingScene& scene_;
  std::atomic<int64_t> frames_{0};
  std::atomic<bool> finished_{false};
  double cpuStart_ = 0;
  double cpuSeconds_ = 0;
};

void BM_TalvenMixer(benchmark::State& state) {
  const int sources = int(state.range(0));
  const bool doppler = state.range(1) != 0;
  const std::string name = (doppler ? "TALVEN/" : "TALVEN no Doppler/") + std::to_string(sources);
  for (auto _ : state) {
    MovingScene scene(sources, doppler);
    if (doppler) results()["recomputed/" + std::to_string(sources)] = scene.recomputedShare(100);
    scene.mixer->voicePool = nullptr;  // one audio thread, like the peer
    SceneSource source(scene);
    AudioOutputFormat format;
    format.nullDevicePace = NullDevicePace::asFastAsPossible;
    format.nullDeviceBufferFrames = blockFrames;
    AudioOutput output(source, {}, format);
    output.start();
    while (!source.finished()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    output.stop();
    const double perSecond = source.cpuSeconds() / mixerAudioSeconds;
    state.SetIterationTime(source.cpuSeconds());
    state.counters["cpu_s_per_s"] = perSecond;
    state.counters["us_per_source_s"] = perSecond / sources * 1e6;
    results()[name] = perSecond;
  }
}

// ---- The peer: a private JACK server, a feeding client and the reference renderer. ----

bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

// CPU seconds of every thread of a process.
std::map<int, double> threadCpu(pid_t pid) {
  std::map<int, double> result;
  const double tick = double(sysconf(_SC_CLK_TCK));
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14) utime = std::stod(field);
      if (i == 15) stime = std::stod(field);
    }
    result[std::stoi(entry.path().filename().string())] = (utime + stime) / tick;
  }
  return result;
}

class Feeder {
 public:
  Feeder(const std::string& server, int sources) : buffers_(noiseBuffers(64, 4 * sampleRate)) {
    jack_status_t status{};
    client_ = jack_client_open("feeder", JackOptions(JackNoStartServer | JackServerName), &status, server.c_str());
    if (!client_) return;
    for (int i = 0; i < sources; ++i)
      ports_.push_back(jack_port_register(client_, ("out_" + std::to_string(i + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                          JackPortIsOutput, 0));
    jack_set_process_callback(client_, &Feeder::process, this);
    jack_activate(client_);
  }
  ~Feeder() {
    if (client_) jack_client_close(client_);
  }
  bool ok() const { return client_ != nullptr; }
  bool allConnected() const {
    for (auto* port : ports_)
      if (jack_port_connected(port) == 0) return false;
    return true;
  }
  void freewheel(bool on) { jack_set_freewheel(client_, on ? 1 : 0); }
  int64_t frames() const { return frames_.load(std::memory_order_relaxed); }

 private:
  static int process(jack_nframes_t n, void* user) {
    auto* self = static_cast<Feeder*>(user);
    const int64_t at = self->frames_.load(std::memory_order_relaxed);
    for (size_t i = 0; i < self->ports_.size(); ++i) {
      auto* out = static_cast<float*>(jack_port_get_buffer(self->ports_[i], n));
      const auto& buffer = self->buffers_[i % self->buffers_.size()];
      const size_t start = size_t((at + int64_t(i) * 997) % int64_t(buffer.size() - n));
      std::copy(buffer.begin() + long(start), buffer.begin() + long(start + n), out);
    }
    self->frames_.store(at + n, std::memory_order_relaxed);
    return 0;
  }

  jack_client_t* client_ = nullptr;
  std::vector<jack_port_t*> ports_;
  std::vector<std::vector<float>> buffers_;
  std::atomic<int64_t> frames_{0};
};

// Streams source positions to the reference's WebSocket interface (its JSON protocol), all
// sources in one message, as fast as it takes them.
class PositionSender {
 public:
  PositionSender(int port, int sources) : sources_(sources) {
    for (int attempt = 0; attempt < 100 && socket_ < 0; ++attempt) {
      const int s = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(uint16_t(port));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && handshake(s)) {
        socket_ = s;
      } else {
        ::close(s);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    if (socket_ >= 0) thread_ = std::thread([this] { run(); });
  }
  ~PositionSender() {
    running_ = false;
    if (socket_ >= 0) ::shutdown(socket_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    if (socket_ >= 0) ::close(socket_);
  }
  bool ok() const { return socket_ >= 0; }
  int64_t sent() const { return sent_.load(); }

 private:
  static bool handshake(int s) {
    const std::string request =
        "GET / HTTP/1.1\r\nHost: localhost\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGFsdmVuLWJlbmNoLWtleQ==\r\nSec-WebSocket-Version: 13\r\n"
        "Sec-WebSocket-Protocol: ssr-json\r\n\r\n";
    if (::send(s, request.data(), request.size(), MSG_NOSIGNAL) < 0) return false;
    char reply[1024];
    const ssize_t n = ::recv(s, reply, sizeof reply - 1, 0);
    return n > 12 && std::string(reply, size_t(n)).find(" 101 ") != std::string::npos;
  }
  // One masked text frame (clients must mask; the mask may be any four bytes).
  bool sendText(const std::string& text) {
    std::string frame;
    frame.push_back(char(0x81));
    const size_t n = text.size();
    if (n < 126) {
      frame.push_back(char(0x80 | n));
    } else if (n < 65536) {
      frame.push_back(char(0x80 | 126));
      frame.push_back(char(n >> 8));
      frame.push_back(char(n & 0xff));
    } else {
      frame.push_back(char(0x80 | 127));
      for (int shift = 56; shift >= 0; shift -= 8) frame.push_back(char((uint64_t(n) >> shift) & 0xff));
    }
    const unsigned char mask[4] = {0x12, 0x34, 0x56, 0x78};
    frame.append(reinterpret_cast<const char*>(mask), 4);
    for (size_t i = 0; i < n; ++i) frame.push_back(char(text[i] ^ char(mask[i % 4])));
    return ::send(socket_, frame.data(), frame.size(), MSG_NOSIGNAL) >= 0;
  }
  void run() {
    const auto start = std::chrono::steady_clock::now();
    while (running_) {
      const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::string message = "[\"mod-src\",{";
      for (int i = 0; i < sources_; ++i) {
        double x = 0, y = 0;
        sourcePosition(i, t, x, y);
        char entry[96];
        std::snprintf(entry, sizeof entry, "%s\"s%d\":{\"pos\":[%.4f,%.4f,0]}", i ? "," : "", i + 1, x, y);
        message += entry;
      }
      message += "}]";
      if (!sendText(message)) return;
      sent_ += sources_;
    }
  }

  int sources_;
  int socket_ = -1;
  std::atomic<bool> running_{true};
  std::atomic<int64_t> sent_{0};
  std::thread thread_;
};

std::string writeReferenceFiles(const std::string& folder, int sources) {
  std::filesystem::create_directories(folder);
  std::ofstream setup(folder + "/setup16.asd");
  setup << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<asdf version=\"0.1\">\n<header><name>16</name></header>\n"
           "<reproduction_setup><circular_array number=\"16\"><first><position x=\"2\" y=\"0\"/>"
           "<orientation azimuth=\"-180\"/></first></circular_array></reproduction_setup>\n</asdf>\n";
  const std::string scenePath = folder + "/scene" + std::to_string(sources) + ".asd";
  std::ofstream scene(scenePath);
  scene << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<asdf version=\"0.1\">\n<header><name>bench</name></header>\n"
           "<scene_setup>\n";
  for (int i = 0; i < sources; ++i) {
    double x = 0, y = 0;
    sourcePosition(i, 0.0, x, y);
    scene << "<source id=\"s" << i + 1 << "\" name=\"s" << i + 1 << "\" model=\"point\"><port>" << i + 1 << "</port><position x=\"" << x
          << "\" y=\"" << y << "\"/></source>\n";
  }
  scene << "</scene_setup>\n</asdf>\n";
  return scenePath;
}

void BM_Reference(benchmark::State& state, const std::string& program, const std::string& label, bool moving) {
  const int sources = int(state.range(0));
  if (!onPath(program) || !onPath("jackd")) {
    state.SkipWithError((program + " or jackd is not installed").c_str());
    return;
  }
  const std::string tag = std::to_string(getpid());
  const std::string folder = std::filesystem::temp_directory_path().string() + "/talven-reference-bench-" + tag;
  const std::string server = "talven-reference-" + tag;
  const std::string scene = writeReferenceFiles(folder, sources);
  setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
  setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
  struct RemoveFolder {
    std::string path;
    ~RemoveFolder() { std::filesystem::remove_all(path); }
  } removeFolder{folder};

  for (auto _ : state) {
    // A port for each feed and reference input: more than the server's default limit.
    const pid_t jackd = benchsupport::spawnLogged({"jackd", "--no-realtime", "-n", server, "-p", "4096", "-d", "dummy", "-r",
                               "48000", "-p",
                               std::to_string(blockFrames), "-C", "0", "-P", "16"},
                              folder + "/jackd.log", folder);
    std::unique_ptr<Feeder> feeder;
    for (int attempt = 0; attempt < 100 && !(feeder && feeder->ok()); ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      feeder = std::make_unique<Feeder>(server, sources);
    }
    if (!feeder || !feeder->ok()) {
      benchsupport::terminate(jackd);
      state.SkipWithError("the private JACK server did not start");
      return;
    }
    const int ipPort = 40'000 + int(getpid() % 20'000);
    std::vector<std::string> argv = {program,        "-s", folder + "/setup16.asd", "--threads=1", "-n", "reference",
                                     "--input-prefix=feeder:out_", "--output-prefix=system:playback_"};
    if (moving) argv.push_back("--websocket-server=" + std::to_string(ipPort));
    argv.push_back(scene);
    const pid_t reference = benchsupport::spawnLogged(argv, folder + "/reference.log", folder);
    for (int attempt = 0; attempt < 600 && !feeder->allConnected(); ++attempt)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!feeder->allConnected()) {
      benchsupport::terminate(reference);
      feeder.reset();
      benchsupport::terminate(jackd);
      state.SkipWithError("the reference renderer did not connect its inputs");
      return;
    }
    std::unique_ptr<PositionSender> sender;
    if (moving) {
      sender = std::make_unique<PositionSender>(ipPort, sources);
      if (!sender->ok()) {
        sender.reset();
        benchsupport::terminate(reference);
        feeder.reset();
        benchsupport::terminate(jackd);
        state.SkipWithError("the reference renderer's WebSocket interface did not answer");
        return;
      }
    }

    feeder->freewheel(true);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto cpuBefore = threadCpu(reference);
    const int64_t framesBefore = feeder->frames();
    std::this_thread::sleep_for(std::chrono::duration<double>(measureSeconds));
    const auto cpuAfter = threadCpu(reference);
    const int64_t frames = feeder->frames() - framesBefore;
    feeder->freewheel(false);
    const int64_t updates = sender ? sender->sent() : 0;
    sender.reset();

    // The audio thread: the busiest thread other than the main one, which the
    // reference renderer without a GUI keeps spinning whatever it renders.
    double audio = 0;
    for (const auto& [tid, seconds] : cpuAfter)
      if (tid != reference && cpuBefore.count(tid)) audio = std::max(audio, seconds - cpuBefore.at(tid));
    benchsupport::terminate(reference);
    feeder.reset();
    benchsupport::terminate(jackd);

    const double audioSeconds = double(frames) / sampleRate;
    const double perSecond = audioSeconds > 0 ? audio / audioSeconds : 0;
    state.SetIterationTime(audio);
    state.counters["cpu_s_per_s"] = perSecond;
    state.counters["us_per_source_s"] = perSecond / sources * 1e6;
    state.counters["audio_s"] = audioSeconds;
    if (moving) {
      const double perBlock = double(updates) / (double(frames) / blockFrames) / sources;
      state.counters["updates_per_block"] = perBlock;
      results()["updates " + label + "/" + std::to_string(sources)] = perBlock;
    }
    results()[label + (moving ? " moving/" : " static/") + std::to_string(sources)] = perSecond;
  }
}

// ---- The worker pool's speed-up. ----

void BM_PoolSpeedup(benchmark::State& state) {
  const int voices = int(state.range(0));
  const int workers = int(state.range(1));  // 0: the render thread alone
  MovingScene scene(voices);
  TALVENVoicePool pool;
  if (workers > 0) pool.configureWorkers(4096, workers);
  scene.mixer->voicePool = workers > 0 ? &pool : nullptr;
  std::vector<std::vector<float>> planes(channels, std::vector<float>(blockFrames));
  std::vector<float*> out;
  for (auto& p : planes) out.push_back(p.data());
  double total = 0;
  int64_t blocks = 0;
  for (auto _ : state) {
    scene.move();
    const auto t0 = std::chrono::steady_clock::now();
    scene.mixer->renderBlock(out.data(), channels, blockFrames);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(seconds);
    total += seconds;
    ++blocks;
  }
  const double us = total / double(blocks) * 1e6;
  state.counters["us_per_block"] = us;
  state.counters["block_share"] = us / (blockFrames * 1e6 / sampleRate);
  results()["pool " + std::to_string(voices) + "/" + std::to_string(workers)] = us;
}

void poolArguments(benchmark::internal::Benchmark* b) {
  const int cores = activeProcessorCount();
  for (const int voices : {4'096, 65'536}) {
    b->Args({voices, 0});
    for (int workers = 1; workers < cores; workers *= 2) b->Args({voices, workers});
    b->Args({voices, cores});
  }
}

BENCHMARK(BM_TalvenMixer)
    ->ArgsProduct({{64, 256, 1'024}, {1, 0}})
    ->ArgNames({"sources", "doppler"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Reference, aap_static, aapRenderer, std::string("AAP"), false)
    ->Arg(64)->Arg(256)->Arg(1'024)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Reference, aap_moving, aapRenderer, std::string("AAP"), true)
    ->Arg(64)->Arg(256)->Arg(1'024)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Reference, vbap_static, vbapRenderer, std::string("VBAP"), false)
    ->Arg(64)->Arg(256)->Arg(1'024)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PoolSpeedup)->Apply(poolArguments)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);

void printSummary() {
  const auto& r = results();
  const auto value = [&](const std::string& key) {
    const auto found = r.find(key);
    return found == r.end() ? std::nan("") : found->second;
  };
  std::printf("\nCPU seconds per second of audio (one audio thread, 16 loudspeakers)\n");
  std::printf("%8s %10s %12s %12s %12s %14s %14s %14s\n", "sources", "TALVEN", "ref AAP st", "ref AAP mv",
              "ref VBAP st", "vs AAP static", "vs AAP moving", "vs VBAP");
  for (const int n : {64, 256, 1'024}) {
    const std::string s = "/" + std::to_string(n);
    const double ours = value("TALVEN" + s);
    const double aapStatic = value("AAP static" + s);
    const double aapMoving = value("AAP moving" + s);
    const double vbap = value("VBAP static" + s);
    std::printf("%8d %10.4f %12.4f %12.4f %12.4f %14.3f %14.3f %14.3f\n", n, ours, aapStatic, aapMoving, vbap,
                ours / aapStatic, ours / aapMoving, ours / vbap);
  }
  std::printf("(ratios are per source: the mixer's cost over the peer's; the target is at most 0.3 against AAP moving)\n");
  std::printf("Without Doppler (a whole-frame delay per source; the peer's AAP renderer names no propagation delay):");
  for (const int n : {64, 256, 1'024}) {
    const double plain = value("TALVEN no Doppler/" + std::to_string(n));
    std::printf(" %d sources %.4f (vs AAP moving %.3f)", n, plain, plain / value("AAP moving/" + std::to_string(n)));
  }
  std::printf("\n");
  std::printf("Position updates that recomputed the mixer's gains and delays:");
  for (const int n : {64, 256, 1'024}) std::printf(" %d sources %.1f %%", n, value("recomputed/" + std::to_string(n)) * 100);
  std::printf(" (must be 100 %%)\n");
  std::printf("Position updates per source per block: TALVEN 1 at every size (move() before each block);"
              " the peer's AAP moving, as many as it took:");
  for (const int n : {64, 256, 1'024}) std::printf(" %d sources %.1f", n, value("updates AAP/" + std::to_string(n)));
  std::printf("\n");
  std::printf("\nWorker pool: render time per 512-frame block, speed-up over the render thread alone\n");
  for (const int voices : {4'096, 65'536}) {
    const double alone = value("pool " + std::to_string(voices) + "/0");
    std::printf("%6d voices: alone %.0f us", voices, alone);
    for (const auto& [key, us] : r) {
      const std::string prefix = "pool " + std::to_string(voices) + "/";
      if (key.rfind(prefix, 0) != 0 || key == prefix + "0") continue;
      std::printf(", %s workers %.0f us (x%.2f)", key.substr(prefix.size()).c_str(), us, alone / us);
    }
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printSummary();
  return 0;
}
