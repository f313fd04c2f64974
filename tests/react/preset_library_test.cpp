// The reaction preset library: the override replaces the shipped file whole,
// built-in ids come in table order and others in code-point order, broken or
// missing files give clear log lines and no presets.
#include "react/preset_library.h"

#include "support/log_capture.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace preset_library_test {

namespace {

const QString shipped = QString::fromStdString(testenv::sourceFile("resources/react/presets.json"));

// The tests share one override path. It is cleared before each test, in case an aborted run left a
// file, and again afterwards, so that no later test reads it.
class PresetLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { removeOverride(); }
  void TearDown() override { removeOverride(); }

  // A failed ASSERT leaves only this helper, not the test that called it, and it needs the void
  // return type. The folder is created first because opening a file does not create it.
  static void writeOverride(const QByteArray& bytes) {
    const QString path = *presetOverridePath();
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }
  static void removeOverride() { QFile::remove(*presetOverridePath()); }

  static std::vector<std::string> ids(const TALVENPresetLibrary& library) {
    std::vector<std::string> out;
    for (const TlvPreset& p : library.presets()) out.push_back(p.id);
    return out;
  }

  // Names such as Duck and Bloom are localized, so the language is fixed to English for as long as
  // the fixture lives.
  const testenv::BundleLanguage english{QStringLiteral("en")};
};

const char* oneGroup = R"([[{"cmd": "wait", "time": 100}]])";

// The text is put together by hand so that the members keep the given order, which a sorted JSON
// object would lose, and so that a value can have the wrong shape. {"duck", "[]"} becomes {"duck":
// []}. Ids are not escaped, so they must not contain quotes or backslashes.
QByteArray presetsFile(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string text = "{";
  for (const auto& [id, value] : members) text += (text.size() > 1 ? ", \"" : "\"") + id + "\": " + value;
  return QByteArray::fromStdString(text + "}");
}

}  // namespace

