/*
 * Checks how the settings object loads, applies and saves its JSON file. Constructing it reads the
 * stored file if there is one and fills the mirrors, the global copies that other code reads; a
 * setter updates its value, mirror or hook and saves at once, while a load applies values without
 * writing. The fixture replaces the hooks with counters and removes the settings file around each
 * test, since file, hooks and mirrors are shared by the whole process. Files are judged with jq or
 * byte by byte, apart from the code that wrote them.
 */
#include "core/prefs.h"

#include "core/settings_mirrors.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <QFile>
#include <QMetaProperty>
#include <functional>
#include <gtest/gtest.h>

namespace prefs_test {
namespace {

// Records what the settings ask of the subsystems above the core.
struct HookCalls {
  // Lists rather than last values, so comparing with a list of one entry also proves that the hook
  // ran exactly once.
  QStringList themes, languages, devices;
  int ballStyle = 0, ballSize = 0, timeDriver = 0, meterReset = 0, projectChanged = 0, ballSizeChanged = 0;
};

class Prefs : public ::testing::Test {
 protected:
  // The file goes first, so that a TALVENPrefs constructed in the test starts from the initial
  // values and not from what an earlier test saved.
  void SetUp() override {
    QFile::remove(TALVENPrefs::fileURL());
    selectThemeHook.fill([this](const QString& id) { calls.themes << id; });
    selectLanguageHook.fill([this](const QString& code) { calls.languages << code; });
    switchOutputDeviceHook.fill([this](const QString& name) { calls.devices << name; });
    refreshSpaceBallStyleHook.fill([this] { ++calls.ballStyle; });
    applySpaceBallSizeHook.fill([this] { ++calls.ballSize; });
    restartTimeDriverIfPlayingHook.fill([this] { ++calls.timeDriver; });
    resetLiveLoudnessHook.fill([this] { ++calls.meterReset; });
    onProjectChanged.fill([this] { ++calls.projectChanged; });
    onBallSizeChanged.fill([this] { ++calls.ballSizeChanged; });
  }
  void TearDown() override {
    // These six hooks share one type and can be cleared in a loop; the three that take a text
    // follow one by one. All capture the fixture, so none may stay filled after it.
    for (auto* hook : {&refreshSpaceBallStyleHook, &applySpaceBallSizeHook, &restartTimeDriverIfPlayingHook,
                       &resetLiveLoudnessHook, &onProjectChanged, &onBallSizeChanged})
      hook->clear();
    selectThemeHook.clear();
    selectLanguageHook.clear();
    switchOutputDeviceHook.clear();
    QFile::remove(TALVENPrefs::fileURL());
  }

  // EXPECT_TRUE is used because ASSERT_TRUE needs a function returning void. The file is closed
  // when the helper returns, so the bytes are written out before the caller uses the path. No
  // folder is created, so one named in `name` must exist.
  static QString writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = testenv::scratchRoot() + "/" + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return path;
  }

