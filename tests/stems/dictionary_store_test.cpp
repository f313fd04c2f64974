// The instrument dictionary store against its file in the isolated support
// folder: the Part's edge cases, the file form judged by jq and Python, and a
// damaged file or an unwritable folder that lose nothing learned.
#include "stems/dictionary_store.h"

#include "support/log_capture.h"
#include "support/permission_checks.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace dictionary_store_test {

namespace {

// Teaches the shared store new aliases, or puts prepared bytes where its file lives, and compares
// the dictionary in memory with what is on disk. The store is one object for the whole process, so
// a changed file counts only after reload, and each test begins by removing the files and
// reloading. Output is judged by outside tools as well as by reading it back. Reading a file that
// cannot be opened gives empty bytes, the same as an empty file.
QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed assertion here leaves only this helper; the calling test runs on.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

std::string sh(const std::string& command) { return testenv::commandOutput(command); }

// Each test starts from the built-ins with no file and no set-aside copies.
class DictionaryStore : public ::testing::Test {
 protected:
  // The files must go before the reload, because the store still holds what the previous test
  // taught it. The pattern ends in a star so that the copies ending in .bad and .bad2 go too;
  // otherwise the numbering of set-aside copies would depend on earlier tests.
  void SetUp() override {
    QDir folder(QFileInfo(path).absolutePath());
    for (const QString& name : folder.entryList({QStringLiteral("instrument_dictionary.json*")}, QDir::Files))
      folder.remove(name);
    store.reload();
    ASSERT_EQ(store.dict(), defaultDictionary());
  }
  TALVENDictionaryStore& store = TALVENDictionaryStore::shared();
  const QString path = TALVENDictionaryStore::fileURL();
};

// Returns a reference into the given dictionary, so the dictionary must live as long as the result
// is used. A missing role throws, which fails the test where returning some other entry would
// mislead it.
const TLVInstrument& instrument(const TLVDictionary& d, const std::string& role) {
  for (const TLVInstrument& i : d.instruments)
    if (i.role == role) return i;
  throw std::runtime_error("no instrument " + role);
}

TEST_F(DictionaryStore, TheBuiltInTable) {
  const TLVDictionary d = defaultDictionary();
  EXPECT_EQ(d.schema, "talven.dictionary/1");
  std::vector<std::string> roles;
  for (const TLVInstrument& i : d.instruments) {
    roles.push_back(i.role);
    EXPECT_EQ(i.id, i.role);
    EXPECT_EQ(i.foldPref, "auto");
    // Compares two truths at once: fx must have a motion, and no other instrument may have one.
    EXPECT_EQ(i.defaultMotion.has_value(), i.role == "fx") << i.role;
  }
  // The order counts as well as the names, since other tests address kick as entry 0 and fx as
  // entry 14 of the file.
  EXPECT_EQ(roles, (std::vector<std::string>{"kick", "snare", "hats", "perc", "drums", "bass", "lead", "keys", "pluck",
                                             "pad", "strings", "brass", "vox", "bgvox", "fx", "ambience"}));
  EXPECT_EQ(instrument(d, "keys").aliases.front(), "piano");
  EXPECT_EQ(std::ranges::count(instrument(d, "bgvox").aliases, "bgvox"), 0);
  EXPECT_EQ(instrument(d, "fx").defaultMotion, "conical");
  EXPECT_EQ(instrument(d, "hats").aliases.back(), "open hat");
}

TEST_F(DictionaryStore, LearningAliases) {
  // Only blanks: nothing changes, nothing is written.
  EXPECT_FALSE(store.save(QStringLiteral(" \t  "), QStringLiteral("kick")));
  // The setup removed the file, so its absence shows that the refused alias did not cause a write.
  EXPECT_FALSE(QFileInfo::exists(path));
  EXPECT_EQ(store.dict(), defaultDictionary());

  // Trimmed and lower-cased, appended to "kick"; the file holds all 16.
  EXPECT_TRUE(store.save(QStringLiteral("  Big Kick "), QStringLiteral("kick")));
  EXPECT_EQ(instrument(store.dict(), "kick").aliases.back(), "big kick");
  ASSERT_TRUE(QFileInfo::exists(path));
  // The expected text ends in a line break because jq prints one after its result.
  EXPECT_EQ(sh("jq '.instruments | length' '" + path.toStdString() + "'"), "16\n");
  EXPECT_EQ(sh("jq -r '.instruments[0].aliases[-1]' '" + path.toStdString() + "'"), "big kick\n");

  // A known alias changes nothing, yet the file is written again.
  const TLVDictionary before = store.dict();
  // With the file gone, its return after the next save can only come from a new write.
  QFile::remove(path);
  store.save(QStringLiteral("kick"), QStringLiteral("kick"));
  EXPECT_EQ(store.dict(), before);
  EXPECT_TRUE(QFileInfo::exists(path));

  // An unknown role makes a 17th instrument; roles compare exactly.
  store.save(QStringLiteral("Tabla"), QStringLiteral("percussion"));
  // Fatal, since the next check looks at the last entry. The new instrument takes the role as its
  // id too, and starts with the lower-cased alias, the zone front-center, no motion and the fold
  // preference auto.
  ASSERT_EQ(store.dict().instruments.size(), 17u);
  EXPECT_EQ(store.dict().instruments.back(),
            (TLVInstrument{"percussion", "percussion", {"tabla"}, "front-center", std::nullopt, "auto"}));
  // The capital K matches no existing role, so this adds an 18th instrument where "kick" would
  // have gained an alias.
  store.save(QStringLiteral("conga2"), QStringLiteral("Kick"));
  EXPECT_EQ(store.dict().instruments.size(), 18u);
  EXPECT_EQ(store.dict().instruments.back().role, "Kick");

  // A line break is no blank: it stays in the alias.
  store.save(QStringLiteral("a\n"), QStringLiteral("kick"));
  EXPECT_EQ(instrument(store.dict(), "kick").aliases.back(), "a\n");

  // What was written reads back as it is in memory.
  const TLVDictionary learned = store.dict();
  store.reload();
  EXPECT_EQ(store.dict(), learned);
}

TEST_F(DictionaryStore, TheFileIsSortedIndentedJson) {
  // Something has to be learned first, because the store has no file until it saves.
  store.save(QStringLiteral("big kick"), QStringLiteral("kick"));
  const std::string file = "'" + path.toStdString() + "'";
  ASSERT_TRUE(testenv::toolInstalled("jq"));
  // jq -S prints sorted keys with its own indentation, so equal bytes prove order, spacing and the
  // final line break together.
  EXPECT_EQ(sh("jq -S . " + file), readFile(path).toStdString());
  EXPECT_EQ(testenv::run("python3 -m json.tool " + file + " > /dev/null"), 0);
  // Keys sorted; the motion only where there is one.
  EXPECT_EQ(sh("jq -c 'keys' " + file), "[\"instruments\",\"schema\"]\n");
  // Kick has no motion, and its key is left out altogether instead of being written as null.
  EXPECT_EQ(sh("jq -c '.instruments[0] | keys' " + file),
            "[\"aliases\",\"default_zone\",\"fold_pref\",\"id\",\"role\"]\n");
  // Entry 14 is fx, the one built-in with a motion.
  EXPECT_EQ(sh("jq -c '.instruments[14] | keys' " + file),
            "[\"aliases\",\"default_motion\",\"default_zone\",\"fold_pref\",\"id\",\"role\"]\n");
}

TEST_F(DictionaryStore, ReadingIsStrict) {
  // Wraps one instrument in a document with a foreign schema and an extra key, so a refusal can
  // only be due to the instrument itself.
  const auto withKick = [](const std::string& kick) {
    return QByteArray::fromStdString(R"({"schema": "mine/7", "extra": [1], "instruments": [)" + kick + "]}");
  };
  struct Case {
    const char* what;
    QByteArray bytes;
    bool accepted;
  };
  const Case cases[] = {
      {"another schema, an unknown key, a null motion",
       withKick(R"({"id":"k","role":"kick","aliases":["boom"],"default_zone":"sides","default_motion":null,"fold_pref":"auto","x":1})"),
       true},
      {"no fold_pref", withKick(R"({"id":"k","role":"kick","aliases":["boom"],"default_zone":"sides"})"), false},
      {"a number for a text", withKick(R"({"id":1,"role":"kick","aliases":[],"default_zone":"sides","fold_pref":"auto"})"),
       false},
      {"a motion that is no text",
       withKick(R"({"id":"k","role":"kick","aliases":[],"default_zone":"s","default_motion":3,"fold_pref":"auto"})"), false},
      {"no schema", R"({"instruments": []})", false},
      {"not JSON", "{\"schema\": ", false},
      {"nested too deep", QByteArray(300, '[') + QByteArray(300, ']'), false},
  };
  // The accepted case comes first, so the refused one after it must actively bring back the
  // built-ins; keeping the dictionary loaded before would fail.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(path, c.bytes);
    store.reload();
    if (c.accepted) {
      EXPECT_EQ(store.dict().schema, "mine/7");
      // Fatal, because the next check reads entry 0.
      ASSERT_EQ(store.dict().instruments.size(), 1u);
      EXPECT_EQ(store.dict().instruments[0],
                (TLVInstrument{"k", "kick", {"boom"}, "sides", std::nullopt, "auto"}));
    } else {
      EXPECT_EQ(store.dict(), defaultDictionary());
    }
  }
  // A deleted file takes the store back to the built-ins.
  writeFile(path, cases[0].bytes);
  store.reload();
  // Without this the last check would prove nothing, as the store might have held the built-ins
  // all along.
  ASSERT_NE(store.dict(), defaultDictionary());
  QFile::remove(path);
  store.reload();
  EXPECT_EQ(store.dict(), defaultDictionary());
}

