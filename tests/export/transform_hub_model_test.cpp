// The transform hub model through its own operations: scripted panels, runs
// over files and folder trees on the background pool, progress and rows as
// the main thread receives them, and the CSV report read back by Python's csv
// module. The result row widget's texts, offscreen.
#include "core/dialogs.h"
#include "core/log.h"
#include "core/scripted_dialogs.h"
#include "core/reveal.h"
#include "export/export_fixtures.h"
#include "export/transform_hub_model.h"
#include "export/transform_result_row.h"
#include "support/permission_checks.h"
#include "support/strings_bundle.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QThreadPool>

namespace transform_hub_model_test {

namespace {

using namespace export_test;

// Replaces the file panels and the reveal action by recorders, so that the model runs without a
// desktop. A test fills the script with answers before it calls the model and afterwards reads
// what was shown or revealed.
struct HubFixture : ::testing::Test {
  ScriptedDialogs::Script script;
  // The tests compare with English literals, so the language is fixed for as long as the fixture
  // lives.
  testenv::BundleLanguage english{QStringLiteral("en")};
  QStringList revealed;
  void SetUp() override {
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
    revealInFinder.fill([this](const QString& path) { revealed << path; });
  }
  // The installed dialogs and the reveal callback both reach into this fixture, so they are
  // removed before it is destroyed; a later call would otherwise use a dead object.
  void TearDown() override {
    setTalvenDialogs(nullptr);
    revealInFinder.clear();
  }
  // The work runs on the pool, but its results arrive through this thread's event loop, so the
  // wait has to process events. A failed ASSERT leaves only this helper, and the calling test goes
  // on.
  static void runToEnd(TransformHubModel& model) {
    model.start();
    ASSERT_TRUE(testenv::processEventsUntil([&] { return !model.running(); }));
  }
};

TEST_F(HubFixture, SourcesAndPanels) {
  TransformHubModel model;
  EXPECT_EQ(model.srcMode(), "stems");
  EXPECT_EQ(model.presetID(), "atmos");
  EXPECT_EQ(model.o(), TALVENTransformOpts{});
  model.setSrcMode(QStringLiteral("single"));
  EXPECT_FALSE(model.hasSource());
  EXPECT_FALSE(model.canRun());
  EXPECT_EQ(model.sourceText(), "No source chosen");

  // The answers are used up in order, and std::nullopt plays a cancelled panel. The second pick
  // must therefore keep the first file.
  script.fileAnswers = {QStringLiteral("/music/one.wav"), std::nullopt};
  model.pickFiles();
  EXPECT_EQ(model.sourceText(), "one.wav");
  model.pickFiles();  // cancelled: nothing changes
  EXPECT_EQ(model.srcFiles(), QStringList{"/music/one.wav"});

  model.setSrcMode(QStringLiteral("stems"));
  // The stems mode asks for several files and draws on a separate list of answers. One file is
  // shown by its name, several by their number, and a folder by its full path.
  script.multiFileAnswers = {{"/a.wav", "/b.wav", "/c.wav"}};
  model.pickFiles();
  EXPECT_EQ(model.sourceText(), "3 files");
  // Three panels were opened in all: the cancelled one counts as well.
  ASSERT_EQ(script.openPanelsShown.size(), 3u);
  EXPECT_TRUE(script.openPanelsShown.back().nameFilters.join(' ').contains("*.flac"));

  // The first answer goes to the source folder, the second to the output folder.
  script.folderAnswers = {QStringLiteral("/music/session"), QStringLiteral("/music/out")};
  model.setSrcMode(QStringLiteral("folder"));
  model.pickFolder();
  EXPECT_TRUE(model.srcFiles().isEmpty());
  EXPECT_EQ(model.sourceText(), "/music/session");
  // A source alone is not enough: a run also needs an output folder. The paths are made up, so
  // canRun() judges what was chosen and not what is on the disk.
  EXPECT_FALSE(model.canRun());
  model.pickOutput();
  EXPECT_EQ(model.outDir(), "/music/out");
  EXPECT_TRUE(model.canRun());
}

TEST_F(HubFixture, FolderRunMirrorsTheTree) {
  const std::string dir = freshFolder("hub-tree");
  writeSines(dir + "/in/a/x.wav", 1, 0.1);
  fs::create_directories(dir + "/in/b/c");
  ASSERT_EQ(testenv::run("sox -n -r 48000 '" + dir + "/in/b/c/y.flac' synth 0.1 sine 440"), 0);
  writeSines(dir + "/in/top.wav", 2, 0.1);
  // The hidden file is real audio and would transform without trouble, so the count of three shows
  // that the scan skips it by name. The text file is left out as well.
  writeSines(dir + "/in/.hidden.wav", 1, 0.1);
  std::ofstream(dir + "/in/notes.txt") << "not audio";

  TransformHubModel model;
  model.setSrcMode(QStringLiteral("folder"));
  model.setSrcFolder(QString::fromStdString(dir + "/in"));
  model.setOutDir(QString::fromStdString(dir + "/out"));
  runToEnd(model);
  EXPECT_EQ(model.totalCount(), 3);
  EXPECT_TRUE(fs::exists(dir + "/out/a/x.wav"));
  EXPECT_TRUE(fs::exists(dir + "/out/b/c/y.wav"));
  EXPECT_TRUE(fs::exists(dir + "/out/top.wav"));
  // Counts what lies anywhere in the output tree, so a leftover temporary file or a transformed
  // hidden file would show, which the three checks by name cannot do.
  size_t outputs = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir + "/out")) outputs += e.is_regular_file();
  EXPECT_EQ(outputs, 3u);
  EXPECT_EQ(model.summary(), "3 of 3 files done");
}