TEST_F(PresetLibraryTest, TheOverrideLivesInLowerCaseTalvenUnderTheDataFolder) {
  EXPECT_EQ(*presetOverridePath(),
            QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/talven/presets.json"));
}

TEST_F(PresetLibraryTest, TheShippedFileIsValidJsonWithTwelveBuiltInPresets) {
  // jq serves as a second parser, independent of the library's own. With -e its exit status is 0
  // only if the expression gives true.
  EXPECT_EQ(testenv::run("jq -e 'type == \"object\" and length == 12' '" + shipped.toStdString() + "' >/dev/null"), 0);
  const LogCapture log;
  // The constructor loads the presets itself, so the capture has to exist before the library does.
  const TALVENPresetLibrary library;
  ASSERT_EQ(library.presets().size(), 12u);
  for (size_t i = 0; i < 12; ++i) {
    const TlvPreset& p = library.presets()[i];
    SCOPED_TRACE(p.id);
    EXPECT_EQ(p.id, builtInPresetTable[i].id);
    EXPECT_EQ(p.icon, builtInPresetTable[i].icon);
    EXPECT_FALSE(p.seq.empty());
    for (const auto& group : p.seq) EXPECT_FALSE(group.empty());
  }
  EXPECT_EQ(library.presets()[0].name, "Duck");
  EXPECT_EQ(log.messages().back(), "📚 12 Presets geladen");
}

TEST_F(PresetLibraryTest, TheOverrideReplacesTheShippedFileAndKeepsTheTableOrder) {
  writeOverride(presetsFile({{"bloom", oneGroup}, {"duck", oneGroup}, {"beta", oneGroup}, {"𝄞", oneGroup},
                             {"alpha", oneGroup}, {"Ａ", oneGroup}, {"Zeta", oneGroup}}));
  const LogCapture log;
  const TALVENPresetLibrary library;
  // The file has bloom before duck, but the table's order wins. The last two tell code points from
  // UTF-16 units: U+FF21 comes before U+1D11E, whose first surrogate D834 would sort it the other
  // way round.
  EXPECT_EQ(ids(library), (std::vector<std::string>{"duck", "bloom", "Zeta", "alpha", "beta", "Ａ", "𝄞"}));
  const TlvPreset zeta = *library.preset("Zeta");
  // An id outside the table has no name or icon of its own there: the id serves as the name,
  // beside a general icon.
  EXPECT_EQ(zeta.name, "Zeta");
  EXPECT_EQ(zeta.icon, "wand.and.stars");
  EXPECT_EQ(library.preset("bloom")->name, "Bloom");
  EXPECT_EQ(log.startingWith("📚 Presets aus externem Override: "),
            std::vector<std::string>{"📚 Presets aus externem Override: " + presetOverridePath()->toStdString()});
  EXPECT_EQ(log.messages().back(), "📚 7 Presets geladen");
}

TEST_F(PresetLibraryTest, EmptyAndMisshapenPresetsAreLeftOut) {
  // Four shapes: no groups at all, a step that is not inside a group, an empty group beside a
  // filled one, and a step whose fields have the wrong types. The first two are dropped.
  writeOverride(presetsFile({{"duck", "[]"},
                             {"rise", R"([{"cmd": "move"}])"},
                             {"spin", R"([[], [{"cmd": "wait", "beats": 1}]])"},
                             {"odd", R"([[{"cmd": 5, "time": "x"}]])"}}));
  const TALVENPresetLibrary library;
  // The order shows that spin is a built-in id and odd is not, since by code point odd would come
  // first.
  EXPECT_EQ(ids(library), (std::vector<std::string>{"spin", "odd"}));
  EXPECT_TRUE(library.preset("spin")->seq[0].empty());  // an empty group stays
  EXPECT_EQ(library.preset("odd")->seq[0][0].cmd, "move");  // a malformed step takes the defaults
  EXPECT_FALSE(library.preset("duck"));
}

TEST_F(PresetLibraryTest, ABrokenOverrideGivesNoPresetsAndTheShippedFileStaysUnread) {
  // JSON that breaks off, valid JSON that is not an object, and an empty file. Each still counts
  // as an override, so there is no falling back to the shipped presets.
  for (const char* broken : {"{\"duck\": [[{\"cmd\": \"gain\"}]", "[1, 2]", ""}) {
    SCOPED_TRACE(broken);
    writeOverride(broken);
    const LogCapture log;
    const TALVENPresetLibrary library;
    EXPECT_TRUE(library.presets().empty());
    EXPECT_EQ(log.messages().back(), "📚 0 Presets geladen");
  }
}

TEST_F(PresetLibraryTest, WithNeitherFileEveryReloadWarns) {
  const LogCapture log;
  // The override was removed in SetUp and this resource does not exist. The constructor warns once
  // and the reload again, which makes the two lines counted below.
  TALVENPresetLibrary library(QStringLiteral(":/react/missing.json"));
  library.reload();
  EXPECT_TRUE(library.presets().empty());
  EXPECT_EQ(log.startingWith("⚠️ presets.json nicht gefunden — Preset-Leiste bleibt leer").size(), 2u);
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "⚠️ presets.json nicht gefunden — Preset-Leiste bleibt leer"));
}

TEST_F(PresetLibraryTest, AFoundPresetIsACopy) {
  TALVENPresetLibrary library;
  std::optional<TlvPreset> duck = library.preset("duck");
  ASSERT_TRUE(duck);
  duck->seq.clear();
  duck->name = "changed";
  // Clearing the copy's sequence left the library's own preset as it was.
  EXPECT_FALSE(library.preset("duck")->seq.empty());
  EXPECT_EQ(*library.preset("duck"), *duck);  // equal by id alone
  // Different ids may share a hash in general; the check is for these two. Equal presets must hash
  // alike, so the hash may depend on nothing but the id.
  EXPECT_NE(std::hash<TlvPreset>{}(*duck), std::hash<TlvPreset>{}(*library.preset("rise")));
  EXPECT_FALSE(library.preset("nothing"));
}

}  // namespace preset_library_test
