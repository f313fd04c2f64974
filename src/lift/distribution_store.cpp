/*
 * Keeps presets as JSON files in one folder and holds the one in use in memory. Loading a file,
 * making a new preset and setCurrent replace that preset and emit currentChanged; saving writes it
 * under its own name. The name list is a snapshot taken by refreshList, and uniqueName and
 * deletePreset consult that snapshot and not the disk, so code that adds or removes files has to
 * refresh it afterwards.
 */
#include "lift/distribution_store.h"

#include "core/folders.h"
#include "platform/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

const QString extension = QStringLiteral(".json");
// A file name's limit in bytes on the file systems we write to.
constexpr qsizetype maxFileNameBytes = 255;

std::string utf8(const QString& text) { return text.toStdString(); }

}  // namespace

TALVENDistributionStore& TALVENDistributionStore::shared() {
  // The store is created on the first call and not deleted, so it takes no part in the destruction
  // of static objects at exit.
  static TALVENDistributionStore* store =
      new TALVENDistributionStore(talvenStudioFolder() + QStringLiteral("/distributions"));
  return *store;
}

// current_ starts as the first built-in, so there is a usable preset even if the folder cannot be
// written or read. Seeding comes before listing, and listing before loading, because each step
// works on the result of the one before.
TALVENDistributionStore::TALVENDistributionStore(QString folder, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), current_(builtInDistributions().front()) {
  QDir().mkpath(folder_);
  seedBuiltIns();
  refreshList();
  if (!available_.isEmpty()) loadPreset(available_.front());
}

void TALVENDistributionStore::setCurrent(TLVDistributionPreset preset) {
  current_ = std::move(preset);
  Q_EMIT currentChanged();
}

// The limit counts UTF-8 bytes and not characters: with five bytes for ".json" a name may have up
// to 249 bytes, and a letter such as "ä" uses two of them.
bool TALVENDistributionStore::isStorableName(const QString& name) {
  const QByteArray bytes = (name + extension).toUtf8();
  // An empty name would make the hidden file ".json".
  return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0)) &&
         !name.startsWith(QLatin1Char('.')) && bytes.size() < maxFileNameBytes;
}

QString TALVENDistributionStore::fileOf(const QString& name) const { return folder_ + QLatin1Char('/') + name + extension; }

QStringList TALVENDistributionStore::storedNames() const {
  QStringList names;
  // Hidden and system entries are included so that a dot file or a dangling link also counts as a
  // taken name, which keeps seedBuiltIns from writing over it.
  for (const QString& entry : QDir(folder_).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted))
    if (entry.endsWith(extension, Qt::CaseSensitive)) names.push_back(entry.chopped(extension.size()));
  return names;
}

void TALVENDistributionStore::refreshList() {
  QStringList names = storedNames();
  // UTF-8 byte order is code-point order ("Zeta" before "alpha", "Stage 10" before "Stage 2").
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return utf8(a) < utf8(b); });
  available_ = std::move(names);
  Q_EMIT availableChanged();
}

void TALVENDistributionStore::seedBuiltIns() {
  const QStringList stored = storedNames();
  for (const TLVDistributionPreset& preset : builtInDistributions()) {
    const QString name = QString::fromStdString(preset.name);
    // A stored name is skipped without looking at its content, so a built-in the user has edited
    // and saved under its name survives the next start.
    if (stored.contains(name)) continue;
    if (const std::optional<std::string> bytes = encodeDistributionPreset(preset))
      (void)writeFileAtomically(fileOf(name), QByteArray::fromStdString(*bytes));
  }
}

void TALVENDistributionStore::loadPreset(const QString& name) {
  // Only a file of the folder itself: a name may not climb out of it.
  if (name.contains(QLatin1Char('/')) || name.contains(QChar(0))) return;
  const QFileInfo info(fileOf(name));
  // Both sides are resolved before comparing: the store's folder may itself be reached through a
  // link, but a preset link whose target lies in another folder is refused.
  if (!info.isFile() || info.canonicalPath() != QFileInfo(folder_).canonicalFilePath()) return;
  QFile file(info.filePath());
  if (!file.open(QIODevice::ReadOnly)) return;
  const QByteArray bytes = file.readAll();
  if (std::optional<TLVDistributionPreset> preset =
          decodeDistributionPreset(std::string_view(bytes.constData(), size_t(bytes.size()))))
    setCurrent(std::move(*preset));
}

bool TALVENDistributionStore::savePreset() {
  const QString name = QString::fromStdString(current_.name);
  bool written = false;
  if (isStorableName(name))
    if (const std::optional<std::string> bytes = encodeDistributionPreset(current_))
      written = writeFileAtomically(fileOf(name), QByteArray::fromStdString(*bytes));
  // Lists again even when nothing was written, so available_ matches the folder on either outcome.
  refreshList();
  return written;
}

void TALVENDistributionStore::newPreset() {
  setCurrent({distributionSchema,
              "untitled",
              utf8(uniqueName(QStringLiteral("Untitled"))),
              "normalized",
              true,
              {{"center-core", {{0, 0, 0.3f}, 0, 0, "radial"}}, {"front-wide", {{0, 0, 0.6f}, 0.8f, 120, "radial"}}}});
}

bool TALVENDistributionStore::duplicatePreset() {
  // The rename comes first because savePreset takes the file name from current_. "Hall" becomes
  // "Hall Copy", or "Hall Copy 2" if that is listed. The new name stays in memory even when the
  // save fails.
  current_.name = utf8(uniqueName(QString::fromStdString(current_.name) + QStringLiteral(" Copy")));
  Q_EMIT currentChanged();
  return savePreset();
}

void TALVENDistributionStore::deletePreset(const QString& name) {
  if (available_.contains(name) && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0))) {
    // A regular file directly in the folder; a link (even to a preset) is never followed.
    const QFileInfo info(fileOf(name));
    if (!info.isSymLink() && info.isFile() && info.canonicalPath() == QFileInfo(folder_).canonicalFilePath())
      QFile::remove(info.filePath());
  }
  // Refreshing before the reload keeps the removed name from being picked as the front of the
  // list.
  refreshList();
  if (utf8(name) == current_.name && !available_.isEmpty()) loadPreset(available_.front());
}

QString TALVENDistributionStore::uniqueName(const QString& base) const {
  QString candidate = base;
  // Counting starts at 2 since the bare base stands for the first: with "Untitled" and "Untitled
  // 2" listed, the result is "Untitled 3".
  for (int i = 2; available_.contains(candidate); ++i) candidate = base + QLatin1Char(' ') + QString::number(i);
  return candidate;
}
