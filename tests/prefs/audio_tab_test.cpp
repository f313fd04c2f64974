// The audio tab: device and buffer pickers, the live tap, the loudness rows,
// the lift switch behind its alert, and the two cache rows over real files.
#include "core/player_cache_size.h"
#include "core/settings_mirrors.h"
#include "mixer/output_engine.h"
#include "prefs_view_fixture.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace audio_tab_test {
namespace {

// Drives the audio tab of the preferences view through its real widgets, then compares what the
// labels show, what the preferences hold and what reaches the mixer. The fixture fills the global
// device list, lets the shared preferences fixture set up, and opens the tab; a derived fixture
// only supplies devices beforehand. Tests act by key press or mouse click and call settle() before
// looking at widgets that follow a change. The cache test works on real files under the player's
// cache root, which is removed after every test.
constexpr int kAudioTab = 3;

struct AudioTabTest : PrefsViewFixture {
  void SetUp() override {
    // The list must be in place before the base fixture sets up, so that nothing it creates reads
    // an outdated one.
    outputDeviceList = devices;
    PrefsViewFixture::SetUp();
    showTab(kAudioTab);
  }
  void TearDown() override {
    PrefsViewFixture::TearDown();
    // The device list and the hook are globals that outlive the fixture, and the hook may hold a
    // lambda that refers to a finished test's local variables, so both are emptied for the next
    // test.
    outputDeviceList.clear();
    switchOutputDeviceHook.clear();
    QDir(playerCacheRoot()).removeRecursively();
  }
  // The sizes the rows show once the window's measurement has come back.
  void measure() {
    // The sizes come back through a signal. The connection is made before the refresh, so even an
    // immediate answer is caught, and it is dropped again because the lambda refers to this local
    // flag.
    bool done = false;
    const auto connection = QObject::connect(view.get(), &PreferencesView::cacheSizesChanged, [&] { done = true; });
    view->refreshCacheSizes();
    ASSERT_TRUE(testenv::processEventsUntil([&] { return done; }));
    QObject::disconnect(connection);
    settle();
  }
  // isVisibleTo asks whether the row would show if the view did, so the answer does not depend on
  // a window being on screen.
  bool rowShown(const QString& name) { return find<QWidget>(name)->isVisibleTo(view.get()); }

  std::vector<TALVENOutputDevice> devices;
};

struct AudioTabWithDevices : AudioTabTest {
  void SetUp() override {
    // Ids 7 and 12 share a name on purpose. The picker works by name, so it offers three entries:
    // the system default, Studio Out and Desk.
    devices = {{7, "Studio Out"}, {9, "Desk"}, {12, "Studio Out"}};
    AudioTabTest::SetUp();
  }
};

}  // namespace

TEST_F(AudioTabTest, AnEmptyDeviceListOffersOnlyTheSystemDefault) {
  auto* picker = find<QComboBox>("prefs_output_device");
  ASSERT_EQ(picker->count(), 1);
  EXPECT_EQ(picker->itemText(0), "System default");
  EXPECT_EQ(picker->currentIndex(), 0);
}

TEST_F(AudioTabWithDevices, ADeviceIsChosenByNameAndReachesTheMixer) {
  QStringList switched;
  switchOutputDeviceHook.fill([&](const QString& name) { switched << name; });
  auto* picker = find<QComboBox>("prefs_output_device");
  // A name two devices share is offered once.
  ASSERT_EQ(picker->count(), 3);
  // (The keys pass the entries before it: each of them is a choice too.)
  choose("prefs_output_device", "Desk");
  ASSERT_FALSE(switched.isEmpty());
  // Only the last call is compared, because stepping through the list by key also switches to the
  // entries passed on the way.
  EXPECT_EQ(switched.last(), "Desk");
  choose("prefs_output_device", "Studio Out");
  EXPECT_EQ(switched.last(), "Studio Out");
  EXPECT_EQ(jq(".output_device"), "\"Studio Out\"");
  choose("prefs_output_device", "System default");
  EXPECT_EQ(jq(".output_device"), "\"\"");
  // A device no longer present leaves the picker without a selection.
  prefs->setOutputDevice("Gone");
  settle();
  // The missing device is not silently replaced by the system default, which would be index 0.
  EXPECT_EQ(picker->currentIndex(), -1);
}

