/*
 * Holds the dictionary in memory and mirrors it in one JSON file. Construction and reload fill
 * memory from the file or the built-ins; save changes memory first and then writes the whole of
 * it. A change made to the file by hand therefore survives a save only if reload ran in between.
 */
#include "stems/dictionary_store.h"

#include "core/folders.h"
#include "core/log.h"
#include "platform/atomic_file.h"
#include "platform/thread_checks.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Gives nothing for a missing file, a failed read and undecodable text alike; callers that must
// tell these apart check for the file themselves.
std::optional<TLVDictionary> readDictionaryFile() {
  QFile file(TALVENDictionaryStore::fileURL());
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return decodeDictionary(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

// Moves a file that is there but does not decode out of the way of the next
// write; the first free name of ".bad", ".bad2", … takes it.
void setAsideUndecodableFile() {
  const QString path = TALVENDictionaryStore::fileURL();
  // Decodes the file afresh, since the dictionary in memory may be the built-ins and says nothing
  // about the file's state.
  if (!QFileInfo::exists(path) || readDictionaryFile()) return;
  // With ".bad" already taken, the rename fails, the name is seen to exist, and the next round
  // tries ".bad2".
  for (int n = 1; n <= 99; ++n) {
    const QString target = path + QStringLiteral(".bad") + (n > 1 ? QString::number(n) : QString());
    if (QFile::rename(path, target)) {  // never replaces an earlier copy
      talvenLog(TALVENLogLevel::warning, "The instrument dictionary could not be read; it was kept as " +
                                             QFileInfo(target).fileName().toStdString());
      return;
    }
    if (!QFileInfo::exists(target)) return;  // not a name clash: the folder refuses, the write will too
  }
}

// Spaces and tabs only: a line break in an alias stays.
QString trimBlanks(const QString& text) {
  qsizetype start = 0, end = text.size();
  const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
  while (start < end && blank(text[start])) ++start;
  while (end > start && blank(text[end - 1])) --end;
  return text.mid(start, end - start);
}

}  // namespace

TALVENDictionaryStore& TALVENDictionaryStore::shared() {
  TALVEN_ASSERT_MAIN_THREAD();
  static TALVENDictionaryStore store;
  return store;
}

TALVENDictionaryStore::TALVENDictionaryStore() : dict_(readDictionaryFile().value_or(defaultDictionary())) {}

QString TALVENDictionaryStore::fileURL() {
  return talvenSupportFolder() + QStringLiteral("/instrument_dictionary.json");
}

// The reference itself stays good, as the store is static, but reload and save change what it
// shows and can invalidate references to single instruments or aliases.
const TLVDictionary& TALVENDictionaryStore::dict() const {
  TALVEN_ASSERT_MAIN_THREAD();
  return dict_;
}

void TALVENDictionaryStore::reload() {
  TALVEN_ASSERT_MAIN_THREAD();
  // Replaces everything in memory, including aliases that a failed write had left only there.
  dict_ = readDictionaryFile().value_or(defaultDictionary());
}

bool TALVENDictionaryStore::save(const QString& alias, const QString& role) {
  TALVEN_ASSERT_MAIN_THREAD();
  // "  Kick\t" becomes "kick"; an alias of blanks alone becomes empty and returns before anything
  // is changed.
  const std::string word = trimBlanks(alias).toLower().toStdString();
  if (word.empty()) return false;
  const std::string roleText = role.toStdString();
  const auto found = std::ranges::find(dict_.instruments, roleText, &TLVInstrument::role);
  if (found == dict_.instruments.end()) {
    // The role doubles as the new instrument's id, and the new alias is its only one.
    dict_.instruments.push_back({roleText, roleText, {word}, "front-center", std::nullopt, "auto"});
  } else if (std::ranges::find(found->aliases, word) == found->aliases.end()) {
    found->aliases.push_back(word);
  }
  // Must come before the write: afterwards the old contents would be gone and the file would
  // decode.
  setAsideUndecodableFile();
  const std::string bytes = encodeDictionary(dict_);
  return writeFileAtomically(fileURL(), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}
