/*
 * Drives the settings window with mouse and keyboard and checks each change in up to three places:
 * the control, the preferences file as jq reads it, and the global values that running code loads,
 * such as corePercent. The fixture gives each test a fresh settings model and view, so expected
 * defaults hold until a test changes them. Panels and alerts are scripted: an answer must be
 * queued before the click that needs it. Changes are normally written at once, but those made
 * during a load stay in memory. The last test covers cache measurements on worker threads, where
 * only the newest refresh may report.
 */
#include "app/color_hex.h"
#include "app/colors.h"
#include "app/theme.h"
#include "core/player_cache_size.h"
#include "core/settings_mirrors.h"
#include "prefs_view_fixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPushButton>
#include <QSlider>
#include <QDir>
#include <QThread>
#include <QThreadPool>
#include <atomic>

namespace preferences_view_test {
namespace {

// Every stored setting's value, by property name.
QVariantMap snapshot(const TALVENPrefs& prefs) {
  QVariantMap values;
  const QMetaObject* meta = prefs.metaObject();
  // Starting at the offset leaves out the properties inherited from QObject, such as objectName,
  // which are not settings.
  for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
    values.insert(QString::fromLatin1(meta->property(i).name()), meta->property(i).read(&prefs));
  return values;
}

// Files share one scratch folder, so a repeated name replaces the earlier content. The file is
// closed, and so flushed, when the function returns, before the caller hands the path on.
QString writeFile(const QString& name, const QByteArray& bytes) {
  const QString path = QString::fromStdString(testenv::scratchFolder("prefs-files")) + "/" + name;
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
  return path;
}

}  // namespace

using PreferencesViewTest = PrefsViewFixture;

TEST_F(PreferencesViewTest, FixedFrameWithSevenTabsInOrder) {
  EXPECT_EQ(view->size(), QSize(560, 500));
  // Equal minimum and maximum sizes are what keep a user from resizing the window.
  EXPECT_EQ(view->minimumSize(), view->maximumSize());
  // The order matters beyond this test: showTab addresses tabs by these positions.
  const QStringList english{"General", "Appearance", "Defaults", "Audio", "MIDI", "DJ", "Brand"};
  ASSERT_EQ(view->tabs()->count(), 7);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(view->tabs()->tabText(i), english[i]);
    EXPECT_FALSE(view->tabs()->tabIcon(i).isNull());
  }
}

TEST_F(PreferencesViewTest, LanguageSwitchesTheWindowAtOnceAndIsStored) {
  choose("prefs_language", "Deutsch");
  EXPECT_EQ(jq(".language"), "\"de\"");
  EXPECT_EQ(view->tabs()->tabText(0), "Allgemein");
  // The label and its picker share one object name; the type given to find tells them apart.
  EXPECT_EQ(find<QLabel>("prefs_language")->text(), "Sprache der Oberfläche");
  // No control shows a bare key or a missing text in German.
  for (int tab = 0; tab < view->tabs()->count(); ++tab) {
    showTab(tab);
    // Covers children of every kind. A widget that is neither label nor button leaves the text
    // empty and passes both checks.
    for (QWidget* widget : view->findChildren<QWidget*>()) {
      QString text;
      if (auto* label = qobject_cast<QLabel*>(widget)) text = label->text();
      if (auto* button = qobject_cast<QAbstractButton*>(widget)) text = button->text();
      SCOPED_TRACE(widget->objectName().toStdString());
      EXPECT_FALSE(text.startsWith("prefs_"));
      EXPECT_FALSE(text.contains(TALVENLang::kMissing));
    }
  }
  choose("prefs_language", "System");
  EXPECT_EQ(jq(".language"), "\"system\"");
  // A separate instance resolves the system's languages by itself, so the expected title follows
  // the machine the test runs on instead of assuming English.
  TALVENLang main(QStringLiteral(":/lang"), QLocale::system().uiLanguages());
  EXPECT_EQ(view->tabs()->tabText(0), main.lookup("prefs_general"));
}

