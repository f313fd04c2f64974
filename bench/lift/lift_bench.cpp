// Two figures of the stem lift, each beside its yardstick in the same run:
//  - renderMSStems of a stereo WAV (48 kHz float, ten minutes by default)
//    against sox writing the same three mono float files (three remixes),
//    median of the rounds, as ours / sox (target at most 1.5);
//  - the DSP split of a stereo mix (60 s by default) on 2 workers, as times
//    real time (target at least 10).
//   build/test/bench/lift/bench_lift [--minutes=10] [--split-seconds=60] [--rounds=3] [--folder=/var/tmp]
// The source and every output live in a temporary folder removed at the end;
// ten minutes need about 0.25 GB for the source and 0.35 GB for the stems.
#include "lift/dsp_split.h"
#include "lift/lrms_render.h"
#include "platform/audio_file.h"
#include "support/bench_options.h"
#include "support/stereo_programme.h"
#include "support/wall_time.h"

#include <algorithm>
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
  const double minutes = std::atof(option(argc, argv, "minutes", "10").c_str());
  const double splitSeconds = std::atof(option(argc, argv, "split-seconds", "60").c_str());
  const int rounds = std::max(1, std::atoi(option(argc, argv, "rounds", "3").c_str()));
  std::string pattern = option(argc, argv, "folder", "/var/tmp") + "/talven-bench-lift-XXXXXX";
  if (!mkdtemp(pattern.data())) return 1;
  const std::string folder = pattern;
  const std::string source = folder + "/source.wav";
  if (!benchsupport::writeStereoProgramme(source, static_cast<int64_t>(minutes * 60 * kRate), kRate, 4242)) {
    std::fprintf(stderr, "cannot write the source\n");
    return 1;
  }

  std::vector<double> ours, sox;
  bool ok = std::filesystem::create_directory(folder + "/sox");
  const char* remixes[3][2] = {{"M", "1v0.5,2v0.5"}, {"Side_L", "1v0.5,2v-0.5"}, {"Side_R", "1v-0.5,2v0.5"}};
  for (int round = 0; round < rounds && ok; ++round) {
    sox.push_back(secondsOf([&] {
      for (const auto& [name, gains] : remixes)
        ok &= run("sox -D '" + source + "' -e floating-point -b 32 '" + folder + "/sox/source_" + name +
                  ".wav' remix " + gains);
    }));
    ours.push_back(secondsOf([&] { ok &= renderMSStems(source, folder + "/ours").size() == 3; }));
    std::filesystem::remove_all(folder + "/ours");
  }
  const auto splitFrames = static_cast<int64_t>(splitSeconds * kRate);
  uint32_t state = 777;
  const std::vector<float> mix = benchsupport::stereoProgramme(0, splitFrames, kRate, state);
  std::vector<double> split;
  for (int round = 0; round < rounds && ok; ++round)
    split.push_back(secondsOf([&] { ok &= !dspSplit(mix, splitFrames, kRate, 2).empty(); }));
  std::filesystem::remove_all(folder);
  if (!ok) {
    std::fprintf(stderr, "a step failed\n");
    return 1;
  }
  const double oursMedian = median(ours), soxMedian = median(sox), splitMedian = median(split);
  std::printf("mid/side stems of %.1f min stereo, median of %d rounds: renderMSStems %.2f s, sox %.2f s\n", minutes,
              rounds, oursMedian, soxMedian);
  std::printf("  renderMSStems / sox = %.2f (target <= 1.5)\n", oursMedian / soxMedian);
  std::printf("DSP split of %.0f s on 2 workers: %.2f s, %.1fx real time (target >= 10)\n", splitSeconds,
              splitMedian, splitSeconds / splitMedian);
  return 0;
}
