// Peeking at 1,000 BWF files (fmt, a full bext chunk, 1 s of 16-bit stereo),
// beside the floor of the same run: opening each file and reading its first
// 64 KiB once. Each round reads the files, then peeks at them under new paths
// (hard links in a folder of the round, so that the cache knows none of them);
// the medians give the ratio peek / read (target at most 2).
//   build/test/bench/player/bench_audio_peek [--files=1000] [--rounds=5] [--folder=/var/tmp]
#include "player/audio_peek.h"
#include "support/bench_options.h"
#include "support/wall_time.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using benchsupport::option;
using benchsupport::median;
using benchsupport::secondsOf;
namespace fs = std::filesystem;

std::string le(uint64_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
  return out;
}

std::string chunk(const std::string& id, const std::string& body) { return id + le(body.size(), 4) + body; }

// A BWF of one second of 16-bit stereo silence at 48 kHz with a 602-byte bext.
std::string bwfBytes(int index) {
  std::string bext = "Take " + std::to_string(index);
  bext.resize(256, '\0');
  bext += "TALVEN Bench";
  bext.resize(602, '\0');
  const std::string fmt = le(1, 2) + le(2, 2) + le(48000, 4) + le(192000, 4) + le(4, 2) + le(16, 2);
  const std::string body = "WAVE" + chunk("fmt ", fmt) + chunk("bext", bext) + chunk("data", std::string(192000, '\0'));
  return "RIFF" + le(body.size(), 4) + body;
}

}  // namespace

int main(int argc, char** argv) {
  const int files = std::max(1, std::atoi(option(argc, argv, "files", "1000").c_str()));
  const int rounds = std::max(1, std::atoi(option(argc, argv, "rounds", "5").c_str()));
  const std::string parent = option(argc, argv, "folder", "/var/tmp");
  std::string pattern = parent + "/talven-bench-peek-XXXXXX";
  if (!mkdtemp(pattern.data())) return 1;
  const std::string folder = pattern;
  std::vector<std::string> sources;
  for (int i = 0; i < files; ++i) {
    sources.push_back(folder + "/take" + std::to_string(i) + ".wav");
    std::ofstream(sources.back(), std::ios::binary) << bwfBytes(i);
  }

  std::vector<double> readSeconds, peekSeconds;
  std::vector<char> buffer(64 * 1024);
  bool ok = true;
  for (int round = 0; round < rounds && ok; ++round) {
    const std::string roundFolder = folder + "/round" + std::to_string(round);
    fs::create_directory(roundFolder);
    std::vector<std::string> paths;
    for (int i = 0; i < files; ++i) {
      paths.push_back(roundFolder + "/take" + std::to_string(i) + ".wav");
      fs::create_hard_link(sources[static_cast<size_t>(i)], paths.back());
    }
    readSeconds.push_back(secondsOf([&] {
      for (const std::string& path : sources) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ok &= fd >= 0 && ::read(fd, buffer.data(), buffer.size()) == static_cast<ssize_t>(buffer.size());
        if (fd >= 0) ::close(fd);
      }
    }));
    peekSeconds.push_back(secondsOf([&] {
      for (const std::string& path : paths) ok &= peekAudio(path).channels == 2;
    }));
  }
  fs::remove_all(folder);
  if (!ok) {
    std::fprintf(stderr, "a step failed\n");
    return 1;
  }
  const double read = median(readSeconds), peek = median(peekSeconds);
  std::printf("%d BWF files (fmt, bext, 1 s of 16-bit stereo), median of %d rounds:\n", files, rounds);
  std::printf("  all files: open and read 64 KiB %.2f ms, peekAudio %.2f ms\n", read * 1e3, peek * 1e3);
  std::printf("  peek / read = %.2f (target <= 2)\n", peek / read);
  return 0;
}
