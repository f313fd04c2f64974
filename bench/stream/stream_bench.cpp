// Disk streaming capacity. The largest number of files the disk streamer keeps
// playing at once from local disk with no silent block over 30 s of rendering
// paced like a 512-frame, 48 kHz device; the bytes per second it reads then;
// and how fast it pulls data when every ring is filled at once (the prefill at
// a start of playback). Next to it, in the same run and over the same files:
// cat reading them one after another, dd with 1 MiB blocks, and eight cat
// processes in parallel (the streamer's helpers read in parallel too).
//
// Every read starts cold: before each trial and each peer run the files'
// pages are dropped from the page cache (fdatasync, then posix_fadvise
// DONTNEED), and a mincore check reports how much of them was still cached.
//
//   bench_stream
//   TALVEN_STREAM_BENCH_DIR      fixture folder (default ./stream-bench-files, on local disk)
//   TALVEN_STREAM_BENCH_FROM     first number of files tried (default 64)
//   TALVEN_STREAM_BENCH_MAX      most files tried (default 3072; 24-bit mono, 31 s, 4.5 MB each)
//   TALVEN_STREAM_BENCH_SECONDS  rendering per trial (default 30)
//   TALVEN_STREAM_BENCH_KEEP=1   keep the fixtures for the next run
//
// Search: doubling from 64 files (or FROM) until a trial has a silent block, then
// halving the gap to within 1/16. A block is silent for a voice when its
// ring's window does not cover it (the mixer's own test); one such block fails
// the trial. Voices are routed to one output channel each, so the render
// cost stays small and the disk path is what is measured.
#include "core/settings_mirrors.h"
#include "mixer/mixer_constants.h"
#include "mixer/stream_engine.h"
#include "mixer/stream_source.h"
#include "mixer/voice_mixer.h"
#include "platform/audio_file.h"
#include "platform/realtime_thread.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int blockFrames = 512;
constexpr int64_t fileFrames = 31 * mixerSampleRate;

std::string envText(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Bytes this process has caused to be fetched from storage (not from the cache).
int64_t storageReadBytes() {
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = 0;
  while (io >> key >> value)
    if (key == "read_bytes:") return value;
  return -1;
}

std::string filePath(const std::string& dir, int i) {
  char name[32];
  std::snprintf(name, sizeof name, "/f%05d.wav", i);
  return dir + name;
}

void makeFiles(const std::string& dir, int count) {
  std::filesystem::create_directories(dir);
  std::vector<float> noise(static_cast<size_t>(fileFrames));
  uint32_t state = 0x9E3779B9u;
  for (int i = 0; i < count; ++i) {
    const std::string path = filePath(dir, i);
    if (std::filesystem::exists(path) && std::filesystem::file_size(path) > 4'000'000) continue;
    for (auto& v : noise) {
      state = state * 1664525u + 1013904223u;
      v = static_cast<float>(static_cast<int32_t>(state)) * (0.25f / 2147483648.0f);
    }
    AudioFileWriteSettings settings;
    settings.channelCount = 1;
    settings.bitsPerChannel = 24;
    auto writer = AudioFileWriter::create(path, settings);
    const float* planes[] = {noise.data()};
    if (!writer || !writer->write(planes, fileFrames) || !writer->close()) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      std::exit(1);
    }
  }
}

// Drops the files' pages from the page cache; returns the share still cached.
double evict(const std::string& dir, int count) {
  size_t cached = 0, total = 0;
  const long page = sysconf(_SC_PAGESIZE);
  for (int i = 0; i < count; ++i) {
    const int fd = open(filePath(dir, i).c_str(), O_RDONLY);
    if (fd < 0) continue;
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    struct stat st {};
    fstat(fd, &st);
    const size_t pages = (static_cast<size_t>(st.st_size) + static_cast<size_t>(page) - 1) / static_cast<size_t>(page);
    if (void* map = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0); map != MAP_FAILED) {
      std::vector<unsigned char> resident(pages);
      if (mincore(map, static_cast<size_t>(st.st_size), resident.data()) == 0)
        for (unsigned char r : resident) cached += r & 1;
      munmap(map, static_cast<size_t>(st.st_size));
    }
    total += pages;
    close(fd);
  }
  return total ? static_cast<double>(cached) / static_cast<double>(total) : 0.0;
}

