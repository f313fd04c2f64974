/*
 * Holds one editable copy of a stored profile and moves it between the store, the profiles folder
 * and files the user picks. Actions that alter the folder first write or trash the file, then
 * reload the store, then replace the draft, and set the status last because selectProfile clears
 * it. Edits and duplication make the draft dirty; selecting a profile or saving makes it clean.
 * Views follow through the changed signal alone.
 */
#include "tools/reference/profile_editor_model.h"

#include "analysis/ref_profile_store.h"
#include "core/dialogs.h"
#include "core/json_lenient.h"
#include "core/localized_text.h"
#include "core/open_hooks.h"
#include "platform/folders.h"
#include "tools/reference/profile_editor_rules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString kJsonFilter = QStringLiteral("*.json");

QString localizedName(const char* key, const std::string& name) {
  return talvenLocalizedFormat(QLatin1String(key), {QString::fromStdString(name)});
}

std::string withCopySuffix(const std::string& name) {
  return name + " " + talvenLocalized(QStringLiteral("pe_copy_suffix")).toStdString();
}

// The JSON object of an outside file, or none: not a regular file (a pipe
// would block the reader), unreadable, not JSON, nested too deep, or no object.
std::optional<nlohmann::json> readProfileObject(const QString& path) {
  if (!QFileInfo(path).isFile()) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  return parseLenientObject(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

// The profile file of an id inside the folder; empty when the id could name a
// file elsewhere (a "/", "..", NUL or leading dot) or the path leaves the folder.
QString fileInFolder(const std::string& id, const QString& folder) {
  if (!isSafeProfileID(id)) return {};
  const QString path = QDir::cleanPath(folder + QLatin1Char('/') + QString::fromStdString(id) + QStringLiteral(".json"));
  // absolutePath() is the parent folder: with the folder /p and the id club, /p/club.json has the
  // parent /p and passes, while a path ending up in /p/sub would be refused.
  if (QFileInfo(path).absolutePath() != QDir::cleanPath(QFileInfo(folder).absoluteFilePath())) return {};
  return path;
}

}  // namespace

ProfileEditorModel::ProfileEditorModel(TALVENRefProfileStore& store, QObject* parent)
    : QObject(parent), store_(store), draft_(TALVENRefProfileStore::defaultProfile()) {}

void ProfileEditorModel::selectProfile(const std::string& id) {
  selID_ = id;
  draft_ = store_.findProfile(id);
  // Looked up by the id of the profile found, not the one asked for, so the file belongs to the
  // draft even if the two differ.
  draftFile_ = store_.sourcePath(draft_.id);
  dirty_ = false;
  status_.clear();
  statusFailed_ = false;
  Q_EMIT changed();
}

void ProfileEditorModel::revertDraft() { selectProfile(selID_); }

// selID_ keeps naming the original, so reverting an unsaved copy returns to the profile it was
// made from. A draft "club" becomes "club_copy", or "club_copy2" if the store already has the
// first.
void ProfileEditorModel::duplicateDraft() {
  draft_.id = uniqueCopyID(draft_.id, storeIDs());
  draft_.name = withCopySuffix(draft_.name);
  draft_.author.clear();
  draft_.builtIn = false;
  draftFile_.clear();  // the copy has no file until it is saved
  dirty_ = true;
  status_.clear();
  statusFailed_ = false;
  Q_EMIT changed();
}

void ProfileEditorModel::importProfile() {
  TALVENFilePanel panel;
  panel.title = talvenLocalized(QStringLiteral("pe_import"));
  panel.nameFilters = {kJsonFilter};
  const std::optional<QString> chosen = talvenDialogs().chooseFileToOpen(panel);
  // A cancelled panel leaves the draft and the last status as they were.
  if (!chosen || chosen->isEmpty()) return;
  const std::optional<nlohmann::json> object = readProfileObject(*chosen);
  if (!object) {
    setStatus(talvenLocalized(QStringLiteral("pe_import_failed")), true);
    return;
  }
  // The parser keeps "default" for an id that could name a file elsewhere, so
  // such a file takes the collision path below.
  TLVRefProfile profile = TALVENRefProfileStore::parseProfile(*object, false);
  const std::vector<std::string> ids = storeIDs();
  if (std::find(ids.begin(), ids.end(), profile.id) != ids.end()) {
    profile.id = uniqueCopyID(profile.id, ids);
    profile.name = withCopySuffix(profile.name);
  }
  const QString path = fileInFolder(profile.id, TALVENRefProfileStore::profilesFolder());
  if (path.isEmpty() || !TALVENRefProfileStore::writeProfile(profile, path)) {
    setStatus(talvenLocalized(QStringLiteral("pe_import_failed")), true);
    return;
  }
  // The store must reload before the selection, which looks the new id up there.
  store_.loadAll();
  selectProfile(profile.id);
  setStatus(localizedName("pe_imported", profile.name), false);
}

// Leaves dirty_ and draftFile_ alone: an export does not count as saving. Built-in drafts may be
// exported too.
void ProfileEditorModel::exportProfile() {
  TALVENFilePanel panel;
  panel.title = talvenLocalized(QStringLiteral("pe_export"));
  panel.nameFilters = {kJsonFilter};
  panel.proposedName = QString::fromStdString(draft_.id) + QStringLiteral(".json");
  panel.defaultSuffix = QStringLiteral("json");
  const std::optional<QString> chosen = talvenDialogs().chooseFileToSave(panel);
  if (!chosen || chosen->isEmpty()) return;
  if (TALVENRefProfileStore::writeProfile(draft_, *chosen))
    setStatus(talvenLocalized(QStringLiteral("pe_exported")), false);
  else
    setStatus(talvenLocalized(QStringLiteral("pe_save_failed")), true);
}

void ProfileEditorModel::deleteProfile() {
  if (draft_.builtIn) return;
  TALVENAlert alert;
  alert.style = TALVENAlert::Style::warning;
  alert.message = localizedName("pe_delete_ask", draft_.name);
  alert.informativeText = talvenLocalized(QStringLiteral("pe_delete_info"));
  alert.buttons = {talvenLocalized(QStringLiteral("pe_delete")), talvenLocalized(QStringLiteral("du_confirm_no"))};
  alert.destructiveButton = 0;
  alert.escapeButton = 1;
  // 0 is the first button, the deletion; any other answer changes nothing.
  if (talvenDialogs().runAlert(alert) != 0) return;
  // Exactly the file the draft came from; an unsaved copy has none and is only
  // discarded.
  bool moved = true;
  if (!draftFile_.isEmpty()) moved = platformfolders::moveToTrash(draftFile_);
  // Runs after a failed move too: "default" is selected either way, and only the status tells the
  // difference.
  store_.loadAll();
  selectProfile("default");
  setStatus(talvenLocalized(moved ? QStringLiteral("pe_deleted") : QStringLiteral("pe_delete_failed")), !moved);
}

// Works on a copy, so a failed write leaves the draft as typed and still dirty. The id "My Club"
// is saved as my_club.json, and an empty name takes the file id. With a changed id the draft goes
// to a new file, and this method does not remove the old one.
void ProfileEditorModel::saveDraft() {
  if (draft_.builtIn) return;
  TLVRefProfile saved = draft_;
  saved.id = profileFileID(draft_.id);
  if (saved.name.empty()) saved.name = saved.id;
  const QString path = TALVENRefProfileStore::profilesFolder() + QLatin1Char('/') + QString::fromStdString(saved.id) +
                       QStringLiteral(".json");
  if (!TALVENRefProfileStore::writeProfile(saved, path)) {
    setStatus(talvenLocalized(QStringLiteral("pe_save_failed")), true);
    return;
  }
  store_.loadAll();
  selID_ = saved.id;
  // Taken from what was written, so the draft shows the adjusted id and name.
  draft_ = saved;
  draftFile_ = path;
  dirty_ = false;
  setStatus(localizedName("pe_saved", saved.name), false);
}

void ProfileEditorModel::openFolder() { openFolderHook(TALVENRefProfileStore::profilesFolder()); }

// Runs the edit before returning, so callers may capture locals by reference. The draft turns
// dirty even if the edit sets an equal value.
void ProfileEditorModel::editDraft(const std::function<void(TLVRefProfile&)>& edit) {
  if (draft_.builtIn) return;
  edit(draft_);
  dirty_ = true;
  Q_EMIT changed();
}

void ProfileEditorModel::setBandTolerance(size_t index, double tolerance) {
  if (index >= draft_.bands.size()) return;
  editDraft([index, tolerance](TLVRefProfile& profile) { profile.bands[index].tol = static_cast<float>(tolerance); });
}

// Its signal also announces the draft and dirty_ that saveDraft has just set, so those assignments
// must come before the call.
void ProfileEditorModel::setStatus(const QString& text, bool failed) {
  status_ = text;
  statusFailed_ = failed;
  Q_EMIT changed();
}

// Ids in the store only: one typed into the draft but not saved does not count as taken.
std::vector<std::string> ProfileEditorModel::storeIDs() const {
  std::vector<std::string> ids;
  for (const TLVRefProfile& profile : store_.profiles()) ids.push_back(profile.id);
  return ids;
}
