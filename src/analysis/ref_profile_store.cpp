#include "analysis/ref_profile_store.h"

#include "analysis/json_text.h"
#include "core/folders.h"
#include "core/json_lenient.h"
#include "core/log.h"
#include "platform/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>

namespace {

void logInfo(const std::string& text) { talvenLog(TALVENLogLevel::info, text); }

}  // namespace

TALVENRefProfileStore::TALVENRefProfileStore() = default;

TALVENRefProfileStore& TALVENRefProfileStore::shared() {
  static TALVENRefProfileStore* store = [] {
    auto* created = new TALVENRefProfileStore();
    created->loadAll();
    return created;
  }();
  return *store;
}

void TALVENRefProfileStore::setProfiles(const QList<TLVRefProfile>& profiles) {
  profiles_ = profiles;
  Q_EMIT profilesChanged();
}

QString TALVENRefProfileStore::profilesFolder() {
  const QString folder = talvenSupportFolder() + QStringLiteral("/profiles");
  QDir().mkpath(folder);  // a failure shows when a profile is written there
  return folder;
}

void TALVENRefProfileStore::loadAll() {
  std::map<std::string, TLVRefProfile> byID;
  std::map<std::string, QString> sources;
  const TLVRefProfile fallback = defaultRefProfile();
  byID[fallback.id] = fallback;
  for (TLVRefProfile& profile : builtInRefProfiles()) byID[profile.id] = std::move(profile);

  const QDir folder(profilesFolder());
  const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo& entry : entries) {
    if (entry.suffix().toLower() != QStringLiteral("json")) continue;
    const std::string fileName = entry.fileName().toStdString();
    QFile file(entry.filePath());
    std::optional<nlohmann::json> object;
    // Only regular files: a pipe or device named *.json would block the reader.
    if (entry.isFile() && file.open(QIODevice::ReadOnly)) {
      const QByteArray bytes = file.readAll();
      object = parseLenientObject(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    }
    if (!object) {
      talvenLog(TALVENLogLevel::error, "RefProfile: " + fileName + " nicht lesbar");
      continue;
    }
    TLVRefProfile profile = parseRefProfile(*object, false);
    // An id that cannot name a file is not taken; the file's own name stands in,
    // so such a file never takes the place of the built-in "default".
    if (const auto id = lenientText(*object, "id"); id && !id->empty() && !isSafeProfileID(*id)) {
      profile.id = entry.completeBaseName().toStdString();
      talvenLog(TALVENLogLevel::warning, "RefProfile: " + fileName + " hat eine unzulaessige id, gilt als " + profile.id);
    }
    if (profile.schema != "1")
      logInfo("RefProfile: " + profile.id + " hat Schema " + profile.schema + ", erwartet 1 — trotzdem geladen");
    sources[profile.id] = entry.absoluteFilePath();
    byID[profile.id] = std::move(profile);
  }

  std::vector<TLVRefProfile> list;
  for (auto& [id, profile] : byID) list.push_back(std::move(profile));
  sortRefProfiles(list);
  sources_ = std::move(sources);
  setProfiles(QList<TLVRefProfile>(list.begin(), list.end()));
  logInfo("RefProfile: " + std::to_string(list.size()) + " Profile geladen");
}

TLVRefProfile TALVENRefProfileStore::findProfile(const std::string& id) const {
  for (const TLVRefProfile& profile : profiles_)
    if (profile.id == id) return profile;
  return defaultRefProfile();
}

QString TALVENRefProfileStore::sourcePath(const std::string& id) const {
  const auto it = sources_.find(id);
  return it == sources_.end() ? QString() : it->second;
}

bool TALVENRefProfileStore::writeProfile(const TLVRefProfile& profile, const QString& path) {
  // A profile holding NaN, infinity or a text that is not UTF-8 has no file form.
  const auto text = sortedPrettyJSON(refProfileJSON(profile));
  if (!text) return false;
  QString error;
  if (!writeFileAtomically(path, QByteArray::fromStdString(*text), &error)) {
    talvenLog(TALVENLogLevel::error, "RefProfile: Export fehlgeschlagen — " + error.toStdString());
    return false;
  }
  logInfo("RefProfile: " + profile.id + " nach " + QFileInfo(path).fileName().toStdString());
  return true;
}