TEST_F(PreferencesViewTest, PerformancePickersStoreTheirTexts) {
  auto* shares = find<QComboBox>("prefs_core_pct");
  QStringList shown;
  for (int i = 0; i < shares->count(); ++i) shown << shares->itemText(i);
  EXPECT_EQ(shown, QStringList({"20 %", "40 %", "50 %", "60 %", "70 %", "80 %"}));
  EXPECT_EQ(shares->currentText(), "40 %");
  choose("prefs_core_pct", "70 %");
  // The file holds the bare number as text, without the percent sign that the picker shows.
  EXPECT_EQ(jq(".core_pct"), "\"70\"");
  // The global value must follow at once, converted from the text "70" to a number.
  EXPECT_EQ(corePercent.load(), 70);
  choose("prefs_read_lanes", "16");
  EXPECT_EQ(jq(".read_lanes"), "\"16\"");
  EXPECT_EQ(readLaneCount.load(), 16);
  // The switch starts on, so a single click turns it off.
  tick("prefs_read_accel");
  EXPECT_EQ(jq(".read_accel"), "false");
}

TEST_F(PreferencesViewTest, SystemCheckOpensBesideTheWindow) {
  QTest::mouseClick(find<QPushButton>("check_open"), Qt::LeftButton);
  EXPECT_EQ(opened, QStringList{"systemCheck"});
  EXPECT_TRUE(view->isVisible());
}

TEST_F(PreferencesViewTest, MeterReleaseSliderAndItsDefault) {
  showTab(1);
  auto* slider = find<QSlider>("meterRelease");
  auto* shown = find<QLabel>("meterReleaseText");
  EXPECT_EQ(shown->text(), "0.60s");
  slider->setFocus();
  // Home moves the slider to its minimum, which is 0.25 seconds.
  QTest::keyClick(slider, Qt::Key_Home);
  settle();
  EXPECT_EQ(prefs->meterRelease(), 0.25);
  EXPECT_EQ(jq(".meter_release"), "0.25");
  EXPECT_EQ(shown->text(), "0.25s");
  QTest::mouseClick(find<QPushButton>("meterReleaseDefault"), Qt::LeftButton);
  settle();
  // The file keeps the plain number 0.6, while the label pads it to two decimals.
  EXPECT_EQ(jq(".meter_release"), "0.6");
  EXPECT_EQ(shown->text(), "0.60s");
  EXPECT_FLOAT_EQ(meterReleaseSeconds.load(), 0.6f);
}

TEST_F(PreferencesViewTest, SingleColourPickerOnlyInSingleMode) {
  showTab(1);
  auto* pick = find<QComboBox>("prefs_ball_pick");
  EXPECT_FALSE(pick->isVisible());
  choose("prefs_ball_color", "Single colour");
  EXPECT_TRUE(pick->isVisible());
  EXPECT_EQ(pick->currentText(), "Violet");
  choose("prefs_ball_pick", "Amber");
  // This setting is stored without a leading #, unlike the palette entries.
  EXPECT_EQ(jq(".ball_color_hex"), "\"FFB020\"");
  choose("prefs_ball_color", "By level");
  EXPECT_FALSE(pick->isVisible());
  // In jq, + joins the two texts, so one comparison shows that the mode became "level" and that
  // the chosen amber survived the switch.
  EXPECT_EQ(jq(".ball_color_mode + .ball_color_hex"), "\"levelFFB020\"");
}

