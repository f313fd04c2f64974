// The array import window over its model: a recording folder listed in name
// order, the array chosen by the file count, the order, remove, drop and
// preview actions by real keys and clicks, the measured rows with their idle
// split, the turn and size, the estimated array's template, and the import's
// staging that runs off the main thread and stops on a shortfall.
#include "array_fixture.h"

#include "arrays/array_import_model.h"
#include "arrays/array_import_rules.h"
#include "app/dark_appearance.h"
#include "app/lang.h"
#include "arrays/array_import_view.h"
#include "core/slots.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "support/log_capture.h"
#include "support/screens.h"
#include "support/scripted_dialogs.h"
#include "support/strings_bundle.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace array_import_test {

namespace {

using arraytest::q;
using arraytest::ScriptedSlotOutput;

// The amplitude of a sine whose RMS level is the given dB.
float sineAt(double rmsDB) { return float(std::sqrt(2.0) * std::pow(10.0, rmsDB / 20)); }

// A folder of mono sines at the RMS levels, ch_01 … ch_nn (in name order).
QString recording(const std::string& name, const std::vector<double>& levelsDB, std::map<int, int> channels = {}) {
  const std::string folder = testenv::scratchFolder("array_import/" + name);
  // Files left by an earlier run under the same name would join the list and change the file count
  // on which the choice of array depends.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  for (size_t i = 0; i < levelsDB.size(); ++i) {
    // The two-digit numbers keep the name order equal to the order of the levels, so row i of the
    // window shows levelsDB[i].
    char file[32];
    std::snprintf(file, sizeof file, "/ch_%02zu.wav", i + 1);
    // The map is keyed by the index from 0, not by the number in the file name: {2, 2} makes
    // ch_03.wav a stereo file. Files not in the map are mono.
    arraytest::monoWav(folder + file, 0.3, sineAt(levelsDB[i]), channels.count(int(i)) ? channels[int(i)] : 1);
  }
  return q(folder);
}

// The same level for all files, so no channel stands out as idle and only the count matters.
QString recording(const std::string& name, int count) {
  return recording(name, std::vector<double>(size_t(count), -20));
}

QString nameOf(const QString& path) { return QFileInfo(path).fileName(); }

// The import window with what it depends on. The order of the members matters: the view comes last
// because its model holds a reference to edit and a callback into opened, so both exist before it
// and outlive it.
struct Window {
  explicit Window(ArrayImportModel::Presets presets = {})
      : view(std::make_unique<ArrayImportModel>(edit, std::move(presets), [this](const QString& id) { opened << id; })) {
    // The scripted dialogs answer from this window's script in place of real panels, which would
    // block the test. A second Window puts its own script in their place.
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
    view.resize(960, 640);
    view.show();
    view.activateWindow();
    // EXPECT rather than ASSERT, since the return inside an ASSERT does not compile in a
    // constructor.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
  }
  // Runs before the members are destroyed, so the dialogs are removed while the script they use
  // still exists. The project slot is global, and a test may have filled it with a callback to its
  // own local variables.
  ~Window() {
    setTalvenDialogs(nullptr);
    onProjectChanged.clear();
  }
  ArrayImportModel& model() { return view.model(); }
  template <class T>
  T* find(const char* name) {
    return view.findChild<T*>(QLatin1String(name));
  }
  QListWidget* list() { return find<QListWidget>("files"); }
  QWidget* row(int i) { return list()->itemWidget(list()->item(i)); }
  QString rowText(int i, const char* name) { return row(i)->findChild<QLabel*>(QLatin1String(name))->text(); }
  // The answer has to be queued before the click, because the button asks for the folder right
  // away.
  void pick(const QString& folder) {
    script.folderAnswers.push_back(folder);
    QTest::mouseClick(find<QPushButton>("pick"), Qt::LeftButton);
  }
  // Waits until the analysis has ended and each listed file has its features. Gives false when the
  // wait runs out, so callers assert on it. An empty list counts as measured as soon as no
  // analysis runs.
  bool measured() {
    return testenv::processEventsUntil([this] {
      return !model().analyzing() && std::all_of(model().files().begin(), model().files().end(),
                                                 [this](const QString& f) { return model().features(f); });
    });
  }

