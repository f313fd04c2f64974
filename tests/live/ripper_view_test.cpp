// The recorder pane on the JACK test server, driven by clicks and keys under
// QtTest: the hardware source with its grid and arming, the record button's
// rule, a real take and its files; the program source with its picker and
// mute; the duo source with its arming and labels; a denied capture; hiding
// the pane during a take.
#include "core/dialogs.h"
#include "inspector/inspector_rows.h"
#include "live/capture_devices.h"
#include "live/process_tap.h"
#include "live/rip_channel_tile.h"
#include "live/rip_consent.h"
#include "live/rip_consent_card.h"
#include "live/ripper_engine.h"
#include "live/ripper_model.h"
#include "live/ripper_view.h"
#include "live_services_fixture.h"
#include "rip_fixture.h"
#include "support/jack_test_server.h"
#include "support/jack_tone_player.h"
#include "support/log_capture.h"
#include "support/scripted_dialogs.h"
#include "support/strings_bundle.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>

namespace ripper_view_test {

namespace fs = std::filesystem;

namespace {

// Looks the id up by JACK client name at the moment of the call, so a test names a device by the
// name it gave its player and never holds an id of its own.
uint32_t idOf(const std::string& client) { return TALVENCaptureDevices::shared().idForClient(client); }

// A fresh pane's surroundings: no consent yet, scripted folder panels, and a
// capture access that answers as told (through the same hook the program fills).
struct PaneSetup {
  // Tests queue a folder here after the setup is built, right before the click that opens the
  // panel, so the installed dialogs have to see entries added later.
  ScriptedDialogs::Script dialogs;
  // Read at each capture request, not once at the start: a test may flip it between two presses of
  // the record button and get a refusal first and a take second.
  bool grant = true;
  // Consent, dialogs and the access hook are shared by the whole process, so each test builds this
  // before its view. Declared first, it is also destroyed after the view, which therefore never
  // runs without its scripted surroundings.
  PaneSetup() {
    TALVENRipConsent::shared().setAccepted(false);
    TALVENRipConsent::shared().setDuoAccepted(false);
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(dialogs));
    // The hook keeps a pointer to this object and answers within the call itself. The destructor
    // has to clear it before the object goes.
    ripCaptureAccessRequest.fill([this](const std::function<void(bool)>& answer) { answer(grant); });
  }
  // Undoes the shared state in place of the view: a tap is held by a process-wide object and would
  // otherwise still be running when the next test starts.
  ~PaneSetup() {
    ripCaptureAccessRequest.clear();
    setTalvenDialogs(nullptr);
    TALVENProcessTap::shared().stop();
  }
};

// Finds a child at any depth by object name and type. A miss is recorded as a non-fatal failure
// and still returns null, so a test that goes on to use the pointer asserts on it first. Passing a
// panel instead of the whole view narrows the search to that panel.
template <typename T>
T* part(const QWidget& view, const char* name) {
  T* found = view.findChild<T*>(QLatin1String(name));
  EXPECT_TRUE(found) << name;
  return found;
}

// Chooses the entry tagged `id` from a picker's list, by a click in its popup.
void choose(QComboBox* picker, uint32_t id) {
  // findData gives -1 for an id that isn't listed. The assertion then leaves this helper only; the
  // calling test runs on with the picker unchanged.
  const int index = picker->findData(id);
  ASSERT_GE(index, 0) << id;
  // The popup has to be open before the row is measured, since the list gets its geometry when it
  // is shown.
  picker->showPopup();
  QAbstractItemView* list = picker->view();
  // visualRect answers in the viewport's coordinates, which is why the click below goes to the
  // viewport and not to the list itself.
  const QRect row = list->visualRect(list->model()->index(index, 0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
  picker->hidePopup();
  ASSERT_EQ(picker->currentIndex(), index);
}

// Clicks the real segment, so the pane's own handlers run and not just the model's setter.
void clickSegment(const QWidget& view, const char* bar, const char* tag) {
  auto* segments = part<InspectorSegments>(view, bar);
  ASSERT_TRUE(segments && segments->segment(QLatin1String(tag)));
  QTest::mouseClick(segments->segment(QLatin1String(tag)), Qt::LeftButton);
}

// The channel counts from zero while the tile's label counts from one: channel 0 is the tile "1".
// A click toggles the arming. The tiles are fetched anew on each call because choosing another
// device replaces them.
void clickTile(RipperView& view, size_t channel) {
  ASSERT_LT(channel, view.tiles().size());
  QTest::mouseClick(view.tiles()[channel], Qt::LeftButton);
}

// Starts from an empty folder, so a file found after a take can't stem from an earlier run.
// Everything under the name is deleted: it must be a non-empty name that belongs to the test
// alone.
QString folderFor(const std::string& name) {
  const std::string folder = QDir::homePath().toStdString() + "/Music/" + name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return QString::fromStdString(folder);
}

// One button starts and stops. A start completes later, so callers wait for isRec(); a stop is
// complete when the click returns. On a disabled button the click does nothing.
void pressRecord(RipperView& view) { QTest::mouseClick(view.findChild<QPushButton*>("record"), Qt::LeftButton); }

}  // namespace

// Fulfils the record rule one condition at a time and checks the button after each, then records,
// compares the files with what was played, and ends with the limit of 16 armed channels.
TEST(RipperView, AHardwareTakeFromArmingToItsFiles) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  // Twelve channels fill one row of the grid and half of the next; twenty are enough to go past
  // the limit of 16.
  JackTonePlayer toneA("ToneA", 12), toneB("ToneB", 20);
  ASSERT_TRUE(toneA.ok() && toneB.ok());
  PaneSetup setup;
  LogCapture log;
  RipperView view(std::make_unique<RipperModel>(livetest::programLiveServices()));
  view.resize(900, 900);
  view.show();
  // Active and not merely exposed, because the prefix field can take the keyboard focus only in
  // the active window.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  RipperModel& m = view.model();
  auto* picker = part<QComboBox>(view, "hwDevice");
  auto* record = part<QPushButton>(view, "record");
  ASSERT_TRUE(picker && record);
  // Nothing picked yet: the first device shown serves, and the monitor meters it.
  ASSERT_GE(picker->count(), 3);
  // The first device is read from the model and not assumed to be a player, as the list has at
  // least one entry besides the two.
  EXPECT_EQ(picker->currentData().toUInt(), m.mgr().devices().front().id);
  EXPECT_TRUE(RipperEngine::shared().monitoring());
  EXPECT_EQ(view.tiles().size(), size_t(m.mgr().devices().front().channels));

  choose(picker, idOf("ToneA"));
  EXPECT_EQ(picker->currentText(), "ToneA  ·  12 ch");
  ASSERT_EQ(view.tiles().size(), 12u);
  QCoreApplication::processEvents();  // the grid's layout places the new tiles
  // Eight tiles a row, then four.
  EXPECT_EQ(view.tiles()[7]->y(), view.tiles()[0]->y());
  // Index 8 is the ninth channel, the first of the second row: 12 channels make 8 + 4.
  EXPECT_GT(view.tiles()[8]->y(), view.tiles()[0]->y());
  EXPECT_EQ(view.tiles()[11]->y(), view.tiles()[8]->y());
  EXPECT_EQ(view.tiles()[8]->x(), view.tiles()[0]->x());
  EXPECT_EQ(view.tiles()[0]->text(), "1");
  // Plain channel numbers are set at 12 pixels; the worded labels of the duo source get 9.
  EXPECT_EQ(view.tiles()[0]->font().pixelSize(), 12);

  // The record rule: armed channels, a folder, the consent.
  EXPECT_EQ(record->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+R")));
  EXPECT_FALSE(record->isEnabled());
  // Armed out of order on purpose: the set sorts itself, so the order of the clicks leaves no
  // trace in it.
  clickTile(view, 2);
  clickTile(view, 0);
  EXPECT_EQ(m.armed(), (std::set<int64_t>{0, 2}));
  EXPECT_TRUE(view.tiles()[2]->armed());
  EXPECT_TRUE(view.tiles()[2]->font().bold());
  EXPECT_FALSE(record->isEnabled());
  const QString folder = folderFor("rip-view-take");
  // The answer has to be queued before the click, because the panel is opened and answered while
  // the click is handled.
  setup.dialogs.folderAnswers.push_back(folder);
  QTest::mouseClick(part<QPushButton>(view, "outPick"), Qt::LeftButton);
  EXPECT_EQ(part<QLabel>(view, "outPath")->toolTip(), folder);
  EXPECT_FALSE(record->isEnabled()) << "no consent yet";
  auto* consent = part<RipConsentCard>(view, "ripConsent");
  ASSERT_TRUE(consent);
  EXPECT_EQ(consent->shield()->property("symbol").toString(), "exclamationmark.shield");
  QTest::mouseClick(consent->agree(), Qt::LeftButton);
  EXPECT_TRUE(TALVENRipConsent::shared().accepted());
  EXPECT_FALSE(consent->agree()->isVisible());
  EXPECT_EQ(consent->shield()->property("symbol").toString(), "checkmark.shield");
  EXPECT_TRUE(record->isEnabled());

  // An empty prefix records under "take".
  auto* prefix = part<QLineEdit>(view, "prefix");
  prefix->setFocus();
  // Emptied by keys, as a user would do it, so the change has to travel from the field to the
  // model.
  QTest::keyClick(prefix, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(prefix, Qt::Key_Backspace);
  EXPECT_EQ(m.prefix(), "");

  pressRecord(view);
  // The start is asynchronous. The 20 seconds are an upper bound; the wait ends as soon as the
  // take runs.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return m.isRec(); }, 20000)) << m.status().toStdString();
  EXPECT_TRUE(RipperEngine::shared().recording());
  // With no BundleLanguage in place the labels come out as their string keys, so this test
  // compares keys.
  EXPECT_EQ(record->text(), "rip_stop");
  EXPECT_TRUE(part<QWidget>(view, "dot")->isVisible());
  EXPECT_TRUE(part<QLabel>(view, "chCount")->isVisible());
  EXPECT_FALSE(part<InspectorSegments>(view, "srcMode")->isEnabled());
  EXPECT_FALSE(view.tiles()[0]->isEnabled());
  EXPECT_FALSE(prefix->isEnabled());
  // The source, the tiles and the prefix are locked during a take, but the folder button stays
  // usable.
  EXPECT_TRUE(part<QPushButton>(view, "outPick")->isEnabled());
  // The count in the log is that of the armed channels, 2, not the device's 12.
  EXPECT_TRUE(log.contains("Rip: Aufnahme laeuft — ToneA, 2 Kanaele"));

  constexpr size_t frames = 48'000;
  JackTonePlayer::Planes planes(12, std::vector<float>(frames, 0.0f));
  // Only the two armed channels carry a ramp and the other ten stay silent, so a file written from
  // a silent neighbour would not match.
  planes[0] = riptest::ramp(frames, 0);
  planes[2] = riptest::ramp(frames, 2);
  ASSERT_TRUE(
      riptest::playWhole(toneA, planes, [](const auto& done) { return testenv::processEventsUntil(done, 30000); }));
  // The ramp lasts 48'000 / 48'000 = 1.0 second; an elapsed time above 1.2 makes the take longer
  // than the material.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return m.elapsed() > 1.2; }, 30000));
  EXPECT_FALSE(part<QLabel>(view, "elapsed")->text().isEmpty());
  pressRecord(view);
  // Checked without waiting for events: the stop is done within the click, and the files are read
  // right after it.
  EXPECT_FALSE(m.isRec());
  EXPECT_EQ(record->text(), "rip_record");
  EXPECT_TRUE(m.status().startsWith("rip_done_time")) << m.status().toStdString();
  EXPECT_TRUE(log.contains("Rip: Aufnahme gestoppt nach "));
  EXPECT_TRUE(RipperEngine::shared().monitoring()) << "the monitor runs again";
  for (const int channel : {0, 2}) {
    // Files are numbered by device channel and not by their place among the armed ones: channels 0
    // and 2 give take_01.wav and take_03.wav, with no take_02.wav between them.
    const std::string path = folder.toStdString() + "/take_0" + std::to_string(channel + 1) + ".wav";
    SCOPED_TRACE(path);
    EXPECT_EQ(riptest::rampMismatch(riptest::wav24Samples(path), channel, frames), "");
  }

  // A seventeenth channel is refused.
  choose(picker, idOf("ToneB"));
  EXPECT_TRUE(m.armed().empty());
  // Channels 0 to 15 make exactly 16, the most that can be armed; the next click is the one
  // refused.
  for (size_t c = 0; c < 16; ++c) clickTile(view, c);
  clickTile(view, 16);
  EXPECT_EQ(m.armed().size(), 16u);
  EXPECT_EQ(m.status(), "rip_max16");
  EXPECT_EQ(part<QLabel>(view, "status")->text(), "rip_max16");
  // Disarming channel 3 leaves 15, so channel 16 now finds a place and the count is 16 again.
  clickTile(view, 3);
  clickTile(view, 16);
  EXPECT_EQ(m.armed().size(), 16u);
  EXPECT_TRUE(m.armed().count(16));
}

// The grid has eight columns whatever the count: a device of one channel
// starts at the card's leading edge as one of twelve does, under a title
// wider than its one tile.
TEST(RipperView, FewChannelsStartWhereManyDo) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  JackTonePlayer one("ToneOne", 1), twelve("ToneTwelve", 12);
  ASSERT_TRUE(one.ok() && twelve.ok());
  PaneSetup setup;
  // Real strings instead of keys, so that the card's title has the width it has in the program.
  testenv::BundleLanguage german{QStringLiteral("de")};
  RipperView view(std::make_unique<RipperModel>(livetest::programLiveServices()));
  view.resize(900, 900);
  view.show();
  std::vector<int> lefts;
  for (const char* device : {"ToneTwelve", "ToneOne"}) {
    choose(part<QComboBox>(view, "hwDevice"), idOf(device));
    QCoreApplication::processEvents();  // the grid's layout places the new tiles
    ASSERT_FALSE(view.tiles().empty()) << device;
    // Measured in the view's coordinates: a tile's own x is relative to its parent and would not
    // show that the whole grid had shifted.
    lefts.push_back(view.tiles()[0]->mapTo(&view, QPoint()).x());
  }
  EXPECT_EQ(lefts[1], lefts[0]);
}

TEST(RipperView, TheProgramSourceTapsThePickedProgramAndItsEntryZeroStopsIt) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  JackTonePlayer tone("ToneA", 2);
  ASSERT_TRUE(tone.ok());
  // A connection to a playback port makes the player a program that plays, which is what the
  // source picker offers.
  ASSERT_TRUE(tone.connect(0, "system:playback_1"));
  PaneSetup setup;
  LogCapture log;
  // The live window's tap on the program: the pane leaves another's tap alone.
  ASSERT_EQ(TALVENProcessTap::shared().start(idOf("ToneA"), "ToneA", "unmuted"), "");
  RipperView view(std::make_unique<RipperModel>(livetest::programLiveServices()));
  view.resize(900, 900);
  view.show();
  RipperModel& m = view.model();
  // Entering and leaving the program source must not touch a tap the pane didn't start, so the
  // device id is checked after each switch.
  clickSegment(view, "srcMode", "app");
  EXPECT_EQ(m.srcMode(), "app");
  EXPECT_NE(TALVENProcessTap::shared().deviceID, 0u);
  clickSegment(view, "srcMode", "hw");
  EXPECT_NE(TALVENProcessTap::shared().deviceID, 0u);
  clickSegment(view, "srcMode", "app");
  EXPECT_TRUE(part<QWidget>(view, "appPanel")->isVisible());
  EXPECT_FALSE(part<QWidget>(view, "hwPanel")->isVisible());
  EXPECT_FALSE(part<QWidget>(view, "channelCard")->isVisible()) << "no program tapped yet";
  auto* source = part<QComboBox>(view, "appSource");
  ASSERT_TRUE(source);
  // Entry zero is the prompt and carries the id 0, which is how choose(source, 0) finds it further
  // down.
  EXPECT_EQ(source->itemText(0), "rip_pick_source");
  choose(source, idOf("ToneA"));
  ASSERT_TRUE(m.tapDevice());
  EXPECT_EQ(m.tapDevice()->channels, 2);
  EXPECT_TRUE(log.contains("Rip: Tap auf ToneA — 2 Kanaele"));
  EXPECT_EQ(part<QLabel>(view, "appStatus")->text(), "rip_tap_ready");
  EXPECT_TRUE(RipperEngine::shared().monitoring());
  EXPECT_EQ(view.tiles().size(), 2u);

  // Another mute behaviour taps the program again.
  clickTile(view, 0);
  // The mute behaviour is an argument of the tap's start, so a change means a new tap. The arming
  // made on the old one is dropped with it.
  clickSegment(view, "tapMute", "when_tapped");
  EXPECT_EQ(m.tapMute(), "when_tapped");
  EXPECT_TRUE(m.armed().empty());
  // One line from choosing the program and one from the change of mute: a count of 2 proves that
  // the tap was really made again.
  const auto lines = talvenLogLines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("Rip: Tap auf ToneA") != std::string::npos; }),
            2);
  EXPECT_NE(TALVENProcessTap::shared().deviceID, 0u);

  choose(source, 0);
  EXPECT_EQ(TALVENProcessTap::shared().deviceID, 0u);
  EXPECT_FALSE(m.tapDevice());
  EXPECT_EQ(m.procID(), 0u);
  EXPECT_FALSE(part<QWidget>(view, "channelCard")->isVisible());
  EXPECT_FALSE(RipperEngine::shared().monitoring());
}

