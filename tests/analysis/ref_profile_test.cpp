// Reference profiles: the built-ins, the file format read leniently, the
// write-read round trip, and the store's loading rules.
#include "analysis/ref_profile_store.h"
#include "analysis_fixtures.h"
#include "core/localized_text.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace ref_profile_test {
namespace {

using nlohmann::json;

// The store is one shared object, while each test starts with an emptied profiles folder. A test
// that looks at the list therefore has to write its files first and then call loadAll, or it sees
// what an earlier test loaded.
class RefProfiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Names the built-ins look up, so that the order by name is visible.
    languageLookup.fill([](const QString& key) -> QString {
      if (key == "rp_prof_default") return "Standard";
      if (key == "rp_prof_edm") return "EDM / Club";
      if (key == "rp_prof_pop") return "Pop / Radio";
      if (key == "rp_prof_orch") return "Orchestral";
      // Keys without an entry come back unchanged, which lets a test recognise a text that was
      // looked up but not named here.
      return key;
    });
    folder = TALVENRefProfileStore::profilesFolder();
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
  }
  // The lookup is global, so it is cleared to keep these names out of other tests.
  void TearDown() override { languageLookup.clear(); }

  // A failed ASSERT leaves only this helper, not the test that called it. The file is closed when
  // it goes out of scope, so its content is on disk before loadAll runs.
  void put(const QString& name, const std::string& text) {
    QFile file(folder + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), qint64(text.size()));
  }
  // Keeps the store's order, so comparing with a list checks the sorting as well as the content.
  std::vector<std::string> listedIDs() {
    std::vector<std::string> ids;
    for (const auto& p : TALVENRefProfileStore::shared().profiles()) ids.push_back(p.id);
    return ids;
  }

  QString folder;
};

// A custom profile in which every value differs from the default profile's.
TLVRefProfile customProfile() {
  TLVRefProfile p = TALVENRefProfileStore::defaultProfile();
  p.id = "club2";
  p.name = "Club Zwei";
  p.author = "A. Engineer";
  p.note = "dark rooms";
  p.builtIn = false;
  // Values such as 7.3f have no exact binary form, so the round trip also shows that the written
  // text keeps enough digits to restore the same float.
  p.bands = {{"sub", 25, 55, 1.25f}, {"mid", 650, 2800, 0.1f}, {"air", 10000, 19000, 7.3f}};
  p.bassMonoHz = 95.5;
  p.heightLiftDB = 1.1f;
  p.lowMidTameDB = 0.3f;
  p.bassGainWarnDB = 2.2f;
  p.lfeWarnPct = 17.5f;
  p.heightWarnPct = 6.1f;
  p.headRadiusCm = 9.3f;
  p.itdScale = 0.8f;
  p.shadowScale = 1.3f;
  p.binauralLUFS = -16.5f;
  p.stereoLUFS = -9.2f;
  p.limitLowHz = 140.25;
  p.limitHighHz = 4250;
  p.limitLowCeil = 0.66f;
  p.limitMidCeil = 0.81f;
  p.limitHighCeil = 0.93f;
  p.minSegmentSec = 6.5;
  p.changeThresholdDB = 4.4f;
  p.expectContrast = 5;
  p.advice = {{"bass", "Keep the kick mono"}, {"air", "Ease the cymbals"}};
  return p;
}

TEST_F(RefProfiles, EmptyFolderGivesTheFourBuiltInsByName) {
  TALVENRefProfileStore::shared().loadAll();
  // "default" stands first although its name, "Standard", would sort last; the rest follow by
  // name: EDM / Club, Orchestral, Pop / Radio.
  EXPECT_EQ(listedIDs(), (std::vector<std::string>{"default", "edm_club", "orchestral", "pop_radio"}));
  const auto& list = TALVENRefProfileStore::shared().profiles();
  for (const auto& p : list) EXPECT_TRUE(p.builtIn);
  const TLVRefProfile orchestral = TALVENRefProfileStore::shared().findProfile("orchestral");
  EXPECT_EQ(orchestral.bassMonoHz, 60);
  EXPECT_EQ(orchestral.bands[2].tol, 4.5f);
  EXPECT_EQ(orchestral.limitHighCeil, 0.92f);
  EXPECT_EQ(orchestral.author, "TALVEN");
  EXPECT_EQ(list[0].name, "Standard");
  // The lookup has no entry for this key, so the note is the key itself.
  EXPECT_EQ(list[0].note, "rp_prof_default_note");
}

