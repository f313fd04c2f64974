// The batch conversion beside its peers in the same run, on the same files:
//  - ten 44.1 kHz stereo WAV files converted to 48 kHz / 24-bit, beside
//    `sox in.wav -r 48000 -b 24 out.wav` of each (target at most 1.5);
//  - ten 48 kHz / 24-bit WAV files, which the batch copies, beside `cp` of
//    each (target at most 1.2).
// Every round writes into empty folders, removed after it; the medians of the
// rounds give the ratios.
//   build/test/bench/syscheck/bench_convert_batch [--minutes=5] [--files=10] [--rounds=3] [--folder=/var/tmp]
#include "support/bench_options.h"
#include "support/wall_time.h"
#include "syscheck/convert_batch.h"

#include <QString>
#include <QStringList>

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

namespace {

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// Copies of one noise file made by sox, read once so both sides start from the page cache.
QStringList makeFiles(const std::string& folder, int count, int minutes, int rate) {
  std::filesystem::create_directories(folder);
  const std::string first = folder + "/track0.wav";
  if (!run("sox -n -r " + std::to_string(rate) + " -b 24 -c 2 " + quoted(first) + " synth " +
           std::to_string(minutes * 60) + " pinknoise vol -12dB"))
    return {};
  QStringList files{QString::fromStdString(first)};
  for (int i = 1; i < count; ++i) {
    const std::string path = folder + "/track" + std::to_string(i) + ".wav";
    if (!run("cp " + quoted(first) + " " + quoted(path))) return {};
    files << QString::fromStdString(path);
  }
  run("cat " + quoted(folder) + "/*.wav > /dev/null");
  return files;
}

// Seconds of the batch of the files into an empty folder, or a negative number when a file failed.
double batchSeconds(const QStringList& files, const std::string& out) {
  std::filesystem::create_directories(out);
  const ConvBatchSettings settings{QStringLiteral("stems"), files, std::nullopt, QString::fromStdString(out),
                                   ConvFormat::byID(QStringLiteral("24")), QStringLiteral("tpdf"), 48000};
  ConvBatchOutcome outcome;
  const double seconds = secondsOf([&] { outcome = runConvBatch(settings, {}); });
  std::filesystem::remove_all(out);
  return outcome.passed == files.size() ? seconds : -1;
}

// Seconds of the peer's command for each file into an empty folder, or a negative number when one failed.
double peerSeconds(const QStringList& files, const std::string& out, const std::string& command,
                   const std::string& options) {
  std::filesystem::create_directories(out);
  bool ok = true;
  const double seconds = secondsOf([&] {
    for (const QString& file : files) {
      const std::string path = file.toStdString();
      ok &= run(command + " " + quoted(path) + " " + options + quoted(out + "/" + std::filesystem::path(path).filename().string()));
    }
  });
  std::filesystem::remove_all(out);
  return ok ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int minutes = std::max(1, std::atoi(option(argc, argv, "minutes", "5").c_str()));
  const int count = std::max(1, std::atoi(option(argc, argv, "files", "10").c_str()));
  const int rounds = std::max(1, std::atoi(option(argc, argv, "rounds", "3").c_str()));
  std::string pattern = option(argc, argv, "folder", "/var/tmp") + "/talven-bench-convert-XXXXXX";
  if (!mkdtemp(pattern.data())) return 1;
  const std::string root = pattern;
  const QStringList converted = makeFiles(root + "/44k", count, minutes, 44100);
  const QStringList copied = makeFiles(root + "/48k", count, minutes, 48000);
  bool ok = !converted.isEmpty() && !copied.isEmpty();
  std::vector<double> sox, convert, cp, copy;
  for (int round = 0; round < rounds && ok; ++round) {
    sox.push_back(peerSeconds(converted, root + "/sox", "sox", "-r 48000 -b 24 "));
    convert.push_back(batchSeconds(converted, root + "/convert"));
    cp.push_back(peerSeconds(copied, root + "/cp", "cp", ""));
    copy.push_back(batchSeconds(copied, root + "/copy"));
    ok = std::min({sox.back(), convert.back(), cp.back(), copy.back()}) >= 0;
  }
  std::filesystem::remove_all(root);
  if (!ok) {
    std::fprintf(stderr, "a step failed\n");
    return 1;
  }
  std::printf("%d files of %d min, median of %d rounds:\n", count, minutes, rounds);
  std::printf("  44.1 kHz -> 48 kHz / 24-bit: sox %.2f s, batch %.2f s, batch / sox = %.2f (target <= 1.5)\n",
              median(sox), median(convert), median(convert) / median(sox));
  std::printf("  48 kHz / 24-bit copied: cp %.2f s, batch %.2f s, batch / cp = %.2f (target <= 1.2)\n", median(cp),
              median(copy), median(copy) / median(cp));
  return 0;
}
