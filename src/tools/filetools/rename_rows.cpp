/*
 * Builds renamer rows from file paths and teaches roles back to the shared dictionary store.
 * Classification reads the store's dictionary, and learnRenameRole saves a row's key and role to
 * that same store, so what was learned can count in a later classification. Rows already built do
 * not change by themselves.
 */
#include "tools/filetools/rename_rows.h"

#include "core/log.h"
#include "core/number_text.h"
#include "stems/dictionary_store.h"
#include "stems/stem_classification.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <algorithm>

std::vector<TLVRenameRow> classifyRenameRows(const std::vector<std::string>& paths) {
  std::vector<std::string> names;
  names.reserve(paths.size());
  // Only the file names are classified; folders have no say in the role. The order is kept, so
  // index i means the same file in paths, names and classes.
  for (const std::string& path : paths) names.push_back(QFileInfo(QString::fromStdString(path)).fileName().toStdString());
  const std::vector<TLVStemClass> classes = classifyFolder(names, TALVENDictionaryStore::shared().dict());
  std::vector<TLVRenameRow> rows;
  rows.reserve(paths.size());
  size_t unknown = 0;
  for (size_t i = 0; i < paths.size(); ++i) {
    const QFileInfo file(QString::fromStdString(paths[i]));
    const TLVStemClass& found = classes[i];
    TLVRenameRow row;
    row.url = paths[i];
    row.oldName = names[i];
    // Name and extension part at the last full stop: Kick.v2.wav gives the base Kick.v2 and the
    // extension wav.
    row.base = file.completeBaseName().toStdString();
    row.ext = file.suffix().toStdString();
    row.descriptor = found.descriptor;
    row.role = found.role;
    row.confidence = found.confidence;
    row.reason = found.reason;
    row.lrSide = found.lrSide;
    row.lrBase = found.lrBase;
    if (row.role.empty()) ++unknown;
    rows.push_back(std::move(row));
  }
  talvenLog(TALVENLogLevel::info, formatC("Renamer: %zu Dateien · %zu ohne erkannte Rolle", rows.size(), unknown));
  return rows;
}

// Runs the descriptor through tokenize instead of taking it as it stands, so differences in case
// and spacing do not lead to different keys.
std::string renameLearnKey(const TLVRenameRow& row) {
  QStringList tokens;
  for (const std::string& token : tokenize(row.descriptor)) tokens << QString::fromStdString(token);
  return tokens.join(QLatin1Char(' ')).toLower().toStdString();
}

bool learnRenameRole(const TLVRenameRow& row) {
  if (row.role.empty()) return false;
  // The key is checked before the store is called, so an empty alias is never saved.
  const std::string key = renameLearnKey(row);
  if (key.empty()) return false;
  if (!TALVENDictionaryStore::shared().save(QString::fromStdString(key), QString::fromStdString(row.role))) {
    talvenLog(TALVENLogLevel::warning, "Renamer: '" + key + "' konnte nicht gespeichert werden");
    return false;
  }
  talvenLog(TALVENLogLevel::info, "Renamer: gelernt — '" + key + "' ist " + row.role);
  return true;
}

std::vector<std::string> renamerRoleChoices(const TLVDictionary& dictionary) {
  std::vector<std::string> roles;
  for (const TLVInstrument& instrument : dictionary.instruments)
    if (!instrument.role.empty()) roles.push_back(instrument.role);
  // Sorting is needed for more than display: std::unique drops only neighbouring duplicates.
  std::ranges::sort(roles);
  roles.erase(std::unique(roles.begin(), roles.end()), roles.end());
  return roles;
}
