#pragma once
// Reads a language bundle of the source tree ("key" = "text"; lines, C comments
// allowed) into a map, and fills the language lookup from it while a test
// needs the shipped texts. Header only.
#include "core/localized_text.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include "support/test_env.h"

namespace testenv {

// The bundle of a language code ("en", "de") under resources/.
inline QMap<QString, QString> readStringsBundle(const QString& language) {
  QMap<QString, QString> texts;
  QFile file(QString::fromStdString(testenv::sourceFile("resources/")) + language + QStringLiteral(".lproj/Localizable.strings"));
  if (!file.open(QIODevice::ReadOnly)) return texts;
  static const QRegularExpression entry(QStringLiteral(R"re("((?:[^"\\]|\\.)*)"\s*=\s*"((?:[^"\\]|\\.)*)"\s*;)re"));
  const QString content = QString::fromUtf8(file.readAll());
  for (auto it = entry.globalMatch(content); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    texts.insert(m.captured(1), QString(m.captured(2)).replace(QStringLiteral("\\\""), QStringLiteral("\"")));
  }
  return texts;
}

// The language lookup answers from one bundle while this lives.
class BundleLanguage {
 public:
  explicit BundleLanguage(const QString& language) : texts_(readStringsBundle(language)) {
    languageLookup.fill([this](const QString& key) { return texts_.value(key, key); });
  }
  ~BundleLanguage() { languageLookup.clear(); }
  BundleLanguage(const BundleLanguage&) = delete;
  BundleLanguage& operator=(const BundleLanguage&) = delete;

 private:
  QMap<QString, QString> texts_;
};

}  // namespace testenv
