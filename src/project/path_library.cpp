#include "project/path_library.h"

#include "analysis/json_text.h"
#include "core/dialogs.h"
#include "core/folders.h"
#include "core/json_lenient.h"
#include "core/localized_text.h"
#include "platform/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString kExtension = QStringLiteral(".tlvpath");

// A name that stays a file name inside the library: no folder step, no
// hidden or parent name, no NUL that would cut the name short.
bool isLibraryName(const QString& name) {
  return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QStringLiteral("..")) &&
         !name.contains(QChar::Null) && !name.startsWith(QLatin1Char('.'));
}

QString libraryFile(const QString& name) { return pathsFolder() + QLatin1Char('/') + name + kExtension; }

bool writePathFile(const QString& file, const std::string& name, bool loop, const TALVENPath::Nodes& nodes) {
  const std::string text = sortedPrettyJSON(TALVENPath::toDictionary(name, loop, nodes)).value_or("{}");
  return writeFileAtomically(file, QByteArray::fromStdString(text));
}

std::optional<TALVENPath> readPathFile(const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = in.readAll();
  const std::optional<nlohmann::json> dictionary = parseLenientObject(std::string_view(bytes.data(), bytes.size()));
  return dictionary ? TALVENPath::fromDictionary(*dictionary) : std::nullopt;
}

}  // namespace

QString libraryNameOf(const QString& name) { return QString(name).replace(QLatin1Char('/'), QLatin1Char('-')); }

QString pathsFolder() {
  const QString folder = talvenSupportFolder() + QStringLiteral("/Paths");
  QDir().mkpath(folder);
  return folder;
}

QStringList listPaths() {
  QStringList names;
  for (const QFileInfo& entry : QDir(pathsFolder()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
    if (entry.fileName().endsWith(kExtension)) names << entry.fileName().chopped(kExtension.size());
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<TALVENPath> loadPath(const QString& name) {
  if (!isLibraryName(name)) return std::nullopt;
  return readPathFile(libraryFile(name));
}

bool savePath(const QString& name, bool loop, const TALVENPath::Nodes& nodes) {
  const QString fileName = libraryNameOf(name);
  if (!isLibraryName(fileName)) return false;
  return writePathFile(libraryFile(fileName), name.toStdString(), loop, nodes);
}

void deletePath(const QString& name) {
  if (isLibraryName(name)) QFile::remove(libraryFile(name));
}

std::optional<QString> exportPathPanel(const QString& name, bool loop, const TALVENPath::Nodes& nodes) {
  TALVENFilePanel panel;
  panel.title = talvenLocalized(QStringLiteral("path_export"));
  panel.nameFilters = {QStringLiteral("*.json")};
  panel.proposedName = libraryNameOf(name) + kExtension + QStringLiteral(".json");
  const std::optional<QString> file = talvenDialogs().chooseFileToSave(panel);
  if (!file || !writePathFile(*file, name.toStdString(), loop, nodes)) return std::nullopt;
  return QFileInfo(*file).fileName();
}

std::optional<TALVENPath> importPathPanel() {
  TALVENFilePanel panel;
  panel.title = talvenLocalized(QStringLiteral("path_import"));
  panel.nameFilters = {QStringLiteral("*.json *.txt")};
  const std::optional<QString> file = talvenDialogs().chooseFileToOpen(panel);
  return file ? readPathFile(*file) : std::nullopt;
}
