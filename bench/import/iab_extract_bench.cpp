// The IAB extractor unpacking a 128-object stream (48 kHz, 24 fps, 24-bit PCM,
// eight pan sub-blocks an object and frame) into 128 mono WAV files and
// iab.json, beside the two floors of the same work in the same run: `cat` of
// the stream to /dev/null (reading it once) and `dd` writing as many bytes as
// the extraction left in its folder. Each round runs cat, the extraction and
// dd one after the other on the same files; the medians of the rounds give the
// ratio extract / (cat + dd) (target at most 2).
//   build/test/bench/import/bench_iab_extract [--minutes=10] [--rounds=3] [--folder=/var/tmp]
// Like with like: cat and the extractor both read the stream cold, its pages
// dropped from the page cache before each (at ten minutes the stream and the
// outputs together are about the machine's memory, so a warm start could be
// had by neither, and what is left warm of it differs from step to step); dd
// writes zeros in 1 MiB blocks; neither dd nor the extractor syncs, both leave
// their last dirty pages to the kernel's writeback. What one step leaves
// behind is settled before the next is timed: the stream is synced once it is
// written, and after every removal the folder is synced, so that the
// journal's commit (and the discards a file system mounted with `discard`
// issues for the freed blocks) falls on no step's clock. The rows give each
// round; the CPU of cat and dd is their own (the shell's included).
// The stream is written in a temporary folder and removed at the end, like
// every output; a ten-minute run needs about 11 GB for the stream and 12 GB
// for the outputs at a time.
#include "formats/iab/iab_elements.h"
#include "import/iab/iab_extract.h"
#include "support/bench_options.h"
#include "support/wall_time.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

