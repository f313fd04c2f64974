#pragma once
// One batch conversion run: the source files it collects, and each one turned
// into a WAV file of the target rate and sample format in the output folder,
// as a byte copy when the source already is such a WAV file, else converted.
// Every output is written under a hidden temporary name and moved to the first
// free "<name>.wav" only when complete, so a failed or cancelled file leaves
// nothing behind. Runs on the caller's thread (a background task) and stops
// before the next file once the shared cancel flag is set.
#include "analysis/batch_run_model.h"
#include "syscheck/conv_format.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// What a run works on: copies taken when it starts.
struct ConvBatchSettings {
  QString srcMode;  // "folder" takes srcFolder; every other mode the files
  QStringList srcFiles;
  std::optional<QString> srcFolder;
  QString outDir;
  ConvFormat format;
  QString dither;  // "tpdf" dithers integer targets below 32 bits
  double targetRate = 48000;
};

// A source file and its folder path below the chosen source folder ("" at its top).
struct ConvSource {
  std::string path;
  std::string subfolder;
};

// The run's sources: the audio files of the folder tree in "folder" mode
// (hidden files and other types left out), else the files as given.
std::vector<ConvSource> collectConvSources(const ConvBatchSettings& settings);

// Whether the source can be copied byte for byte as the target: a RIFF or RF64
// WAVE file of PCM or float samples with the target's bits and kind, at the
// target rate give or take less than 1 Hz.
bool convSourceMatches(const std::string& path, const ConvFormat& format, double targetRate);

// Writes one source below the output folder and tests what was written.
ConvBatchRow convertBatchSource(int index, const ConvSource& source, const ConvBatchSettings& settings);

using ConvBatchEvents = BatchRunEvents<ConvBatchRow>;
// passed: files written that hold the target; total: sources collected, also those a cancel left out.
using ConvBatchOutcome = BatchRunOutcome;

ConvBatchOutcome runConvBatch(const ConvBatchSettings& settings, const ConvBatchEvents& events);
