// The array model and its library of custom arrays: the spiral directions,
// ids, the array file (written sorted and atomically, read leniently), the
// listing, detection, and ids from shared files that must never lead a save or
// a delete out of the library.
#include "array_fixture.h"

#include "support/log_capture.h"
#include "support/strings_bundle.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <filesystem>

namespace library_test {

namespace {

using arraytest::LibraryTest;
using arraytest::q;

// Follows arrays from value to file and back: building ids and spiral directions, saving, listing,
// loading, detecting and deleting. The LibraryTest cases put JSON files into a library folder and
// then ask TALVENMicArray, whose answers change as files come and go, so the order of steps within
// a test matters. A custom array takes the place of a built-in with the same id until its file is
// deleted. Log lines are checked too, and a LogCapture has to exist before the call that writes
// them.
QSet<QString> idsOf(const std::vector<TALVENMicArray>& arrays) {
  QSet<QString> ids;
  for (const auto& a : arrays) ids << q(a.id);
  return ids;
}

// The id must belong to a built-in, since the search result is dereferenced without a check for
// the end.
const TALVENMicArray& builtIn(const std::string& id) {
  const auto& all = TALVENMicArray::builtIns();
  return *std::find_if(all.begin(), all.end(), [&](const TALVENMicArray& a) { return a.id == id; });
}

// One JSON member without braces, so that a test can put other members before it and close the
// object itself.
const char* kCapsules = R"("capsules": [{"az": 10, "el": 20}, {"az": -30, "el": 40}])";

}  // namespace

TEST(ArrayModel, SpiralsSpreadFromTopToBottom) {
  struct Row {
    int count;
    std::vector<TALVENCapsule> expected;
  };
  // Heights run evenly from 1 to -1 and the azimuth grows by 137.5078 per capsule, wrapped into
  // -180 to 180. With four capsules the second has height 1/3, so elevation asin(1/3) = 19.4712;
  // the third has azimuth 275.0155 - 360 = -84.9845. A single capsule has no step between heights
  // and is expected straight ahead.
  const Row rows[] = {
      {0, {}},
      {1, {{0, 0}}},
      {2, {{0, 90}, {137.5078, -90}}},
      {4, {{0, 90}, {137.5078, 19.4712}, {-84.9845, -19.4712}, {52.5233, -90}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.count);
    const std::vector<TALVENCapsule> spiral = TALVENMicArray::spiralCapsules(row.count);
    // Stops here on a wrong size, because the loop indexes both lists by the spiral's length.
    ASSERT_EQ(spiral.size(), row.expected.size());
    for (size_t i = 0; i < spiral.size(); ++i) {
      EXPECT_NEAR(spiral[i].az, row.expected[i].az, 1e-4);
      EXPECT_NEAR(spiral[i].el, row.expected[i].el, 1e-4);
    }
  }
  // An estimated array's directions are its spiral; a documented one keeps its table.
  EXPECT_EQ(builtIn("octomic").capsuleDirections(), TALVENMicArray::spiralCapsules(8));
  EXPECT_EQ(builtIn("aformat_tetra").capsuleDirections().front(), (TALVENCapsule{45, 35.26}));
}

TEST(ArrayModel, NamesEqualityAndHash) {
  // One of the names below is looked up in the strings, so the language has to be fixed first.
  testenv::BundleLanguage english(QStringLiteral("en"));
  EXPECT_EQ(builtIn("zylia_zm1").displayName(), "ZYLIA ZM-1 / ZM-1S");
  EXPECT_EQ(builtIn("aformat_tetra").displayName(), "Tetrahedral A-format");
  TALVENMicArray mine{"mine", "My mic", "", 1, {{0, 0}}, 0, 0, "exact", {}, ""};
  EXPECT_EQ(mine.displayName(), "My mic");

  // Every field counts; -0 and 0 are one direction with one hash.
  TALVENMicArray other = mine;
  // Changes nothing but the note, so a comparison that leaves this field out would call the two
  // equal.
  other.note = "arr_note_generic";
  EXPECT_NE(mine, other);
  other = mine;
  other.capsules = {{-0.0, 0}};
  EXPECT_EQ(mine, other);
  // 0 and -0 compare equal but differ in their bits. A hash over the raw bits would part equal
  // arrays and break lookups in unordered containers.
  EXPECT_EQ(std::hash<TALVENMicArray>{}(mine), std::hash<TALVENMicArray>{}(other));
}

TEST_F(LibraryTest, MakeIdKeepsLettersAndNumbersAndAvoidsTakenIds) {
  // Capitals become small, the space becomes an underscore, and the trailing mark leaves none
  // behind.
  EXPECT_EQ(TALVENMicArray::makeId(QStringLiteral("My Array!")), "my_array");
  EXPECT_EQ(TALVENMicArray::makeId(QString()), "array");
  EXPECT_EQ(TALVENMicArray::makeId(QStringLiteral("!!!")), "array");
  EXPECT_EQ(TALVENMicArray::makeId(QStringLiteral("Zylia ZM1")), "zylia_zm1_2");  // the built-in holds zylia_zm1
  // Letters outside ASCII count as letters and stay.
  EXPECT_EQ(TALVENMicArray::makeId(QStringLiteral("Mikrofon Ähre")), "mikrofon_ähre");
  // Ids are cut at 40 characters.
  EXPECT_EQ(TALVENMicArray::makeId(QString(50, QLatin1Char('a'))), std::string(40, 'a'));
  // Comes after the checks that expect plain "array": from here on the file holds that id, and the
  // next one gets the suffix _2.
  put(QStringLiteral("array.json"), QByteArray("{") + kCapsules + "}");
  EXPECT_EQ(TALVENMicArray::makeId(QStringLiteral("!!!")), "array_2");
}

TEST_F(LibraryTest, SavedBuiltInReadsBackExactAndReplacesItUntilDeleted) {
  LogCapture log;
  const TALVENMicArray& octomic = builtIn("octomic");
  // The starting state: no saved file stands in for the built-in yet. The same question is
  // answered with false after the save.
  ASSERT_TRUE(TALVENMicArray::isBuiltIn("octomic"));
  ASSERT_TRUE(TALVENMicArray::save(octomic));
  EXPECT_TRUE(log.has(TALVENLogLevel::info, "TALVENArray: Vorlage geschrieben: octomic.json"));

  const QString file = library() + QStringLiteral("/octomic.json");
  // The file's keys stand sorted, as jq sorts them.
  const std::string path = file.toStdString();
  // jq keeps the order of the keys and jq -S sorts them, so equal output means that they stand
  // sorted in nested objects too.
  EXPECT_EQ(testenv::commandOutput("jq . '" + path + "'"), testenv::commandOutput("jq -S . '" + path + "'"));
  // Geometry, hints and note are not among the keys, which is why they come back as defaults
  // below.
  EXPECT_EQ(testenv::commandOutput("jq -c 'keys_unsorted' '" + path + "'"),
            "[\"capsules\",\"id\",\"name\",\"order\",\"radiusMM\",\"vendor\"]\n");

  const std::optional<TALVENMicArray> read = TALVENMicArray::load(file);
  ASSERT_TRUE(read);
  // What a save changes: the estimated directions are written out as a table, so the array reads
  // back as exact, while hints and note are lost.
  TALVENMicArray expected = octomic;
  expected.capsules = TALVENMicArray::spiralCapsules(8);
  expected.geometry = "exact";
  expected.hints.clear();
  expected.note.clear();
  EXPECT_EQ(*read, expected);

  std::vector<TALVENMicArray> all = TALVENMicArray::all();
  EXPECT_EQ(all.front(), expected);  // custom arrays come first
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const auto& a) { return a.id == "octomic"; }), 1);
  // The total stays the same because the saved array replaces the built-in instead of joining it.
  EXPECT_EQ(all.size(), TALVENMicArray::builtIns().size());
  EXPECT_FALSE(TALVENMicArray::isBuiltIn("octomic"));
  // Detection finds the saved, now exact array first among 8-channel arrays.
  EXPECT_EQ(TALVENMicArray::detect(QStringLiteral("Zylia ZM-1"), 8), expected);

  ASSERT_TRUE(TALVENMicArray::deleteArray("octomic"));
  EXPECT_TRUE(log.has(TALVENLogLevel::info, "TALVENArray: eigenes Array geloescht: octomic"));
  EXPECT_FALSE(QFileInfo::exists(file));
  all = TALVENMicArray::all();
  // With the file gone the original is back, including the hints and the note that the file did
  // not hold.
  EXPECT_EQ(*std::find_if(all.begin(), all.end(), [](const auto& a) { return a.id == "octomic"; }), octomic);
  EXPECT_FALSE(TALVENMicArray::deleteArray("octomic"));  // a built-in has no file
}