TEST_F(PreferencesViewTest, SwatchOpensTheGridAndAPickStoresTheEntry) {
  showTab(1);
  QTest::mouseClick(find<QAbstractButton>("swatch_obj_2"), Qt::LeftButton);
  ASSERT_TRUE(view->palPick().has_value());
  // The open pick names its target by index and palette, so the grid knows which entry to replace.
  EXPECT_EQ(*view->palPick(), (PreferencesView::PalPick{2, "obj"}));
  auto* popover = find<QWidget>("palettePopover");
  ASSERT_NE(popover, nullptr);
  EXPECT_TRUE(popover->isVisible());
  // A colour from the grid, which is found below by its tooltip because the swatches carry their
  // hex value there.
  const QString picked = hueVariantHex(5, 2);
  QAbstractButton* target = nullptr;
  for (auto* swatch : popover->findChildren<QAbstractButton*>())
    if (swatch->toolTip() == picked) target = swatch;
  ASSERT_NE(target, nullptr);
  QTest::mouseClick(target, Qt::LeftButton);
  // Also delivers deferred deletions, which the check for a vanished popover needs.
  settle();
  EXPECT_EQ(jq(".object_palette[2]"), "\"" + picked.toStdString() + "\"");
  EXPECT_FALSE(view->palPick().has_value());
  // Uses findChild directly, since the fixture's find reports a failure when nothing is found, and
  // here nothing is expected.
  EXPECT_EQ(view->findChild<QWidget*>("palettePopover"), nullptr);
  EXPECT_EQ(find<QAbstractButton>("swatch_obj_2")->toolTip(), picked);

  // A dismissal closes it without a change.
  QTest::mouseClick(find<QAbstractButton>("swatch_lane_0"), Qt::LeftButton);
  ASSERT_TRUE(view->palPick().has_value());
  find<QWidget>("palettePopover")->close();
  settle();
  EXPECT_FALSE(view->palPick().has_value());
  EXPECT_EQ(jq(".lane_palette[0]"), "\"#FF5C9E\"");
}

