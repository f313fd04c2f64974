#include "engine/speaker_rig.h"

#include "core/folders.h"
#include "core/log.h"
#include "mixer/output_engine.h"
#include "platform/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <string>
#include <vector>

namespace {

template <typename T, typename Signal>
void assign(SpeakerRig* rig, T& member, const T& value, Signal changed) {
  if (member == value) return;
  member = value;
  Q_EMIT(rig->*changed)();
}

// The bytes of a rig file, when the path names a regular file that really lies in
// the rigs folder (a link out of it is refused).
std::optional<QByteArray> readRigFile(const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile()) return std::nullopt;
  if (QFileInfo(info.canonicalFilePath()).absolutePath() != QDir(SpeakerRig::rigsFolder()).canonicalPath())
    return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return bytes;
}

bool acceptName(const QString& name) {
  if (isValidRigName(name.toStdString())) return true;
  talvenLog(TALVENLogLevel::warning, "SpeakerRig: Rig-Name abgelehnt: \"" + name.toStdString() + "\"");
  return false;
}

}  // namespace

SpeakerRig::SpeakerRig(QObject* parent) : QObject(parent) {}

void SpeakerRig::load() {
  QDir().mkpath(rigsFolder());
  migrateLegacyRig();
  installBuiltinRigs();
  refreshAvailableRigs();
  loadActiveRig();
  apply();
}

SpeakerRig& SpeakerRig::shared() {
  // Lives as long as the process.
  static SpeakerRig* rig = new SpeakerRig();
  return *rig;
}

QString SpeakerRig::rigsFolder() {
  return talvenStudioFolder() + QLatin1Char('/') + QString::fromUtf8(rigFolderName);
}

QString SpeakerRig::rigPath(const QString& name) {
  return rigsFolder() + QLatin1Char('/') + name + QString::fromUtf8(rigFileSuffix);
}

// ---- Properties ----

void SpeakerRig::setSpeakers(const TALVENRigSpeakerList& speakers) {
  assign(this, speakers_, speakers, &SpeakerRig::speakersChanged);
}
void SpeakerRig::setOutputMode(const QString& mode) { assign(this, outputMode_, mode, &SpeakerRig::outputModeChanged); }
void SpeakerRig::setFocus(float focus) { assign(this, focus_, focus, &SpeakerRig::focusChanged); }
void SpeakerRig::setDimDB(float level_db) { assign(this, dimDB_, level_db, &SpeakerRig::dimDBChanged); }
void SpeakerRig::setCutX(float metres) { assign(this, cutX_, metres, &SpeakerRig::cutXChanged); }
void SpeakerRig::setCutY(float metres) { assign(this, cutY_, metres, &SpeakerRig::cutYChanged); }
void SpeakerRig::setCutZ(float metres) { assign(this, cutZ_, metres, &SpeakerRig::cutZChanged); }
void SpeakerRig::setFilters(const TALVENRigFilters& filters) {
  assign(this, filters_, filters, &SpeakerRig::filtersChanged);
}
void SpeakerRig::setActiveRig(const QString& name) { assign(this, activeRig_, name, &SpeakerRig::activeRigChanged); }
void SpeakerRig::setAvailableRigs(const QStringList& names) {
  assign(this, availableRigs_, names, &SpeakerRig::availableRigsChanged);
}

// ---- Files ----

TALVENRigFile SpeakerRig::currentRigFile() const {
  return {speakers_, filters_, focus_, dimDB_, cutX_, cutY_, cutZ_};
}

void SpeakerRig::migrateLegacyRig() {
  const QString legacy = talvenStudioFolder() + QLatin1Char('/') + QString::fromUtf8(legacyRigFileName);
  const QString target = rigPath(QString::fromUtf8(migratedRigName));
  // QFile::rename never replaces an existing file.
  if (QFileInfo::exists(legacy) && !QFileInfo::exists(target)) QFile::rename(legacy, target);
}

void SpeakerRig::installBuiltinRigs() {
  for (const auto& [name, speakers] : {std::pair{builtinRig916Name, &::builtinRig916()},
                                       std::pair{builtinRig714Name, &::builtinRig714()}}) {
    const QString path = rigPath(QString::fromUtf8(name));
    if (QFileInfo::exists(path)) continue;  // never overwrite the user's copy
    TALVENRigFile rig;
    rig.speakers = *speakers;
    writeFileAtomically(path, QByteArray::fromStdString(encodeRigFile(rig)));
  }
}

void SpeakerRig::refreshAvailableRigs() {
  const QStringList entries = QDir(rigsFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
  std::vector<std::string> names;
  for (const QString& entry : entries) {
    const std::string file = entry.toStdString();
    if (!file.ends_with(rigFileSuffix)) continue;
    std::string name = file.substr(0, file.size() - rigFileSuffix.size());
    // A file whose name could not be loaded back ("..json", ".hidden.json") is no rig.
    if (isValidRigName(name)) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());  // by code point, as UTF-8 bytes sort
  QStringList sorted;
  for (const std::string& name : names) sorted.push_back(QString::fromStdString(name));
  setAvailableRigs(sorted);
}

bool SpeakerRig::loadRig(const QString& name) {
  if (!acceptName(name)) return false;
  const std::optional<QByteArray> bytes = readRigFile(rigPath(name));
  if (!bytes) return false;
  const std::optional<TALVENRigFile> rig = decodeRigFile(bytes->toStdString());
  if (!rig) return false;
  setFocus(rig->focus);
  setDimDB(rig->dimDB);
  setCutX(rig->cutX);
  setCutY(rig->cutY);
  setCutZ(rig->cutZ);
  setSpeakers(rig->speakers);
  setFilters(rig->filters);
  setActiveRig(name);
  storeActiveRig();
  apply();
  return true;
}

void SpeakerRig::save() {
  if (activeRig_.isEmpty()) return;
  saveRig(activeRig_);
  storeActiveRig();
}

bool SpeakerRig::saveRig(const QString& name) {
  if (!acceptName(name)) return false;
  QDir().mkpath(rigsFolder());
  return writeFileAtomically(rigPath(name), QByteArray::fromStdString(encodeRigFile(currentRigFile())));
}

bool SpeakerRig::deleteRig(const QString& name) {
  if (!acceptName(name)) return false;
  QFile::remove(rigPath(name));
  refreshAvailableRigs();
  if (name == activeRig_ && !availableRigs_.isEmpty()) loadRig(availableRigs_.front());
  return true;
}

void SpeakerRig::loadActiveRig() {
  QByteArray text;
  QFile file(rigsFolder() + QLatin1Char('/') + QString::fromUtf8(activeRigFileName));
  if (file.open(QIODevice::ReadOnly)) text = file.readAll();
  const TALVENActiveRigChoice choice = decodeActiveRig(text.toStdString());
  setOutputMode(QString::fromStdString(choice.outputMode));
  const QString wanted = QString::fromStdString(choice.rigName);
  if (availableRigs_.contains(wanted))
    loadRig(wanted);
  else if (!availableRigs_.isEmpty())
    loadRig(availableRigs_.front());
}

void SpeakerRig::storeActiveRig() {
  const std::string text = encodeActiveRig(activeRig_.toStdString(), outputMode_.toStdString());
  writeFileAtomically(rigsFolder() + QLatin1Char('/') + QString::fromUtf8(activeRigFileName),
                      QByteArray::fromStdString(text));
}
