// The batch export beside ffmpeg doing the same conversions in the same run:
// four packages, each a 7.1.4 bed of twelve mono 48 kHz 24-bit tracks (sox
// noise at -20 dBFS, 3 minutes by default), written as "mch" (a 12-channel
// 24-bit WAV) and "stereo" (a 24-bit stereo fold), peak-safe off. Our time
// takes in everything the run does: opening (unpacking) each package, building
// its scene, both writers and the clean-up. ffmpeg merges the same twelve WAVs
// into a 24-bit 12-channel copy, then into a stereo fold with a pan filter,
// package after package. Each round runs both on the same files; the medians
// of the rounds give the ratio. Target: batch / ffmpeg at most 1.5.
//   build/test/bench/export/bench_batch_export [--minutes=3] [--rounds=3] [--folder=/var/tmp]
// Sources, packages and outputs live in a temporary folder removed at the end.
#include "export/batch/batch_run.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "support/bench_options.h"
#include "support/wall_time.h"

#include <QCoreApplication>
#include <QDir>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using benchsupport::option;
using benchsupport::run;
namespace fs = std::filesystem;

const char* const kLabels[] = {"L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs", "Ltf", "Rtf", "Ltb", "Rtb"};

// A 7.1.4 stereo fold: each side takes its own channels, the centre and the
// LFE at -3 dB.
const char* const kStereoPan =
    "pan=stereo|c0=c0+0.707*c2+0.707*c3+c4+c6+c8+c10|c1=c1+0.707*c2+0.707*c3+c5+c7+c9+c11";

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const double minutes = std::atof(option(argc, argv, "minutes", "3").c_str());
  const int rounds = std::atoi(option(argc, argv, "rounds", "3").c_str());
  const fs::path base = option(argc, argv, "folder", fs::temp_directory_path().c_str());
  const fs::path dir = base / ("talven-batch-bench-" + std::to_string(getpid()));
  const int packages = 4;
  const std::string seconds = std::to_string(static_cast<int>(minutes * 60));

  QStringList projects;
  std::vector<std::vector<std::string>> sources(packages);
  for (int p = 0; p < packages; ++p) {
    const fs::path folder = dir / "src" / ("p" + std::to_string(p));
    fs::create_directories(folder);
    EditProject edit{makeDetachedEditContext()};
    QDir().mkpath(edit.projectDir() + QStringLiteral("/tracks"));
    EditTracks tracks;
    for (const char* label : kLabels) {
      const std::string wav = (folder / (std::string(label) + ".wav")).string();
      if (!run("sox -n -b 24 -r 48000 -c 1 '" + wav + "' synth " + seconds + " whitenoise gain -20")) {
        std::fprintf(stderr, "sox could not make the sources\n");
        return 1;
      }
      fs::copy_file(wav, edit.projectDir().toStdString() + "/tracks/" + label + ".wav");
      sources[static_cast<size_t>(p)].push_back(wav);
      EditTrack track;
      track.type = "bed";
      track.name = label;
      track.bedLabel = label;
      track.filename = std::string(label) + ".wav";
      track.duration = minutes * 60;
      track.volume = 1;
      tracks.push_back(track);
    }
    edit.setTracks(tracks);
    const QString package = QString::fromStdString((dir / ("Bed " + std::to_string(p + 1) + ".tlv")).string());
    if (!edit.savePackage(package)) {
      std::fprintf(stderr, "the package could not be saved\n");
      return 1;
    }
    projects << package;
  }

  std::vector<TALVENBatchFormat> formats;
  for (const TALVENBatchFormat& format : TALVENBatchFormat::all())
    if (format.key == QLatin1String("mch") || format.key == QLatin1String("stereo")) formats.push_back(format);

  std::vector<double> ours, peer;
  bool ok = true;
  for (int round = 0; round < rounds && ok; ++round) {
    const fs::path outOurs = dir / "ours", outPeer = dir / "peer";
    for (const fs::path& out : {outOurs, outPeer}) {
      fs::remove_all(out);
      fs::create_directories(out);
    }
    ours.push_back(benchsupport::secondsOf([&] {
      std::thread worker([&] {
        // No callbacks: onDone would wait for the main thread's event loop.
        runBatchExport(projects, formats, QString::fromStdString(outOurs.string()), false, TALVENBatchCallbacks{});
      });
      worker.join();
    }));
    // Every file written and not empty.
    long written = 0;
    for (const auto& entry : fs::directory_iterator(outOurs)) written += entry.file_size() > 0 ? 1 : 0;
    ok &= written == packages * static_cast<long>(formats.size());
    peer.push_back(benchsupport::secondsOf([&] {
      for (int p = 0; p < packages; ++p) {
        std::string inputs;
        for (const std::string& wav : sources[static_cast<size_t>(p)]) inputs += " -i '" + wav + "'";
        const std::string stem = (outPeer / ("Bed " + std::to_string(p + 1))).string();
        ok &= run("ffmpeg -v error -y" + inputs + " -filter_complex amerge=inputs=12 -c:a pcm_s24le '" + stem +
                  "_MCH.wav'");
        ok &= run("ffmpeg -v error -y" + inputs + " -filter_complex 'amerge=inputs=12," + kStereoPan +
                  "' -c:a pcm_s24le '" + stem + "_STEREO.wav'");
      }
    }));
  }
  fs::remove_all(dir);
  if (!ok) {
    std::fprintf(stderr, "a step failed\n");
    return 1;
  }
  const double t = benchsupport::median(ours), f = benchsupport::median(peer);
  std::printf("%d packages, 7.1.4 beds of %.1f min (12 x 48 kHz 24-bit), formats mch + stereo, median of %d rounds\n",
              packages, minutes, rounds);
  std::printf("batch export (open, scene, mch, stereo)      %8.2f s\n", t);
  std::printf("ffmpeg (amerge copy, amerge + pan fold)      %8.2f s   ratio %.2f (target <= 1.5)\n", f, t / f);
  return 0;
}