TEST_F(AudioTabTest, TheBufferHintShowsTheLatencyAtOnce) {
  auto* hint = find<QLabel>("prefs_buffer_hint");
  const struct {
    const char* frames;
    const char* ms;
  } cases[] = {{"256", "5.3"}, {"512", "10.7"}, {"1024", "21.3"}, {"2048", "42.7"}};
  // The expected figures are the frame count at 48 kHz: 512 / 48 = 10.67, shown as 10.7 ms.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frames);
    choose("prefs_buffer", c.frames);
    EXPECT_TRUE(hint->text().startsWith(QString::fromLatin1(c.ms) + " ms")) << hint->text().toStdString();
    EXPECT_EQ(jq(".playback_buffer"), std::string("\"") + c.frames + "\"");
  }
}

TEST_F(AudioTabTest, AnUnreadableBufferShowsTheShortLatencyWhileTheMixerTakesTheLongBuffer) {
  // Writing the file directly brings in a value the picker could never produce.
  QFile file(TALVENPrefs::fileURL());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"({"playback_buffer": "abc"})");
  file.close();
  ASSERT_TRUE(prefs->load(TALVENPrefs::fileURL()));
  settle();
  // The two fallbacks differ: the hint shows the figure for 512 frames, while the mixer takes
  // 2048. The picker selects nothing, as "abc" matches none of its entries.
  EXPECT_TRUE(find<QLabel>("prefs_buffer_hint")->text().startsWith("10.7 ms"));
  EXPECT_EQ(playbackBufferFrames.load(), 2048u);
  EXPECT_EQ(find<QComboBox>("prefs_buffer")->currentIndex(), -1);
}

TEST_F(AudioTabTest, LiveTapOpensItsWindow) {
  QTest::mouseClick(find<QPushButton>("prefs_livetap_open"), Qt::LeftButton);
  EXPECT_EQ(opened, QStringList({"liveTap"}));
}

TEST_F(AudioTabTest, TheLiftSwitchAsksFirstAndACancelLeavesItOffAndUnsaved) {
  // Saving first gives a file to compare with, so a cancel that wrote anything at all would show
  // in the bytes.
  prefs->save(TALVENPrefs::fileURL());
  const QByteArray before = bytesOf(TALVENPrefs::fileURL());
  // Answers are button indexes: 1 cancels here, and 0 further down confirms.
  dialogs.alertAnswers = {1};
  tick("prefs_lift_auto");
  settle();
  ASSERT_EQ(dialogs.alertsShown.size(), 1u);
  EXPECT_EQ(dialogs.alertsShown[0].style, TALVENAlert::Style::warning);
  EXPECT_EQ(dialogs.alertsShown[0].buttons.size(), 2);
  EXPECT_FALSE(prefs->liftAuto());
  // The click has already ticked the box by the time the alert is answered, so a cancel has to
  // untick it as well.
  EXPECT_FALSE(find<QCheckBox>("prefs_lift_auto")->isChecked());
  EXPECT_EQ(bytesOf(TALVENPrefs::fileURL()), before);
  EXPECT_FALSE(rowShown("prefs_lift_hint"));

  dialogs.alertAnswers = {0};
  tick("prefs_lift_auto");
  settle();
  EXPECT_TRUE(prefs->liftAuto());
  EXPECT_EQ(jq(".lift_auto"), "true");
  EXPECT_TRUE(rowShown("prefs_lift_hint"));
  // Switching off asks nothing.
  tick("prefs_lift_auto");
  settle();
  // The count covers the whole test: one alert for each attempt to switch on, none for switching
  // off.
  EXPECT_EQ(dialogs.alertsShown.size(), 2u);
  EXPECT_EQ(jq(".lift_auto"), "false");
}

