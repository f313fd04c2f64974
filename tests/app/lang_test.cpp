/*
 * Writes four small string bundles into a scratch folder and looks texts up in them through
 * TALVENLang. A lookup is expected to try the chosen language, then the English base, and to give
 * back the key itself when neither has it. The chosen language can be switched at any time, also
 * while another thread reads. The parser of the string tables is tested on its own, and the last
 * test reads the bundles built into the program.
 */
#include "app/lang.h"

#include "app/strings_table.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <atomic>
#include <thread>

namespace lang_test {
namespace {

// Test bundles: English is the base; German lacks one key and marks another missing.
QString writeBundles() {
  const QString root = QString::fromStdString(testenv::scratchFolder("lang_bundles"));
  // ASSERT_TRUE needs a function that returns void, so it sits in this lambda; a failure leaves
  // only the lambda, and the remaining bundles are still written.
  const auto write = [&](const QString& code, const QByteArray& text) {
    QDir(root).mkpath(code + QStringLiteral(".lproj"));
    QFile file(root + QLatin1Char('/') + code + QStringLiteral(".lproj/Localizable.strings"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  };
  write("en", "\"hello\" = \"Hello\";\n\"only_base\" = \"Base only\";\n\"marked\" = \"Marked\";\n");
  // The value of "marked" is the missing mark, so German is expected to give the English "Marked"
  // for it.
  write("de", "/* German */\n\"hello\" = \"Hallo\";\n\"marked\" = \"\xC2\xB7MISS\xC2\xB7\";\n");
  write("fr", "\"hello\" = \"Bonjour\"\n");  // no ";": cannot be read
  write("xx", "\"hello\" = \"Readable but not offered\";\n");
  return root;
}

}  // namespace

TEST(Lang, LooksUpThroughTheChosenBundleTheBaseAndTheKey) {
  TALVENLang lang(writeBundles(), {"en-US"});
  const struct {
    const char* language;
    const char* key;
    const char* expected;
  } cases[] = {
      {"system", "hello", "Hello"},        {"system", "nowhere", "nowhere"}, {"it", "hello", "Hello"},
      {"de", "hello", "Hallo"},            {"de", "only_base", "Base only"}, {"de", "marked", "Marked"},
      {"de", "nowhere", "nowhere"},        {"fr", "hello", "Hello"},         {"../en", "hello", "Hello"},
      {"de/../de", "hello", "Hello"},      {"xx", "hello", "Hello"},
  };
  // One object runs through all the cases, so each switch must also drop the bundle before it:
  // "fr" follows "de" and must give "Hello", not "Hallo".
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.key);
    lang.setLanguage(c.language);
    EXPECT_EQ(lang.lookup(c.key), c.expected);
  }
}

TEST(Lang, TheMainBundleIsTheFirstShippedDesktopLanguage) {
  const QString root = writeBundles();
  const struct {
    QStringList preferred;
    const char* expected;
  } cases[] = {{{"de-DE", "en"}, "Hallo"}, {{"ja", "de"}, "Hallo"}, {{"ja"}, "Hello"}, {{}, "Hello"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.preferred.join(",").toStdString());
    // The first lookup comes before any setLanguage and must match the one made under "system".
    // With {"ja", "de"}, Japanese has no bundle, so German is taken.
    TALVENLang lang(root, c.preferred);
    EXPECT_EQ(lang.lookup("hello"), c.expected);
    lang.setLanguage("system");
    EXPECT_EQ(lang.lookup("hello"), c.expected);
  }
}

TEST(Lang, ASwitchIsSeenByTheNextLookup) {
  TALVENLang lang(writeBundles(), {"en"});
  EXPECT_EQ(lang.lookup("hello"), "Hello");
  lang.setLanguage("de");
  EXPECT_EQ(lang.lookup("hello"), "Hallo");
  lang.setLanguage("en");
  EXPECT_EQ(lang.lookup("hello"), "Hello");
}

TEST(Lang, LookupsOnAnotherThreadSeeOneWholeBundleWhileTheLanguageSwitches) {
  TALVENLang lang(writeBundles(), {"en"});
  std::atomic<bool> stop = false;
  std::atomic<int> wrong = 0;
  std::thread reader([&] {
    while (!stop.load()) {
      const QString text = lang.lookup("hello");
      if (text != "Hello" && text != "Hallo") ++wrong;
    }
  });
  for (int i = 0; i < 300; ++i) lang.setLanguage(i % 2 ? "en" : "de");
  stop = true;
  // The reader uses lang, stop and wrong by reference, so it has to end before they go out of
  // scope.
  reader.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(StringsTable, ReadsEscapesAndCommentsAndRefusesBrokenTables) {
  const auto table = parseStringsTable(QString::fromUtf8(
      "// line comment\n\"a\" = \"x \\\"q\\\" \\\\ \\n\\u00E9\"; /* block\n comment */ \"b\"=\"\";\n"));
  ASSERT_TRUE(table);
  EXPECT_EQ(table->value("a"), QString::fromUtf8("x \"q\" \\ \n\u00E9"));
  EXPECT_EQ(table->value("b"), "");
  // In order: no semicolon, no equals sign, an open string, an open comment, an unknown escape and
  // a key without quotes. One such error refuses the whole table.
  for (const char* broken : {"\"a\" = \"x\"", "\"a\" \"x\";", "\"a\" = \"x;", "/* open", "\"a\" = \"\\q\";", "a = \"x\";"}) {
    SCOPED_TRACE(broken);
    EXPECT_FALSE(parseStringsTable(QString::fromUtf8(broken)));
  }
}

TEST(Lang, TheShippedBundlesAreCompiledIn) {
  TALVENLang lang(":/lang", {"en"});
  EXPECT_EQ(lang.lookup("tip_mute"), "Mute");
  lang.setLanguage("de");
  EXPECT_EQ(lang.lookup("tip_mute"), "Stumm");
}

}  // namespace lang_test