// A folder of the tree named in Latin-1 and a file in it too, as an old drive
// holds them: the output takes the source's own bytes, and the report is
// written with the name escaped, as Python's csv module reads it.
TEST_F(HubFixture, ALatin1NameIsTransformedAndReportedEscaped) {
  const std::string dir = freshFolder("hub-latin1");
  // The byte E9 on its own is not valid UTF-8. In the literals the hex escape ends at the slash
  // and at the "m", since neither is a hex digit.
  writeSines(dir + "/in/caf\xE9/d\xE9mo.wav", 1, 0.1);
  TransformHubModel model;
  model.setSrcMode(QStringLiteral("folder"));
  model.setSrcFolder(QString::fromStdString(dir + "/in"));
  model.setOutDir(QString::fromStdString(dir + "/out"));
  runToEnd(model);
  EXPECT_EQ(model.summary(), "1 of 1 files done");
  EXPECT_TRUE(fs::exists(dir + "/out/caf\xE9/d\xE9mo.wav"));
  const std::optional<QString> report = model.writeReport();
  ASSERT_TRUE(report);
  std::string name;
  ASSERT_EQ(testenv::runPython("import csv\n"
                               "rows = list(csv.reader(open('" + report->toStdString() +
                                   "', encoding='utf-8', newline='')))\n"
                               "print(rows[1][0], end='')\n",
                               &name),
            0);
  // The expected text holds a literal backslash, "x" and two hex digits. Written raw, the byte
  // would make Python's UTF-8 decoding of the report fail.
  EXPECT_EQ(name, "d\\xE9mo");
}