int64_t bytesOf(const std::string& dir, int count) {
  int64_t bytes = 0;
  for (int i = 0; i < count; ++i) bytes += static_cast<int64_t>(std::filesystem::file_size(filePath(dir, i)));
  return bytes;
}

struct Trial {
  int files = 0;
  int64_t silentBlocks = 0;   // blocks in which at least one voice's window missed
  int64_t lateBlocks = 0;     // blocks the pacing thread started behind schedule
  double streamBytesPerS = 0; // storage reads while rendering
  double totalBytes = 0;      // storage reads of the whole trial, prefill included
  double playedBytesPerS = 0; // what the voices consume: files × 144 kB/s
  double prefillBytesPerS = 0;
  double prefillS = 0;
  double cachedBefore = 0;
};

Trial runTrial(const std::string& dir, int files, double seconds) {
  Trial t;
  t.files = files;
  t.cachedBefore = evict(dir, files);
  auto mixer = std::make_unique<TALVENVoiceMixer>();
  TALVENStreamEngine engine(*mixer);
  std::vector<std::shared_ptr<TALVENStreamSource>> sources;
  std::vector<std::string> keys;
  for (int i = 0; i < files; ++i) {
    auto source = TALVENStreamSource::create(filePath(dir, i), TALVENChannelMode::ch0, 48'000, 4.0);
    if (!source) {
      std::fprintf(stderr, "cannot stream %s\n", filePath(dir, i).c_str());
      std::exit(1);
    }
    const std::string key = "f" + std::to_string(i);
    engine.setSource(key, source);
    TALVENVoiceMixer::ObjectDescription sound;
    sound.playback.frameCount = source->totalFrames;
    sound.playback.streamRing = source->ring();  // the stream engine keeps the source
    sound.playback.streamRingFrames = source->ringFrames;
    sound.playback.streamVF = source->validFromBox();
    sound.playback.streamVT = source->validToBox();
    sound.bedChannel = i % mixerChannelCount + 1;
    sound.z = 1;
    mixer->addObject(key, std::move(sound));
    sources.push_back(std::move(source));
    keys.push_back(key);
  }
  mixer->maxFrames = fileFrames;
  mixer->updateAudibility();

  const int64_t first = storageReadBytes();
  int64_t before = first;
  auto start = Clock::now();
  engine.prefill(keys);
  t.prefillS = since(start);
  t.prefillBytesPerS = static_cast<double>(storageReadBytes() - before) / t.prefillS;

  engine.start();
  mixer->isPlaying = true;
  mixer->transportRamp = 1.0f;
  const int64_t blocks = static_cast<int64_t>(seconds * mixerSampleRate / blockFrames);
  before = storageReadBytes();
  start = Clock::now();
  std::thread render([&] {
    promoteThreadToRealtime(70);
    std::vector<std::vector<float>> planes(mixerChannelCount, std::vector<float>(blockFrames));
    std::vector<float*> pointers;
    for (auto& p : planes) pointers.push_back(p.data());
    const auto period = std::chrono::nanoseconds(1'000'000'000LL * blockFrames / mixerSampleRate);
    auto next = Clock::now();
    for (int64_t b = 0; b < blocks; ++b) {
      const int64_t P = mixer->masterPlayhead.load(std::memory_order_relaxed);
      for (const auto& s : sources) {
        const int64_t from = s->validFromBox()->load(std::memory_order_acquire);
        const int64_t to = s->validToBox()->load(std::memory_order_acquire);
        if (P < from || to < P + blockFrames) {
          ++t.silentBlocks;
          break;
        }
      }
      mixer->renderBlock(pointers.data(), mixerChannelCount, blockFrames);
      next += period;
      if (Clock::now() > next) ++t.lateBlocks;
      std::this_thread::sleep_until(next);
    }
  });
  render.join();
  const int64_t last = storageReadBytes();
  t.streamBytesPerS = static_cast<double>(last - before) / since(start);
  t.totalBytes = static_cast<double>(last - first);
  t.playedBytesPerS = files * 3.0 * static_cast<double>(mixerSampleRate);
  engine.stop();
  return t;
}

// Runs a shell command over the first `files` fixtures, cold; bytes per second.
double peer(const std::string& dir, int files, const std::string& command) {
  evict(dir, files);
  const auto start = Clock::now();
  const std::string line = "cd '" + dir + "' && " + command + " >/dev/null 2>&1";
  if (std::system(line.c_str()) != 0) std::fprintf(stderr, "peer failed: %s\n", command.c_str());
  return static_cast<double>(bytesOf(dir, files)) / since(start);
}

void print(const Trial& t) {
  std::printf("  %5d files: %s  silent blocks %lld, late %lld, cached before %.3f, played %.1f MB/s, "
              "read while playing %.1f MB/s, read in all %.0f MB, prefill %.1f MB/s in %.2f s\n",
              t.files, t.silentBlocks == 0 ? "ok  " : "FAIL", static_cast<long long>(t.silentBlocks),
              static_cast<long long>(t.lateBlocks), t.cachedBefore, t.playedBytesPerS / 1e6,
              t.streamBytesPerS / 1e6, t.totalBytes / 1e6, t.prefillBytesPerS / 1e6, t.prefillS);
  std::fflush(stdout);
}

void BM_MaxStreamedFiles(benchmark::State& state) {
  const std::string dir = envText("TALVEN_STREAM_BENCH_DIR", "stream-bench-files");
  const int maxFiles = std::stoi(envText("TALVEN_STREAM_BENCH_MAX", "3072"));
  const int fromFiles = std::stoi(envText("TALVEN_STREAM_BENCH_FROM", "64"));
  const double seconds = std::stod(envText("TALVEN_STREAM_BENCH_SECONDS", "30"));
  streamRingSeconds = 4.0;
  for (auto _ : state) {
    Trial best;
    int failed = 0;
    for (int n = std::clamp(fromFiles, 1, maxFiles);; n = std::min(2 * n, maxFiles)) {
      makeFiles(dir, n);
      const Trial t = runTrial(dir, n, seconds);
      print(t);
      if (t.silentBlocks != 0) {
        failed = n;
        break;
      }
      best = t;
      if (n == maxFiles) break;
    }
    while (failed != 0 && failed - best.files > std::max(best.files / 16, 8)) {
      const int mid = (best.files + failed) / 2;
      const Trial t = runTrial(dir, mid, seconds);
      print(t);
      if (t.silentBlocks == 0)
        best = t;
      else
        failed = mid;
    }
    const int n = best.files;
    if (n == 0) {
      state.SkipWithError("no number of files streamed without a silent block");
      break;
    }
    std::string list;
    for (int i = 0; i < n; ++i) list += " " + filePath(".", i).substr(2);
    const double cat = peer(dir, n, "cat" + list);
    const double dd = peer(dir, n, "for f in" + list + "; do dd if=$f of=/dev/null bs=1M status=none; done");
    const double parallelCat = peer(dir, n, "printf '%s\\n'" + list + " | xargs -P 8 -n 16 cat");
    std::printf("most files with no silent block: %d%s (voices consume %.1f MB/s)\n", n,
                failed == 0 ? " (every file tried)" : "", best.playedBytesPerS / 1e6);
    std::printf("cold reads of the same %d files: prefill %.1f MB/s, cat %.1f MB/s, dd %.1f MB/s, 8x cat %.1f MB/s\n",
                n, best.prefillBytesPerS / 1e6, cat / 1e6, dd / 1e6, parallelCat / 1e6);
    state.counters["files"] = n;
    state.counters["played_MBps"] = best.playedBytesPerS / 1e6;
    state.counters["read_while_playing_MBps"] = best.streamBytesPerS / 1e6;
    state.counters["read_total_MB"] = best.totalBytes / 1e6;
    state.counters["prefill_MBps"] = best.prefillBytesPerS / 1e6;
    state.counters["cat_MBps"] = cat / 1e6;
    state.counters["dd_MBps"] = dd / 1e6;
    state.counters["cat8_MBps"] = parallelCat / 1e6;
    state.counters["prefill_per_cat"] = best.prefillBytesPerS / cat;
    state.counters["prefill_per_cat8"] = best.prefillBytesPerS / parallelCat;
  }
  if (envText("TALVEN_STREAM_BENCH_KEEP", "0") != "1") std::filesystem::remove_all(dir);
}

BENCHMARK(BM_MaxStreamedFiles)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