TEST(RipperView, TheDuoSourceArmsItsChannelsAndNeedsItsOwnConsent) {
  PaneSetup setup;
  LogCapture log;
  // Shown before the server answers: no device is listed.
  RipperView view(std::make_unique<RipperModel>(livetest::programLiveServices()));
  view.resize(900, 900);
  view.show();
  RipperModel& m = view.model();
  EXPECT_TRUE(part<QLabel>(view, "noDevice")->isVisible());

  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  // Sized for two rigs: 2 + 2 = 4 channels, which all fit, and 8 + 16 = 24, which exceed the
  // limit.
  JackTonePlayer mic("MicSim", 2), tone("ToneA", 2), bigMic("MicBig", 8), bigTone("ToneBig", 16);
  ASSERT_TRUE(mic.ok() && tone.ok() && bigMic.ok() && bigTone.ok());
  ASSERT_TRUE(tone.connect(0, "system:playback_1") && bigTone.connect(0, "system:playback_2"));
  clickSegment(view, "srcMode", "duo");
  EXPECT_TRUE(part<QWidget>(view, "duoPanel")->isVisible());
  EXPECT_FALSE(log.contains("Duo: Geraet abgebaut")) << "switching to the duo source builds and takes down nothing";
  auto* duoMic = part<QComboBox>(view, "duoMic");
  auto* duoSource = part<QComboBox>(view, "duoSource");
  ASSERT_TRUE(duoMic && duoSource);
  // The device list is still the empty one: the microphone is 0.
  choose(duoSource, idOf("ToneA"));
  EXPECT_TRUE(log.contains("Duo: Geraet abgebaut")) << "the rebuild takes down a rig that was never built";
  EXPECT_EQ(m.duoRig().err, "duo_err_nomic");
  EXPECT_EQ(part<QLabel>(view, "duoStatus")->text(), "duo_err_nomic");
  EXPECT_FALSE(part<QWidget>(view, "channelCard")->isVisible());

  auto* duoPanel = part<QWidget>(view, "duoPanel");
  ASSERT_TRUE(duoPanel);
  // Searched within the duo panel, so that a button of the same name elsewhere in the pane can't
  // be hit. The refresh brings in the players started after the pane was shown.
  QTest::mouseClick(part<QPushButton>(*duoPanel, "refresh"), Qt::LeftButton);
  choose(duoMic, idOf("MicSim"));
  choose(duoSource, idOf("ToneA"));
  ASSERT_TRUE(m.duoUsable()) << m.duoRig().err.toStdString();
  // The duo source arms its channels by itself; no tile has been clicked here.
  EXPECT_EQ(m.armed(), (std::set<int64_t>{0, 1, 2, 3}));
  ASSERT_EQ(view.tiles().size(), 4u);
  // The microphone's channels come first, 0 and 1, and the program's follow as 2 and 3, hence the
  // other label on tile 2.
  EXPECT_EQ(view.tiles()[0]->text(), "duo_ch_me_n");
  EXPECT_EQ(view.tiles()[2]->text(), "duo_ch_them");
  EXPECT_EQ(view.tiles()[0]->font().pixelSize(), 9);
  EXPECT_EQ(part<QLabel>(view, "duoStatus")->text(), "duo_ready");

  // The record rule in the duo source wants both consents.
  setup.dialogs.folderAnswers.push_back(folderFor("rip-view-duo"));
  QTest::mouseClick(part<QPushButton>(view, "outPick"), Qt::LeftButton);
  // Set directly, so that the duo consent is the only condition still open and the disabled button
  // can be put down to it.
  TALVENRipConsent::shared().setAccepted(true);
  auto* record = part<QPushButton>(view, "record");
  EXPECT_FALSE(record->isEnabled());
  auto* duoConsent = part<RipConsentCard>(view, "duoConsent");
  QTest::mouseClick(duoConsent->agree(), Qt::LeftButton);
  EXPECT_TRUE(record->isEnabled());

  // 24 channels arm the first 16; a seventeenth is refused.
  choose(duoMic, idOf("MicBig"));
  choose(duoSource, idOf("ToneBig"));
  ASSERT_TRUE(m.duoUsable()) << m.duoRig().err.toStdString();
  ASSERT_EQ(view.tiles().size(), 24u);
  EXPECT_EQ(m.armed().size(), 16u);
  // The set is ordered, so its last element is the highest channel: 16 armed with 15 on top means
  // exactly 0 to 15.
  EXPECT_EQ(*m.armed().rbegin(), 15);
  clickTile(view, 20);
  EXPECT_EQ(m.status(), "rip_max16");
  EXPECT_EQ(m.armed().size(), 16u);

  clickSegment(view, "srcMode", "hw");
  EXPECT_EQ(m.duoRig().deviceID, 0u) << "the duo device exists only in the duo source";
}

