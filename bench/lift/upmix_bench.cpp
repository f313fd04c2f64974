// The upmix render of a stereo file to 7.1.4 on one thread, as times real
// time (target at least 50) with the process's peak memory, beside sox
// running the same two crossover splits on the same file (the LR4 pairs at
// the bass corner and the height corner, as two second-order Butterworth
// sections each), median of the rounds, as ours / sox (target at most 2).
//   build/test/bench/lift/bench_upmix [--minutes=5] [--rounds=3] [--folder=/var/tmp]
// The source (48 kHz float) and sox's outputs live in a temporary folder
// removed at the end; five minutes need about 0.2 GB there and 1.5 GB of memory.
#include "lift/upmix_render.h"
#include "platform/audio_file.h"
#include "support/bench_options.h"
#include "support/stereo_programme.h"
#include "support/wall_time.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using benchsupport::median;
using benchsupport::option;
using benchsupport::run;
using benchsupport::secondsOf;

constexpr double kRate = 48000;

}  // namespace

int main(int argc, char** argv) {
  const double minutes = std::atof(option(argc, argv, "minutes", "5").c_str());
  const int rounds = std::max(1, std::atoi(option(argc, argv, "rounds", "3").c_str()));
  std::string pattern = option(argc, argv, "folder", "/var/tmp") + "/talven-bench-upmix-XXXXXX";
  if (!mkdtemp(pattern.data())) return 1;
  const std::string folder = pattern;
  const std::string source = folder + "/source.wav";
  if (!benchsupport::writeStereoProgramme(source, static_cast<int64_t>(minutes * 60 * kRate), kRate, 99)) {
    std::fprintf(stderr, "cannot write the source\n");
    return 1;
  }
  const TLVUpmixModel model = TLVUpmixModel::byID("natural");
  const std::string f = " -e floating-point -b 32 '" + folder;
  std::vector<double> ours, sox;
  bool ok = true;
  for (int round = 0; round < rounds && ok; ++round) {
    sox.push_back(secondsOf([&] {
      ok &= run("sox -D '" + source + "'" + f + "/low.wav' lowpass 100 lowpass 100");
      ok &= run("sox -D '" + source + "'" + f + "/high.wav' highpass 100 highpass 100");
      ok &= run("sox -D '" + folder + "/high.wav'" + f + "/top.wav' highpass 6000 highpass 6000");
    }));
    ours.push_back(secondsOf([&] { ok &= upmixStereo(source, "7.1.4", model).result.err.empty(); }));
  }
  std::filesystem::remove_all(folder);
  if (!ok) {
    std::fprintf(stderr, "a step failed\n");
    return 1;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double oursMedian = median(ours), soxMedian = median(sox);
  std::printf("upmix of %.1f min stereo to 7.1.4, median of %d rounds: %.2f s, %.1fx real time (target >= 50)\n",
              minutes, rounds, oursMedian, minutes * 60 / oursMedian);
  std::printf("  peak memory %.0f MB\n", static_cast<double>(usage.ru_maxrss) / 1024);
  std::printf("  sox, the same two splits: %.2f s; upmix / sox = %.2f (target <= 2)\n", soxMedian,
              oursMedian / soxMedian);
  return 0;
}
