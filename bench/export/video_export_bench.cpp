// The video card's job with a black picture under a binaural scene, beside
// ffmpeg making the same kind of movie from the same sound in the same run:
// ffmpeg gets the WAV the job's binaural render writes (rendered once before
// the rounds, not timed) and puts it under a generated black 1920 × 1080
// picture (`-f lavfi -i color=black:s=1920x1080 -i a.wav -shortest -c:v
// libx264`); the job renders the scene binaurally, writes its black picture
// and puts the sound under it. Target: job / ffmpeg at most 1.5. Each round
// runs both; the medians of the rounds give the ratio.
//   build/test/bench/export/bench_export_video [--minutes=3] [--objects=8] [--rounds=3] [--folder=/var/tmp]
// The scene's sources (sox tones), the session folder and every
// output live in a temporary folder removed at the end; the program's user
// folders point there while the benchmark runs.
#include "app/job_stages.h"
#include "export/hub/export_hub_jobs.h"
#include "export/hub/export_hub_model.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "support/bench_options.h"
#include "support/wall_time.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using benchsupport::median;
using benchsupport::option;
using benchsupport::run;
using benchsupport::secondsOf;
namespace fs = std::filesystem;

std::string loadAverage() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// Object tracks of tones, placed around the listener.
bool makeScene(EditProject& project, int objects, double minutes) {
  const QString tracksDir = project.projectDir() + QStringLiteral("/tracks");
  QDir().mkpath(tracksDir);
  EditTracks tracks;
  const std::string seconds = std::to_string(static_cast<int>(minutes * 60));
  for (int i = 0; i < objects; ++i) {
    EditTrack t;
    t.type = "spatial_object";
    t.name = "object" + std::to_string(i);
    t.filename = t.name + ".wav";
    t.duration = static_cast<decltype(t.duration)>(minutes * 60);
    t.volume = 1;
    t.x = static_cast<float>((i % 3) - 1);
    t.z = static_cast<float>((i / 3) % 3) - 1.0f;
    const std::string path = tracksDir.toStdString() + "/" + t.filename;
    if (!run("sox -n -r 48000 -c 1 -b 24 '" + path + "' synth " + seconds + " sine " + std::to_string(110 * (i + 1)) +
             " gain -12"))
      return false;
    tracks.push_back(t);
  }
  project.setTitle("Bench");
  project.setTracks(tracks);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const double minutes = std::atof(option(argc, argv, "minutes", "3").c_str());
  const int objects = std::atoi(option(argc, argv, "objects", "8").c_str());
  const int rounds = std::atoi(option(argc, argv, "rounds", "3").c_str());
  const fs::path base = option(argc, argv, "folder", fs::temp_directory_path().c_str());
  const fs::path dir = base / ("talven-video-bench-" + std::to_string(getpid()));
  fs::create_directories(dir / "tmp");
  // The session folder and the temporary base below the benchmark's folder.
  for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
    setenv(name, dir.c_str(), 1);
  setenv("TMPDIR", (dir / "tmp").c_str(), 1);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  bool ok = true;
  std::vector<double> ours, peer;
  {
    EditProject project(makeDetachedEditContext());
    if (!makeScene(project, objects, minutes)) {
      std::fprintf(stderr, "sox could not make the sources\n");
      fs::remove_all(dir);
      return 1;
    }
    ExportHubModel hub(project, exportHubJobs());
    TALVENVideoExport request;
    request.audio = QStringLiteral("binaural");
    request.black = true;
    request.via = QStringLiteral("7.1.4");
    const ExportJob job = videoJob(hub.jobSource(), request);

    // The sound ffmpeg is given: the same scene through the same binaural render.
    const std::string sound = (dir / "a.wav").string();
    const TALVENExportScene exported = buildExportScene(project, QString::fromStdString((dir / "ours.mp4").string()));
    if (!renderBinaural(exported.scene, "7.1.4", sound, binauralHead(""))) {
      std::fprintf(stderr, "the binaural render failed\n");
      fs::remove_all(dir);
      return 1;
    }
    for (int round = 0; round < rounds && ok; ++round) {
      const std::string mine = (dir / "ours.mp4").string(), theirs = (dir / "peer.mp4").string();
      ours.push_back(secondsOf([&] {
        JobStages stages([](const JobReport&) {}, QStringLiteral("export_video_job"));
        ok &= job(QString::fromStdString(mine), stages);
      }));
      peer.push_back(secondsOf([&] {
        ok &= run("ffmpeg -v error -y -f lavfi -i color=black:s=1920x1080 -i '" + sound +
                  "' -shortest -c:v libx264 '" + theirs + "'");
      }));
      // The job's progress hops, delivered so that they do not pile up.
      QCoreApplication::processEvents();
    }
  }
  fs::remove_all(dir);
  if (!ok) {
    std::fprintf(stderr, "a step failed\n");
    return 1;
  }
  const double t = median(ours), f = median(peer);
  std::printf("%d objects, %.1f min, binaural through 7.1.4 under a black 1920x1080 picture, median of %d rounds\n",
              objects, minutes, rounds);
  std::printf("video job (render, black picture, mux)   %8.2f s\n", t);
  std::printf("ffmpeg (color=black, same WAV, libx264)  %8.2f s   ratio %.2f (target <= 1.5)\n", f, t / f);
  std::printf("load average at the end: %s\n", loadAverage().c_str());
  return 0;
}
