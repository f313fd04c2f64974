#pragma once
// One job of a batch export: the scene of one project written in one format to
// one file with the batch's fixed values, never asking. ADM and IAB first fold
// surplus objects into a bed; WAV results other than ADM are lowered under the
// peak ceiling when peak-safe is on; the streamable package is cut from the
// unpacked project's tracks and packed here. The job's note says what happened
// for the result row. Runs on the batch run's thread; only the silence split
// of the streamable package fans out over the shared pool.
#include "export/batch/batch_format.h"
#include "export/hub/export_hub_jobs.h"
#include "tlvd/silence_splitter.h"
#include "tlvd/slice_writer.h"

#include <QString>

// The silence split and slices of the streamable package.
inline const TLVSplitSettings kBatchSplitSettings{.openThresholdDB = -60,
                                                  .extendThresholdDB = -90,
                                                  .maxExtendSec = 3.0,
                                                  .holdSec = 1.5,
                                                  .preRollSec = 0.05,
                                                  .mergeGapSec = 1.0,
                                                  .minLengthSec = 0.15,
                                                  .windowFrames = 1024};
inline const TLVDeliveryConfig kBatchDeliveryConfig{
    .sliceSec = 4.0, .codec = "opus", .opusKbps = 96, .edgeFadeSec = 0.008, .bedDensity = 0.9};

struct TALVENBatchJobResult {
  bool ok = false;  // the file was produced
  QString note;     // empty when there is nothing to say
};

// Writes the scene in the format to outURL. projectFolder holds the unpacked
// package ("manifest.json", "spatial.json", "tracks/"). Progress runs 0 → 1:
// a reduction takes 0 → 0.3 and the writer the rest; the streamable package
// splits in 0 → 0.5 and writes slices in 0.5 → 1. A failed job leaves its
// partial file to the run, which removes it only when cancelled.
TALVENBatchJobResult runBatchJob(const TALVENExportScene& scene, const TALVENBatchFormat& format,
                                 const QString& outURL, bool peakSafeOn, const QString& projectFolder,
                                 const TALVENProgress& progress = {},
                                 const ExportHubWriters& writers = ExportHubWriters::program());
