// The project's life on disk: the folder it works in, reset and clear, the
// packages it opens and writes, the preview, the prepared folder and the autosave.
#include "core/folders.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "core/package_project_form.h"
#include "core/packed_folder.h"
#include "core/prefs.h"
#include "core/tlv_container.h"
#include "core/unzip.h"
#include "platform/dispatch.h"
#include "project/edit_project.h"
#include "project/project_documents.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPointer>
#include <QUuid>

#include <cstdio>
#include <exception>

namespace {

// The standard output, not the program log: the open's and restore's own lines.
void printLifecycleLine(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// A fresh folder beside folder, named after it.
QString siblingFolder(const QString& folder, const char* purpose) {
  return QDir::cleanPath(folder) + QLatin1Char('.') + QLatin1String(purpose) + QLatin1Char('-') +
         QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Unpacks the package into a folder beside home and, when the restore can take
// what it holds, puts it in home's place and gives its documents; home is
// untouched on every failure. Any thread.
std::optional<EditProjectDocuments> unpackInto(const QString& package, const QString& home,
                                               const TALVENUnzipOptions& options, std::string* reason) {
  const QString fresh = siblingFolder(home, "open");
  const QString old = siblingFolder(home, "old");
  std::optional<EditProjectDocuments> documents;
  try {
    if (!QDir().mkpath(fresh)) throw std::runtime_error("Ordner nicht anlegbar: " + fresh.toStdString());
    talvenUnzip(package, fresh, options);
    documents = EditProject::readProjectDocuments(fresh);
    if (!documents) *reason = "kein Projekt im Paket";
  } catch (const std::exception& e) {
    *reason = e.what();
  }
  if (documents) {
    // The old folder steps aside first, so one of the two is always whole at home.
    const bool hadHome = QFileInfo::exists(home);
    if (!((!hadHome || QDir().rename(home, old)) && QDir().rename(fresh, home))) {
      *reason = "Ordner nicht ersetzbar: " + home.toStdString();
      if (hadHome && !QFileInfo::exists(home)) QDir().rename(old, home);
      documents.reset();
    }
  }
  QDir(fresh).removeRecursively();
  QDir(old).removeRecursively();
  return documents;
}

}  // namespace

void EditProject::fail(const char* key) {
  publish(lastError_, std::optional<QString>(talvenLocalized(QString::fromLatin1(key))),
          &EditProject::lastErrorChanged);
}

void EditProject::clearLastError() { publish(lastError_, std::optional<QString>(), &EditProject::lastErrorChanged); }

void EditProject::resetProject(const QString& folder) {
  checkThread();
  setTracks({});
  context_.livePaths->setMap({});
  setSelectedID(std::nullopt);
  setTitle({});
  setAuthor({});
  setDesc({});
  setCategory({});
  publish(targetLayout_, std::string(), &EditProject::targetLayoutChanged);
  markDirtyAndPush();
  publish(currentFileURL_, std::optional<QString>(), &EditProject::currentFileURLChanged);
  dirty_ = false;
  sessionInUse_ = true;
  projectDir_ = folder;
  QDir().mkpath(projectDir_ + QStringLiteral("/tracks"));
}

void EditProject::clearSession(bool discardUserFolder) {
  checkThread();
  if (!isHomeFolder()) {
    if (discardUserFolder) {
      removeOrTrash(projectDir_);
    } else {
      talvenLog(TALVENLogLevel::info, "clearSession: Nutzerordner bleibt stehen — " + projectDir_.toStdString());
    }
    projectDir_ = homeFolder();
  }
  QDir(projectDir_).removeRecursively();
  QDir().mkpath(projectDir_ + QStringLiteral("/tracks"));

  setTracks({});
  context_.livePaths->setMap({});
  setSelectedID(std::nullopt);
  setMarkers({});
  setMarkerTime(0);
  *context_.player.snapMarkerTime = 0;
  setControls({});
  setTitle({});
  setAuthor({});
  setDesc({});
  setCategory({});
  setReverbPreset("mediumRoom");
  setReverbMix(0.3f);
  applyPrefsDefaults();
  presetLoading_ = true;
  setWorldShape({});
  setWorldPhysics("off");
  setPhysDoppler(false);
  setPhysDistance(false);
  setPhysDistanceDB(6.0);
  setPhysDelay(false);
  setPhysReverbAuto(false);
  presetLoading_ = false;
  pushWorld();
  // Applies the "off" preset with presetLoading down: the renderer ends with no room and no physics.
  setWorldPhysics("off");
  pushWorld();
  publish(currentFileURL_, std::optional<QString>(), &EditProject::currentFileURLChanged);
  dirty_ = false;
  sessionInUse_ = true;
  setIsStemSplit(false);
}

void EditProject::openPackage(const QString& package, std::function<void(bool ok)> completion) {
  checkThread();
  publish(isLoading_, true, &EditProject::isLoadingChanged);
  publish(loadProgress_, 0.0, &EditProject::loadProgressChanged);
  // The unpacking reports into progress; the poll (the project's own timer, gone
  // with it) shows it until the main-thread end.
  auto progress = std::make_shared<TALVENUnzipProgress>();
  loadPollTimer_ = context_.clock->start(0.05, true, [this, progress] {
    publish(loadProgress_, 0.9 * progress->fraction(), &EditProject::loadProgressChanged);
  });
  QPointer<EditProject> self(this);
  dispatchGlobal([self, package, progress, home = homeFolder(), completion = std::move(completion)]() mutable {
    std::string reason;
    // Stored entries are copied without their CRC check, for speed; names, sizes
    // and links are still checked, so a damaged entry gives wrong audio, never a
    // file outside the folder.
    auto documents = std::make_shared<std::optional<EditProjectDocuments>>(
        unpackInto(package, home, {.checkCRC = false, .progress = progress.get()}, &reason));
    if (!*documents) printLifecycleLine("⚠️ UNZIP FEHLER: " + reason);
    dispatchMain([self, package, documents, completion = std::move(completion)] {
      if (self) self->finishOpen(package, *documents, completion);
    });
  });
}

void EditProject::finishOpen(const QString& package, const std::optional<EditProjectDocuments>& documents,
                             const std::function<void(bool ok)>& completion) {
  loadPollTimer_.reset();
  publish(loadProgress_, 0.9, &EditProject::loadProgressChanged);
  publish(loadPhase_, std::string("loading_restore"), &EditProject::loadPhaseChanged);
  // isLoading stays up through the restore, so no write lands in the folder meanwhile.
  if (documents) {
    projectDir_ = homeFolder();
    restoreDocuments(*documents);
    publish(currentFileURL_, std::optional<QString>(package), &EditProject::currentFileURLChanged);
  } else {
    fail("open_failed");
  }
  publish(loadProgress_, 1.0, &EditProject::loadProgressChanged);
  publish(isLoading_, false, &EditProject::isLoadingChanged);
  publish(loadPhase_, std::string("loading_project"), &EditProject::loadPhaseChanged);
  if (completion) completion(documents.has_value());
}

bool EditProject::openPackageSync(const QString& package) {
  checkThread();
  std::string reason;
  const std::optional<EditProjectDocuments> documents = unpackInto(package, homeFolder(), {}, &reason);
  if (!documents) {
    printLifecycleLine("⚠️ UNZIP FEHLER: " + reason);
    fail("open_failed");
    return false;
  }
  projectDir_ = homeFolder();
  restoreDocuments(*documents);
  publish(currentFileURL_, std::optional<QString>(package), &EditProject::currentFileURLChanged);
  return true;
}

bool EditProject::writePackageCopy(const QString& target, TALVENFolderStamp* packed) {
  QString error;
  if (!writeJSONs(&error)) {
    talvenLog(TALVENLogLevel::error, "Paket: Projektdateien nicht geschrieben: " + error.toStdString());
    return false;
  }
  const std::string folder = projectDir_.toStdString();
  if (packed) {
    const std::optional<TALVENFolderStamp> stamp = stampFolder(folder);
    *packed = stamp.value_or(TALVENFolderStamp{});
    // The engine opens a preview from this folder in place, so it can read the
    // tracks while the package is written.
    if (stamp) context_.engine.readAheadTracks(folder, *stamp);
  }
  try {
    writePackageArchive(folder, target.toStdString());
  } catch (const std::exception& e) {
    talvenLog(TALVENLogLevel::error, std::string("Paket nicht geschrieben: ") + e.what());
    if (packed) context_.engine.dropReadAhead();
    return false;
  }
  return true;
}

bool EditProject::savePackage(const QString& target) {
  checkThread();
  if (tracks_.empty()) {
    fail("no_tracks");
    return false;
  }
  if (!writePackageCopy(target)) {
    fail("export_failed");
    return false;
  }
  publish(currentFileURL_, std::optional<QString>(target), &EditProject::currentFileURLChanged);
  dirty_ = false;
  return true;
}

std::optional<QString> EditProject::exportPreviewPackage() {
  checkThread();
  if (tracks_.empty()) return std::nullopt;
  const QString target = talvenTempFolder() + QStringLiteral("talven_preview_") +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".tlv");
  TALVENFolderStamp packed;
  if (!writePackageCopy(target, &packed)) {
    fail("export_failed");
    return std::nullopt;
  }
  // The engine loads the preview right after: while the project folder stays as
  // packed, it reads the files there rather than unpacking the same bytes again.
  rememberPackedFolder(target.toStdString(), projectDir_.toStdString(), std::move(packed));
  // The engine has unpacked the previous preview by the time it asks for the next.
  if (!previewPath_.isEmpty()) QFile::remove(previewPath_);
  previewPath_ = target;
  return target;
}

std::optional<QString> EditProject::preparedProjectFolder() {
  checkThread();
  if (tracks_.empty()) return std::nullopt;
  if (dirty_) {
    if (!writeJSONs()) {
      fail("export_failed");
      return std::nullopt;
    }
    dirty_ = false;
  }
  return projectDir_;
}

void EditProject::autosaveTick() {
  const int seconds = context_.prefs ? context_.prefs->autosaveSeconds() : 0;
  if (seconds <= 0) return;
  if (context_.clock->now() - lastAutosave_ >= std::chrono::seconds(seconds)) autosave();
}

void EditProject::autosave() {
  checkThread();
  // Playing: not stamped, so the next tick tries again.
  if (context_.mixer.isPlaying().value_or(false)) return;
  if (context_.player.playerState->load(std::memory_order_relaxed) == TALVENState::playing) return;
  lastAutosave_ = context_.clock->now();
  if (!dirty_ || !sessionInUse_) return;
  QString error;
  if (writeJSONs(&error)) {
    dirty_ = false;
  } else {
    talvenLog(TALVENLogLevel::error, "Autosave fehlgeschlagen: " + error.toStdString());
  }
}

int64_t EditProject::projectFolderFileCount() const {
  int64_t count = 0;
  const QDir folder(projectDir_);
  // Links are counted, never followed.
  QDirIterator it(projectDir_, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    // A hidden name counts only below a visible folder ("tracks/.x", not ".x" or ".git/x").
    if (!folder.relativeFilePath(it.next()).startsWith(QLatin1Char('.'))) ++count;
  }
  return count;
}

std::string EditProject::audioCodecLabel() const {
  std::vector<std::string> filenames;
  for (const EditTrack& t : tracks_) filenames.push_back(t.filename);
  return talvenAudioCodec(filenames);
}