  testenv::BundleLanguage english{QStringLiteral("en")};
  ScriptedDialogs::Script script;
  QStringList opened;
  EditProject edit{makeDetachedEditContext()};
  ArrayImportView view;
};

// Adds nothing to the library fixture. It only gives these tests a suite name of their own; the
// windows are made in the tests, as some need presets or two of them.
class ArrayImport : public arraytest::LibraryTest {};

}  // namespace

TEST_F(ArrayImport, ListsTheFolderAndChoosesTheArrayByItsFileCount) {
  Window w;
  // Without a folder there is nothing to reset or import, and the hint for the empty list shows
  // instead.
  EXPECT_FALSE(w.find<QPushButton>("resetOrder")->isEnabled());
  EXPECT_FALSE(w.find<QPushButton>("import")->isEnabled());
  EXPECT_TRUE(w.find<QLabel>("empty")->isVisible());

  const std::string mixed = testenv::scratchFolder("array_import/mixed");
  std::filesystem::remove_all(mixed);
  std::filesystem::create_directories(mixed);
  // Created out of order on purpose. The list must compare numbers by value, so 2 comes before 10,
  // accept the ending in capitals, and leave out the hidden file and the text file.
  for (const char* name : {"b_02.WAV", "a_10.wav", "a_2.wav", ".hidden.wav"})
    arraytest::monoWav(mixed + "/" + name, 0.05);
  QFile notes(q(mixed + "/notes.txt"));
  ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
  w.pick(q(mixed));
  QStringList names;
  for (const QString& f : w.model().files()) names << nameOf(f);
  EXPECT_EQ(names, (QStringList{"a_2.wav", "a_10.wav", "b_02.WAV"}));
  EXPECT_TRUE(w.find<QPushButton>("resetOrder")->isEnabled());

  // Four files match an array with four channels, which is then chosen without the user's help,
  // and the first file becomes the selection.
  w.pick(recording("four", 4));
  EXPECT_EQ(w.model().array().id, "aformat_tetra");
  EXPECT_EQ(w.find<QComboBox>("arrayPicker")->currentText(), "Tetrahedral A-format");
  EXPECT_EQ(w.find<QLabel>("status")->text(), "4 files: ready to import.");
  EXPECT_EQ(w.find<QPushButton>("import")->text(), "Import 4 Channels");
  EXPECT_EQ(w.model().selection(), w.model().files().front());

  // No array of five: the chosen one stays.
  w.pick(recording("five", 5));
  EXPECT_EQ(w.model().array().id, "aformat_tetra");
  EXPECT_EQ(w.find<QLabel>("status")->text(), "5 files: the array has 4 channels.");
  EXPECT_FALSE(w.find<QPushButton>("import")->isEnabled());

  // 18 files for the 19 capsules of the ZM-1 picked by hand: disabled, the button says 19.
  w.pick(recording("eighteen", 18));
  QComboBox* picker = w.find<QComboBox>("arrayPicker");
  picker->setFocus();
  // The key goes to the closed picker, which Qt treats as a choice by the user, so the array
  // changes just as it would with the mouse.
  QTest::keyClick(picker, Qt::Key_Home);  // the picker's first entry: the ZM-1
  EXPECT_EQ(w.model().array().id, "zylia_zm1");
  EXPECT_EQ(w.find<QPushButton>("import")->text(), "Import 19 Channels");
  EXPECT_FALSE(w.find<QPushButton>("import")->isEnabled());
}

