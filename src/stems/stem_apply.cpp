#include "stems/stem_apply.h"

#include "core/audio_convert.h"
#include "project/edit_project.h"
#include "stems/stem_import_rules.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <optional>

namespace {

// A WAV copy of the stem at its own rate: float for a float source, else
// 24-bit (a deeper integer source keeps its resolution as float). Each copy
// gets a folder of its own, so stems of one name in other formats do not
// meet; the copy keeps the stem's name, which the track takes.
std::optional<QString> wavCopy(const QString& source, const QTemporaryDir& folder, int index) {
  const std::optional<AudioFileInfo> info = audioFileInfo(source.toStdString());
  if (!info || !(info->sampleRate > 0)) return std::nullopt;
  const QString subfolder = folder.path() + QLatin1Char('/') + QString::number(index);
  if (!QDir().mkpath(subfolder)) return std::nullopt;
  const QString copy = subfolder + QLatin1Char('/') + QFileInfo(source).completeBaseName() + QStringLiteral(".wav");
  AudioConvertRequest request;
  request.source = source.toStdString();
  request.destination = copy.toStdString();
  request.sampleRate = info->sampleRate;
  request.isFloat = info->isFloat || info->bits > 24;
  request.bitDepth = 24;
  request.cancelRequested = nullptr;  // not a job of the job bar
  if (!convertAudioFile(request).empty()) return std::nullopt;
  return copy;
}

}  // namespace

StemApplyCount applyStemRows(EditProject& edit, const std::vector<TLVStemClass>& rows) {
  StemApplyCount count;
  std::optional<QTemporaryDir> copies;  // made on the first stem that needs one; removed at the end
  int index = 0;
  for (const TLVStemClass& row : rows) {
    ++index;
    if (row.excluded || !row.url) continue;
    // A file refused for a non-finite sample never becomes a track.
    if (row.features && (!row.features->err.empty() || isOffProjectRate(row.features->sampleRate))) {
      ++count.skipped;
      continue;
    }
    QString file = QString::fromStdString(*row.url);
    if (needsWavCopy(file)) {
      if (!copies) copies.emplace(QDir::tempPath() + QStringLiteral("/talven-stems-XXXXXX"));
      const std::optional<QString> copy = copies->isValid() ? wavCopy(file, *copies, index) : std::nullopt;
      if (!copy) {
        ++count.skipped;
        continue;
      }
      file = *copy;
    }
    // The project appends the track it imports; a list that did not grow is a refusal.
    const size_t before = edit.tracks().size();
    edit.importAudioFile(file);
    if (edit.tracks().size() <= before) {
      ++count.skipped;
      continue;
    }
    const std::string id = edit.tracks().back().id;
    const bool stage = row.placement == kStemStage;
    edit.setTrackType(id, stage ? "stage" : "spatial_object");
    edit.renumberObjects();
    // 0 replaces the spread a several-channel object gets from its type.
    if (!stage) edit.setTrackSpread(id, row.features ? row.features->width : 0.0f);
    if (!row.descriptor.empty()) edit.renameTrack(id, row.descriptor);
    if (row.motion) {
      edit.setTrackPatternID(id, *row.motion);
      edit.setTrackPatternOn(id, true);
    }
    ++count.applied;
  }
  return count;
}