namespace {

using benchsupport::median;
using benchsupport::option;
using benchsupport::run;
using benchsupport::secondsOf;

constexpr int kObjects = 128;
constexpr size_t kFrameSamples = 2000;  // 24 fps
constexpr size_t kSubBlocks = 8;

double cpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Each object circles the room once a minute at its own height, with noise at
// -12 dBFS taken from one pool at offsets of its own.
// Whether the file or folder and what it names reached the disk.
bool synced(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Whether the file's pages left the page cache (it is synced, so all of them can).
bool dropCached(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  const bool ok = ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
  ::close(fd);
  return ok;
}

bool writeStream(const std::string& path, int64_t frames) {
  std::ofstream out(path, std::ios::binary);
  std::vector<float> pool(1 << 20);
  uint32_t state = 2098;
  for (float& v : pool) {
    state = state * 1664525u + 1013904223u;
    v = (static_cast<float>(state >> 8) * 0x1p-24f - 0.5f) * 0.5f;
  }
  std::vector<TALVENIABPosition> positions(kSubBlocks);
  const std::vector<float> gains(kSubBlocks, 1.0f);
  const TALVENBytes header = iabFrameHeader(0, kObjects, 2 * kObjects);
  TALVENBytes payload;
  for (int64_t f = 0; f < frames; ++f) {
    payload = header;
    for (int o = 0; o < kObjects; ++o) {
      for (size_t j = 0; j < kSubBlocks; ++j) {
        const double turn = (static_cast<double>(f) + static_cast<double>(j) / kSubBlocks) / (24.0 * 60.0) + static_cast<double>(o) / 128.0;
        positions[j] = {static_cast<float>(0.5 + 0.5 * std::cos(6.283185307179586 * turn)),
                        static_cast<float>(0.5 + 0.5 * std::sin(6.283185307179586 * turn)), static_cast<float>(o) / 127.0f};
      }
      appendBytes(payload, iabElement(kIABObjectDefinitionID,
                                      iabObjectDefinition(static_cast<uint32_t>(o + 1), static_cast<uint32_t>(o + 1),
                                                          positions, gains)));
    }
    for (int o = 0; o < kObjects; ++o) {
      const size_t at = static_cast<size_t>(f * 7919 + o * 104729) % (pool.size() - kFrameSamples);
      appendIABAudioDataPCMElement(payload, static_cast<uint32_t>(o + 1),
                                   std::span<const float>(pool).subspan(at, kFrameSamples));
    }
    const TALVENBytes unit = iabFrameUnit(iabElement(kIABFrameID, payload));
    out.write(reinterpret_cast<const char*>(unit.data()), static_cast<std::streamsize>(unit.size()));
  }
  out.close();
  return !out.fail() && synced(path);
}

uintmax_t bytesIn(const std::string& folder) {
  uintmax_t total = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) total += entry.file_size();
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  const double minutes = std::atof(option(argc, argv, "minutes", "10").c_str());
  const int rounds = std::max(1, std::atoi(option(argc, argv, "rounds", "3").c_str()));
  const std::string parent = option(argc, argv, "folder", "/var/tmp");
  std::string pattern = parent + "/talven-bench-iab-XXXXXX";
  if (!mkdtemp(pattern.data())) return 1;
  const std::string folder = pattern;
  const std::string stream = folder + "/stream.iab";
  const std::string out = folder + "/out";
  const auto frames = std::max<int64_t>(1, static_cast<int64_t>(minutes * 60 * 24));
  if (!writeStream(stream, frames)) {
    std::fprintf(stderr, "cannot write the stream\n");
    std::filesystem::remove_all(folder);
    return 1;
  }
  const auto streamBytes = std::filesystem::file_size(stream);

  std::vector<double> catSeconds, extractSeconds, extractCPU, ddSeconds, peerCPU;
  uintmax_t outputBytes = 0;
  bool ok = true;
  std::printf("round  cat s  extract s  extract CPU s  dd s  cat + dd CPU s\n");
  for (int round = 0; round < rounds && ok; ++round) {
    ok &= dropCached(stream);
    double peerBefore = cpuSeconds(RUSAGE_CHILDREN);
    catSeconds.push_back(secondsOf([&] { ok &= run("cat '" + stream + "' > /dev/null"); }));
    double peer = cpuSeconds(RUSAGE_CHILDREN) - peerBefore;
    std::filesystem::create_directories(out);
    ok &= dropCached(stream);
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    extractSeconds.push_back(secondsOf([&] { ok &= talven_iab_extract(stream.c_str(), out.c_str()) == 0; }));
    extractCPU.push_back(cpuSeconds(RUSAGE_SELF) - cpuBefore);
    outputBytes = bytesIn(out);
    std::filesystem::remove_all(out);
    ok &= synced(folder);
    peerBefore = cpuSeconds(RUSAGE_CHILDREN);
    ddSeconds.push_back(secondsOf([&] {
      ok &= run("dd if=/dev/zero of='" + folder + "/dd.bin' bs=1M count=" +
                std::to_string((outputBytes + (1 << 20) - 1) >> 20) + " status=none");
    }));
    peer += cpuSeconds(RUSAGE_CHILDREN) - peerBefore;
    peerCPU.push_back(peer);
    std::filesystem::remove(folder + "/dd.bin");
    ok &= synced(folder);
    std::printf("%5d  %5.2f  %9.2f  %13.2f  %4.2f  %14.2f\n", round + 1, catSeconds.back(), extractSeconds.back(),
                extractCPU.back(), ddSeconds.back(), peer);
  }
  std::filesystem::remove_all(folder);
  if (!ok) {
    std::fprintf(stderr, "a step failed\n");
    return 1;
  }
  const double cat = median(catSeconds), extract = median(extractSeconds), dd = median(ddSeconds);
  std::printf("%d objects x %.1f min at 24 fps (stream %.2f GB, outputs %.2f GB), median of %d rounds:\n", kObjects,
              minutes, static_cast<double>(streamBytes) * 1e-9, static_cast<double>(outputBytes) * 1e-9, rounds);
  std::printf("  cat %.2f s, dd %.2f s, extract %.2f s (%.0fx real time; %.2f s of CPU against %.2f s of cat and dd)\n",
              cat, dd, extract, minutes * 60 / extract, median(extractCPU), median(peerCPU));
  std::printf("  extract / (cat + dd) = %.2f (target <= 2)\n", extract / (cat + dd));
  return 0;
}