TEST_F(LibraryTest, ListingTakesJsonFilesOfAnyCaseAndRejectsFilesWithoutCapsules) {
  // The capital extension is the point here; the id equals the file stem.
  put(QStringLiteral("x.JSON"), QByteArray(R"({"id": "x", "name": "Upper", )") + kCapsules + "}");
  put(QStringLiteral(".hidden.json"), QByteArray("{") + kCapsules + "}");
  put(QStringLiteral("stemmy.json"), QByteArray(R"({"vendor": "V", )") + kCapsules + "}");
  // Odd values take their defaults: text for numbers, an order beyond int, a fraction.
  put(QStringLiteral("odd.json"),
      R"({"capsules": [{"az": "left"}, {}], "order": 1e12, "radiusMM": "big", "name": 7})");
  // The same kind of number meets two rules: a fraction is no order and gives 0, but it is a valid
  // radius and stays 12.5.
  put(QStringLiteral("fraction.json"), R"({"capsules": [{"az": 1, "el": 2}], "order": 2.5, "radiusMM": 12.5})");
  put(QStringLiteral("empty.json"), R"({"capsules": []})");
  // Entries that are not objects give no capsules, so this file is rejected. An empty object does
  // count, as odd.json shows with a capsule at 0/0.
  put(QStringLiteral("numbers.json"), R"({"capsules": [1, 2]})");
  put(QStringLiteral("broken.json"), "{\"capsules\": [");
  put(QStringLiteral("list.json"), "[1]");
  put(QStringLiteral("notes.txt"), QByteArray("{") + kCapsules + "}");

  LogCapture log;
  const std::vector<TALVENMicArray> arrays = TALVENMicArray::customArrays();
  // Compared as sets, so the order in which the folder is listed does not matter.
  EXPECT_EQ(idsOf(arrays), (QSet<QString>{"x", ".hidden", "stemmy", "odd", "fraction"}));
  for (const char* rejected : {"empty.json", "numbers.json", "broken.json", "list.json"})
    EXPECT_TRUE(log.has(TALVENLogLevel::error, std::string("TALVENArray: JSON unlesbar oder ohne Kapseln: ") + rejected))
        << rejected;

  for (const TALVENMicArray& a : arrays) {
    SCOPED_TRACE(a.id);
    // The channel count comes from the table, as the files name none.
    EXPECT_EQ(a.channels, int(a.capsules.size()));
    EXPECT_EQ(a.geometry, "exact");
    if (a.id == "x") {
      EXPECT_EQ(a.name, "Upper");
    }
    if (a.id == "stemmy") {
      EXPECT_EQ(a.name, "stemmy");  // no "id" and no "name": the file stem for both
      EXPECT_EQ(a.vendor, "V");
      EXPECT_EQ(a.capsules, (std::vector<TALVENCapsule>{{10, 20}, {-30, 40}}));
    }
    if (a.id == "odd") {
      // The name 7 is a number, not text, so the file stem takes its place.
      EXPECT_EQ(a.name, "odd");
      EXPECT_EQ(a.capsules, (std::vector<TALVENCapsule>{{0, 0}, {0, 0}}));
      EXPECT_EQ(a.order, 0);
      EXPECT_EQ(a.radiusMM, 0);
    }
    if (a.id == "fraction") {
      EXPECT_EQ(a.order, 0);
      EXPECT_EQ(a.radiusMM, 12.5);
    }
  }
}

