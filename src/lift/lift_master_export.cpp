/*
 * Works through the targets one at a time, turning the measured loudness and peak into a gain for
 * each file and leaving the writing to the caller's writers. Both formats end in the same closing
 * step, which counts the result, writes the delivery note and moves the run's progress on by one
 * file.
 */
#include "lift/lift_master_export.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "analysis/loudness_target.h"

std::string liftMasterBaseName(const TALVENLoudnessTarget& target) {
  return "lift_" + target.id + "_" + std::to_string(static_cast<int>(target.lufsTarget)) + "LUFS";
}

TLVLiftExportEnd runLiftExport(const TLVLiftExportJob& job, const TLVLiftExportWriters& writers,
                               const std::function<void(const QString& file, double fraction)>& progress) {
  TLVLiftExportEnd end;
  const auto jobs = static_cast<double>(job.targets.size()) * ((job.adm ? 1 : 0) + (job.tlv ? 1 : 0));
  // Keeps the divisor at 1 when no target or no format is chosen.
  const double n = jobs >= 2 ? jobs : 1;
  double i = 0;
  const auto finished = [&](const std::string& path, const std::string& name, bool ok, TLVDeliveryMaster master,
                            bool described) {
    if (ok) {
      ++end.written;
      master.fileName = name;
      // A master without its note still counts as written; only the note's name joins the
      // failures.
      if (!described || !writeDeliveryNote(path, master, job.facts)) end.failed.push_back(name + ".json");
    } else {
      end.failed.push_back(name);
    }
    ++i;
  };
  for (const std::string& id : job.targets) {
    const std::optional<TALVENLoudnessTarget> target = TALVENLoudnessTarget::byID(id);
    if (!target) continue;
    const float trim = target->lufsTarget - job.measuredLUFS;
    // What the ADM file gives up to keep its peak at the ceiling. Measured -23 LUFS and -3 dB,
    // target -18 and -1: the trim of +5 would put the peak at +2, so 3 comes off and +2 is
    // applied. Spare headroom gives 0, not extra gain.
    const float peakSafe = std::max(trim + job.measuredTruePeakDB - target->truePeakDB, 0.0f);
    const std::string base = liftMasterBaseName(*target);
    TLVDeliveryMaster master{{}, false, *target, job.measuredLUFS, job.measuredTruePeakDB, trim, 0, {}};
    if (job.adm) {
      const std::string name = base + ".wav";
      const std::string path = job.folder + "/" + name;
      const QString shown = QString::fromStdString(name);
      // Starting at -1 lets the first report through, even one of 0.
      double last = -1;
      const bool ok = writers.adm(addingGain(job.scene, trim - peakSafe), path, [&](double p) {
        if (p >= 1 || p - last >= 0.01) {
          last = p;
          progress(shown, (i + p) / n);
        }
      });
      master.adm = true;
      master.appliedGainDB = trim - peakSafe;
      master.peakSafeExtraDB = peakSafe;
      // The note states the file as written, read back; one it cannot read gets no note.
      const std::optional<TLVDeliveryChannels> written = ok ? writers.admChannels(path) : std::nullopt;
      if (written) master.written = *written;
      finished(path, name, ok, master, !ok || written);
    }
    if (job.tlv) {
      const std::string name = base + ".tlv";
      const std::string path = job.folder + "/" + name;
      progress(QString::fromStdString(name), i / n);
      // The package carries the whole trim as a linear factor, without the peak reduction: +6 dB
      // is about 2.
      const bool ok = writers.package(path, std::pow(10.0f, trim / 20));
      master.adm = false;
      master.appliedGainDB = trim;
      master.peakSafeExtraDB = 0;
      finished(path, name, ok, master, true);
    }
  }
  return end;
}
