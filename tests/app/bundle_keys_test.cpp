// Every key the sources hand to the lookup has a text in both shipped bundles,
// with the same placeholders, so no user ever sees a bare key or a hole; and
// the texts spell the product's name one way.
#include "app/desktop_integration.h"
#include "app/strings_table.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include "support/test_env.h"

namespace bundle_keys_test {
namespace {

QString readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QMap<QString, QString> shippedBundle(const char* code) {
  const auto table = parseStringsTable(
      readAll(QString::fromStdString(testenv::sourceFile("resources/")) + code + QStringLiteral(".lproj/Localizable.strings")));
  EXPECT_TRUE(table) << code;
  return table.value_or(QMap<QString, QString>());
}

// Keys written as literals in a call of the lookup ("talvenLocalized(QStringLiteral("x"))", "localized("x")").
QSet<QString> literalKeys() {
  static const QRegularExpression call(QStringLiteral(
      R"re(\b(?:talvenLocalized|talvenLocalizedFormat|localized)\(\s*(?:QStringLiteral\(|QLatin1String\()?"([^"]+)")re"));
  QSet<QString> keys;
  QDirIterator files(QString::fromStdString(testenv::sourceFile("src")), {"*.cpp", "*.h"}, QDir::Files,
                     QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString text = readAll(files.next());
    for (auto it = call.globalMatch(text); it.hasNext();) keys.insert(it.next().captured(1));
  }
  return keys;
}

QStringList placeholders(const QString& text) {
  static const QRegularExpression mark(
      QStringLiteral(R"((?:%[1-9]\$[-+ #0]*[0-9]*(?:\.[0-9]+)?[hlqzLjt]*[@sdiufFeg])|%[1-9]|%[@dsf])"));
  QStringList found;
  for (auto it = mark.globalMatch(text); it.hasNext();) found << it.next().captured(0);
  found.sort();
  return found;
}

}  // namespace

TEST(BundleKeys, EveryLiteralKeyHasAnEnglishAndGermanTextWithTheSamePlaceholders) {
  const QMap<QString, QString> en = shippedBundle("en");
  const QMap<QString, QString> de = shippedBundle("de");
  const QSet<QString> keys = literalKeys();
  ASSERT_TRUE(keys.contains(QStringLiteral("ram_guard_body")));  // the scan sees calls split over lines
  for (const QString& key : keys) {
    SCOPED_TRACE(key.toStdString());
    EXPECT_FALSE(en.value(key).isEmpty());
    EXPECT_FALSE(de.value(key).isEmpty());
    EXPECT_EQ(placeholders(en.value(key)), placeholders(de.value(key)));
  }
  EXPECT_EQ(QSet<QString>(en.keyBegin(), en.keyEnd()), QSet<QString>(de.keyBegin(), de.keyEnd()));
}

// The product's name reads one way wherever a user meets it: every text of
// both bundles, the launcher entry and the file types the desktop shows.
TEST(BundleKeys, EveryShownTextSpellsTheProductNameAlike) {
  static const QRegularExpression name(QStringLiteral(R"(\btalven\b)"), QRegularExpression::CaseInsensitiveOption);
  QStringList texts = shippedBundle("en").values() + shippedBundle("de").values();
  texts << desktopEntryText(QStringLiteral("/opt/talven/talven-studio")) << mimePackageText();
  int found = 0;
  for (const QString& text : texts)
    for (auto it = name.globalMatch(text); it.hasNext(); ++found)
      EXPECT_EQ(it.next().captured(0), QStringLiteral("talven")) << text.toStdString();
  EXPECT_GT(found, 10);
}

}  // namespace bundle_keys_test