  // The filter stands in single quotes on the command line and so must not contain one itself.
  // With -c the result is compact JSON, which is why text results keep their double quotes.
  // Trailing line ends are removed for the comparison.
  static std::string jq(const std::string& filter, const QString& path) {
    std::string out;
    EXPECT_EQ(testenv::run("jq -c '" + filter + "' '" + path.toStdString() + "'", &out), 0) << filter;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  HookCalls calls;
};

// A value of the property's type that differs from v.
QVariant changed(const QVariant& v) {
  // The new value must also survive loading unchanged: autosave goes from 30 to 31, well inside
  // its limits, and a text such as "2048" becomes "20487", which is stored as it stands.
  switch (v.typeId()) {
    case QMetaType::Bool: return !v.toBool();
    case QMetaType::Int: return v.toInt() + 1;
    case QMetaType::Double: return v.toDouble() + 0.25;
    case QMetaType::QString: return v.toString() + "7";
    case QMetaType::QStringList: {
      QStringList list = v.toStringList();
      if (list.isEmpty()) return QStringList{"/p/a.tlv", "/p/b.tlv"};
      // Reversing keeps the length. A palette with another number of colours would be ignored on
      // loading and the round trip would fail.
      std::reverse(list.begin(), list.end());
      return list;
    }
    // A setting of a new type fails here until a case is added for it, instead of passing with an
    // unchanged value.
    default: ADD_FAILURE() << "unexpected property type " << v.typeName(); return v;
  }
}

}  // namespace

// Construction alone must not create the file. The first setter then writes all keys, not just the
// one that changed.
TEST_F(Prefs, DefaultsHoldUntilTheFirstChangeWritesEveryKey) {
  TALVENPrefs prefs;
  EXPECT_FALSE(QFile::exists(TALVENPrefs::fileURL()));
  EXPECT_EQ(prefs.themeID(), "anthracite_gold");
  EXPECT_EQ(prefs.objectPalette().size(), 6);
  EXPECT_EQ(prefs.lanePalette().size(), 4);
  EXPECT_EQ(prefs.playbackBufferFrames(), 2048u);
  EXPECT_EQ(calls.languages, QStringList{"system"});  // start-up copies
  EXPECT_EQ(calls.themes, QStringList{"anthracite_gold"});

  prefs.setWorldStepMain(2);
  const QString file = TALVENPrefs::fileURL();
  ASSERT_TRUE(QFile::exists(file));
  // keys sorts and keys_unsorted keeps the file's order, so their equality proves that the file
  // itself is sorted.
  EXPECT_EQ(jq("keys_unsorted == keys and (keys | length) == 45", file), "true");
  // Pins the JSON type of each key. Many numeric settings, such as playback_buffer and viz_hz, are
  // stored as text, and a change of type would make existing files lose their value on loading.
  EXPECT_EQ(jq("to_entries | map(.key + \":\" + (.value | type)) | join(\" \")", file),
            "\"autosave_seconds:number ball_color_hex:string ball_color_mode:string ball_pump:boolean "
            "ball_size_main:string ball_size_space:string brand_logo:boolean brand_mail:string brand_name:string "
            "brand_web:string colorblind:boolean core_pct:string default_fps:string label_limit:string "
            "label_selected:boolean lane_palette:array language:string last_update_check:number length_unit:string lift_auto:boolean "
            "lufs_normalize:boolean lufs_on:boolean lufs_target:string main_freeze_space:boolean "
            "meter_release:number meter_soft_attack:boolean object_palette:array output_device:string "
            "playback_buffer:string read_accel:boolean read_lanes:string recent_bookmarks:object "
            "recent_projects:array ruler_smpte:boolean show_trails:boolean smpte_start:string "
            "stream_ring_s:string streaming:boolean strip_import_meta:boolean terms:string theme:string "
            "update_check:boolean viz_hz:string world_step_main:number world_step_space:number\"");
  EXPECT_EQ(jq("[.meter_release, .world_step_main, .playback_buffer, .object_palette[0], .lane_palette[3]]", file),
            "[0.6,2,\"2048\",\"#4A40BD\",\"#FFC759\"]");
  QFile raw(file);
  ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
  const QByteArray text = raw.readAll();
  EXPECT_TRUE(text.contains("\n  \"world_step_main\": 2,")) << text.toStdString();  // indented
  EXPECT_TRUE(text.contains("\"last_update_check\": 0.0"));                           // a real, not an integer
}

// The loop goes through the declared properties, so a new setting is covered without a change
// here. One object writes, a second one reads the same file at construction, and the two must
// agree.
TEST_F(Prefs, EverySettingSurvivesARoundTrip) {
  // The project has to exist on disk, because a missing file gets no bookmark.
  const QString project = writeFile("round.tlv", "x");
  TALVENPrefs written;
  const QMetaObject* meta = written.metaObject();
  // Starting at propertyOffset skips the properties inherited from the base class, which are no
  // settings.
  for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
    const QMetaProperty property = meta->property(i);
    ASSERT_TRUE(property.write(&written, changed(property.read(&written)))) << property.name();
  }
  written.setLastUpdateCheck(1700000000.5);
  written.addRecentProject(project);  // saves the whole file again, the last-check time included
  EXPECT_EQ(jq("keys | length", TALVENPrefs::fileURL()), "45");