TEST_F(PreferencesViewTest, LaneDefaultRestoresTheLanesOnly) {
  showTab(1);
  // Six object colours and four lane colours, the lengths these palettes have. The values differ
  // from the defaults, so a reset of the wrong palette would show.
  const QStringList objects{"#010101", "#020202", "#030303", "#040404", "#050505", "#060606"};
  prefs->setObjectPalette(objects);
  prefs->setLanePalette({"#111111", "#222222", "#333333", "#444444"});
  settle();
  QTest::mouseClick(find<QPushButton>("paletteDefault_lane"), Qt::LeftButton);
  EXPECT_EQ(jq(".lane_palette"), R"(["#FF5C9E","#5CE0E0","#7D5CFF","#FFC759"])");
  // Resetting the lanes must leave the object colours alone; the object button is tried only
  // afterwards.
  EXPECT_EQ(prefs->objectPalette(), objects);
  QTest::mouseClick(find<QPushButton>("paletteDefault_obj"), Qt::LeftButton);
  EXPECT_EQ(jq(".object_palette[0]"), "\"#4A40BD\"");
}

TEST_F(PreferencesViewTest, ThemesByNameAndAChoiceRecoloursTheWindow) {
  showTab(1);
  auto* themes = find<QComboBox>("prefs_theme");
  ASSERT_EQ(themes->count(), 10);
  for (int i = 0; i < themes->count(); ++i) EXPECT_TRUE(themes->itemText(i).startsWith(QString::number(i + 1) + ".  "));
  EXPECT_EQ(themes->itemText(0), "1.  Anthracite Gold");
  EXPECT_EQ(themes->itemText(9), "10.  Void Violet (current)");
  // The visible text carries a number and a display name; the theme's id travels as the item's
  // data.
  EXPECT_EQ(themes->currentData().toString(), "anthracite_gold");

  // Reads a pixel of the drawn window, so a theme that is stored but not painted would fail.
  const auto background = [this] {
    // The pane's margin below the tab bar, left of every section.
    return view->grab().toImage().pixelColor(QPoint(6, 120));
  };
  const auto surfaceOf = [](const QString& id) {
    return colorFromHex(TLVThemeCatalog::shared().theme(id).roles.value("surface"));
  };
  EXPECT_EQ(background(), surfaceOf("anthracite_gold"));
  choose("prefs_theme", "8.  Titanium");
  EXPECT_EQ(jq(".theme"), "\"titanium\"");
  // If both themes had the same surface colour, the next check would pass without any repaint.
  ASSERT_NE(surfaceOf("titanium"), surfaceOf("anthracite_gold"));
  EXPECT_EQ(background(), surfaceOf("titanium"));
}

TEST_F(PreferencesViewTest, AChangeWhileLoadingWritesNothing) {
  // Puts a complete file in place first, so that any later write can be seen as a difference.
  prefs->save(TALVENPrefs::fileURL());
  const QByteArray before = bytesOf(TALVENPrefs::fileURL());
  showTab(2);
  // The theme's hook runs while the load is applying the file.
  bool clicked = false;
  selectThemeHook.fill([&](const QString&) {
    // Acts only during the load, and only once: a second click would turn the switch back off.
    if (!prefs->loading() || clicked) return;
    clicked = true;
    tick("prefs_ruler_smpte");
  });
  ASSERT_TRUE(prefs->load(writeFile("theme.talvenprefs", R"({"theme": "slate_blue"})")));
  EXPECT_TRUE(clicked);
  // The click does count in memory; it is only the write to disk that is held back.
  EXPECT_TRUE(prefs->rulerSMPTE());
  EXPECT_EQ(bytesOf(TALVENPrefs::fileURL()), before);
}

TEST_F(PreferencesViewTest, DefaultsWriteOnEveryEdit) {
  showTab(2);
  choose("prefs_autosave", "Off");
  EXPECT_EQ(jq(".autosave_seconds"), "0");
  choose("prefs_fps", "30");
  EXPECT_EQ(jq(".default_fps"), "\"30\"");
  // The ring length is a number: taken when its edit ends, and only when it reads.
  auto* ring = find<QLineEdit>("prefs_stream_ring");
  ring->setFocus();
  // Selecting everything makes the typed text replace the old value instead of adding to it.
  ring->selectAll();
  QTest::keyClicks(ring, "ab");
  QTest::keyClick(ring, Qt::Key_Return);
  // Letters do not read as a number, so the stored value stays and the field returns to it.
  EXPECT_EQ(jq(".stream_ring_s"), "\"4\"");
  EXPECT_EQ(ring->text(), "4");
  ring->selectAll();
  QTest::keyClicks(ring, "2,5");
  // Typing alone stores nothing here, unlike the pickers; Return ends the edit.
  EXPECT_EQ(jq(".stream_ring_s"), "\"4\"");
  QTest::keyClick(ring, Qt::Key_Return);
  // The comma is accepted as a decimal mark and stored as a point.
  EXPECT_EQ(jq(".stream_ring_s"), "\"2.5\"");
  EXPECT_EQ(streamRingSeconds.load(), 2.5);
  choose("prefs_viz_rate", "50 Hz");
  EXPECT_EQ(jq(".viz_hz"), "\"50\"");
}

TEST_F(PreferencesViewTest, ImportAppliesOnlyWhatTheFileHoldsWithTheRightType) {
  // Each check looks at the keys its file names; the loop verifies all the others. The settings
  // are not reset between cases, so values imported by one case are still there in the next.
  struct Case {
    const char* name;
    QByteArray file;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"one key", R"({"viz_hz": "60"})",
       [&] {
         EXPECT_EQ(jq(".viz_hz"), "\"60\"");
         EXPECT_EQ(find<QComboBox>("prefs_viz_rate")->currentText(), "60 Hz");
       }},
      {"a number as text is ignored", R"({"autosave_seconds": "60"})",
       [&] { EXPECT_EQ(jq(".autosave_seconds"), "30"); }},
      {"a rate no option has stays", R"({"default_fps": "29.97"})",
       [&] {
         EXPECT_EQ(jq(".default_fps"), "\"29.97\"");
         EXPECT_EQ(find<QComboBox>("prefs_fps")->currentIndex(), -1);
       }},
      {"numbers from elsewhere are bounded", R"({"stream_ring_s": "1e9", "viz_hz": "nan", "core_pct": "1000"})",
       [&] {
         // The file keeps the imported texts as they came. Only the numbers in use are bounded:
         // 1e9 seconds becomes 30, 1000 percent becomes 100, and a rate that is not a number
         // becomes 30 Hz.
         EXPECT_EQ(jq(".stream_ring_s + .viz_hz"), "\"1e9nan\"");
         EXPECT_EQ(streamRingSeconds.load(), 30.0);
         EXPECT_EQ(visualisationRateHz.load(), 30.0);
         EXPECT_EQ(corePercent.load(), 100);
       }},
      {"a not-a-number ring gives the fallback", R"({"stream_ring_s": "nan"})",
       [&] { EXPECT_EQ(streamRingSeconds.load(), 4.0); }},
      {"unknown keys and a palette of the wrong length are ignored",
       R"({"no_such_setting": [1, 2], "lane_palette": ["#1"]})",
       [&] { EXPECT_EQ(jq(".lane_palette | length"), "4"); }},
  };
  showTab(2);
  // Leaves out the keys under test and the time of the last update check, which may change
  // independently of the import.
  const auto others = [](const std::string& changedKeys) {
    return jq("del(" + changedKeys + ") | del(.last_update_check)");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(TALVENPrefs::fileURL());
    prefs->save(TALVENPrefs::fileURL());
    // Turns the keys of the import into a path list for del. For the case with three numbers it
    // gives ".core_pct, .stream_ring_s, .viz_hz", as jq sorts keys. Deleting a path that does not
    // exist, as with the unknown key, has no effect.
    const std::string keys = testenv::commandOutput(
        "echo '" + c.file.toStdString() + "' | jq -r 'keys | map(\".\" + .) | join(\", \")' | tr -d '\\n'");
    const std::string before = others(keys);
    dialogs.fileAnswers.push_back(writeFile("import.talvenprefs", c.file));
    QTest::mouseClick(find<QPushButton>("prefs_import"), Qt::LeftButton);
    settle();
    EXPECT_EQ(others(keys), before);  // every other key as it was
    c.check();
    // Ignored keys and values are passed over silently; an alert is only for files that are no
    // settings at all.
    EXPECT_TRUE(dialogs.alertsShown.empty());
  }
}

