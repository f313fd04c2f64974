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

// Path files are small: 10,000 nodes written out take a few megabytes. A
// larger file is refused before it is read.
constexpr qint64 kMaxPathFileBytes = 32 << 20;

// A name that stays a file name inside the library: no folder step, no hidden
// (or parent) name, no NUL that would cut the name short. Dots inside a name
// ("Intro..Outro") are fine.
bool isLibraryName(const QString& name) {
  return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar::Null) &&
         !name.startsWith(QLatin1Char('.'));
}

QString libraryFile(const QString& name) { return pathsFolder() + QLatin1Char('/') + name + kExtension; }

void giveReason(QString* reason, const QString& text) {
  if (reason) *reason = text;
}

QString tooLarge() {
  return talvenFormat(talvenLocalized(QStringLiteral("path_too_large")), {qulonglong(TALVENPath::maxNodes)});
}

// Writes the path dictionary; a value JSON cannot hold (a number that is not
// finite) fails the write rather than putting an empty object over the file.
bool writePathFile(const QString& file, const std::string& name, bool loop, const TALVENPath::Nodes& nodes,
                   QString* reason) {
  const std::optional<std::string> text = sortedPrettyJSON(TALVENPath::toDictionary(name, loop, nodes));
  if (!text) {
    giveReason(reason, talvenLocalized(QStringLiteral("path_value_unwritable")));
    return false;
  }
  return writeFileAtomically(file, QByteArray::fromStdString(*text), reason);
}

std::optional<TALVENPath> readPathFile(const QString& file, QString* reason) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
  if (in.size() > kMaxPathFileBytes) {
    giveReason(reason, tooLarge());
    return std::nullopt;
  }
  const QByteArray bytes = in.readAll();
  const std::optional<nlohmann::json> dictionary =
      parseLenientObject(std::string_view(bytes.data(), static_cast<size_t>(bytes.size())));
  if (!dictionary) return std::nullopt;
  if (const nlohmann::json* nodes = lenientArray(*dictionary, "nodes"); nodes && nodes->size() > TALVENPath::maxNodes) {
    giveReason(reason, tooLarge());
    return std::nullopt;
  }
  return TALVENPath::fromDictionary(*dictionary);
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
  for (const QFileInfo& entry : QDir(pathsFolder()).entryInfoList(QDir::Files)) {
    if (!entry.fileName().endsWith(kExtension)) continue;
    // Only names the library can load again.
    const QString name = entry.fileName().chopped(kExtension.size());
    if (isLibraryName(name)) names << name;
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<TALVENPath> loadPath(const QString& name, QString* reason) {
  if (!isLibraryName(name)) return std::nullopt;
  return readPathFile(libraryFile(name), reason);
}

bool savePath(const QString& name, bool loop, const TALVENPath::Nodes& nodes, QString* reason) {
  const QString fileName = libraryNameOf(name);
  if (!isLibraryName(fileName)) return false;
  return writePathFile(libraryFile(fileName), name.toStdString(), loop, nodes, reason);
}

void deletePath(const QString& name) {
  if (isLibraryName(name)) QFile::remove(libraryFile(name));
}

std::optional<QString> exportPathPanel(const QString& name, bool loop, const TALVENPath::Nodes& nodes,
                                       QString* reason) {
  TALVENFilePanel panel;
  panel.title = talvenLocalized(QStringLiteral("path_export"));
  panel.nameFilters = {QStringLiteral("*.json")};
  panel.proposedName = libraryNameOf(name) + kExtension + QStringLiteral(".json");
  const std::optional<QString> file = talvenDialogs().chooseFileToSave(panel);
  if (!file || !writePathFile(*file, name.toStdString(), loop, nodes, reason)) return std::nullopt;
  return QFileInfo(*file).fileName();
}

std::optional<TALVENPath> importPathPanel(QString* reason) {
  TALVENFilePanel panel;
  panel.title = talvenLocalized(QStringLiteral("path_import"));
  panel.nameFilters = {QStringLiteral("*.json *.txt")};
  const std::optional<QString> file = talvenDialogs().chooseFileToOpen(panel);
  return file ? readPathFile(*file, reason) : std::nullopt;
}