TEST_F(LibraryTest, AnIdFromAFileNeverLeadsASaveOrADeleteOutOfTheLibrary) {
  namespace fs = std::filesystem;
  // "../../x" from the library would be <support folder>/../x.json.
  const fs::path outside = fs::path(library().toStdString()).parent_path().parent_path() / "x.json";
  // The victim is a well-formed array file, so the link to it is listed like an array, and only
  // save and delete can refuse it.
  const fs::path victim = fs::path(testenv::scratchFolder("array_victim")) / "victim.json";
  const QByteArray victimText = QByteArray(R"({"id": "victim", )") + kCapsules + "}";
  {
    QFile file(QString::fromStdString(victim.string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(victimText);
  }

  put(QStringLiteral("evil.json"), QByteArray(R"({"id": "../../x", "name": "Evil", )") + kCapsules + "}");
  put(QStringLiteral("mine.json"), QByteArray(R"({"id": "other", )") + kCapsules + "}");  // not its own stem
  fs::create_symlink(victim, library().toStdString() + "/link.json");

  LogCapture log;
  const std::vector<TALVENMicArray> arrays = TALVENMicArray::customArrays();
  // The file stem wins over the id written inside: "../../x" becomes evil and "other" becomes
  // mine. The saves and deletes below therefore reach the files that were listed.
  EXPECT_EQ(idsOf(arrays), (QSet<QString>{"evil", "mine", "link"}));
  // A copy, since the name is changed before saving.
  for (TALVENMicArray a : arrays) {
    SCOPED_TRACE(a.id);
    a.name = "Saved again";
    if (a.id == "link") {
      // The entry is a link to a file elsewhere: neither written through nor removed.
      EXPECT_FALSE(TALVENMicArray::save(a));
      // True although the id came from a library file: the linked entry does not count as the
      // library's own, in line with the refused delete.
      EXPECT_TRUE(TALVENMicArray::isBuiltIn(a.id));
      EXPECT_FALSE(TALVENMicArray::deleteArray(a.id));
      continue;
    }
    ASSERT_TRUE(TALVENMicArray::save(a));
    EXPECT_EQ(TALVENMicArray::load(library() + "/" + q(a.id) + ".json")->name, "Saved again");
    ASSERT_TRUE(TALVENMicArray::deleteArray(a.id));
  }
  EXPECT_FALSE(fs::exists(outside));
  QFile victimFile(QString::fromStdString(victim.string()));
  ASSERT_TRUE(victimFile.open(QIODevice::ReadOnly));
  // Compared byte for byte, so rewriting the same array through the link would show as well.
  EXPECT_EQ(victimFile.readAll(), victimText);
  // is_symlink looks at the link itself, not at its target.
  EXPECT_TRUE(fs::is_symlink(library().toStdString() + "/link.json"));
  // Hidden and system entries are listed too, so a temporary file left by a save would show up
  // beside the link.
  EXPECT_EQ(QDir(library()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"link.json"});

  // A made-up id with a separator is refused the same way.
  TALVENMicArray made = arrays.front();
  // Set in memory, past the stem rule of the listing, so save has to refuse the separator itself.
  made.id = "../../x";
  EXPECT_FALSE(TALVENMicArray::save(made));
  EXPECT_FALSE(fs::exists(outside));
}

TEST_F(LibraryTest, WritesFailWithTheirLogLine) {
  LogCapture log;
  // Nothing to write: no capsules and no channels.
  EXPECT_FALSE(TALVENMicArray::save(TALVENMicArray::detect(QStringLiteral("none"), 0)));
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "TALVENArray: Speichern abgelehnt, keine Kapseln"));
  // A folder that does not exist.
  const QString missing = q(testenv::scratchFolder("array_write")) + QStringLiteral("/no/such/folder/a.json");
  EXPECT_FALSE(TALVENMicArray::writeFile(builtIn("zylia_zm1"), missing));
  EXPECT_FALSE(log.startingWith("TALVENArray: Schreiben fehlgeschlagen: ").empty());
  // A template keeps an existing file whole when the new one cannot be made.
  const QString kept = q(testenv::scratchFolder("array_write")) + QStringLiteral("/kept.json");
  ASSERT_TRUE(TALVENMicArray::writeFile(builtIn("zylia_zm1"), kept));
  TALVENMicArray infinite = builtIn("aformat_tetra");
  // JSON has no number for infinity, so this array cannot be written.
  infinite.radiusMM = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(TALVENMicArray::writeFile(infinite, kept));
  // The first array's name shows that the failed write left the old content in place.
  EXPECT_EQ(TALVENMicArray::load(kept)->name, "ZM-1 / ZM-1S");
}