TEST_F(PreferencesViewTest, AFileThatIsNoSettingsFileChangesNothingAndSaysSo) {
  showTab(2);
  // Differs from the 60 in the broken files, so a partial import would be noticed.
  prefs->setVizRateHz("50");
  const QByteArray before = bytesOf(TALVENPrefs::fileURL());
  // In turn: JSON cut off before its closing brace, valid JSON whose top level is an array, and
  // bytes that are no text.
  const char* files[] = {"{\"viz_hz\": \"60\"", "[{\"viz_hz\": \"60\"}]", "\x89PNG\r\n"};
  for (const char* file : files) {
    SCOPED_TRACE(file);
    dialogs.alertsShown.clear();
    // The alert runs inside the click, so its answer has to be waiting.
    dialogs.alertAnswers.push_back(0);
    dialogs.fileAnswers.push_back(writeFile("broken.talvenprefs", file));
    QTest::mouseClick(find<QPushButton>("prefs_import"), Qt::LeftButton);
    EXPECT_EQ(bytesOf(TALVENPrefs::fileURL()), before);
    EXPECT_EQ(prefs->vizRateHz(), "50");
    ASSERT_EQ(dialogs.alertsShown.size(), 1u);
    EXPECT_EQ(dialogs.alertsShown[0].message, "This file holds no settings. Nothing was changed.");
  }
  // A cancelled panel does nothing at all.
  dialogs.fileAnswers.push_back(std::nullopt);
  QTest::mouseClick(find<QPushButton>("prefs_import"), Qt::LeftButton);
  EXPECT_EQ(bytesOf(TALVENPrefs::fileURL()), before);
}