TEST_F(DictionaryStore, ADamagedFileIsKeptAsideBeforeTheFirstAlias) {
  // Cut off in the middle of an alias, as a half-written file would be, so it cannot be parsed.
  const QByteArray damaged = R"({"schema": "talven.dictionary/1", "instruments": [{"id": "kick", "aliases": ["my learned)";
  writeFile(path, damaged);
  store.reload();  // silently the built-ins
  LogCapture log;
  // The save has to move the unreadable bytes out of the way before it writes, or the new file
  // would overwrite the only copy of them.
  store.save(QStringLiteral("tabla"), QStringLiteral("perc"));
  EXPECT_EQ(readFile(path + QStringLiteral(".bad")), damaged);
  EXPECT_TRUE(log.has(TALVENLogLevel::warning, "The instrument dictionary could not be read; it was kept as "
                                              "instrument_dictionary.json.bad"));
  // Reading from disk again shows that the new file is valid and holds the alias, not just the
  // memory.
  store.reload();
  EXPECT_EQ(instrument(store.dict(), "perc").aliases.back(), "tabla");

  // A second damage never replaces the first copy.
  writeFile(path, "garbage");
  store.save(QStringLiteral("tabla"), QStringLiteral("perc"));
  EXPECT_EQ(readFile(path + QStringLiteral(".bad")), damaged);
  EXPECT_EQ(readFile(path + QStringLiteral(".bad2")), "garbage");
}

TEST_F(DictionaryStore, AnUnwritableFolderKeepsTheAliasInMemoryAndTheOldFile) {
  store.save(QStringLiteral("boom"), QStringLiteral("kick"));
  const QByteArray old = readFile(path);
  const QString folder = QFileInfo(path).absolutePath();
  // Without the write right on the folder, no file can be created, renamed or removed in it.
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  {
    PermissionChecks asUser;
    EXPECT_FALSE(store.save(QStringLiteral("thump"), QStringLiteral("kick")));
  }
  // Given back at once, because the next setup has to delete files in this folder.
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // A false result means only that nothing reached the disk; the alias stays usable in memory.
  EXPECT_EQ(instrument(store.dict(), "kick").aliases.back(), "thump");
  // Byte for byte the earlier file, so the failed save did not truncate or half replace it.
  EXPECT_EQ(readFile(path), old);
}

}  // namespace

}  // namespace dictionary_store_test
