// The array recorder window by real clicks and keys, on the JACK test server
// with players of 2, 4, 8 and 25 outputs as devices: the widest device chosen
// and its array detected, the header's channel check, the meter strip, the
// clip latch and its clearing, takes started by Return and stopped by Escape
// with their files (ffprobe), the prefix check, the free space, closing during
// a take, the hand-off to the array import window, write errors in the status,
// and a take of the recorder pane that this window never ends (nor the reverse).
#include "array_fixture.h"

#include "app/meter_bar.h"
#include "app/theme_manager.h"
#include "arrays/array_meter_strip.h"
#include "arrays/array_recorder_model.h"
#include "arrays/array_recorder_view.h"
#include "core/pending_array_import.h"
#include "export/transform_styles.h"
#include "live/capture_devices.h"
#include "live/live_services_fixture.h"
#include "live/rip_consent.h"
#include "live/ripper_engine.h"
#include "live/ripper_model.h"
#include "live/rip_fixture.h"
#include "support/file_size_limit.h"
#include "support/jack_test_server.h"
#include "support/jack_tone_player.h"
#include "support/scripted_dialogs.h"
#include "support/strings_bundle.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <optional>
#include <set>

namespace array_recorder_test {

namespace fs = std::filesystem;

namespace {

using arraytest::q;

template <typename T>
T* part(const QWidget& view, const char* name) {
  T* found = view.findChild<T*>(QLatin1String(name));
  EXPECT_TRUE(found) << name;
  return found;
}

// Chooses the row of a picker that shows the text, by a click in its popup.
void choose(QComboBox* picker, const QString& text) {
  const int index = picker->findText(text);
  ASSERT_GE(index, 0) << text.toStdString();
  picker->showPopup();
  QAbstractItemView* list = picker->view();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(index, 0)).center());
  picker->hidePopup();
  ASSERT_EQ(picker->currentIndex(), index);
  // The closed popup leaves the window inactive offscreen; the user's window is active again.
  picker->window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(picker->window()));
}

QString fresh(const std::string& name) {
  const std::string folder = testenv::scratchFolder("array-recorder") + "/" + name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return q(folder);
}

std::set<std::string> filesIn(const QString& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.toStdString())) names.insert(entry.path().filename().string());
  return names;
}

// The status of a take without losses, or, where the server found a cycle
// late meanwhile (a busy machine), the same with what it rightly adds of that.
bool withoutLosses(const QString& status, const QString& plain, const JackTonePlayer& watch) {
  const QString late = QStringLiteral("Dropouts: ");
  const bool addedLate = status.startsWith(plain + QStringLiteral("  ·  ") + late) || status.startsWith(late);
  return status == plain || (watch.lateCycles() > 0 && addedLate);
}

// Channels of constant levels, each this long.
JackTonePlayer::Planes constant(std::vector<float> levels, double seconds) {
  JackTonePlayer::Planes planes;
  for (const float level : levels) planes.emplace_back(size_t(seconds * 48'000), level);
  return planes;
}

// The recorder window shown as the program shows it, with the English texts,
// scripted folder panels and the hand-off's delay and opened windows kept.
class ArrayRecorder : public arraytest::LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(dialogs));
  }
  void TearDown() override {
    setTalvenDialogs(nullptr);
    pendingArrayImport.reset();
    LibraryTest::TearDown();
  }

  std::unique_ptr<ArrayRecorderView> show() {
    auto view = std::make_unique<ArrayRecorderView>(
        std::make_unique<ArrayRecorderModel>([this](const QString& id) { opened.push_back(id); }));
    view->model().later = [this](int delayMs, std::function<void()> call) { delayed.emplace_back(delayMs, std::move(call)); };
    view->resize(1000, 600);
    view->show();
    view->activateWindow();  // the record button's keys are the window's shortcuts
    EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
    return view;
  }
  // Presses a key of the record button: a button's shortcut clicks it a moment
  // later (its pressed look shows meanwhile).
  static void press(ArrayRecorderView& view, Qt::Key key) {
    QTest::keyClick(&view, key);
    QTest::qWait(300);
  }
  // Chooses a folder through the view's folder button.
  void pickFolder(ArrayRecorderView& view, const QString& folder) {
    dialogs.folderAnswers.push_back(folder);
    QTest::mouseClick(part<QPushButton>(view, "pickDir"), Qt::LeftButton);
  }
  // Waits for what the meter ticks bring.
  static bool ticked(const std::function<bool()>& done) { return testenv::processEventsUntil(done, 20000); }

  testenv::BundleLanguage english{QStringLiteral("en")};
  ScriptedDialogs::Script dialogs;
  std::vector<QString> opened;
  std::vector<std::pair<int, std::function<void()>>> delayed;
};

}  // namespace

