// The ADM import window with real clicks and keys over files our ADM writer
// makes: the load with its job bar, the rows, the features merged only at the
// timer's ticks and at the end of the analysis, the AIW files written once per
// file, exclusion, the import that closes the window, a failed import, a
// second file, a cancelled load, a file without ADM, and the window without
// stem services.
#include "core/jobs.h"
#include "core/slots.h"
#include "platform/dispatch.h"
#include "import/adm_fixture.h"
#include "import/adm_window_fixture.h"
#include "support/log_capture.h"

#include <QGraphicsOpacityEffect>
#include <QProgressBar>
#include <QToolButton>

#include <atomic>
#include <semaphore>

namespace adm_import_window_test {

namespace {

using admfixture::bed;
using admfixture::object;
using admfixture::writeADM;

// Two keys move "Vox"; a two-channel bed; "Snare" has one key, "Pad" none.
std::string fiveRowADM(const std::string& name) {
  return writeADM(freshAdmFolder(name),
                  {object("Vox", 0, {{0, -1, 0, 1, 0}, {0.05, 1, 0.5f, 0, 0}}), bed({"L", "R"}, 1),
                   object("Snare", 3, {{0, 0.5f, 0, 0.5f, 0}}), object("Pad", 4)},
                  5, 4800);
}

std::string jq(const std::string& filter, const std::string& file) {
  return testenv::commandOutput("jq -c '" + filter + "' '" + file + "'");
}

qreal opacityOf(QWidget* row) {
  const auto* effect = qobject_cast<QGraphicsOpacityEffect*>(row->graphicsEffect());
  return effect ? effect->opacity() : 1.0;
}

struct ProjectChanges {
  int count = 0;
  ProjectChanges() {
    onProjectChanged.fill([this] { ++count; });
  }
  ~ProjectChanges() { onProjectChanged.clear(); }
};

}  // namespace

TEST(ADMImportWindow, LoadAnalyseWriteExcludeAndImport) {
  ASSERT_TRUE(testenv::toolInstalled("jq"));
  LogCapture log(TALVENLogLevel::info);
  ProjectChanges changes;
  const std::string adm = fiveRowADM("flow");
  const std::string project = freshAdmFolder("flow-project");
  ADMWindow w;
  auto* pick = w.find<QPushButton>("pick");
  auto* import = w.find<QPushButton>("import");
  EXPECT_EQ(w.page(), "empty");
  EXPECT_FALSE(import->isEnabled());

  w.pick(adm, project);
  EXPECT_EQ(w.page(), "loading");
  EXPECT_TRUE(w.find("jobBar")->isVisibleTo(w.view));
  EXPECT_FALSE(pick->isEnabled());
  EXPECT_FALSE(import->isEnabled());
  EXPECT_EQ(w.edit.projectDir(), QString::fromStdString(project));
  EXPECT_EQ(w.text("fileName"), "scene.wav");
  ASSERT_EQ(w.script.openPanelsShown.size(), 1u);
  EXPECT_EQ(w.script.openPanelsShown[0].message, "Choose an ADM BWF file to import.");
  EXPECT_TRUE(w.script.openPanelsShown[0].nameFilters.isEmpty());

  ASSERT_TRUE(w.waitLoaded());
  const std::vector<TLVADMClass>& rows = w.model().rows();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(w.page(), "list");
  EXPECT_EQ(w.text("count"), "5 rows");
  EXPECT_EQ(import->text(), "Import 5");
  EXPECT_TRUE(import->isEnabled());
  EXPECT_TRUE(pick->isEnabled());
  ASSERT_EQ(w.analyzer->runs().size(), 1u);
  std::vector<std::pair<int, std::string>> expected;
  for (size_t i = 0; i < rows.size(); ++i) expected.emplace_back(static_cast<int>(i), rows[i].url);
  EXPECT_EQ(w.analyzer->runs()[0]->files, expected);

  // Results wait in the buffer until the timer's tick.
  w.analyzer->setRunning(true);
  w.analyzer->setProgress(0.5);
  EXPECT_TRUE(w.shows("analysisBar"));
  EXPECT_EQ(w.find<QProgressBar>("analysisBar")->value(), 500);
  w.analyzer->result(0, features(0.8f));
  w.analyzer->result(2, features(0.3f));
  w.clock->advance(0.39);
  EXPECT_FALSE(rows[0].features);
  EXPECT_FALSE(w.cellOf<FakeCell>(0, "analysis")->shown);
  w.clock->advance(0.01);
  EXPECT_EQ(rows[0].features, features(0.8f));
  EXPECT_EQ(rows[2].features, features(0.3f));
  EXPECT_FALSE(rows[1].features);
  EXPECT_EQ(w.cellOf<FakeCell>(0, "analysis")->shown, features(0.8f));

  // The end of the analysis merges at once (a later result replaces an
  // earlier one, an index beyond the rows is dropped) and writes the files.
  w.analyzer->result(1, features(0.5f));
  w.analyzer->result(0, features(0.7f));
  w.analyzer->result(9, features(0.9f));
  w.analyzer->setRunning(false);
  EXPECT_EQ(rows[0].features, features(0.7f));
  EXPECT_EQ(rows[1].features, features(0.5f));
  EXPECT_FALSE(w.shows("analysisBar"));
  EXPECT_EQ(w.text("statusText"), "Writing AIW files…");
  ASSERT_TRUE(testenv::processEventsUntil([&] { return w.text("statusText") == "AIW files written (5 rows)"; }));
  EXPECT_EQ(w.find<QLabel>("statusSymbol")->property("symbol").toString(), "checkmark.seal.fill");
  EXPECT_EQ(log.startingWith("📝 AIW → ").size(), 3u);
  EXPECT_EQ(jq("[.objects[].analysis.activity]", project + "/aiw_meta.json"), "[0.7,0.5,0.3,null,null]\n");
  // Once per file: another end of the analysis writes nothing.
  w.analyzer->setRunning(true);
  w.analyzer->setRunning(false);
  QCoreApplication::processEvents();
  EXPECT_EQ(log.startingWith("📝 AIW → ").size(), 3u);
  // Peaks: 50 per second of the 0.1-second tracks, for every row.
  ASSERT_TRUE(testenv::processEventsUntil([&] {
    return std::ranges::all_of(rows, [](const TLVADMClass& row) { return row.peaks.size() == 5; });
  }));

  // The include boxes change the import's number at once; all out disables it.
  w.clickInclude(3);
  EXPECT_TRUE(rows[3].excluded);
  EXPECT_EQ(import->text(), "Import 4");
  EXPECT_DOUBLE_EQ(opacityOf(w.row(3)), 0.4);
  EXPECT_DOUBLE_EQ(opacityOf(w.row(2)), 1.0);
  w.clickInclude(3);
  EXPECT_EQ(import->text(), "Import 5");
  for (int i = 0; i < 5; ++i) w.clickInclude(i);
  EXPECT_EQ(import->text(), "Import 0");
  EXPECT_FALSE(import->isEnabled());
  EXPECT_EQ(w.text("count"), "5 rows");
  w.clickInclude(0);
  w.clickInclude(1);
  EXPECT_EQ(import->text(), "Import 2");

  // Return imports the included rows; the window closes.
  w.window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
  QTest::keyClick(&w.window, Qt::Key_Return);
  EXPECT_TRUE(w.model().importing());
  EXPECT_FALSE(import->isEnabled());
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !w.window.isVisible(); }));
  EXPECT_EQ(changes.count, 1);
  ASSERT_EQ(w.edit.tracks().size(), 2u);
  EXPECT_EQ(w.edit.tracks()[0].name, "Vox");
  EXPECT_EQ(w.edit.tracks()[0].peaks.size(), 5u);
  EXPECT_EQ(w.edit.tracks()[1].type, "bed");
  EXPECT_TRUE(w.model().rows().empty());
  EXPECT_TRUE(w.model().fileName().isEmpty());
}