  TALVENPrefs loaded;
  for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
    const QMetaProperty property = meta->property(i);
    EXPECT_EQ(property.read(&loaded), property.read(&written)) << property.name();
  }
  // Two of the keys have no property, so they are added to the property count by hand. A key
  // without a property, or the reverse, breaks this sum.
  EXPECT_EQ(meta->propertyCount() - meta->propertyOffset() + 2, 45);  // + last check time and bookmarks
  EXPECT_EQ(loaded.lastUpdateCheck(), 1700000000.5);
  EXPECT_EQ(loaded.recentBookmarks(), written.recentBookmarks());
  // The changed list of recent projects was set directly and has no bookmarks; the one entry comes
  // from addRecentProject.
  EXPECT_EQ(loaded.recentBookmarks().size(), 1);
  EXPECT_EQ(loaded.recentProjects().first(), project);
}

// A settings file as the program has always written it (every key set away
// from its initial value, sorted, indented by two) loads and saves back to the
// same bytes.
TEST_F(Prefs, AnExistingFileSavesBackByteForByte) {
  // The text is compared byte for byte, so its indent, key order, unescaped umlauts and missing
  // final line end are all part of the expectation. Reformatting it would break the test.
  const QByteArray existing = R"({
  "autosave_seconds": 120,
  "ball_color_hex": "FF0000",
  "ball_color_mode": "single",
  "ball_pump": false,
  "ball_size_main": "2",
  "ball_size_space": "8",
  "brand_logo": true,
  "brand_mail": "a@example.org",
  "brand_name": "Hall «Süd»",
  "brand_web": "https://example.org",
  "colorblind": false,
  "core_pct": "60",
  "default_fps": "29.97",
  "label_limit": "64",
  "label_selected": false,
  "lane_palette": [
    "#100001",
    "#100002",
    "#100003",
    "#100004"
  ],
  "language": "de",
  "last_update_check": 1700000000.5,
  "length_unit": "ft",
  "lift_auto": true,
  "lufs_normalize": true,
  "lufs_on": false,
  "lufs_target": "-16",
  "main_freeze_space": true,
  "meter_release": 0.35,
  "meter_soft_attack": false,
  "object_palette": [
    "#000001",
    "#000002",
    "#000003",
    "#000004",
    "#000005",
    "#000006"
  ],
  "output_device": "Studio Out",
  "playback_buffer": "1024",
  "read_accel": false,
  "read_lanes": "4",
  "recent_bookmarks": {
    "/p/b.tlv": "L3AvYi50bHY="
  },
  "recent_projects": [
    "/p/b.tlv",
    "/p/ä.tlv"
  ],
  "ruler_smpte": true,
  "show_trails": false,
  "smpte_start": "00:00:10:00",
  "stream_ring_s": "6",
  "streaming": true,
  "strip_import_meta": false,
  "terms": "2026-01-01",
  "theme": "midnight",
  "update_check": false,
  "viz_hz": "60",
  "world_step_main": 2,
  "world_step_space": 7
})";
  const QString in = writeFile("existing.json", existing);
  TALVENPrefs prefs;
  // Loading and saving take explicit paths here, so the program's own settings file plays no part
  // in the comparison.
  prefs.load(in);
  const QString out = testenv::scratchRoot() + "/saved-again.json";
  ASSERT_TRUE(prefs.save(out));
  QFile saved(out);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll().toStdString(), existing.toStdString());
}

