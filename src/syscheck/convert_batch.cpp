#include "syscheck/convert_batch.h"

#include "analysis/folder_files.h"
#include "analysis/hidden_output.h"
#include "core/audio_convert.h"
#include "core/jobs.h"
#include "platform/audio_file.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Rates closer than this count as the same, in the decision and in the test.
constexpr double kConvRateTolerance = 1.0;

bool sameRate(double a, double b) { return std::fabs(a - b) < kConvRateTolerance; }

// Whether a written file holds the target: the rate, and 32-bit float or
// integers of exactly the target's bits.
bool holdsTarget(const AudioFileInfo& info, const ConvFormat& format, double targetRate) {
  if (!sameRate(info.sampleRate, targetRate)) return false;
  return format.isFloat ? info.isFloat && info.bits == 32 : !info.isFloat && info.bits == format.bits;
}

// Whether the whole file reads as its header states it, every sample finite.
// A byte copy would otherwise pass on a file cut short or full of NaN as the
// target's, checked by its header only.
bool readsWhole(const std::string& path) {
  const auto reader = AudioFileReader::open(path);
  if (!reader) return false;
  std::vector<std::vector<float>> planes(size_t(reader->channelCount()), std::vector<float>(size_t(kConvertBlockFrames)));
  std::vector<float*> pointers;
  for (auto& plane : planes) pointers.push_back(plane.data());
  int64_t got = 0;
  do got = reader->read(pointers.data(), kConvertBlockFrames);
  while (got > 0);
  return got == 0;
}

// Writes the source into the hidden file: a byte copy or a conversion. True on success.
bool writeOutput(const std::string& source, const std::string& into, bool copy, const ConvBatchSettings& settings) {
  if (copy) {
    if (!readsWhole(source)) return false;
    std::error_code error;
    return fs::copy_file(source, into, fs::copy_options::overwrite_existing, error) && !error;
  }
  AudioConvertRequest request;
  request.source = source;
  request.destination = into;
  request.sampleRate = settings.targetRate;
  request.bitDepth = settings.format.bits;
  request.isFloat = settings.format.isFloat;
  request.ditherMode = settings.dither.toStdString();
  return convertAudioFile(request).empty();
}

ConvBatchRow failedRow(ConvBatchRow row) {
  row.ok = false;
  row.action = QStringLiteral("failed");
  row.verified = kConvNone;
  row.size = kConvNone;
  return row;
}

}  // namespace

std::vector<ConvSource> collectConvSources(const ConvBatchSettings& settings) {
  std::vector<ConvSource> sources;
  if (settings.srcMode == QLatin1String("folder") && settings.srcFolder) {
    for (auto& [path, subfolder] : listFolderFiles(QFile::encodeName(*settings.srcFolder).toStdString()))
      sources.push_back({std::move(path), std::move(subfolder)});
  } else {
    for (const QString& file : settings.srcFiles) sources.push_back({QFile::encodeName(file).toStdString(), std::string()});
  }
  return sources;
}

bool convSourceMatches(const std::string& path, const ConvFormat& format, double targetRate) {
  // One open gives both the samples' format and the container.
  const auto reader = AudioFileReader::open(path);
  if (!reader) return false;
  const AudioFileFormat& source = reader->fileFormat();
  if (source.bitsPerChannel < 1 || source.bitsPerChannel != format.bits || source.isFloat != format.isFloat ||
      !sameRate(source.sampleRate, targetRate))
    return false;
  // Only a WAVE file keeps being one under the ".wav" name a copy gets; AIFF,
  // CAF and the rest are converted even when their samples already match.
  return source.container == AudioContainer::wav || source.container == AudioContainer::rf64;
}

ConvBatchRow convertBatchSource(int index, const ConvSource& source, const ConvBatchSettings& settings) {
  ConvBatchRow row;
  row.id = index;
  const fs::path sourcePath(source.path);
  const std::string name = sourcePath.stem().string();
  row.name = QString::fromStdString(name);
  const fs::path folder =
      source.subfolder.empty() ? fs::path(settings.outDir.toStdString()) : fs::path(settings.outDir.toStdString()) / source.subfolder;
  std::error_code ignored;
  fs::create_directories(folder, ignored);  // a folder that cannot be made fails the write below
  const std::string wanted = (folder / (name + ".wav")).string();
  row.url = QString::fromStdString(uniqueFileURL(wanted));

  const auto t0 = std::chrono::steady_clock::now();
  const bool copy = convSourceMatches(source.path, settings.format, settings.targetRate);
  row.action = copy ? QStringLiteral("copied") : QStringLiteral("converted");
  std::optional<std::string> written;
  {
    HiddenOutput output(folder.string(), ".wav");  // the conversion writes WAV by the name
    if (!output.path().empty() && writeOutput(source.path, output.path(), copy, settings))
      written = output.publish(wanted);
  }  // a hidden file left over from a failure or a cancel is removed here
  row.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  if (!written) return failedRow(row);
  row.url = QString::fromStdString(*written);

  const std::optional<AudioFileInfo> info = audioFileInfo(*written);
  if (!info) return failedRow(row);
  row.ok = holdsTarget(*info, settings.format, settings.targetRate);
  if (!row.ok) row.action = QStringLiteral("failed");
  row.verified = convVerifiedText(info->bits, info->isFloat, info->sampleRate);
  std::error_code error;
  const uintmax_t bytes = fs::file_size(*written, error);
  row.size = error ? kConvNone : convSizeText(static_cast<int64_t>(bytes));
  return row;
}

ConvBatchOutcome runConvBatch(const ConvBatchSettings& settings, const ConvBatchEvents& events) {
  const std::vector<ConvSource> sources = collectConvSources(settings);
  const int total = static_cast<int>(sources.size());
  if (events.collected) events.collected(total);
  int passed = 0;
  QVector<ConvBatchRow> rows;
  for (int i = 0; i < total; ++i) {
    if (jobCancelRequested.load()) break;
    rows.push_back(convertBatchSource(i, sources[static_cast<size_t>(i)], settings));
    if (rows.back().ok) ++passed;
    const float progress = static_cast<float>(i + 1) / static_cast<float>(std::max(total, 1));
    if (events.fileDone) events.fileDone(rows, i, progress);
  }
  return {passed, total};
}