TEST(ArrayRecorderRules, ElapsedTextAndTheStripsBars) {
  for (const auto& [seconds, text] : {std::pair{0.0, "00:00.0"}, {59.99, "00:59.9"}, {125.46, "02:05.4"},
                                      {3600.0, "60:00.0"}})
    EXPECT_EQ(ArrayRecorderModel::elapsedText(seconds), text) << seconds;

  // The bars share the strip's width (600 − 24) within 6 … 22; numbers up to 24 channels.
  ArrayMeterStrip strip;
  strip.resize(600, 200);
  strip.show();
  for (const auto& [channels, width, numbered] : {std::tuple{0, 22, 1}, {8, 22, 8}, {24, 21, 24}, {25, 20, 0},
                                                  {64, 6, 0}}) {
    strip.setLevels(std::vector<float>(size_t(channels), 0.5f), {});
    QCoreApplication::processEvents();
    ASSERT_EQ(strip.bars().size(), size_t(std::max(channels, 1))) << channels;
    EXPECT_EQ(strip.bars().front()->width(), width) << channels;
    EXPECT_EQ(ArrayMeterStrip::barWidth(600, std::max(channels, 1)), width) << channels;
    ASSERT_EQ(strip.numbers().size(), size_t(numbered)) << channels;
    if (numbered > 0) {
      EXPECT_EQ(strip.numbers().back()->text(), QString::number(numbered));
    }
  }
}

// Outside the JACK test server no device is listed.
TEST_F(ArrayRecorder, WithoutADeviceTheHeaderAsksForOneAndOneEmptyBarShows) {
  const auto view = show();
  ArrayRecorderModel& m = view->model();
  EXPECT_FALSE(m.device());
  EXPECT_EQ(part<QLabel>(*view, "headerStatus")->text(), "Pick an input device.");
  auto* devices = part<QComboBox>(*view, "devicePicker");
  ASSERT_EQ(devices->count(), 1);
  EXPECT_EQ(devices->currentText(), "No device");
  EXPECT_EQ(view->findChild<ArrayMeterStrip*>()->bars().size(), 1u);
  EXPECT_EQ(part<MiddleElidedLabel>(*view, "dir")->fullText(), "No folder chosen");
  auto* record = part<QPushButton>(*view, "record");
  EXPECT_FALSE(record->isEnabled());
  pickFolder(*view, fresh("no-device"));
  EXPECT_EQ(part<MiddleElidedLabel>(*view, "dir")->fullText(), "no-device");
  EXPECT_FALSE(record->isEnabled()) << "a folder without a device records nothing";
  press(*view, Qt::Key_Return);
  EXPECT_FALSE(m.recording());
}