TEST_F(RefProfiles, WriteThenReadKeepsEveryValue) {
  const TLVRefProfile original = customProfile();
  const QString path = fixtures::folder("profile-export") + "/club2.json";
  LogCapture log;
  ASSERT_TRUE(TALVENRefProfileStore::writeProfile(original, path));
  EXPECT_TRUE(log.has(TALVENLogLevel::info, "RefProfile: club2 nach club2.json"));

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Floats are written widened to double: -9.2f stands in the file as about -9.1999998, so the
  // check of stereo_lufs below compares with double(-9.2f) and not with -9.2.
  const json object = json::parse(file.readAll().toStdString());
  EXPECT_EQ(TALVENRefProfileStore::parseProfile(object, false), original);
  // The head model and fold targets sit inside "fold", where readers look.
  EXPECT_EQ(object.at("fold").at("stereo_lufs"), double(-9.2f));
  // A copy at the top level would still be read as the older form, so the writer must keep the
  // value in one place.
  EXPECT_FALSE(object.contains("stereo_lufs"));
  EXPECT_EQ(object.at("schema"), "1");
  EXPECT_EQ(object.at("structure").at("expect_contrast"), 5);

  // jq keeps the file's key order; with -S it sorts: equal output means sorted keys.
  ASSERT_TRUE(testenv::toolInstalled("jq"));
  std::string asWritten, sorted;
  ASSERT_EQ(testenv::run("jq . " + fixtures::quoted(path), &asWritten), 0);
  ASSERT_EQ(testenv::run("jq -S . " + fixtures::quoted(path), &sorted), 0);
  EXPECT_EQ(asWritten, sorted);
}

TEST_F(RefProfiles, ReadingIsLenient) {
  const TLVRefProfile standard = TALVENRefProfileStore::defaultProfile();
  struct Case {
    const char* what;
    const char* json;
    std::function<void(TLVRefProfile&)> expect;  // changes from the default profile
  };
  // Each case empties the note: a profile without one does not inherit the default's, while other
  // absent values stay as they are in the default. Bands are replaced as a whole list once a
  // single valid one is found, so "mid" alone leaves one band, with tolerance 3. If none is valid,
  // the default list stays.
  const Case cases[] = {
      {"id and one fold value", R"({"id": "club2", "fold": {"bass_mono_hz": 90}})",
       [](TLVRefProfile& p) { p.id = "club2"; p.bassMonoHz = 90; p.note = ""; }},
      {"wrong types keep the defaults",
       R"({"id": 7, "name": "", "schema": 2, "fold": {"itd_scale": "1.2", "head_radius_cm": true},
           "limiter": [1], "bands": {"sub": {"lo": 20, "hi": 60}, "x": 1}, "advice": {"a": 1}})",
       [](TLVRefProfile& p) { p.note = ""; }},
      {"reversed band only: default bands stay", R"({"bands": {"sub": {"lo": 60, "hi": 20}}})",
       [](TLVRefProfile& p) { p.note = ""; }},
      {"one band with the default tolerance", R"({"bands": {"mid": {"lo": 500, "hi": 2500}, "extra": {}}})",
       [](TLVRefProfile& p) { p.note = ""; p.bands = {{"mid", 500, 2500, 3.0f}}; }},
      {"five values at the top level, as older files hold them",
       R"({"head_radius_cm": 9, "itd_scale": 1.1, "shadow_scale": 0.9, "binaural_lufs": -15, "stereo_lufs": -11})",
       [](TLVRefProfile& p) {
         p.note = "";
         p.headRadiusCm = 9; p.itdScale = 1.1f; p.shadowScale = 0.9f; p.binauralLUFS = -15; p.stereoLUFS = -11;
       }},
      {"inside fold wins over the top level", R"({"itd_scale": 1.1, "fold": {"itd_scale": 0.7}})",
       [](TLVRefProfile& p) { p.note = ""; p.itdScale = 0.7f; }},
      {"whole part of a real contrast; schema text kept", R"({"schema": "2", "structure": {"expect_contrast": 4.9}})",
       [](TLVRefProfile& p) { p.note = ""; p.schema = "2"; p.expectContrast = 4; }},
      {"contrast no int can hold is not taken", R"({"structure": {"expect_contrast": 1e300}})",
       [](TLVRefProfile& p) { p.note = ""; }},
      {"ids that would leave the profiles folder are not taken", R"({"id": "../../preferences"})",
       [](TLVRefProfile& p) { p.note = ""; }},
      {"hidden-file id", R"({"id": ".hidden", "author": "me"})", [](TLVRefProfile& p) { p.note = ""; p.author = "me"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TLVRefProfile expected = standard;
    expected.builtIn = false;
    c.expect(expected);
    // The whole profile is compared, so a value that changes without being named in the case fails
    // too.
    EXPECT_EQ(TALVENRefProfileStore::parseProfile(json::parse(c.json), false), expected);
  }
}