TEST_F(AudioTabTest, TheTargetRowShowsOnlyWhileNormalisingAndKeepsItsText) {
  EXPECT_FALSE(rowShown("lufsTargetRow"));
  tick("prefs_lufs_normalize");
  settle();
  ASSERT_TRUE(rowShown("lufsTargetRow"));
  auto* target = find<QLineEdit>("prefs_lufs_target");
  EXPECT_EQ(target->text(), "-14");
  target->setFocus();
  // Selecting everything makes the typed text replace "-14" instead of being added to it; Return
  // then commits the edit.
  target->selectAll();
  QTest::keyClicks(target, "-23");
  QTest::keyClick(target, Qt::Key_Return);
  EXPECT_EQ(jq(".lufs_target"), "\"-23\"");
  tick("prefs_lufs_normalize");
  settle();
  EXPECT_FALSE(rowShown("lufsTargetRow"));
  // Hiding the row leaves the target alone, so it is still there when normalising is switched on
  // again.
  EXPECT_EQ(prefs->lufsTarget(), "-23");
  EXPECT_EQ(jq(".lufs_normalize"), "false");
}

TEST_F(AudioTabTest, CacheRowsOverRealFiles) {
  measure();
  for (const char* size : {"liftCacheSize", "convCacheSize"}) EXPECT_EQ(find<QLabel>(size)->text(), "0 MB");
  for (const char* clear : {"clearLiftCache", "clearConversionCaches"})
    EXPECT_FALSE(find<QPushButton>(clear)->isEnabled());

  // A sparse 1,536 MiB lift entry, a conversion entry, and a link to a large
  // file outside the cache that counts only itself and survives clearing.
  const std::string root = playerCacheRoot().toStdString();
  const std::string outside = testenv::scratchFolder("audio-tab") + "/outside.bin";
  // truncate creates sparse files, so the large sizes take up almost no disk space. The row must
  // therefore go by file length, not by the blocks in use.
  testenv::commandOutput("mkdir -p '" + root + "/lift_x' '" + root + "/adm_y' && truncate -s 1536M '" + root +
                         "/lift_x/audio.caf' && truncate -s 3M '" + root + "/adm_y/a.wav' && truncate -s 900M '" +
                         outside + "' && ln -s '" + outside + "' '" + root + "/lift_link'");
  measure();
  // 1536 MiB / 1024 = 1.5 GB. Following the link would add its target's 900 MiB and show about 2.4
  // GB.
  EXPECT_EQ(find<QLabel>("liftCacheSize")->text(), "1.5 GB");
  EXPECT_EQ(find<QLabel>("convCacheSize")->text(), "3 MB");
  EXPECT_EQ(view->liftBytes(), 1536LL << 20);

  QTest::mouseClick(find<QPushButton>("clearLiftCache"), Qt::LeftButton);
  // Clearing finishes some time after the click, so the test keeps the event loop running until
  // the measured size drops to zero.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return view->liftBytes() == 0; }));
  settle();
  EXPECT_EQ(find<QLabel>("liftCacheSize")->text(), "0 MB");
  EXPECT_FALSE(find<QPushButton>("clearLiftCache")->isEnabled());
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(outside)));
  // The link itself must be gone while its target, checked just above, remains. The conversion
  // entry stays too, since each button clears only its own kind.
  EXPECT_FALSE(QFileInfo(QString::fromStdString(root + "/lift_link")).isSymLink());
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(root + "/adm_y")));

  QTest::mouseClick(find<QPushButton>("clearConversionCaches"), Qt::LeftButton);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return view->convBytes() == 0; }));
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(root + "/adm_y")));
  // This file lies outside the cache root, so the removal in TearDown does not reach it.
  QFile::remove(QString::fromStdString(outside));
}

}  // namespace audio_tab_test
