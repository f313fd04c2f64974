#pragma once
// The delivery masters of a lifted project: for each chosen loudness target
// an ADM BWF file and/or a package, each followed by its delivery note. Every
// value it needs is taken on the main thread before it starts, so the run
// reads neither the project nor the mixer. Files are written one after
// another; a master that fails leaves no file and no note and is named in the
// run's end. Any thread; the writers say where their work runs.
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/neutral_scene.h"
#include "lift/delivery_note.h"

struct TLVLiftExportJob {
  std::vector<std::string> targets;  // target ids, in the order of the target table
  bool adm = false;
  bool tlv = false;
  std::string folder;
  TALVENNeutralScene scene;  // the project's scene with the mixer gain added
  float measuredLUFS = 0;
  float measuredTruePeakDB = -120;
  TLVDeliveryFacts facts;
};

struct TLVLiftExportWriters {
  // The scene to an ADM BWF file; progress 0 … 1. True when the file is whole.
  std::function<bool(const TALVENNeutralScene& scene, const std::string& path,
                     const std::function<void(double)>& progress)>
      adm;
  // The project as a package whose every volume carries the linear gain. True when written.
  std::function<bool(const std::string& path, float gain)> package;
  // The channels of a written ADM file, read back for its note; none when unreadable.
  std::function<std::optional<TLVDeliveryChannels>(const std::string& path)> admChannels;
};

struct TLVLiftExportEnd {
  int written = 0;
  std::vector<std::string> failed;  // file names of the masters that could not be written
};

// progress(file name, fraction of the whole run) as the masters advance.
TLVLiftExportEnd runLiftExport(const TLVLiftExportJob& job, const TLVLiftExportWriters& writers,
                               const std::function<void(const QString& file, double fraction)>& progress);

// "lift_<id>_<target LUFS cut toward zero>LUFS": lift_atmos_-18LUFS.
std::string liftMasterBaseName(const TALVENLoudnessTarget& target);