TEST_F(RefProfiles, FolderFilesJoinAndReplaceByID) {
  LogCapture log;
  put("club2.json", R"({"id": "club2", "name": "Aaa Club", "fold": {"bass_mono_hz": 90}})");
  // Without an id the profile keeps the default's, "default", and so replaces that built-in. The
  // upper-case extension counts as JSON too.
  put("noid.JSON", R"({"name": "Zed Default", "fold": {"bass_mono_hz": 75}})");
  put("future.json", R"({"id": "future", "name": "Future", "schema": "2"})");
  put("broken.json", "{ not json");
  // Valid JSON, but not an object, so it is reported in the same way as the broken file.
  put("array.json", "[1, 2]");
  put("notes.txt", "{}");
  // Hidden files are passed over, so the id "hidden" must not turn up in the list.
  put(".hidden.json", R"({"id": "hidden"})");
  // An id that cannot name a file stands as the file's own name, so it does not
  // take the place of "default".
  put("sneaky.json", R"({"id": "../default", "name": "Sneaky", "fold": {"bass_mono_hz": 50}})");
  // A directory with a matching name must not be taken for a profile.
  QDir(folder).mkpath("folder.json");
  TALVENRefProfileStore& store = TALVENRefProfileStore::shared();
  store.loadAll();

  // Seven profiles: the four built-ins, one of them replaced in place, plus club2, future and
  // sneaky. Apart from the leading default they are sorted by name and not by id, so club2 comes
  // early as "Aaa Club".
  EXPECT_EQ(listedIDs(), (std::vector<std::string>{"default", "club2", "edm_club", "future", "orchestral",
                                                   "pop_radio", "sneaky"}));
  EXPECT_EQ(store.findProfile("sneaky").bassMonoHz, 50);
  EXPECT_EQ(store.profiles()[0].name, "Zed Default");  // the file replaced the built-in
  EXPECT_FALSE(store.profiles()[0].builtIn);
  // 75 comes from the file and 120 from the built-in, so these two figures tell which of the two a
  // lookup returned.
  EXPECT_EQ(store.findProfile("default").bassMonoHz, 75);
  EXPECT_EQ(store.findProfile("club2").bassMonoHz, 90);
  // An unknown id falls back to the built-in default, not the file's.
  EXPECT_EQ(store.findProfile("nope").bassMonoHz, 120);
  EXPECT_TRUE(store.findProfile("nope").builtIn);

  EXPECT_TRUE(log.has(TALVENLogLevel::error, "RefProfile: broken.json nicht lesbar"));
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "RefProfile: array.json nicht lesbar"));
  EXPECT_TRUE(log.has(TALVENLogLevel::info, "RefProfile: future hat Schema 2, erwartet 1 — trotzdem geladen"));
  EXPECT_TRUE(log.has(TALVENLogLevel::warning, "RefProfile: sneaky.json hat eine unzulaessige id, gilt als sneaky"));
  EXPECT_TRUE(log.has(TALVENLogLevel::info, "RefProfile: 7 Profile geladen"));
  // A file without the JSON extension is skipped without a log line.
  for (const std::string& line : log.lines()) EXPECT_EQ(line.find("notes.txt"), std::string::npos);
}

TEST_F(RefProfiles, WriteFailures) {
  LogCapture log;
  TLVRefProfile p = customProfile();
  const QString dir = fixtures::folder("profile-fail");
  // This write has to succeed first: it makes ok.json a regular file, so the next path, which uses
  // it as a folder, cannot be created.
  EXPECT_TRUE(TALVENRefProfileStore::writeProfile(p, dir + "/ok.json"));
  log.clear();
  EXPECT_FALSE(TALVENRefProfileStore::writeProfile(p, dir + "/ok.json/inside.json"));
  // Stops the test here if nothing was logged, as the next line reads the first entry.
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("RefProfile: Export fehlgeschlagen — "), std::string::npos);
  log.clear();
  // JSON has no way to write NaN, so such a profile could not be read back as it was. It is
  // refused without a log line, and no file is left behind.
  p.itdScale = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(TALVENRefProfileStore::writeProfile(p, dir + "/nan.json"));
  EXPECT_TRUE(log.lines().empty());
  EXPECT_FALSE(QFile::exists(dir + "/nan.json"));
}

}  // namespace

}  // namespace ref_profile_test