TEST_F(LibraryTest, DetectByHintThenExactThenCountThenGeneric) {
  // Hint and count both fit, so the hint decides.
  EXPECT_EQ(TALVENMicArray::detect(QStringLiteral("ZYLIA ZM-1 (19ch)"), 19).id, "zylia_zm1");
  // The name hints at the ZM-1 but the count does not fit: the first 8-channel array.
  EXPECT_EQ(TALVENMicArray::detect(QStringLiteral("Zylia ZM-1"), 8).id, "spatialmic");
  // Without the hint, 8 channels would give spatialmic as in the line above, so the hint is tried
  // before the count.
  EXPECT_EQ(TALVENMicArray::detect(QStringLiteral("my OctoMic"), 8).id, "octomic");
  EXPECT_EQ(TALVENMicArray::detect(QStringLiteral("interface"), 4).id, "aformat_tetra");
  // No built-in has 6 channels. The fallback carries the count in its id and has string keys for
  // name and note, but no capsules.
  const TALVENMicArray generic = TALVENMicArray::detect(QStringLiteral("interface"), 6);
  EXPECT_EQ(generic, (TALVENMicArray{"generic_6", "arr_generic_name", "", 6, {}, 0, 0, "estimated", {},
                                     "arr_note_generic"}));
  // A custom 8-capsule array wins the exact pass.
  put(QStringLiteral("eight.json"), R"({"capsules": [{},{},{},{},{},{},{},{}]})");
  // Eight empty objects count as eight capsules at 0/0. A file's array is exact, so it comes
  // before the estimated spatialmic that the same call gave above.
  EXPECT_EQ(TALVENMicArray::detect(QStringLiteral("Zylia ZM-1"), 8).id, "eight");
}