TEST_F(ArrayImport, TheRecordersPresetsLoadWithoutAPanel) {
  // The recording has to exist before the window is made, as the folder is handed over with the
  // presets.
  const QString folder = recording("preset", 8);
  // The fourth built-in, whose id is checked below. It goes with the eight files of the folder,
  // and no folder panel may have been needed to load them.
  Window w({folder, std::make_shared<const TALVENMicArray>(TALVENMicArray::builtIns()[3])});
  EXPECT_EQ(w.script.panelsShown, 0);
  EXPECT_EQ(w.model().array().id, "octomic");
  EXPECT_EQ(w.model().folder(), folder);
  EXPECT_EQ(w.model().files().size(), 8);
  // An array without capsules: the spiral, the first row straight up.
  EXPECT_EQ(w.rowText(0, "direction"), "0° / 90°");
  QTest::mouseClick(w.find<QToolButton>("editArrays"), Qt::LeftButton);
  // The button opens nothing by itself: it passes the id of the wanted window to the callback,
  // which Window notes down in opened.
  EXPECT_EQ(w.opened, QStringList{"arrayEditor"});
}

TEST_F(ArrayImport, KeysAndButtonsMoveRemoveAndPreviewRows) {
  Window w;
  // Declared after the window, so it is destroyed first: the preview stops and the slot gets its
  // silent device back while the window still exists.
  ScriptedSlotOutput output(TALVENMicArray::previewPlayer());
  // No array has five channels, so the one with 19 capsules that the window starts with stays. The
  // direction and the channel count checked below come from it.
  w.pick(recording("order", 5));
  const QStringList names = w.model().files();
  QListWidget* list = w.list();
  w.view.activateWindow();
  list->setFocus();

  list->setCurrentRow(2);
  // The file moves from row 2 to row 1 but the directions stay with the rows, so it now shows the
  // direction of the second capsule.
  QTest::keyClick(list, Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(w.model().files()[1], names[2]);
  EXPECT_EQ(w.rowText(1, "direction"), "0° / 48°");  // capsule 2 of the ZM-1
  // Works without a new selection only because the selection moved along with the file. Down after
  // Up must restore the first order.
  QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(w.model().files(), names);

  // Space starts the selection, again stops it; Space on another row switches.
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_EQ(w.model().playing(), names[2]);
  EXPECT_EQ(w.row(2)->findChild<QToolButton*>("play")->text(), "■");
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_FALSE(w.model().playing());
  QTest::keyClick(list, Qt::Key_Space);
  // The third file is playing at this point. Space on another selection must switch to that file,
  // not just stop the first.
  w.model().select(names[3]);
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_EQ(w.model().playing(), names[3]);

  // Delete removes the selection; the row below it takes the selection, at the end the last row.
  QTest::keyClick(list, Qt::Key_Delete);
  // The removed file was the one playing, so its preview must stop with it.
  EXPECT_FALSE(w.model().playing());
  EXPECT_EQ(w.model().files(), (QStringList{names[0], names[1], names[2], names[4]}));
  // The file from row 4 has moved up into row 3 and takes the selection. Removing that one as
  // well, now the last row, moves the selection up to names[2].
  EXPECT_EQ(w.model().selection(), names[4]);
  QTest::mouseClick(w.row(3)->findChild<QToolButton*>("remove"), Qt::LeftButton);
  EXPECT_EQ(w.model().selection(), names[2]);
  EXPECT_EQ(w.find<QLabel>("status")->text(), "3 files: the array has 19 channels.");

  // Reset order brings the folder back.
  QTest::mouseClick(w.find<QPushButton>("resetOrder"), Qt::LeftButton);
  // Compares with the list taken right after loading: the reset brings back the two removed files
  // as well as the order.
  EXPECT_EQ(w.model().files(), names);
}

TEST_F(ArrayImport, MeasuredRowsSplitIdleChannelsAndDropThem) {
  Window w;
  LogCapture log;
  struct Case {
    const char* name;
    std::vector<double> levels;
    int idle;
  };
  // In "gap" the step from -22 to -60 dB parts two signals from two idle channels. "two" has an
  // even wider step of 50 dB but only two files, which are not split. "even" goes down in steps of
  // 5 dB, so nothing counts as idle.
  const Case cases[] = {{"gap", {-20, -22, -60, -65}, 2}, {"two", {-20, -70}, 0}, {"even", {-20, -25, -30}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, otherwise the message from "gap" would still be found when the cases
    // without a split are checked.
    log.clear();
    w.pick(recording(c.name, c.levels));
    // The idle count comes from the measured levels, so it can be checked only when all the files
    // have been read.
    ASSERT_TRUE(w.measured());
    EXPECT_EQ(w.model().idleCount(), c.idle);
    EXPECT_EQ(w.find<QPushButton>("dropEmpty")->isVisible(), c.idle > 0);
    EXPECT_EQ(log.contains("TALVENArray: Signal/Leerlauf getrennt bei "), c.idle > 0);
  }
  // The gap case again: its quiet rows show the idle mark, and the link drops them.
  w.pick(recording("gap", {-20, -22, -60, -65}));
  ASSERT_TRUE(w.measured());
  EXPECT_EQ(w.find<QPushButton>("dropEmpty")->text(), "Drop 2 idle");
  // Row 3 is the file at -65 dB, row 0 the one at -20 dB.
  EXPECT_EQ(w.row(3)->findChild<QLabel*>("state")->property("symbol").toString(), "questionmark.circle");
  EXPECT_EQ(w.row(0)->findChild<QLabel*>("state")->property("symbol").toString(), "waveform");
  QTest::mouseClick(w.find<QPushButton>("dropEmpty"), Qt::LeftButton);
  EXPECT_EQ(w.model().files().size(), 2);
  EXPECT_TRUE(log.has(TALVENLogLevel::info, "TALVENArray: 2 leere Kanaele aus der Liste geworfen"));

  // A clipping signal and a dead channel; a stereo file warns with its count.
  w.pick(recording("states", {-3.06, -95, -20}, {{2, 2}}));
  ASSERT_TRUE(w.measured());
  EXPECT_EQ(w.row(0)->findChild<QLabel*>("state")->property("symbol").toString(), "exclamationmark.octagon");
  EXPECT_EQ(w.row(1)->findChild<QLabel*>("state")->property("symbol").toString(), "speaker.slash");
  EXPECT_EQ(w.row(2)->findChild<QLabel*>("notMono")->toolTip(),
            "This file has 2 channels; each capsule needs a mono file.");
  EXPECT_EQ(w.row(0)->findChild<QLabel*>("notMono"), nullptr);
  // The level bar is 34 wide and covers 90 dB: -20 dB lies 70 dB above the bottom, so the fill is
  // 34 * 70 / 90, about 26.4. The tolerance allows for the measured level being slightly off.
  EXPECT_NEAR(w.row(2)->findChild<QWidget*>("level")->property("fill").toDouble(), 34 * 70.0 / 90, 0.2);

  // Halfway at -45 dB the fill is 17. Levels below -90 dB or above 0 dB are held at the ends, 0
  // and 34.
  for (const auto& [rmsDB, fill] : {std::pair{-45.f, 17.0}, {-100.f, 0.0}, {3.f, 34.0}})
    EXPECT_EQ(arrayLevelFill(rmsDB), fill);
}

TEST_F(ArrayImport, TurnSizeAndRadius) {
  Window w;
  w.pick(recording("twenty", 20));
  EXPECT_EQ(w.rowText(19, "direction"), "0° / 0°");  // past the ZM-1's 19 capsules
  QSlider* yaw = w.find<QSlider>("yaw");
  // On release, 88.5 snaps to 90 and -178 to -180. 45.26 is near no such angle and is only rounded
  // to a tenth, 45.3, while 3.0 is already too far from 0 to be pulled there.
  for (const auto& [released, snapped] : {std::pair{88.5, 90.0}, {45.26, 45.3}, {-178.0, -180.0}, {3.0, 3.0}}) {
    SCOPED_TRACE(released);
    // Setting the slider down stands for holding the handle with the mouse, and setting it up
    // again for letting go, which is when the snapping happens.
    yaw->setSliderDown(true);
    // The slider counts in hundredths of a degree, so 88.5 degrees is the value 8850.
    yaw->setValue(int(std::lround(released * 100)));
    EXPECT_EQ(w.model().yaw(), released);  // not snapped while dragged
    yaw->setSliderDown(false);
    EXPECT_EQ(w.model().yaw(), snapped);
  }
  QTest::mouseClick(w.find<QToolButton>("yawZero"), Qt::LeftButton);
  EXPECT_EQ(w.find<QLabel>("yawValue")->text(), "0°");

  // Hundredths again: 5000 is 50 %. With no world set in the project the radius comes out as 2.5
  // m, and a hint says that there is no world.
  w.find<QSlider>("size")->setValue(5000);
  EXPECT_EQ(w.find<QLabel>("sizeValue")->text(), "50 %");
  EXPECT_EQ(w.find<QLabel>("radius")->text(), "Sphere radius 2.5 m");
  EXPECT_TRUE(w.find<QLabel>("noWorld")->isVisible());
  w.edit.setWorldShape("sphere");
  // Half of the world's radius of 8 m is 4 m. The window must show the new radius without the
  // slider being touched again.
  w.edit.setWorldRadiusM(8);
  EXPECT_EQ(w.model().targetRadius(), 4);
  EXPECT_EQ(w.find<QLabel>("radius")->text(), "Sphere radius 4.0 m");
  EXPECT_FALSE(w.find<QLabel>("noWorld")->isVisible());
}

TEST_F(ArrayImport, AnEstimatedArraysTemplateIsChosenAtTheNextKeyEvent) {
  // The third built-in, whose geometry is only estimated, so the window offers to export a
  // template for it.
  Window w({std::nullopt, std::make_shared<const TALVENMicArray>(TALVENMicArray::builtIns()[2])});
  EXPECT_TRUE(w.find<QWidget>("estimated")->isVisible());
  // The template is saved into the library folder itself, which is what lets it be found there
  // later as a custom array with the same id.
  w.script.fileAnswers.push_back(library() + "/spatialmic.json");
  QTest::mouseClick(w.find<QPushButton>("exportTemplate"), Qt::LeftButton);
  // ASSERT, because the next lines read the first entry of the list.
  ASSERT_EQ(w.script.savePanelsShown.size(), 1u);
  EXPECT_EQ(w.script.savePanelsShown[0].proposedName, "spatialmic.json");
  EXPECT_EQ(w.script.savePanelsShown[0].folder, library());
  EXPECT_EQ(w.find<QLabel>("status")->text(), "Template saved.");
  EXPECT_EQ(w.model().array().geometry, "estimated");  // not replaced here

  // Showing and activating a second window takes the activation away from the import window, and
  // that change makes it look at the library again.
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  EXPECT_EQ(w.model().array().id, "spatialmic");
  // The id is the same as before, so only the geometry tells that the array from the library has
  // replaced the built-in one.
  EXPECT_EQ(w.model().array().geometry, "exact");
  EXPECT_FALSE(w.find<QWidget>("estimated")->isVisible());
}

TEST_F(ArrayImport, StagingRunsOffTheMainThreadAndAShortfallImportsNothing) {
  Window w;
  // 19 files of about 8 MB each: reading their peaks for the rows takes a while.
  const std::string folder = testenv::scratchFolder("array_import/large");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  // One file is computed and then copied 18 times, which is quicker than making 19 long sines. 40
  // s of mono float at 48 kHz take 40 * 48000 * 4 bytes, about 7.7 MB.
  arraytest::monoWav(folder + "/ch_01.wav", 40, 0.3f);
  for (int i = 2; i <= 19; ++i) {
    char file[32];
    std::snprintf(file, sizeof file, "/ch_%02d.wav", i);
    std::filesystem::copy_file(folder + "/ch_01.wav", folder + file);
  }
  // The import is started without waiting for the rows to be measured.
  w.pick(q(folder));
  ASSERT_EQ(w.model().array().id, "zylia_zm1");
  const QString project = q(testenv::scratchFolder("array_import/project"));
  // The answers are set before the click: 0 for the alert, then the project folder for the panel.
  w.script.alertAnswers = {0};
  w.script.folderAnswers = {project};
  int ticks = 0, changes = 0;
  // Counts how often the project reports a change, so that 19 new tracks can be checked to arrive
  // as one change.
  onProjectChanged.fill([&] { ++changes; });
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  // The timer can fire only while the event loop of the main thread runs. If the staging blocked
  // that thread, ticks would stay at 0.
  timer.start(1);
  QTest::mouseClick(w.find<QPushButton>("import"), Qt::LeftButton);
  // Checked right after the click, before more events are processed: the import must be marked as
  // running at once, so that a second click cannot start another.
  EXPECT_TRUE(w.model().busy());
  EXPECT_EQ(w.find<QLabel>("status")->text(), "Importing…");
  EXPECT_FALSE(w.find<QPushButton>("import")->isEnabled());
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !w.model().busy(); }));
  EXPECT_GT(ticks, 0);  // the main thread ran while the files were staged
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(w.edit.tracks().size(), 19u);
  EXPECT_FALSE(w.view.isVisible());  // closed when done

  // A file gone since loading: "stage failed", nothing imported, the window stays.
  Window again;
  const QString short19 = recording("short", 19);
  again.pick(short19);
  // Removed only after loading, so the list still has 19 files and the import stays enabled. The
  // missing file is noticed when the files are staged.
  std::filesystem::remove((short19 + "/ch_07.wav").toStdString());
  again.script.alertAnswers = {0};
  again.script.folderAnswers = {q(testenv::scratchFolder("array_import/project_short"))};
  QTest::mouseClick(again.find<QPushButton>("import"), Qt::LeftButton);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !again.model().busy(); }));
  EXPECT_EQ(again.find<QLabel>("status")->text(),
            "Not every file could be put into the project's tracks folder; nothing was imported.");
  // All or nothing: the other 18 files are there, yet none of them may become a track.
  EXPECT_TRUE(again.edit.tracks().empty());
  EXPECT_TRUE(again.view.isVisible());
}

