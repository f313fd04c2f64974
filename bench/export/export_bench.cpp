// The batch transform beside ffmpeg doing the same work in the same run: ten
// 44.1 kHz stereo 24-bit files converted to 48 kHz with a fade in and out and a
// peak gain, written as 24-bit WAV, one file after another; ffmpeg runs
// aresample (soxr, precision 28), afade and volume with the gain the transform
// chose, file after file. Target: transform / ffmpeg at most 1.2. Then a plain
// 24-bit copy (the default options) beside reading and decoding the same inputs
// once through the same reader: target at most 2, and beside `cp` of the same
// files (the kernel's own read and write of the bytes; ratio reported). Each
// round runs every step
// on the same files; the medians of the rounds give the ratios.
//   build/test/bench/export/bench_export [--minutes=3] [--files=10] [--rounds=3] [--folder=/var/tmp]
// The sources (sox noise at -12 dBFS) and every output live in a temporary
// folder removed at the end.
#include "export/transform_engine.h"
#include "platform/audio_file.h"
#include "support/bench_options.h"
#include "support/wall_time.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using benchsupport::option;
using benchsupport::run;
namespace fs = std::filesystem;
using benchsupport::median;
using benchsupport::secondsOf;

// Reads every frame of a file through the system's reader; false on an error.
bool readWhole(const std::string& path) {
  const auto reader = AudioFileReader::open(path);
  if (!reader) return false;
  std::vector<std::vector<float>> planes(static_cast<size_t>(reader->channelCount()),
                                         std::vector<float>(kTransformBlockFrames));
  std::vector<float*> pointers;
  for (auto& p : planes) pointers.push_back(p.data());
  while (true) {
    const int64_t got = reader->read(pointers.data(), kTransformBlockFrames);
    if (got < 0) return false;
    if (got == 0) return true;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const double minutes = std::atof(option(argc, argv, "minutes", "3").c_str());
  const int files = std::atoi(option(argc, argv, "files", "10").c_str());
  const int rounds = std::atoi(option(argc, argv, "rounds", "3").c_str());
  const fs::path base = option(argc, argv, "folder", fs::temp_directory_path().c_str());
  const fs::path dir = base / ("talven-export-bench-" + std::to_string(getpid()));
  fs::create_directories(dir / "in");
  std::vector<std::string> sources;
  for (int i = 0; i < files; ++i) {
    const std::string path = (dir / "in" / ("take" + std::to_string(i) + ".wav")).string();
    const std::string seconds = std::to_string(static_cast<int>(minutes * 60));
    if (!run("sox -n -b 24 -r 44100 -c 2 '" + path + "' synth " + seconds + " whitenoise gain -12")) {
      std::fprintf(stderr, "sox could not make the sources\n");
      return 1;
    }
    sources.push_back(path);
  }

  TALVENTransformOpts transform;
  transform.srcOn = true;
  transform.fadeInOn = transform.fadeOutOn = true;
  transform.fadeInSec = transform.fadeOutSec = 2;
  transform.gainMode = "peak";
  transform.ceilingOn = false;
  const TALVENTransformOpts copy;

  std::vector<double> ours, peer, copies, reads, cps;
  bool ok = true;
  for (int round = 0; round < rounds && ok; ++round) {
    const fs::path outOurs = dir / "ours", outPeer = dir / "peer", outCopy = dir / "copy", outCp = dir / "cp";
    for (const fs::path& out : {outOurs, outPeer, outCopy, outCp}) {
      fs::remove_all(out);
      fs::create_directories(out);
    }
    std::vector<float> gains;
    ours.push_back(secondsOf([&] {
      for (const std::string& source : sources) {
        const TALVENTransformResult r = transformAudioFile(source, outOurs.string(), transform);
        ok &= r.err.empty();
        gains.push_back(r.gainDB);
      }
    }));
    peer.push_back(secondsOf([&] {
      for (size_t i = 0; i < sources.size(); ++i) {
        const double end = minutes * 60 - 2;
        ok &= run("ffmpeg -v error -y -i '" + sources[i] +
                  "' -af 'aresample=48000:resampler=soxr:precision=28,afade=t=in:d=2,afade=t=out:st=" +
                  std::to_string(end) + ":d=2,volume=" + std::to_string(gains[i]) + "dB' -c:a pcm_s24le '" +
                  (outPeer / fs::path(sources[i]).filename()).string() + "'");
      }
    }));
    copies.push_back(secondsOf([&] {
      for (const std::string& source : sources) ok &= transformAudioFile(source, outCopy.string(), copy).err.empty();
    }));
    reads.push_back(secondsOf([&] {
      for (const std::string& source : sources) ok &= readWhole(source);
    }));
    std::string cpCommand = "cp";
    for (const std::string& source : sources) cpCommand += " '" + source + "'";
    cps.push_back(secondsOf([&] { ok &= run(cpCommand + " '" + outCp.string() + "'"); }));
  }
  fs::remove_all(dir);
  if (!ok) {
    std::fprintf(stderr, "a step failed\n");
    return 1;
  }
  const double t = median(ours), f = median(peer), c = median(copies), r = median(reads), k = median(cps);
  std::printf("%d files of %.1f min, 44.1 kHz stereo 24-bit, median of %d rounds\n", files, minutes, rounds);
  std::printf("transform (48 kHz, fades, peak gain, 24-bit WAV) %8.2f s\n", t);
  std::printf("ffmpeg (soxr 28, afade, volume, pcm_s24le)        %8.2f s   ratio %.2f (target <= 1.2)\n", f, t / f);
  std::printf("plain 24-bit copy                                 %8.2f s\n", c);
  std::printf("reading the inputs once                           %8.2f s   ratio %.2f (target <= 2)\n", r, c / r);
  std::printf("cp of the same files                              %8.2f s   copy / cp %.2f\n", k, c / k);
  return 0;
}