// Each case loads one file into a fresh object and then looks at the values, the mirrors and the
// hook calls. The general rule is that a missing key or one of the wrong type keeps the current
// value; the update check and the bounded numbers are the exceptions tested here.
TEST_F(Prefs, LoadRulesPerKey) {
  struct Case {
    const char* name;
    QByteArray file;
    // Runs between construction and load, to move values away from their defaults; nullptr when
    // the case needs none.
    std::function<void(TALVENPrefs&)> prepare;
    std::function<void(const TALVENPrefs&, const HookCalls&)> check;
  };
  const QStringList sixColours{"#000001", "#000002", "#000003", "#000004", "#000005", "#000006"};
  const Case cases[] = {
      {"unknown theme, nothing else", R"({"theme": "nosuch", "extra": 1})", nullptr,
       [](const TALVENPrefs& p, const HookCalls& c) {
         // The name is neither checked nor replaced: an unknown theme is stored and passed to the
         // theme hook as it is.
         EXPECT_EQ(p.themeID(), "nosuch");
         EXPECT_EQ(c.themes, QStringList{"nosuch"});
         EXPECT_EQ(p.autosaveSeconds(), 30);
         EXPECT_EQ(p.lengthUnit(), "m");
       }},
      {"wrong JSON types keep the current value",
       R"({"autosave_seconds": "60", "playback_buffer": 1024, "ruler_smpte": 1, "world_step_main": 2.0,
           "meter_release": "0.3", "theme": 7, "recent_projects": "x", "colorblind": null})",
       nullptr,
       [](const TALVENPrefs& p, const HookCalls&) {
         EXPECT_EQ(p.autosaveSeconds(), 30);
         EXPECT_EQ(p.playbackBuffer(), "2048");
         EXPECT_FALSE(p.rulerSMPTE());
         // The file holds 2.0, a real, so the integer setting stays at its initial 4.
         EXPECT_EQ(p.worldStepMain(), 4);
         EXPECT_EQ(p.meterRelease(), 0.6);
         EXPECT_EQ(p.themeID(), "anthracite_gold");
         // This list was set by the loop below before loading, which shows that the current value
         // stays, not the default.
         EXPECT_EQ(p.recentProjects(), QStringList{"/kept.tlv"});
         EXPECT_TRUE(p.colorblindSafe());
       }},
      {"a whole number is a real; a real is no integer", R"({"meter_release": 1, "autosave_seconds": 60})",
       nullptr,
       [](const TALVENPrefs& p, const HookCalls&) {
         EXPECT_EQ(p.meterRelease(), 1.0);
         EXPECT_EQ(meterReleaseSeconds.load(), 1.0f);
         EXPECT_EQ(p.autosaveSeconds(), 60);
       }},
      {"missing update check switches it on and clears the last check", "{}",
       [](TALVENPrefs& p) {
         // Both values are moved away from the expected result, so the check can pass only if the
         // load itself resets them.
         p.setUpdateCheck(false);
         p.setLastUpdateCheck(99);
       },
       [](const TALVENPrefs& p, const HookCalls& c) {
         EXPECT_TRUE(p.updateCheck());
         EXPECT_EQ(p.lastUpdateCheck(), 0.0);
         // Handler settings re-apply their current value even when absent.
         EXPECT_EQ(c.languages, QStringList{"system"});
         EXPECT_EQ(c.devices, QStringList{""});
       }},
      {"update check of the wrong type", R"({"update_check": "no", "last_update_check": "5"})",
       [](TALVENPrefs& p) { p.setUpdateCheck(false); },
       [](const TALVENPrefs& p, const HookCalls&) {
         EXPECT_TRUE(p.updateCheck());
         EXPECT_EQ(p.lastUpdateCheck(), 0.0);
       }},
      {"stored update check", R"({"update_check": false, "last_update_check": 12.5})", nullptr,
       [](const TALVENPrefs& p, const HookCalls&) {
         EXPECT_FALSE(p.updateCheck());
         EXPECT_EQ(p.lastUpdateCheck(), 12.5);
       }},
      {"palettes of the wrong size or type are ignored",
       R"({"object_palette": ["#1", "#2", "#3", "#4", "#5"], "lane_palette": ["#1", "#2", "#3", 4]})", nullptr,
       [](const TALVENPrefs& p, const HookCalls& c) {
         // The first palette has five colours instead of six. The second has the right size but
         // one number in it, which is enough to refuse the whole list.
         EXPECT_EQ(p.objectPalette().first(), "#4A40BD");
         EXPECT_EQ(p.lanePalette().first(), "#FF5C9E");
         EXPECT_EQ(c.projectChanged, 2);  // only the two ball colour settings refresh
       }},
      {"a palette of six is applied and refreshes the objects",
       R"({"object_palette": ["#000001", "#000002", "#000003", "#000004", "#000005", "#000006"]})", nullptr,
       [sixColours](const TALVENPrefs& p, const HookCalls& c) {
         EXPECT_EQ(p.objectPalette(), sixColours);
         // The two calls from the ball colour settings plus one for the palette.
         EXPECT_EQ(c.projectChanged, 3);
       }},
      {"twelve recent projects load unlimited",
       R"({"recent_projects": ["1","2","3","4","5","6","7","8","9","10","11","12"]})", nullptr,
       [](const TALVENPrefs& p, const HookCalls&) { EXPECT_EQ(p.recentProjects().size(), 12); }},
      {"ball sizes set their copies without the resize calls", R"({"ball_size_main": "0", "ball_size_space": "x"})",
       nullptr,
       [](const TALVENPrefs&, const HookCalls& c) {
         // The scale is (step + 1) / 6, so "0" gives 1/6. A text that is no number gives 1.
         EXPECT_FLOAT_EQ(ballScaleMain.load(), 1.0f / 6);
         EXPECT_FLOAT_EQ(ballScaleSpace.load(), 1.0f);
         EXPECT_EQ(c.ballSize, 0);
         EXPECT_EQ(c.ballSizeChanged, 0);
       }},
      {"live loudness off resets the meter", R"({"lufs_on": false})", nullptr,
       [](const TALVENPrefs&, const HookCalls& c) {
         EXPECT_FALSE(liveLUFSOn.load());
         EXPECT_EQ(c.meterReset, 1);
       }},
      {"unparsable buffer: the handler falls back to 2048", R"({"playback_buffer": "fast"})", nullptr,
       [](const TALVENPrefs& p, const HookCalls&) {
         // Two readers of the same stored text fall back differently: the mirror set by the
         // handler takes 2048, the accessor 512.
         EXPECT_EQ(playbackBufferFrames.load(), 2048u);
         EXPECT_EQ(p.playbackBufferFrames(), 512u);
       }},
      {"copies follow their texts",
       R"({"viz_hz": "60", "label_limit": "-5", "stream_ring_s": "2.5", "lufs_target": "x", "read_lanes": "+3",
           "core_pct": " 50", "streaming": true, "output_device": "Studio Out"})",
       nullptr,
       [](const TALVENPrefs&, const HookCalls& c) {
         EXPECT_EQ(visualisationRateHz.load(), 60.0);
         EXPECT_EQ(c.timeDriver, 1);
         EXPECT_EQ(labelLimitCount.load(), 0);  // a negative limit counts as 0
         EXPECT_EQ(streamRingSeconds.load(), 2.5);
         // Texts that cannot be read give the fallback of their setting, here -14, while a sign as
         // in "+3" is accepted. The leading space in " 50" is not, so the core share becomes 40.
         EXPECT_EQ(lufsTargetLUFS.load(), -14.0f);
         EXPECT_EQ(readLaneCount.load(), 3);
         EXPECT_EQ(corePercent.load(), 40);
         EXPECT_TRUE(streamingOn.load());
         EXPECT_EQ(c.devices, QStringList{"Studio Out"});
       }},
      {"numbers from elsewhere are bounded where they are used; the texts stay as stored",
       R"({"stream_ring_s": "1e9", "viz_hz": "nan", "core_pct": "500", "read_lanes": "-3", "lufs_target": "-200",
           "autosave_seconds": 99999})",
       nullptr,
       [](const TALVENPrefs& p, const HookCalls&) {
         EXPECT_EQ(p.streamRingSec(), "1e9");
         EXPECT_EQ(streamRingSeconds.load(), 30.0);
         EXPECT_EQ(p.vizRateHz(), "nan");
         // "nan" cannot be brought into a range by comparing, so it yields the fallback of 30; the
         // others go to the nearest limit, such as 500 to 100.
         EXPECT_EQ(visualisationRateHz.load(), 30.0);
         EXPECT_EQ(corePercent.load(), 100);
         EXPECT_EQ(readLaneCount.load(), 1);
         EXPECT_EQ(lufsTargetLUFS.load(), -70.0f);
         // Autosave is a number and not a text, and here the setting's own value is limited to an
         // hour.
         EXPECT_EQ(p.autosaveSeconds(), 3600);
       }},
      {"the lower bounds", R"({"stream_ring_s": "0", "viz_hz": "1", "core_pct": "0", "read_lanes": "100",
           "lufs_target": "6", "autosave_seconds": -5})",
       nullptr,
       [](const TALVENPrefs& p, const HookCalls&) {
         EXPECT_EQ(streamRingSeconds.load(), 0.5);
         EXPECT_EQ(visualisationRateHz.load(), 15.0);
         EXPECT_EQ(corePercent.load(), 10);
         // Lanes and loudness target are given above their range in this case, so these two show
         // the upper limits, 64 and 0.
         EXPECT_EQ(readLaneCount.load(), 64);
         EXPECT_EQ(lufsTargetLUFS.load(), 0.0f);
         EXPECT_EQ(p.autosaveSeconds(), 0);
       }},
      {"not JSON changes nothing and runs no handler", R"({"theme": "x")", nullptr,
       [](const TALVENPrefs& p, const HookCalls& c) {
         // The text is parsed as a whole before anything is applied, so a theme in a broken file
         // has no effect, and even the handlers that run for absent keys stay silent.
         EXPECT_EQ(p.themeID(), "anthracite_gold");
         EXPECT_TRUE(c.themes.isEmpty());
         EXPECT_EQ(c.timeDriver, 0);
       }},
      {"a top level that is no object changes nothing", R"([{"theme": "x"}])", nullptr,
       [](const TALVENPrefs& p, const HookCalls& c) {
         EXPECT_EQ(p.themeID(), "anthracite_gold");
         EXPECT_TRUE(c.devices.isEmpty());
       }},
  };
  const QString path = writeFile("import.talvenprefs", "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removed before construction, so that the object does not start from what the case before it
    // saved.
    QFile::remove(TALVENPrefs::fileURL());
    TALVENPrefs prefs;
    prefs.setRecentProjects({"/kept.tlv"});
    if (c.prepare) c.prepare(prefs);
    // The setters above saved the file. It must be gone again, or the check after the load could
    // not show that loading writes nothing.
    QFile::remove(TALVENPrefs::fileURL());
    writeFile("import.talvenprefs", c.file);
    // Forgets the hook calls made by construction and preparation, so the counts belong to the
    // load alone.
    calls = {};
    prefs.load(path);
    // The flag must be cleared on every way out, also when the file was refused.
    EXPECT_FALSE(prefs.loading());
    EXPECT_FALSE(QFile::exists(TALVENPrefs::fileURL()));  // a load writes nothing
    c.check(prefs, calls);
  }
}

