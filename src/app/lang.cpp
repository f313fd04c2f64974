/*
 * Loads string tables and answers lookups from the chosen one, then from main_, then with the key
 * itself. The constructor fills main_ once, and setLanguage swaps bundle_ for a new immutable
 * table. The mutex guards only that pointer; main_ is read without it because it no longer
 * changes.
 */
#include "app/lang.h"

#include "app/languages.h"
#include "app/strings_table.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>

const QString TALVENLang::kMissing = QStringLiteral("\u00B7MISS\u00B7");

namespace {

// A language code that may form a resource path: letters, "-" and "_" only.
bool isLanguageCode(const QString& code) {
  static const QRegularExpression letters(QStringLiteral(R"(^[A-Za-z_-]+$)"));
  return letters.match(code).hasMatch();
}

}  // namespace

TALVENLang::TALVENLang(const QString& root, const QStringList& preferred) : root_(root) {
  // The desktop names languages "de-DE"; a bundle may ship as "de" only.
  QStringList candidates;
  for (const QString& language : preferred) {
    // "de-DE" gives "de-DE", "de_DE" and "de", tried in that order before the next preferred
    // language.
    candidates << language << QString(language).replace(QLatin1Char('-'), QLatin1Char('_'))
               << language.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
  }
  candidates << QStringLiteral("en");
  for (const QString& code : candidates) {
    // A failed read leaves main_ untouched. If no bundle can be read, it stays empty and lookup
    // returns the keys.
    if (readBundle(code, main_)) break;
  }
  bundle_ = std::make_shared<const Table>(main_);
}

TALVENLang& TALVENLang::shared() {
  static TALVENLang lang(QStringLiteral(":/lang"), QLocale::system().uiLanguages());
  return lang;
}

bool TALVENLang::readBundle(const QString& code, Table& into) const {
  if (!isLanguageCode(code)) return false;
  QFile file(root_ + QLatin1Char('/') + code + QStringLiteral(".lproj/Localizable.strings"));
  if (!file.open(QIODevice::ReadOnly)) return false;
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8(file.readAll());
  if (utf8.hasError()) return false;
  std::optional<Table> table = parseStringsTable(text);
  if (!table) return false;
  into = std::move(*table);
  return true;
}

void TALVENLang::setLanguage(const QString& code) {
  Table chosen;
  // The code comes from the settings file, which may come from elsewhere: only
  // the offered languages may name a bundle.
  if (code == QLatin1String("system") || !isOfferedLanguage(code) || !readBundle(code, chosen)) chosen = main_;
  // Built before the lock is taken, so reading and parsing a file does not hold up lookups.
  auto table = std::make_shared<const Table>(std::move(chosen));
  const std::lock_guard lock(bundleMutex_);
  bundle_ = std::move(table);
}

QString TALVENLang::lookup(const QString& key) const {
  std::shared_ptr<const Table> bundle;
  {
    const std::lock_guard lock(bundleMutex_);
    // The copied pointer keeps this table alive after the lock is released, even if setLanguage
    // replaces it meanwhile.
    bundle = bundle_;
  }
  const QString text = bundle->value(key, kMissing);
  if (text != kMissing) return text;
  return main_.value(key, key);
}

QString localized(const QString& key) { return TALVENLang::shared().lookup(key); }
