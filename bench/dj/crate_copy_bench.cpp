// The crate copy of a large package beside `cp` of the same file in the same
// run: each round copies the package with `cp` into one folder and with the
// crate copy into another, one after the other; both copies are removed after
// each round, so nothing is reused. The medians of the rounds give the ratio crate / cp
// (target at most 1.2).
//   build/test/bench/dj/bench_crate_copy [--mib=1024] [--rounds=5] [--folder=/var/tmp]
// The package and the copies live in a temporary folder, removed at the end.
#include "dj/crate_copy.h"
#include "support/bench_options.h"
#include "support/wall_time.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using benchsupport::median;
using benchsupport::option;
using benchsupport::run;
using benchsupport::secondsOf;

int main(int argc, char** argv) {
  const int mib = std::max(1, std::atoi(option(argc, argv, "mib", "1024").c_str()));
  const int rounds = std::max(1, std::atoi(option(argc, argv, "rounds", "5").c_str()));
  const std::string parent = option(argc, argv, "folder", "/var/tmp");
  std::string pattern = parent + "/talven-bench-crate-XXXXXX";
  if (!mkdtemp(pattern.data())) return 1;
  const std::string root = pattern;
  std::filesystem::create_directories(root + "/cp");
  std::filesystem::create_directories(root + "/crate");
  bool ok = run("head -c " + std::to_string(mib) + "M /dev/urandom > '" + root + "/Set.tlv'");
  std::vector<double> cpSeconds, crateSeconds;
  const std::string package = root + "/Set.tlv";
  for (int round = 0; round < rounds && ok; ++round) {
    cpSeconds.push_back(secondsOf([&] { ok &= run("cp '" + package + "' '" + root + "/cp/'"); }));
    crateSeconds.push_back(secondsOf([&] {
      ok &= crateCopyInto(QString::fromStdString(package), QString::fromStdString(root + "/crate")).has_value();
    }));
    // Removed, so the next round copies again rather than reusing the copy.
    std::filesystem::remove(root + "/cp/Set.tlv");
    std::filesystem::remove(root + "/crate/Set.tlv");
  }
  std::filesystem::remove_all(root);
  if (!ok) {
    std::fprintf(stderr, "a step failed\n");
    return 1;
  }
  const double cp = median(cpSeconds), crate = median(crateSeconds);
  std::printf("%d MiB package, median of %d rounds:\n", mib, rounds);
  std::printf("  cp %.3f s, crate copy %.3f s\n", cp, crate);
  std::printf("  crate / cp = %.2f (target <= 1.2)\n", crate / cp);
  return 0;
}