// True means that the file held a JSON object, even an empty one; unreadable text, another top
// level and a missing file give false.
TEST_F(Prefs, LoadTellsWhetherTheFileWasApplied) {
  const struct {
    const char* name;
    const char* file;  // nullptr: no file at all
    bool applied;
  } cases[] = {{"an object", R"({"viz_hz": "60"})", true},
               {"an empty object", "{}", true},
               {"not JSON", "{\"viz_hz\": ", false},
               {"no object", "[1, 2]", false},
               {"no file", nullptr, false}};
  TALVENPrefs prefs;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = testenv::scratchRoot() + "/applied.talvenprefs";
    // Removed each time, so that the case without a file does not find the one written before it.
    QFile::remove(path);
    if (c.file) writeFile("applied.talvenprefs", c.file);
    EXPECT_EQ(prefs.load(path), c.applied);
  }
}

// Construction loads the file, which runs the handlers, and then fills some mirrors again with
// fallbacks of its own. The order shows in the buffer size, where the second value stays.
TEST_F(Prefs, StartupCopiesUseTheirOwnFallbacks) {
  writeFile("data/TALVEN/preferences.json",
            R"({"playback_buffer": "fast", "label_limit": "", "viz_hz": "50", "ball_size_main": "9"})");
  TALVENPrefs prefs;
  EXPECT_EQ(playbackBufferFrames.load(), 512u);  // the handler's 2048 is replaced at start-up
  // An empty text is no number and gives 256, unlike the negative limit above, which was read and
  // became 0.
  EXPECT_EQ(labelLimitCount.load(), 256);
  EXPECT_EQ(visualisationRateHz.load(), 50.0);
  // Step 9 gives (9 + 1) / 6; the mirror is set without telling the views.
  EXPECT_FLOAT_EQ(ballScaleMain.load(), 10.0f / 6);
  EXPECT_EQ(calls.ballSizeChanged, 0);
}