// A failed import only ends the import: the rows, the name and the window stay.
TEST(ADMImportWindow, AFailedImportKeepsTheRows) {
  ProjectChanges changes;
  int imports = 0;
  ADMWindow w({.adjust = [&](ADMImportModel::Services& services) {
    services.importRows = [&](std::vector<TLVADMClass>, std::function<void(bool)> completion) {
      ++imports;
      dispatchMain([completion] { completion(false); });
    };
  }});
  w.pick(fiveRowADM("failing"), freshAdmFolder("failing-project"));
  ASSERT_TRUE(w.waitLoaded());
  w.click("import");
  EXPECT_TRUE(w.model().importing());
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !w.model().importing(); }));
  EXPECT_EQ(imports, 1);
  EXPECT_EQ(changes.count, 0);
  EXPECT_EQ(w.model().rows().size(), 5u);
  EXPECT_EQ(w.text("fileName"), "scene.wav");
  EXPECT_TRUE(w.window.isVisible());
  EXPECT_TRUE(w.find<QPushButton>("import")->isEnabled());
  EXPECT_EQ(w.page(), "list");
}

// A second file starts afresh and gets its own AIW files; what the analysis
// still reports for the first file is dropped.
TEST(ADMImportWindow, ASecondFileWritesAgainAndDropsLateResults) {
  const std::string first = freshAdmFolder("first-project"), second = freshAdmFolder("second-project");
  ADMWindow w;
  w.pick(fiveRowADM("first"), first);
  ASSERT_TRUE(w.waitLoaded());
  w.analyzer->setRunning(true);
  w.analyzer->setRunning(false);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return w.text("statusText") == "AIW files written (5 rows)"; }));
  const TALVENImportAnalyzer::Result late = w.analyzer->runs().back()->onResult;

  const std::string adm = writeADM(freshAdmFolder("second"), {object("Kick", 0), object("Bass", 1)}, 2, 4800);
  w.pick(adm, second);
  EXPECT_TRUE(w.model().statusText().isEmpty());
  EXPECT_FALSE(w.model().jsonsWritten());
  EXPECT_FALSE(w.shows("status"));
  ASSERT_TRUE(w.waitLoaded());
  ASSERT_EQ(w.model().rows().size(), 2u);
  EXPECT_EQ(w.text("count"), "2 rows");
  late(0, features(0.9f));
  w.clock->advance(0.4);
  EXPECT_FALSE(w.model().rows()[0].features);
  w.analyzer->setRunning(true);
  w.analyzer->setRunning(false);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return w.text("statusText") == "AIW files written (2 rows)"; }));
  EXPECT_EQ(jq("[.objects[].name]", second + "/aiw_meta.json"), "[\"Kick\",\"Bass\"]\n");
  EXPECT_EQ(jq(".objects | length", first + "/aiw_meta.json"), "5\n");
}