TEST(ArrayModel, CapsuleTablesFromPastedText) {
  struct Row {
    const char* text;
    std::vector<TALVENCapsule> expected;
  };
  // The first two numbers of a line make a capsule, and lines with fewer are dropped. A comma is
  // read as a decimal point, so "12,30" is one number while "45;35,26" holds two. Labels and
  // degree signs are skipped, and an exponent is not understood: "1e3 5" gives 1 and 3.
  const Row rows[] = {
      {"45 35.26", {{45, 35.26}}},
      {"45;35,26", {{45, 35.26}}},
      {"az=45° el=35.26°", {{45, 35.26}}},
      {"45, 35.26", {{45, 35.26}}},  // "45." then "35.26"
      {"1 45 35", {{1, 45}}},
      {"1,5 2,5", {{1.5, 2.5}}},
      {"1e3 5", {{1, 3}}},
      {"12,30", {}},  // one number, 12.30
      {"", {}},
      {"no numbers here\n\n7", {}},
      {"+3 -4. 1.2.3 - 9", {{3, -4}}},
      {"1 2\r\n3 4\v5 6\f7 8\u0085" "9 10\u2028" "11 12\u2029" "13 14\r15 16", {{1, 2}, {3, 4}, {5, 6}, {7, 8},
                                                                            {9, 10}, {11, 12}, {13, 14}, {15, 16}}},
      {"\u0664\u0665 \u0663\u0665 1 2", {{1, 2}}},  // digits outside ASCII do not convert
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // Decoded as UTF-8 because some rows hold degree signs, Unicode line breaks or digits outside
    // ASCII.
    EXPECT_EQ(TALVENMicArray::parseCapsuleTable(QString::fromUtf8(row.text)), row.expected);
  }
}

}  // namespace library_test
