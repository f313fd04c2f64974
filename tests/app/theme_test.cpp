/*
 * Checks how a theme list is chosen and how a selected theme reaches the colours. Theme text is
 * parsed directly or read from a themes.json in the user's data folder, with the built-in list as
 * fallback; the manager then selects from a catalog and signals changes. Tests that write the user
 * file remove it again, because a catalog built later would otherwise pick it up.
 */
#include "app/theme.h"
#include "app/theme_manager.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>

namespace theme_test {
namespace {

// Keeps order and duplicates, so a comparison of ids checks both.
QStringList idsOf(const QList<TLVTheme>& themes) {
  QStringList ids;
  for (const TLVTheme& t : themes) ids << t.id;
  return ids;
}

// The order counts: the first id is also what the manager starts with and falls back to.
const QStringList kBuiltInIds{"anthracite_gold", "copper_studio", "slate_blue",    "void_violet", "emerald_console",
                              "neon_noir",       "titanium",      "lagoon_gold",   "jade_terminal", "twilight_chrome"};

}  // namespace

TEST(ThemeCatalog, TheUserFileReplacesTheBuiltInListOnlyWhenItYieldsATheme) {
  const QString one = R"({"id":"mine","name":"Mine","roles":{"accent":"#112233"},"extra":1})";
  // The brackets balance, so this is well-formed JSON and does not fail for its syntax.
  const QString nested = QString(300, '[') + QString(300, ']');
  // A bad theme object is skipped and the good one after it kept, but a first element that is no
  // object discards the whole text. Duplicate ids both stay in the list.
  const struct {
    const char* name;
    std::optional<QString> text;
    QStringList ids;
  } cases[] = {
      {"no file", std::nullopt, kBuiltInIds},
      {"empty array", "[]", kBuiltInIds},
      {"not JSON", "[{", kBuiltInIds},
      {"an object", one, kBuiltInIds},
      {"one theme", "[" + one + "]", {"mine"}},
      {"first element a text", "[\"x\"," + one + "]", kBuiltInIds},
      {"number in roles", R"([{"id":"a","name":"A","roles":{"accent":1}},)" + one + "]", {"mine"}},
      {"missing name", R"([{"id":"a","roles":{}},)" + one + "]", {"mine"}},
      {"id a number", R"([{"id":2,"name":"A","roles":{}}])", kBuiltInIds},
      {"duplicate ids", "[" + one + "," + QString(one).replace("Mine", "Second") + "]", {"mine", "mine"}},
      {"nested too deep", nested, kBuiltInIds},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(idsOf(TLVThemeCatalog::themesFrom(c.text)), c.ids);
  }
}

TEST(ThemeCatalog, FindsTheFirstThemeOfAnIdElseTheFirstTheme) {
  const QString two = R"([{"id":"a","name":"First","roles":{}},{"id":"a","name":"Second","roles":{}},
                          {"id":"b","name":"B","roles":{}}])";
  const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/TALVEN/themes.json";
  QDir().mkpath(QFileInfo(path).path());
  {
    // The inner scope closes the file, which flushes it to disk before the catalog reads it.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(two.toUtf8());
  }
  const TLVThemeCatalog catalog;
  // The lookups below work without the file, as the catalog has already loaded its themes.
  QFile::remove(path);
  EXPECT_EQ(catalog.theme("a").name, "First");
  EXPECT_EQ(catalog.theme("b").name, "B");
  EXPECT_EQ(catalog.theme("A").name, "First");
  EXPECT_EQ(catalog.theme("nothing").name, "First");
}

TEST(ThemeCatalog, AFileThatIsNotUtf8IsNoUserFile) {
  const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/TALVEN/themes.json";
  QDir().mkpath(QFileInfo(path).path());
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The byte FF never occurs in UTF-8; the text around it is a complete theme, so only the
    // encoding can rule it out.
    file.write("[{\"id\":\"\xFF\",\"name\":\"N\",\"roles\":{}}]");
  }
  EXPECT_FALSE(TLVThemeCatalog::readUserThemes());
  QFile::remove(path);
  EXPECT_FALSE(TLVThemeCatalog::readUserThemes());
}

TEST(ThemeCatalog, TheBuiltInJsonHoldsTenThemesOfElevenRoles) {
  ASSERT_TRUE(testenv::toolInstalled("jq"));
  // Yields the number of themes, the distinct role counts and the number of distinct ids. A single
  // 11 means every theme has eleven roles, and 10 ids for 10 themes means none repeats.
  const std::string counts = testenv::commandOutput(
      "jq -c '[length, ([.[].roles | keys | length] | unique), ([.[].id] | unique | length)]' " +
      testenv::sourceFile("resources/themes/builtin_themes.json"));
  EXPECT_EQ(counts, "[10,[11],10]\n");
  EXPECT_EQ(idsOf(TLVThemeCatalog::parseThemes(TLVThemeCatalog::builtInThemesJSON())), kBuiltInIds);
}

TEST(ThemeManager, SelectingAThemeNotifiesAndRecoloursRoles) {
  const TLVThemeCatalog catalog;
  ThemeManager manager(catalog);
  QSignalSpy changed(&manager, &ThemeManager::themeChanged);
  EXPECT_EQ(manager.theme().id, "anthracite_gold");
  EXPECT_EQ(themeColor(manager.theme(), "accent").name(), "#e6b24c");
  manager.selectTheme("void_violet");
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(themeColor(manager.theme(), "accent").name(), "#7e5cff");
  // This colour is translucent, so the alpha is asked for too: hex 14 is 20 of 255.
  EXPECT_EQ(themeColor(manager.theme(), "line").name(QColor::HexArgb), "#14ffffff");
  EXPECT_EQ(themeColor(manager.theme(), "nonsense").name(), "#ff00ff");
  // Selecting the current theme again must not signal, so the count stays at 1.
  manager.selectTheme("void_violet");
  EXPECT_EQ(changed.count(), 1);
  // An unknown id selects the first theme; that differs from void_violet, so it counts as the
  // second change.
  manager.selectTheme("unknown");
  EXPECT_EQ(manager.theme().id, "anthracite_gold");
  EXPECT_EQ(changed.count(), 2);
}

}  // namespace theme_test
