// How tracks enter the project: one audio file the user dropped or picked, or
// the prepared rows of an import sheet.
#include "core/audio_loaded.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "core/prefs.h"
#include "core/speaker_labels.h"
#include "core/wav_chunks.h"
#include "platform/audio_file.h"
#include "platform/dispatch.h"
#include "platform/rename_no_replace.h"
#include "project/edit_project.h"
#include "project/lanes.h"
#include "project/peaks.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr double importPeaksPerSecond = 50.0;

// Successive imports spread on a circle 2 m wide around the listener, 0.5 m
// up, each one the golden angle further along it.
constexpr float goldenAngle_rad = 2.399963f;
constexpr float placementRadius_m = 2.0f;
constexpr float placementHeight_m = 0.5f;

constexpr float stageSpread = 0.7f;

// A file name split at its last dot; a dot that begins the name starts no extension.
struct NameParts {
  QString base;
  QString extension;  // lower case
};

NameParts splitName(const QString& fileName) {
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  if (dot <= 0) return {fileName, {}};
  return {fileName.left(dot), fileName.mid(dot + 1).toLower()};
}

bool importable(const QString& extension) {
  return extension == QLatin1String("wav") || extension == QLatin1String("m4a") || extension == QLatin1String("aac");
}

std::string pathOf(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Seconds of audio in a file; 0 when it cannot be opened.
double fileDuration(const std::string& path) {
  const std::unique_ptr<AudioFileReader> reader = AudioFileReader::open(path);
  if (!reader || !(reader->sampleRate() > 0)) return 0;
  return static_cast<double>(reader->length()) / reader->sampleRate();
}

// Channels of a file, as a track's sourceChannels counts them; 1 when it cannot be opened.
int64_t fileChannels(const std::string& path) {
  const std::unique_ptr<AudioFileReader> reader = AudioFileReader::open(path);
  return reader ? std::max(reader->channelCount(), 1) : 1;
}

// Seconds of audio a WAVE file's header announces and seconds its data chunk
// really holds, when the header announces more than the file holds (a copy
// cut short); none for a whole file, a file of unknown length (a streamed
// header's placeholder size) or one that is no WAVE file.
struct CutShort {
  double announced_s = 0;
  double present_s = 0;
};
std::optional<CutShort> cutShortWav(const std::string& path) {
  const std::optional<TALVENWavChunks> format = readWavChunks(path);
  if (!format || format->sampleRate <= 0 || format->channelCount <= 0 || format->bitDepth <= 0) return std::nullopt;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const std::optional<TALVENWavLayout> layout = readWavLayout(fd);
  ::close(fd);
  if (!layout) return std::nullopt;
  for (const TALVENWavChunk& chunk : layout->chunks) {
    if (chunk.id != "data") continue;
    const uint64_t present = layout->fileSize - std::min(chunk.body, layout->fileSize);
    if (chunk.size <= present || chunk.size >= 0xFFFFFFFFu) return std::nullopt;
    const double bytesPerSecond =
        static_cast<double>(format->sampleRate * format->channelCount * ((format->bitDepth + 7) / 8));
    return CutShort{static_cast<double>(chunk.size) / bytesPerSecond, static_cast<double>(present) / bytesPerSecond};
  }
  return std::nullopt;
}

// A number of seconds as the refusal shows it: at most three decimals.
QString secondsText(double seconds) { return QLocale().toString(seconds, 'g', seconds >= 1 ? 4 : 3); }

Lane laneOf(const std::vector<TALVENNeutralKey>& keys, float TALVENNeutralKey::*axis) {
  Lane lane;
  lane.reserve(keys.size());
  // Every point gets an id of its own.
  for (const TALVENNeutralKey& key : keys) lane.push_back(Breakpoint{newBreakpointID(), key.time, key.*axis});
  return lane;
}

}  // namespace

