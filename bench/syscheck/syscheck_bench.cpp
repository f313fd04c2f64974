// The system check's measurements beside the plain work they measure, in the
// check's own folder (on disk, not a RAM-backed /tmp):
//  - the disk test against fio reading the same amount with direct I/O and as
//    many jobs as the test has lanes;
//  - one feed step (read through the package reader, parse, decode, copy)
//    against readAt of the same slice file and a copy of its bytes.
// Prints each pair's ratio. Run: build/bench/syscheck/bench_syscheck
#include "support/ratio_reporter.h"
#include "syscheck/disk_read_test.h"
#include "syscheck/feed_test.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int64_t kChunk = 67'108'864;  // 64 MiB
constexpr int64_t kChunks = 4;
constexpr int64_t kFeedObjects = 1024;
constexpr double kFeedSeconds = 1.0;

std::string folder;
int64_t lanes = 8;

void diskOurs(benchmark::State& state) {
  TALVENDiskCheckSetup setup;
  setup.folder = folder;
  setup.chunkBytes = kChunk;
  setup.lanes = lanes;
  for (auto _ : state) {
    const TALVENDiskRead read = diskReadTest({}, double(kChunk * kChunks) / 1e9, setup);
    if (read.failed) {
      state.SkipWithError("the disk test failed");
      return;
    }
    state.SetIterationTime(double(kChunk * kChunks) / (read.gbPerSecond * 1e9));
  }
  state.SetBytesProcessed(state.iterations() * kChunk * kChunks);
}

void diskFio(benchmark::State& state) {
  // Each job reads a file of its own: together the test's bytes, in blocks of a lane's share of a chunk.
  const std::string command = "fio --name=talvencheck --directory='" + folder +
                              "' --direct=1 --rw=read --ioengine=psync --numjobs=" + std::to_string(lanes) +
                              " --bs=" + std::to_string(kChunk / lanes / 4096 * 4096) +
                              " --size=" + std::to_string(kChunk * kChunks / lanes) +
                              " --group_reporting --output-format=json 2>/dev/null";
  for (auto _ : state) {
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    if (!pipe || pclose(pipe) != 0) {
      state.SkipWithError("fio failed (is it installed?)");
      return;
    }
    const auto report = nlohmann::json::parse(out, nullptr, false);
    const double bytesPerSecond = report.is_discarded() ? 0 : report["jobs"][0]["read"]["bw_bytes"].get<double>();
    if (bytesPerSecond <= 0) {
      state.SkipWithError("no bandwidth in fio's report");
      return;
    }
    state.SetIterationTime(double(kChunk * kChunks) / bytesPerSecond);
  }
  std::system(("rm -f '" + folder + "'/talvencheck.*").c_str());
  state.SetBytesProcessed(state.iterations() * kChunk * kChunks);
}

void feedOurs(benchmark::State& state) {
  TALVENFeedSetup setup;
  setup.folder = folder;
  const int64_t frames = int64_t(kFeedSeconds * 48'000);
  for (auto _ : state) {
    double envelope = 0;
    nlohmann::json curve = nlohmann::json::array();
    const TALVENFeedStep step =
        feedStep(kFeedObjects, frames, envelope, curve, kFeedSeconds, kFeedSeconds * 750.0, setup);
    if (step.failed) {
      state.SkipWithError("the feed step failed");
      return;
    }
    state.SetIterationTime(curve.back()["ms"].get<double>() / 1000.0);
  }
}

void feedPlain(benchmark::State& state) {
  const std::string path = folder + "/plain.tlvs";
  const auto entry = writeCheckSlice(path, kFeedObjects, kFeedSeconds, {});
  if (!entry) {
    state.SkipWithError("no slice");
    return;
  }
  std::vector<uint8_t> bytes(size_t(entry->len));
  std::vector<uint8_t> copy(size_t(entry->len));
  for (auto _ : state) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    dropCachedPages(fd.get());
    const double start = monotonicSeconds();
    const int64_t got = readAt(fd.get(), bytes.data(), bytes.size(), 0);
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
    state.SetIterationTime(monotonicSeconds() - start);
    if (got != entry->len) state.SkipWithError("short read");
  }
  ::unlink(path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const auto checkFolder = systemCheckFolder();
  if (!checkFolder) return 1;
  folder = *checkFolder;
  lanes = std::max<int64_t>(readLaneCount.load(), 1);
  benchmark::RegisterBenchmark("disk/fio", diskFio)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::RegisterBenchmark("disk/talven", diskOurs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::RegisterBenchmark("feed/readAt+copy", feedPlain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::RegisterBenchmark("feed/talven", feedOurs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::Initialize(&argc, argv);
  benchsupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("disk test, %lld lanes over %lld MiB: time %.2f x fio --direct=1\n", (long long)lanes,
              (long long)(kChunk * kChunks >> 20), reporter.ratio("disk/talven", "disk/fio"));
  std::printf("feed step of %lld objects x %.0f s: time %.2f x readAt and a copy of the same bytes\n",
              (long long)kFeedObjects, kFeedSeconds, reporter.ratio("feed/talven", "feed/readAt+copy"));
  return 0;
}