TEST_F(PreferencesViewTest, ExportIsThePreferencesFileAndItsImportRestoresEverySetting) {
  showTab(2);
  prefs->setVizRateHz("60");
  prefs->setLanguage("de");
  prefs->addRecentProject(writeFile("project.tlv", "x"));
  const QVariantMap exported = snapshot(*prefs);
  const QString path = QString::fromStdString(testenv::scratchFolder("prefs-files")) + "/layout.talvenprefs";
  // An older export left in the folder must not stand in for the new one.
  QFile::remove(path);
  dialogs.fileAnswers.push_back(path);
  QTest::mouseClick(find<QPushButton>("prefs_export"), Qt::LeftButton);
  ASSERT_EQ(dialogs.savePanelsShown.size(), 1u);
  EXPECT_EQ(dialogs.savePanelsShown[0].proposedName, "layout.talvenprefs");
  // With -s, cmp prints nothing and reports by exit status: 0 means that the files are equal byte
  // for byte.
  EXPECT_EQ(testenv::run("cmp -s '" + path.toStdString() + "' '" + TALVENPrefs::fileURL().toStdString() + "'"), 0);

  prefs->setVizRateHz("30");
  prefs->setLanguage("system");
  prefs->setObjectPalette({"#1", "#2", "#3", "#4", "#5", "#6"});
  prefs->setRecentProjects({});
  // Makes sure the settings really moved away, otherwise the import would have nothing to restore.
  ASSERT_NE(snapshot(*prefs), exported);
  dialogs.fileAnswers.push_back(path);
  QTest::mouseClick(find<QPushButton>("prefs_import"), Qt::LeftButton);
  EXPECT_EQ(snapshot(*prefs), exported);
  EXPECT_EQ(testenv::run("cmp -s '" + path.toStdString() + "' '" + TALVENPrefs::fileURL().toStdString() + "'"), 0);
}

TEST_F(PreferencesViewTest, CacheSizesOfEmptyFoldersAndOnlyTheLatestRefresh) {
  // One folder for each kind of cache entry. They are empty, so a finished measurement has to
  // report zero.
  for (const char* entry : {"lift_a", "adm_b", "mc_c", "vid_d"}) QDir().mkpath(playerCacheRoot() + "/" + entry);
  int changes = 0;
  QObject::connect(view.get(), &PreferencesView::cacheSizesChanged, [&] { ++changes; });
  view->refreshCacheSizes();
  ASSERT_TRUE(testenv::processEventsUntil([&] { return changes == 1; }));
  EXPECT_EQ(view->liftBytes(), 0);
  EXPECT_EQ(view->convBytes(), 0);

  // A slow measurement finishes after a quick later one: its result never shows.
  std::atomic<bool> release{false};
  // Blocks its worker until released, which keeps the first refresh pending while the second one
  // overtakes it.
  view->setCacheMeter([&](const QString&) -> int64_t {
    while (!release.load()) QThread::msleep(5);
    return 1000;
  });
  view->refreshCacheSizes();
  // The lift folder counts 7; the other three prefixes give 1 each and add up to the 3 expected as
  // converted bytes.
  view->setCacheMeter([](const QString& prefix) -> int64_t { return prefix == "lift_" ? 7 : 1; });
  view->refreshCacheSizes();
  ASSERT_TRUE(testenv::processEventsUntil([&] { return changes == 2; }));
  EXPECT_EQ(view->liftBytes(), 7);
  EXPECT_EQ(view->convBytes(), 3);
  release = true;
  // Besides bringing in the late result, this wait keeps the local flag alive for as long as a
  // worker still reads it.
  ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60000));
  QCoreApplication::processEvents();  // the slow result, posted before its job ended
  // The count matters as much as the sizes: an outdated result must not even send the signal.
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(view->liftBytes(), 7);
}

}  // namespace preferences_view_test