// Unlike a load, the setter also calls the resize hook and the notification, once each: step 8
// gives 9 / 6 = 1.5.
TEST_F(Prefs, ChangesSaveAtOnceAndBallSizesNotifyTheViews) {
  TALVENPrefs prefs;
  prefs.setBallSizeSpace("8");
  EXPECT_FLOAT_EQ(ballScaleSpace.load(), 1.5f);
  EXPECT_EQ(calls.ballSize, 1);
  EXPECT_EQ(calls.ballSizeChanged, 1);
  EXPECT_EQ(jq(".ball_size_space", TALVENPrefs::fileURL()), "\"8\"");
  prefs.setLufsOn(true);
  // Switching live loudness on leaves the meter alone; switching it off resets it.
  EXPECT_EQ(calls.meterReset, 0);
  prefs.setLufsOn(false);
  EXPECT_EQ(calls.meterReset, 1);
}

// The newest project comes first. Nine are added, so the first one falls out and its bookmark must
// go with it, or the bookmarks would grow without limit.
TEST_F(Prefs, RecentProjectsKeepEightWithTheirBookmarks) {
  TALVENPrefs prefs;
  QStringList paths;
  // The files must exist for their bookmarks to be made.
  for (int i = 1; i <= 9; ++i) paths << writeFile(QString("p%1.tlv").arg(i), "x");
  for (const QString& path : paths) prefs.addRecentProject(path);
  ASSERT_EQ(prefs.recentProjects().size(), 8);
  EXPECT_EQ(prefs.recentProjects().first(), paths[8]);
  EXPECT_FALSE(prefs.recentProjects().contains(paths[0]));
  EXPECT_FALSE(prefs.recentBookmarks().contains(paths[0]));
  EXPECT_EQ(prefs.recentBookmarks().size(), 8);

  prefs.addRecentProject(paths[4]);  // moves to the front, no duplicate
  EXPECT_EQ(prefs.recentProjects().first(), paths[4]);
  EXPECT_EQ(prefs.recentProjects().count(paths[4]), 1);
  EXPECT_EQ(prefs.recentProjects().size(), 8);

  EXPECT_EQ(prefs.openRecentProject(paths[2]), paths[2]);
  // Opening resolves the bookmark and records the path as the active one; the next open replaces
  // it.
  EXPECT_EQ(activeScopedURL, paths[2]);
  EXPECT_EQ(prefs.openRecentProject(paths[3]), paths[3]);
  EXPECT_EQ(activeScopedURL, paths[3]);
  EXPECT_EQ(prefs.openRecentProject(paths[0]), std::nullopt);  // dropped with its bookmark

  const QString missing = testenv::scratchRoot() + "/gone.tlv";
  {
    LogCapture log;
    // A file that does not exist still enters the list, at the front. It gets no bookmark, which
    // causes one warning, and opening it later gives no path.
    prefs.addRecentProject(missing);
    log.finish();
    EXPECT_EQ(prefs.recentProjects().first(), missing);
    EXPECT_FALSE(prefs.recentBookmarks().contains(missing));
    ASSERT_EQ(log.lines().size(), 1u);
    // The comparison stops at the dash, so the reason that follows may differ between systems.
    EXPECT_NE(log.lines()[0].find("[⚠️ TALVEN WARNING] Recent: kein Bookmark fuer gone.tlv — "), std::string::npos);
  }
  EXPECT_EQ(prefs.openRecentProject(missing), std::nullopt);

  // A damaged bookmark in the file resolves to nothing.
  writeFile("data/TALVEN/preferences.json",
            QString(R"({"recent_projects": ["%1"], "recent_bookmarks": {"%1": "not*base64"}})").arg(paths[1]).toUtf8());
  // A second object reads the file just written. arg() fills both places of %1, so the project is
  // listed and has a bookmark entry; it is the entry's content that cannot be resolved.
  TALVENPrefs reloaded;
  EXPECT_EQ(reloaded.openRecentProject(paths[1]), std::nullopt);
}

}  // namespace prefs_test