// array-import-empty.png and array-import-loaded.png (a measured recording of
// an estimated array with two idle channels and a stereo file), each with its
// -de twin.
TEST_F(ArrayImport, Screens) {
  for (const auto& [language, suffix] : {std::pair{"en", ""}, std::pair{"de", "-de"}}) {
    testenv::BundleLanguage bundle(QString::fromLatin1(language));
    TALVENLang::shared().setLanguage(QString::fromLatin1(language));  // the views' own lookup
    {
      // In a block of its own, so the empty window is gone before the loaded one is made. No
      // callback is passed, as the button that opens the array editor is not used here.
      EditProject edit{makeDetachedEditContext()};
      ArrayImportView view(std::make_unique<ArrayImportModel>(edit, ArrayImportModel::Presets{}, nullptr));
      applyDarkAppearance(&view);  // as its window shows it
      view.resize(960, 640);
      view.show();
      testenv::saveScreen(view, QStringLiteral("array-import-empty") + QString::fromLatin1(suffix));
    }
    EditProject edit{makeDetachedEditContext()};
    ArrayImportView view(std::make_unique<ArrayImportModel>(edit, ArrayImportModel::Presets{}, nullptr));
    applyDarkAppearance(&view);
    view.resize(960, 640);
    view.show();
    // Eight files, with the fourth and sixth far below the rest as the idle ones and the third in
    // stereo, so that one picture shows all these row states.
    view.model().setFolder(recording(std::string("screens") + language,
                                     {-18, -21, -19, -62, -20, -66, -22, -19}, {{2, 2}}));
    // Waits for the end of the analysis as well as for the idle split, so the picture does not
    // show rows that are still being measured.
    ASSERT_TRUE(
        testenv::processEventsUntil([&] { return view.model().idleCount() > 0 && !view.model().analyzing(); }));
    view.model().select(view.model().files()[1]);
    view.model().setYaw(25);
    view.model().setPitch(-10);
    testenv::saveScreen(view, QStringLiteral("array-import-loaded") + QString::fromLatin1(suffix));
  }
  // The language is shared by the whole program and must not stay German for the tests that
  // follow.
  TALVENLang::shared().setLanguage(QStringLiteral("system"));
}

}  // namespace array_import_test
