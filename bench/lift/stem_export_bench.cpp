// The delivery masters of a lifted project: two loudness targets, each as an
// ADM BWF file and as a package with its note, beside the yardstick in the same
// run: for each target one ADM write of the same scene and `zip -0` of the
// project folder. Median of the rounds, as ours / yardstick (target at most 1.2).
//   build/test/bench/lift/bench_stem_export [--minutes=5] [--objects=16] [--rounds=3] [--folder=/var/tmp]
// The project (24-bit mono noise per object) and every output live in a
// temporary folder removed at the end; five minutes of sixteen objects need
// about 0.7 GB for the project and 3 GB for the outputs.
#include "core/package_types.h"
#include "formats/adm/adm_bwf_writer.h"
#include "formats/bridge/project_scene.h"
#include "lift/delivery_note.h"
#include "lift/lift_master_export.h"
#include "lift/scaled_package.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "support/bench_options.h"
#include "support/wall_time.h"

#include <QCoreApplication>

#include <cmath>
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

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const double minutes = std::atof(option(argc, argv, "minutes", "5").c_str());
  const int objects = std::max(1, std::atoi(option(argc, argv, "objects", "16").c_str()));
  const int rounds = std::max(1, std::atoi(option(argc, argv, "rounds", "3").c_str()));
  std::string pattern = option(argc, argv, "folder", "/var/tmp") + "/talven-bench-stem-export-XXXXXX";
  if (!mkdtemp(pattern.data())) return 1;
  const std::string folder = pattern;

  bool ok = true;
  {
    EditProject edit(makeDetachedEditContext());
    edit.resetProject(QString::fromStdString(folder + "/project"));
    const std::string tracks = folder + "/project/tracks/";
    ok &= run("sox -n -r 48000 -c 1 -b 24 '" + tracks + "object0.wav' synth " + std::to_string(minutes * 60) +
              " pinknoise vol -18dB");
    EditTracks list;
    for (int i = 0; i < objects && ok; ++i) {
      const std::string name = "object" + std::to_string(i) + ".wav";
      if (i > 0) ok &= run("cp '" + tracks + "object0.wav' '" + tracks + name + "'");
      EditTrack track;
      track.type = "spatial_object";
      track.name = "Object " + std::to_string(i + 1);
      track.filename = name;
      track.duration = minutes * 60;
      const double angle = 2 * M_PI * i / objects;
      track.x = static_cast<float>(std::sin(angle));
      track.z = static_cast<float>(std::cos(angle));
      track.y = i % 2 ? 0.5f : 0.0f;
      list.push_back(track);
    }
    edit.setTracks(std::move(list));

    const TALVENNeutralScene scene = projectToNeutralScene(edit, "lift");
    TLVLiftExportJob job;
    job.targets = {"atmos", "apple"};
    job.adm = job.tlv = true;
    job.scene = scene;
    job.measuredLUFS = -24;
    job.measuredTruePeakDB = -12;
    job.facts = deliveryFacts(edit, 0);
    TLVLiftExportWriters writers;
    writers.adm = [](const TALVENNeutralScene& s, const std::string& path, const std::function<void(double)>& p) {
      return writeADMBWF(s, path, true, p);
    };
    writers.package = [&edit](const std::string& path, float gain) {
      return writeScaledPackageCopy(edit, QString::fromStdString(path), gain);
    };

    std::vector<double> ours, yardstick;
    for (int round = 0; round < rounds && ok; ++round) {
      const std::string out = folder + "/ours", reference = folder + "/reference";
      std::filesystem::create_directories(out);
      std::filesystem::create_directories(reference);
      // The project's files once before timing, so both sides start from the page cache.
      ok &= run("cat '" + tracks + "'*.wav > /dev/null");
      yardstick.push_back(secondsOf([&] {
        for (const char* target : {"atmos", "apple"}) {
          ok &= writeADMBWF(scene, reference + "/" + target + ".wav", true);
          ok &= run("cd '" + folder + "/project' && zip -0 -q -r '" + reference + "/" + target + ".zip' .");
        }
      }));
      job.folder = out;
      ours.push_back(secondsOf([&] { ok &= runLiftExport(job, writers, [](const QString&, double) {}).written == 4; }));
      std::filesystem::remove_all(out);
      std::filesystem::remove_all(reference);
    }
    if (ok) {
      const double oursMedian = median(ours), yardstickMedian = median(yardstick);
      std::printf("two targets as ADM BWF and package, %d objects of %.1f min, median of %d rounds: "
                  "export %.2f s, ADM write + zip -0 per target %.2f s\n",
                  objects, minutes, rounds, oursMedian, yardstickMedian);
      std::printf("  export / yardstick = %.2f (target <= 1.2)\n", oursMedian / yardstickMedian);
    }
  }
  std::filesystem::remove_all(folder);
  if (!ok) {
    std::fprintf(stderr, "a step failed\n");
    return 1;
  }
  return 0;
}