TEST(RipperView, ADeniedCaptureSaysSoAndHidingThePaneEndsItsTake) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  JackTonePlayer tone("ToneA", 2);
  ASSERT_TRUE(tone.ok());
  PaneSetup setup;
  // Given before the pane exists, which leaves an armed channel and a folder as the conditions to
  // fulfil by clicks.
  TALVENRipConsent::shared().setAccepted(true);
  RipperView view(std::make_unique<RipperModel>(livetest::programLiveServices()));
  view.resize(900, 900);
  view.show();
  RipperModel& m = view.model();
  choose(part<QComboBox>(view, "hwDevice"), idOf("ToneA"));
  clickTile(view, 1);
  const QString folder = folderFor("rip-view-hide");
  setup.dialogs.folderAnswers.push_back(folder);
  QTest::mouseClick(part<QPushButton>(view, "outPick"), Qt::LeftButton);

  setup.grant = false;
  QTest::mouseClick(part<QPushButton>(view, "record"), Qt::LeftButton);
  // Waits for the status and not for isRec(), which stays false on a refusal.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !m.status().isEmpty(); }, 20000));
  EXPECT_EQ(m.status(), "rip_perm_denied");
  EXPECT_FALSE(m.isRec());
  EXPECT_FALSE(RipperEngine::shared().recording());

  setup.grant = true;
  // The refusal has cost neither the arming nor the folder: the same button is pressed again with
  // nothing else redone.
  QTest::mouseClick(part<QPushButton>(view, "record"), Qt::LeftButton);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return m.isRec(); }, 20000));
  view.hide();
  EXPECT_FALSE(m.isRec());
  // Hiding ends the monitor along with the take, whereas a stop by the button lets the monitor run
  // on.
  EXPECT_FALSE(RipperEngine::shared().recording() || RipperEngine::shared().monitoring());
  EXPECT_TRUE(m.status().startsWith("rip_done_time"));
  // The one armed channel, index 1, becomes a mono 24-bit file at 48 kHz. That it can be probed
  // shows that hiding the pane finished the file as a normal stop does.
  EXPECT_EQ(riptest::probed(folder.toStdString() + "/take_02.wav"), "pcm_s24le 48000 1 ");
}

}  // namespace ripper_view_test