void EditProject::importAudioFile(const QString& path) {
  checkThread();
  const QFileInfo source(path);
  // A refusal names the file and says why.
  const auto refuse = [this, &source](const char* reason, const QVariantList& details = {}) {
    const QString why = talvenLocalizedFormat(QString::fromLatin1(reason), details);
    publish(lastError_, std::optional<QString>(talvenLocalizedFormat(QStringLiteral("import_refused"),
                                                                     {source.fileName(), why})),
            &EditProject::lastErrorChanged);
  };
  const NameParts name = splitName(source.fileName());
  if (!source.isFile()) return refuse("import_reason_missing");
  if (!importable(name.extension)) return refuse("import_reason_format");

  std::unique_ptr<AudioFileReader> reader = AudioFileReader::open(pathOf(path));
  if (!reader) return refuse("import_reason_not_audio");
  if (reader->sampleRate() != kImportSampleRate_hz)
    return refuse("import_reason_rate", {QLocale().toString(qlonglong(std::lround(reader->sampleRate()))),
                                         QLocale().toString(qlonglong(kImportSampleRate_hz))});
  if (name.extension == QLatin1String("wav")) {
    if (const std::optional<CutShort> cut = cutShortWav(pathOf(path)))
      return refuse("import_reason_cut_short", {secondsText(cut->announced_s), secondsText(cut->present_s)});
  }
  const double duration = static_cast<double>(reader->length()) / reader->sampleRate();
  const int channels = reader->channelCount();
  reader.reset();

  // The copy's name may not begin with a dot, which would hide it.
  QString copyBase = name.base;
  while (copyBase.startsWith(QLatin1Char('.'))) copyBase.remove(0, 1);
  if (copyBase.isEmpty()) return refuse("import_reason_copy");

  // The copy is made under a hidden name of its own and then moved to the first
  // free name by a rename that never replaces: a file that another import
  // placed there meanwhile is kept, and this copy takes the next number.
  const QString tracksFolder = projectDir_ + QStringLiteral("/tracks/");
  const QString temporary = tracksFolder + QStringLiteral(".import-") +
                            QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('.') + name.extension;
  std::error_code error;
  if (!std::filesystem::copy_file(pathOf(path), pathOf(temporary), error)) {
    std::filesystem::remove(pathOf(temporary), error);
    return refuse("import_reason_copy");
  }
  if (context_.prefs && context_.prefs->stripImportMeta()) stripWavChunks(pathOf(temporary));
  QString copyName;
  for (int i = 1;; ++i) {
    copyName = copyBase + (i == 1 ? QString() : QStringLiteral("_%1").arg(i)) + QLatin1Char('.') + name.extension;
    if (renameNoReplace(pathOf(temporary), pathOf(tracksFolder + copyName))) break;
    if (errno != EEXIST) {
      std::filesystem::remove(pathOf(temporary), error);
      return refuse("import_reason_copy");
    }
  }
  // Nothing fails from here on.

  const float angle = static_cast<float>(objectTrackCount()) * goldenAngle_rad;
  EditTrack track;
  track.name = track.originalName = name.base.toStdString();
  track.filename = copyName.toStdString();
  track.type = channels == 1 ? "spatial_object" : "stage";
  track.x = placementRadius_m * std::cos(angle);
  track.y = placementHeight_m;
  track.z = placementRadius_m * std::sin(angle);
  track.duration = duration;
  track.spread = channels == 1 ? 0.0f : stageSpread;
  track.sourceChannels = channels;
  track.peaks = computePeaks(pathOf(tracksFolder + copyName), importPeaksPerSecond);
  *context_.player.projectWorkStarted = true;
  sessionInUse_ = true;
  audioLoadedSinceLaunch = true;
  const std::string id = track.id;

  tracks_.push_back(std::move(track));
  renumberObjects();  // announces the new list
  setSelectedID(id);
  markDirtyAndPush();
  // One stage track spreads all channels over every speaker: a surround or
  // immersive file is told where it gets one track per speaker.
  if (channels > 2)
    publish(lastError_,
            std::optional<QString>(talvenLocalizedFormat(QStringLiteral("import_hint_multichannel"),
                                                         {source.fileName(), channels})),
            &EditProject::lastErrorChanged);
  // The main window reloads the engine, so the next play includes the new track.
  context_.callbacks.transportReset();
}

void EditProject::importRows(std::vector<TLVADMClass> rows, std::function<void(bool ok)> completion) {
  checkThread();
  // Held weakly: the project may be released while its tracks are built.
  QPointer<EditProject> self(this);
  dispatchGlobal([self, rows = std::move(rows), completion = std::move(completion)]() mutable {
    EditTracks tracks = importRowsWorker(rows);
    dispatchMain([self, tracks = std::move(tracks), completion = std::move(completion)]() mutable {
      if (self) self->finishImportRows(std::move(tracks), completion);
    });
  });
}

EditTracks EditProject::importRowsWorker(const std::vector<TLVADMClass>& rows) {
  EditTracks tracks;
  if (rows.empty()) return tracks;
  // The sheets write every row from one source, so their files are equally long.
  const double duration = fileDuration(rows.front().url);
  tracks.reserve(rows.size());
  for (const TLVADMClass& row : rows) {
    EditTrack track;
    track.name = track.originalName = row.name;
    track.filename = std::filesystem::path(row.url).filename().string();
    const bool bed = row.kind == "bed";
    track.type = bed ? "bed" : "spatial_object";
    track.x = row.x;
    track.y = row.y;
    track.z = row.z;
    track.volume = 1.0f;
    track.duration = duration;
    // A row's file may hold more than one channel (a stereo ADM object): the
    // track plays them all from the start, not only after the project is reopened.
    track.sourceChannels = fileChannels(row.url);
    track.peaks = row.peaks;
    if (bed) track.bedLabel = canonicalSpeakerLabel(row.name);
    if (row.trajectory.size() >= 2) {
      const std::vector<TALVENNeutralKey> keys = simplifyTrajectory(row.trajectory);
      track.laneX = laneOf(keys, &TALVENNeutralKey::x);
      track.laneY = laneOf(keys, &TALVENNeutralKey::y);
      track.laneZ = laneOf(keys, &TALVENNeutralKey::z);
      track.motionBy = "automation";
      track.patternOn = true;
    }
    tracks.push_back(std::move(track));
  }
  return tracks;
}

void EditProject::finishImportRows(EditTracks tracks, const std::function<void(bool ok)>& completion) {
  checkThread();
  context_.callbacks.beforeProjectReplace();
  // One assignment, so the views redraw once.
  setTracks(std::move(tracks));
  renumberObjects();
  rebuildBedMap();
  sessionInUse_ = true;
  markDirtyAndPush();
  talvenLog(TALVENLogLevel::info, "AIW import: " + std::to_string(tracks_.size()) + " tracks");
  if (completion) completion(true);
}

int64_t EditProject::objectTrackCount() const {
  return std::ranges::count_if(tracks_, [](const EditTrack& t) { return t.type == "spatial_object"; });
}