TEST_F(ArrayRecorder, TheWidestDeviceIsChosenItsArrayDetectedAndClipsLatch) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  JackTonePlayer two("Two", 2), eight("Eight", 8), wide("Wide", 25);
  ASSERT_TRUE(two.ok() && eight.ok() && wide.ok());
  const auto view = show();
  ArrayRecorderModel& m = view->model();
  auto* devices = part<QComboBox>(*view, "devicePicker");
  auto* arrays = part<QComboBox>(*view, "arrayPicker");
  auto* header = part<QLabel>(*view, "headerStatus");
  const auto* strip = view->findChild<ArrayMeterStrip*>();

  // Eight channels over the server's own two and the player's two.
  EXPECT_EQ(devices->itemText(0), "No device");
  EXPECT_EQ(devices->currentText(), "Eight · 8 ch");
  EXPECT_EQ(m.array().id, "spatialmic");
  EXPECT_EQ(arrays->currentText(), "Voyage Audio Spatial Mic");
  EXPECT_EQ(header->text(), "Ready: 8 channels, one file per channel.");
  EXPECT_EQ(strip->bars().size(), 8u);
  EXPECT_EQ(strip->numbers().size(), 8u);
  EXPECT_TRUE(RipperEngine::shared().monitoring());
  EXPECT_EQ(RipperEngine::shared().owner(), ArrayRecorderModel::owner);

  // A hand-picked array of another count is only reported; another device replaces it.
  choose(arrays, QStringLiteral("ZYLIA ZM-1 / ZM-1S"));
  EXPECT_EQ(header->text(), "The device has 8 channels, the array 19.");
  choose(devices, QStringLiteral("Wide · 25 ch"));
  EXPECT_EQ(m.array().id, "generic_25");
  EXPECT_EQ(arrays->currentText(), "Generic array") << "the generic array joins the picker";
  EXPECT_EQ(header->text(), "Ready: 25 channels, one file per channel.");
  EXPECT_EQ(strip->bars().size(), 25u);
  EXPECT_TRUE(strip->numbers().empty());
  choose(devices, QStringLiteral("No device"));
  EXPECT_EQ(header->text(), "Pick an input device.");
  EXPECT_EQ(strip->bars().size(), 1u);
  EXPECT_FALSE(RipperEngine::shared().monitoring());

  // The window's latch holds from 0.99 on, not below; clearing empties the held peaks.
  choose(devices, QStringLiteral("Eight · 8 ch"));
  auto* clear = part<QPushButton>(*view, "clearClip");
  eight.play(constant({0, 0, 0.989f, 0, 0, 0, 0, 0}, 0.5));
  ASSERT_TRUE(ticked([&] { return m.peaks().size() == 8 && m.peaks()[2] == 0.989f; }));
  ASSERT_TRUE(testenv::processEventsUntil([&] { return eight.finished(); }));
  EXPECT_FALSE(m.clipped());
  EXPECT_FALSE(clear->isVisible());
  eight.play(constant({0, 0, 0, 0, 0, 0.99f, 0, 0}, 0.5));
  ASSERT_TRUE(ticked([&] { return m.clipped(); }));
  EXPECT_TRUE(clear->isVisible());
  EXPECT_EQ(m.peaks()[2], 0.989f) << "peaks hold";
  ASSERT_TRUE(testenv::processEventsUntil(
      [&] { return eight.finished() && m.levels().size() == 8 && m.levels()[5] == 0.0f; }));
  QTest::mouseClick(clear, Qt::LeftButton);
  EXPECT_FALSE(m.clipped());
  EXPECT_FALSE(clear->isVisible());
  EXPECT_EQ(m.peaks(), std::vector<float>(8, 0.0f));
}