// A cancel during the load ends on the empty page with the abort logged and
// no analysis; a file without ADM ends there too, the project reset all the same.
TEST(ADMImportWindow, CancelledOrUnreadableLoadsEndEmpty) {
  LogCapture log(TALVENLogLevel::info);
  // The load waits after its first block until the test has pressed cancel.
  std::binary_semaphore gate(0);
  std::atomic<bool> held{false};
  ADMWindow w({.adjust = [&](ADMImportModel::Services& services) {
    services.prepareRows = [&](const std::string& source, const std::string& tracks,
                               const ADMImportModel::Progress& progress, const ADMImportModel::Completion& done) {
      prepareADMImportRows(
          source, tracks,
          [&, progress](double fraction) {
            progress(fraction);
            if (!held.exchange(true)) gate.acquire();
          },
          done);
    };
  }});
  const std::string project = freshAdmFolder("cancel-project");
  // Two blocks of the splitter: the cancel falls between them.
  w.pick(writeADM(freshAdmFolder("cancel"), {object("Vox", 0), object("Gtr", 1)}, 2, 100000), project);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return w.model().loadProgress() > 0; }));
  auto* bar = w.find("jobBar");
  w.click(bar->findChild<QToolButton*>());
  EXPECT_TRUE(jobCancelRequested.load());
  gate.release();
  ASSERT_TRUE(w.waitLoaded());
  EXPECT_EQ(w.page(), "empty");
  EXPECT_TRUE(log.has(TALVENLogLevel::warning, "The job was cancelled."));
  EXPECT_TRUE(w.analyzer->runs().empty());
  EXPECT_FALSE(jobCancelRequested.load());
  EXPECT_TRUE(std::filesystem::is_empty(project + "/tracks"));

  // A WAV without ADM: no rows, no abort, nothing measured or written.
  const std::string plain = freshAdmFolder("plain") + "/plain.wav";
  testenv::writeFloatWav(plain, {std::vector<float>(4800, 0.25f)});
  const std::string folder = freshAdmFolder("plain-project");
  w.pick(plain, folder, "pickLarge");
  ASSERT_TRUE(w.waitLoaded());
  EXPECT_EQ(w.page(), "empty");
  EXPECT_EQ(w.edit.projectDir(), QString::fromStdString(folder));
  EXPECT_TRUE(log.contains("AIW: ADM nicht lesbar"));
  EXPECT_TRUE(w.analyzer->runs().empty());
  QCoreApplication::processEvents();
  EXPECT_FALSE(std::filesystem::exists(folder + "/aiw_meta.json"));
  EXPECT_TRUE(w.model().statusText().isEmpty());
}

// The row buttons reach the stem services; without them the cells show a dash,
// the buttons are disabled with a hint, and the AIW files follow the load at once.
TEST(ADMImportWindow, RowButtonsFollowTheStemServices) {
  {
    ADMWindow w;
    w.pick(fiveRowADM("buttons"), freshAdmFolder("buttons-project"));
    ASSERT_TRUE(w.waitLoaded());
    w.click(w.cellOf<QToolButton>(0, "play"));
    EXPECT_EQ(w.previewed, std::vector<std::string>{w.model().rows()[0].url});
    w.click(w.cellOf<QToolButton>(1, "info"));
    ASSERT_EQ(w.shownInfo.size(), 1u);
    EXPECT_EQ(w.shownInfo[0], ADMImportModel::stemClass(w.model().rows()[1]));
    EXPECT_TRUE(w.model().statusText().isEmpty()) << "written only when the analysis ends";
  }
  ADMWindow w({.stems = false});
  const std::string project = freshAdmFolder("bare-project");
  w.pick(fiveRowADM("bare"), project);
  ASSERT_TRUE(w.waitLoaded());
  ASSERT_TRUE(testenv::processEventsUntil([&] { return w.text("statusText") == "AIW files written (5 rows)"; }));
  EXPECT_TRUE(std::filesystem::exists(project + "/aiw_meta.json"));
  EXPECT_EQ(w.cellOf<QLabel>(0, "analysis")->text(), "—");
  for (const char* name : {"info", "play"}) {
    auto* button = w.cellOf<QToolButton>(2, name);
    EXPECT_FALSE(button->isEnabled()) << name;
    EXPECT_EQ(button->toolTip(), "Not available in this version") << name;
  }
}

}  // namespace adm_import_window_test