TEST_F(HubFixture, RunRowsProgressAndSummary) {
  const std::string dir = freshFolder("hub-run");
  QStringList files;
  for (int i = 0; i < 4; ++i) {
    const std::string path = dir + "/s" + std::to_string(i) + ".wav";
    // The second file has an audio name but no audio in it. Its failure must stay in its own row
    // and not stop the files after it.
    if (i == 1)
      std::ofstream(path) << "no audio";
    else
      writeSines(path, 2, 0.1);
    files << QString::fromStdString(path);
  }
  TransformHubModel model;
  model.setSrcFiles(files);
  model.setOutDir(QString::fromStdString(dir + "/out"));
  fs::create_directories(dir + "/out");
  // Connected before the start, so the first progress signal is not missed.
  QSignalSpy spy(&model, &TransformHubModel::progressChanged);
  runToEnd(model);
  ASSERT_EQ(model.rows().size(), 4);
  // Files on a pool may finish in another order; the rows must still be in the order of the
  // sources.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(model.rows()[i].id, i);
  EXPECT_FALSE(model.rows()[1].ok);
  EXPECT_EQ(model.rows()[1].note, "The file could not be read.");
  EXPECT_EQ(model.rows()[1].files, 0);
  EXPECT_FALSE(model.rows()[1].url);
  EXPECT_EQ(model.rows()[0].name, "s0");
  // A row's url is the first output file, here the only one.
  EXPECT_EQ(model.rows()[0].url, QString::fromStdString(dir + "/out/s0.wav"));
  std::vector<float> progress;
  for (const auto& args : spy) progress.push_back(args.at(0).toFloat());
  // One step per finished file, whether it succeeded or not: four files give quarters. The failed
  // one is thus part of doneCount() but not of the files the summary calls done.
  EXPECT_EQ(progress, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
  EXPECT_EQ(model.doneCount(), 4);
  EXPECT_EQ(model.summary(), "3 of 4 files done");

  // An empty folder: no rows, the run ends, the summary counts nothing.
  fs::create_directories(dir + "/empty");
  // The same model is used again, so the rows and counts of the four-file run must be cleared even
  // though no file follows to replace them.
  model.setSrcMode(QStringLiteral("folder"));
  model.setSrcFolder(QString::fromStdString(dir + "/empty"));
  runToEnd(model);
  EXPECT_EQ(model.totalCount(), 0);
  EXPECT_TRUE(model.rows().isEmpty());
  EXPECT_EQ(model.summary(), "0 of 0 files done");

  // A dry run writes nothing; a four-channel split gives four files.
  TALVENTransformOpts opts;
  opts.dryRun = true;
  model.setO(opts);
  model.setSrcMode(QStringLiteral("stems"));
  writeSines(dir + "/quad.wav", 4, 0.1);
  model.setSrcFiles({QString::fromStdString(dir + "/quad.wav")});
  runToEnd(model);
  ASSERT_EQ(model.rows().size(), 1);
  EXPECT_EQ(model.rows()[0].files, 0);
  EXPECT_FALSE(model.rows()[0].url);
  opts.dryRun = false;
  opts.chMode = "split";
  model.setO(opts);
  // The dry run left no file behind, so the split starts at quad_01.wav. One source remains one
  // row, with four files and a link to the first.
  runToEnd(model);
  EXPECT_EQ(model.rows()[0].files, 4);
  EXPECT_EQ(model.rows()[0].url, QString::fromStdString(dir + "/out/quad_01.wav"));
}

TEST_F(HubFixture, RunsOutliveNoModel) {
  const std::string dir = freshFolder("hub-drop");
  writeSines(dir + "/a.wav", 2, 0.5);
  auto model = std::make_unique<TransformHubModel>();
  model->setSrcFiles({QString::fromStdString(dir + "/a.wav")});
  model->setOutDir(QString::fromStdString(dir));
  model->start();
  // Destroys the model while its run may still be going. Waiting for the pool lets the work
  // finish, and processing events then delivers updates addressed to the model that is gone. The
  // output must be written all the same.
  model.reset();  // the pane went away: the run's updates find nothing
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::processEvents();
  EXPECT_TRUE(fs::exists(dir + "/a_2.wav"));
}

TEST_F(HubFixture, ReportCSV) {
  const std::string dir = freshFolder("hub-report");
  // The quote in the name has to be doubled in the CSV, or the reader would split the row wrongly.
  writeSines(dir + "/a\"b.wav", 2, 0.2, 48000, 0.9);
  writeSines(dir + "/plain.wav", 1, 0.2);
  TransformHubModel model;
  TALVENTransformOpts opts;
  opts.gainMode = "lufs";
  model.setO(opts);
  model.setSrcFiles({QString::fromStdString(dir + "/a\"b.wav"), QString::fromStdString(dir + "/plain.wav")});
  model.setOutDir(QString::fromStdString(dir + "/out"));
  fs::create_directories(dir + "/out");
  EXPECT_FALSE(model.writeReport());  // no rows yet
  runToEnd(model);
  // Written twice on purpose: the second report takes a numbered name and leaves the first as it
  // is, and both are revealed.
  const std::optional<QString> first = model.writeReport();
  const std::optional<QString> second = model.writeReport();
  EXPECT_EQ(first, QString::fromStdString(dir + "/out/talven_transform_report.csv"));
  EXPECT_EQ(second, QString::fromStdString(dir + "/out/talven_transform_report_2.csv"));
  EXPECT_EQ(revealed, (QStringList{*first, *second}));

  std::string expected;
  // The expected lines come from the model's own rows. The script parses the report's numbers as
  // 32-bit floats and prints them in a fixed format, so the values are compared here and not their
  // spelling.
  for (const TfRow& row : model.rows())
    expected += row.name.toStdString() + "|" + testenv::numberText(row.lufsIn) + "|" + testenv::numberText(row.lufsOut) +
                "|" + testenv::numberText(row.peakIn) + "|" + testenv::numberText(row.gain) + "|" +
                std::to_string(row.files) + "|" +
                row.note.toStdString() + "\n";
  std::string out;
  ASSERT_EQ(testenv::runPython(R"(
import csv, numpy as np
rows = list(csv.reader(open(')" + first->toStdString() + R"(', encoding='utf-8', newline='')))
assert rows[0] == ['file', 'lufs_in', 'lufs_out', 'peak_in', 'gain_db', 'files', 'note'], rows[0]
for r in rows[1:]:
    assert len(r) == 7, r
    assert all('.' in v for v in r[1:5]), r
    print('|'.join([r[0]] + ['%f' % np.float32(v) for v in r[1:5]] + r[5:]))
)",
                               &out),
            0)
      << out;
  EXPECT_EQ(out, expected);

  // Float texts: shortest round trip with a decimal.
  TfRow row;
  // The spelling is checked here: -23 gains a decimal as -23.0, and -0.1f is written as -0.1
  // without the digits a wider type would show. Texts are quoted even when empty, numbers are not.
  row.name = QStringLiteral("x");
  row.lufsIn = -23;
  row.lufsOut = -0.1f;
  row.peakIn = -144;
  row.gain = 5.25f;
  EXPECT_EQ(transformReportCSV({row}), "file,lufs_in,lufs_out,peak_in,gain_db,files,note\n"
                                       "\"x\",-23.0,-0.1,-144.0,5.25,0,\"\"\n");

  // A folder that takes no file: nothing shown, an error line.
  const std::string locked = dir + "/out";
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  // Old lines are cleared and logging is forced on, so that a match below can only come from this
  // refused report. The former setting is put back afterwards.
  talvenClearLogLines();
  const bool wasEnabled = logEnabled.exchange(true);
  std::optional<QString> refused;
  {
    PermissionChecks checks;
    refused = model.writeReport();
  }
  logEnabled = wasEnabled;
  fs::permissions(locked, fs::perms::owner_all);
  EXPECT_FALSE(refused);
  // Still the two reports from above: a refused one must not be revealed.
  EXPECT_EQ(revealed.size(), 2);
  bool logged = false;
  for (const std::string& line : talvenLogLines()) logged |= line.find("Transform report not written") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(HubFixture, ResultRowTexts) {
  // The loudness and level fields come in the order lufsIn, lufsOut, peakIn, gain. The other two
  // rows carry -70 for both loudness values, which the widget shows as a dash.
  TfRow ok{0, "song", true, -23.04f, -18.0f, -6.02f, 5.04f, 1, "", QStringLiteral("/out/song.wav")};
  TfRow failed{1, "broken", false, -70, -70, -144, 0, 0, "The file could not be read.", std::nullopt};
  TfRow split{2, "quad", true, -70, -70, -0.5f, -0.5f, 4, "Gain capped by the ceiling.", QStringLiteral("/out/quad_01.wav")};
  struct Case {
    TfRow row;
    const char* symbol;
    const char* loudness;
    const char* gain;
    const char* peak;
    const char* count;  // nullptr: none
    const char* note;
    bool reveal;
  };
  // Numbers are rounded to one decimal, so -23.04 reads -23.0, and a gain keeps its sign even at
  // zero. The count appears for four files but not for one or none, the note only when there is
  // text, and the button only when there is a file to show.
  const Case cases[] = {
      {ok, "checkmark.circle.fill", "-23.0→-18.0", "+5.0 dB", "pk -6.0", nullptr, nullptr, true},
      {failed, "xmark.octagon.fill", "—", "+0.0 dB", "pk -144.0", nullptr, "The file could not be read.", false},
      {split, "checkmark.circle.fill", "—", "-0.5 dB", "pk -0.5", "×4", "Gain capped by the ceiling.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row.name.toStdString());
    TransformResultRow row(c.row);
    row.resize(700, 30);
    row.show();
    EXPECT_EQ(row.findChild<QLabel*>("status")->property("symbol").toString(), c.symbol);
    EXPECT_EQ(row.findChild<QLabel*>("name")->text(), c.row.name);
    EXPECT_EQ(row.findChild<QLabel*>("loudness")->text(), c.loudness);
    EXPECT_EQ(row.findChild<QLabel*>("gain")->text(), c.gain);
    EXPECT_EQ(row.findChild<QLabel*>("peak")->text(), c.peak);
    auto* count = row.findChild<QLabel*>("count");
    // A missing label counts as an empty text, so one comparison covers both a label that must be
    // absent and one that must have a certain text.
    EXPECT_EQ(count ? count->text().toStdString() : "", c.count ? c.count : "");
    auto* note = row.findChild<QLabel*>("note");
    EXPECT_EQ(note ? note->text().toStdString() : "", c.note ? c.note : "");
    auto* reveal = row.findChild<QPushButton*>("reveal");
    ASSERT_EQ(reveal != nullptr, c.reveal);
    if (!reveal) continue;
    EXPECT_EQ(reveal->text(), "Show");
    reveal->click();
    // The click goes through the fixture's recorder, so the last path noted must be this row's
    // file.
    EXPECT_EQ(revealed.back(), *c.row.url);
  }
}

}  // namespace

}  // namespace transform_hub_model_test