TEST_F(ArrayRecorder, TakesWriteOneMonoFilePerChannelAndHandOverTheLastFolder) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  JackTonePlayer four("Four", 4), eight("Eight", 8);
  ASSERT_TRUE(four.ok() && eight.ok());
  auto view = show();
  ArrayRecorderModel& m = view->model();
  auto* record = part<QPushButton>(*view, "record");
  auto* status = part<QLabel>(*view, "status");

  auto* freeSpace = part<QLabel>(*view, "free");
  auto* toImport = part<QPushButton>(*view, "toImport");
  auto* prefix = part<QLineEdit>(*view, "prefix");
  EXPECT_EQ(m.device()->name, "Four");
  EXPECT_EQ(prefix->text(), "take");
  EXPECT_FALSE(record->isEnabled());
  const QString folder = fresh("takes");
  pickFolder(*view, folder);
  EXPECT_TRUE(record->isEnabled());

  // The free space of the folder's volume: a warning below 2 GB, hidden at 0,
  // kept when the query fails.
  for (const auto& [bytes, shown, text] : {std::tuple{std::optional<int64_t>(1'500'000'000), true, "1.5 GB free"},
                                           {std::optional<int64_t>(), true, "1.5 GB free"},
                                           {std::optional<int64_t>(0), false, ""}}) {
    m.freeBytes = [bytes](const QString&) { return bytes; };
    QTest::qWait(2 * ArrayRecorderModel::tickMs + 20);
    EXPECT_EQ(freeSpace->isVisible(), shown) << text;
    if (shown) {
      EXPECT_EQ(freeSpace->text(), text);
      EXPECT_EQ(freeSpace->palette().color(QPalette::WindowText), themeColor(QStringLiteral("warn")));
    }
  }

  // Return starts a take of every channel; while it runs the choices are locked.
  press(*view, Qt::Key_Return);
  ASSERT_TRUE(m.recording()) << m.status().toStdString();
  EXPECT_TRUE(withoutLosses(status->text(), "Recording…", four)) << status->text().toStdString();
  EXPECT_EQ(record->text(), "Stop");
  for (const char* name : {"devicePicker", "arrayPicker", "pickDir", "prefix"})
    EXPECT_FALSE(part<QWidget>(*view, name)->isEnabled()) << name;
  EXPECT_FALSE(part<QToolButton>(*view, "refresh")->isEnabled());
  EXPECT_TRUE(part<QToolButton>(*view, "editArrays")->isEnabled());
  EXPECT_FALSE(toImport->isVisible());
  ASSERT_TRUE(ticked([&] { return m.elapsed() >= 0.3; }));
  EXPECT_EQ(part<QLabel>(*view, "elapsed")->text(), ArrayRecorderModel::elapsedText(m.elapsed()));
  press(*view, Qt::Key_Escape);
  EXPECT_FALSE(m.recording());
  EXPECT_TRUE(withoutLosses(status->text(), "Saved: 4 channel files.", four)) << status->text().toStdString();
  EXPECT_TRUE(toImport->isVisible());
  EXPECT_EQ(filesIn(folder), (std::set<std::string>{"take_01.wav", "take_02.wav", "take_03.wav", "take_04.wav"}));
  for (const std::string& name : filesIn(folder))
    EXPECT_EQ(riptest::probed(folder.toStdString() + "/" + name), "pcm_s24le 48000 1 ") << name;

  // An array of four on eight channels: reported, and the take still runs; no prefix names files "_NN".
  QTest::mouseClick(prefix, Qt::LeftButton);
  QTest::keyClick(prefix, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(prefix, Qt::Key_Backspace);
  EXPECT_EQ(m.prefix(), "");
  choose(part<QComboBox>(*view, "devicePicker"), QStringLiteral("Eight · 8 ch"));
  choose(part<QComboBox>(*view, "arrayPicker"), QStringLiteral("Tetrahedral A-format"));
  EXPECT_EQ(part<QLabel>(*view, "headerStatus")->text(), "The device has 8 channels, the array 4.");
  press(*view, Qt::Key_Return);
  ASSERT_TRUE(m.recording()) << m.status().toStdString();
  QTest::qWait(200);
  press(*view, Qt::Key_Escape);
  EXPECT_TRUE(withoutLosses(status->text(), "Saved: 8 channel files.", four)) << status->text().toStdString();
  for (int c = 1; c <= 8; ++c) EXPECT_TRUE(filesIn(folder).count("_0" + std::to_string(c) + ".wav")) << c;

  // A prefix that leaves the folder is refused, and the meters go on.
  QTest::keyClicks(prefix, QStringLiteral("../escaped"));
  press(*view, Qt::Key_Return);
  EXPECT_FALSE(m.recording());
  EXPECT_EQ(status->text(), "Recording failed: bad prefix");
  EXPECT_TRUE(RipperEngine::shared().monitoring());
  EXPECT_FALSE(fs::exists(fs::path(folder.toStdString()).parent_path() / "escaped_01.wav"));

  // The hand-off passes the folder chosen last and the array, closes the
  // window and opens the import window a moment later.
  const QString later = fresh("chosen-later");
  pickFolder(*view, later);
  QTest::mouseClick(toImport, Qt::LeftButton);
  EXPECT_FALSE(view->isVisible());
  EXPECT_FALSE(RipperEngine::shared().monitoring());
  ASSERT_TRUE(pendingArrayImport);
  EXPECT_EQ(pendingArrayImport->folder, later);
  EXPECT_EQ(pendingArrayImport->array->id, "aformat_tetra");
  EXPECT_TRUE(opened.empty());
  ASSERT_EQ(delayed.size(), 1u);
  EXPECT_EQ(delayed[0].first, 200);
  delayed[0].second();
  EXPECT_EQ(opened, std::vector<QString>{QStringLiteral("arrayImport")});

  // Closing the window during a take ends the take with whole files.
  view = show();
  const QString closed = fresh("closed");
  pickFolder(*view, closed);
  press(*view, Qt::Key_Return);
  ASSERT_TRUE(view->model().recording());
  QTest::qWait(200);
  QTest::mouseClick(part<QPushButton>(*view, "close"), Qt::LeftButton);
  EXPECT_FALSE(RipperEngine::shared().recording());
  EXPECT_FALSE(RipperEngine::shared().monitoring());
  EXPECT_EQ(riptest::probed(closed.toStdString() + "/take_04.wav"), "pcm_s24le 48000 1 ");
}

// A take that lost blocks says so in the status while it runs and after it
// ended: write errors (the disk refuses the take halfway, by a file size
// limit), and late cycles, which may cost each channel file a period at
// another frame, breaking the timing between capsules the placement relies on.
TEST_F(ArrayRecorder, LossesOfATakeShowInTheStatus) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  const struct {
    const char* folder;
    bool diskFull;  // else a cycle comes late
    std::string shown;
  } cases[] = {{"full", true, "Write errors: "}, {"late", false, "Dropouts: the audio came late "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    JackTonePlayer four("Four", 4);
    ASSERT_TRUE(four.ok());
    const auto view = show();
    ArrayRecorderModel& m = view->model();
    pickFolder(*view, fresh(c.folder));
    {
      // About 1.4 s of 24-bit mono at 48 kHz fits in each file.
      std::optional<testenv::FileSizeLimit> limit;
      if (c.diskFull) limit.emplace(200'000);
      press(*view, Qt::Key_Return);
      ASSERT_TRUE(m.recording()) << m.status().toStdString();
      if (!c.diskFull) {
        four.play(constant({0.1f, 0.2f, 0.3f, 0.4f}, 1.0));
        four.stallNextCycle(std::chrono::milliseconds(300));
      }
      ASSERT_TRUE(ticked([&] { return m.status().startsWith(QString::fromStdString(c.shown)); }))
          << m.status().toStdString();
      EXPECT_EQ(part<QLabel>(*view, "status")->text(), m.status());
      press(*view, Qt::Key_Escape);
    }
    EXPECT_TRUE(m.status().startsWith(QString::fromStdString("Saved: 4 channel files.  ·  " + c.shown)))
        << m.status().toStdString();
  }
}

// The shared recorder refuses to end another window's take: the recorder
// pane's take outlives this window's opening, device change and closing, and
// this window's take outlives the pane's.
TEST_F(ArrayRecorder, ARecorderPaneTakeSurvivesThisWindowAndTheReverse) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  JackTonePlayer pair("Pair", 2), eight("Eight", 8);
  ASSERT_TRUE(pair.ok() && eight.ok());
  RipperEngine& engine = RipperEngine::shared();
  ripCaptureAccessRequest.fill([](const std::function<void(bool)>& answer) { answer(true); });
  TALVENRipConsent::shared().setAccepted(true);
  {
    RipperModel pane(livetest::programLiveServices());
    pane.paneAppeared();
    pane.chooseDevice(TALVENCaptureDevices::shared().idForClient("Pair"));
    pane.toggleArm(false, 0);
    pane.setOutDir(fresh("pane"));
    pane.requestRecording();
    ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.isRec(); }, 20000)) << pane.status().toStdString();

    auto view = show();
    ArrayRecorderModel& m = view->model();
    EXPECT_EQ(m.device()->name, "Eight");
    choose(part<QComboBox>(*view, "devicePicker"), QStringLiteral("Pair · 2 ch"));
    pickFolder(*view, fresh("refused"));
    press(*view, Qt::Key_Return);
    EXPECT_FALSE(m.recording());
    EXPECT_EQ(m.status(), "Recording failed: already running");
    QTest::mouseClick(part<QPushButton>(*view, "close"), Qt::LeftButton);
    view.reset();
    EXPECT_TRUE(pane.isRec());
    EXPECT_TRUE(engine.recording());
    EXPECT_EQ(engine.owner(), RipperModel::owner);
    pane.stopRecording();
    pane.paneDisappeared();
  }

  auto view = show();
  ArrayRecorderModel& m = view->model();
  const QString folder = fresh("ours");
  pickFolder(*view, folder);
  press(*view, Qt::Key_Return);
  ASSERT_TRUE(m.recording()) << m.status().toStdString();
  {
    RipperModel pane(livetest::programLiveServices());
    pane.paneAppeared();
    pane.paneDisappeared();
  }
  EXPECT_TRUE(engine.recording());
  EXPECT_EQ(engine.owner(), ArrayRecorderModel::owner);
  press(*view, Qt::Key_Escape);
  EXPECT_TRUE(withoutLosses(m.status(), "Saved: 8 channel files.", eight)) << m.status().toStdString();
  EXPECT_EQ(filesIn(folder).size(), 8u);
  ripCaptureAccessRequest.clear();
  TALVENRipConsent::shared().setAccepted(false);
}

}  // namespace array_recorder_test
