// The batch conversion model through its own operations: the start values,
// scripted panels, drops, the run button's rule, the texts the pane shows,
// runs on the background pool as the main thread receives them (counts,
// summary, cancel, a model dropped or restarted while its run goes on).
#include "core/jobs.h"
#include "support/log_capture.h"
#include "support/scripted_dialogs.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "syscheck/convert_hub_model.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QThreadPool>

#include <filesystem>
#include <fstream>
#include <memory>

namespace convert_hub_model_test {

namespace {

namespace fs = std::filesystem;

QString q(const std::string& path) { return QString::fromStdString(path); }

// Emptied for each use, since outputs left from an earlier run would turn an expected a.wav into
// a_2.wav.
std::string freshFolder(const std::string& name) {
  const std::string folder = testenv::scratchFolder("convert_hub_model") + "/" + name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// Audio files of 44.1 kHz (so each is converted) named as given, in the folder.
QStringList tones(const std::string& folder, const std::vector<std::string>& names) {
  QStringList files;
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    // The folder must exist already, as sox doesn't create it, and the path must hold no single
    // quote. The samples are 16-bit, so a target of 44.1 kHz and 16 bits turns these same files
    // into copies.
    testenv::commandOutput("sox -n -r 44100 -b 16 -c 1 '" + path + "' synth 0.3 sine 440");
    files << q(path);
  }
  return files;
}

// Replaces the global dialogs with scripted ones, so no panel opens, and fixes the language to
// English because the tests compare literal texts. A test fills the script after SetUp and reads
// from it which panels were shown.
struct ConvertHubModelTest : ::testing::Test {
  ScriptedDialogs::Script script;
  testenv::BundleLanguage english{QStringLiteral("en")};
  void SetUp() override { setTalvenDialogs(std::make_unique<ScriptedDialogs>(script)); }
  void TearDown() override {
    // Runs may still be going on in the global pool when a test ends, so they are waited for
    // before the dialogs are taken away and the next test begins.
    QThreadPool::globalInstance()->waitForDone();
    setTalvenDialogs(nullptr);
  }
  // Works because startRun sets running() before it returns and the end of the run arrives through
  // the main thread's event loop, which the wait keeps turning. The model needs an output folder,
  // or startRun does nothing. A timeout fails the test but returns only from this helper.
  static void runToEnd(ConvertHubModel& model) {
    model.startRun();
    ASSERT_TRUE(testenv::processEventsUntil([&] { return !model.running(); }));
  }
};

TEST(ConvFormatTable, RowsLookupAndTexts) {
  ASSERT_EQ(ConvFormat::all.size(), 4u);
  EXPECT_EQ(ConvFormat::all[0], (ConvFormat{"16", 16, false, "16-bit"}));
  EXPECT_EQ(ConvFormat::all[1], (ConvFormat{"24", 24, false, "24-bit"}));
  EXPECT_EQ(ConvFormat::all[2], (ConvFormat{"32i", 32, false, "32-bit int"}));
  EXPECT_EQ(ConvFormat::all[3], (ConvFormat{"32f", 32, true, "32-bit float"}));
  EXPECT_EQ(ConvFormat::byID("32f").label, "32-bit float");
  EXPECT_EQ(ConvFormat::byID("").id, "24");
  // Ids are case-sensitive: "32F" isn't "32f", and like any unknown id it falls back to the 24-bit
  // row.
  EXPECT_EQ(ConvFormat::byID("32F").id, "24");

  const std::pair<double, const char*> rates[] = {
      {44100, "44.1 kHz"}, {48000, "48 kHz"}, {88200, "88.2 kHz"}, {96000, "96 kHz"}, {192000, "192 kHz"}};
  for (const auto& [hz, text] : rates) EXPECT_EQ(convRateLabel(hz), text) << hz;
  EXPECT_EQ(convVerifiedText(24, false, 48000), "48 kHz / 24-bit");
  EXPECT_EQ(convVerifiedText(32, true, 44100), "44.1 kHz / float");
  // A rate of 0 stands for no known result and gives a dash, whatever the bit depth.
  EXPECT_EQ(convVerifiedText(16, false, 0), "—");
  EXPECT_EQ(convSizeText(1048576), "1.0 MB");
  // Megabytes begin at 1024 * 1024 = 1048576 bytes. One byte less is 1023.999 KB, which rounds to
  // 1024 KB instead of moving up to 1.0 MB.
  EXPECT_EQ(convSizeText(1048575), "1024 KB");
  EXPECT_EQ(convSizeText(1000), "1 KB");
  const std::pair<double, const char*> totals[] = {
      {999, "999 ms"}, {1000, "1.0 s"}, {999.6, "1000 ms"}, {0.4, "0 ms"}, {12345, "12.3 s"}};
  // The unit is chosen before rounding: 999.6 is below 1000, so it stays in milliseconds and reads
  // "1000 ms", while 1000 itself reads "1.0 s".
  for (const auto& [ms, text] : totals) EXPECT_EQ(convTotalTimeText(ms), text) << ms;
  EXPECT_EQ(convMsText(0.4), "0 ms");
  // Unlike the total, the time of one file stays in milliseconds beyond a second, and 1234.5 gives
  // 1234, not 1235.
  EXPECT_EQ(convMsText(1234.5), "1234 ms");
}

TEST_F(ConvertHubModelTest, StartValuesAndDerivedState) {
  ConvertHubModel model;
  EXPECT_EQ(model.srcMode(), "stems");
  EXPECT_TRUE(model.srcFiles().isEmpty());
  EXPECT_FALSE(model.srcFolder());
  EXPECT_FALSE(model.outDir());
  EXPECT_EQ(model.targetRate(), 48000);
  EXPECT_EQ(model.targetFmt(), "24");
  EXPECT_EQ(model.dither(), "tpdf");
  EXPECT_TRUE(model.rows().isEmpty());
  EXPECT_FALSE(model.running());
  EXPECT_EQ(model.progress(), 0);
  EXPECT_EQ(model.doneCount(), 0);
  EXPECT_EQ(model.totalCount(), 0);
  EXPECT_TRUE(model.summary().isEmpty());
  EXPECT_EQ(model.sourceText(), "No source chosen");
  EXPECT_EQ(model.outputText(), "No output folder");
  EXPECT_FALSE(model.hasSource());
  EXPECT_FALSE(model.canRun());
  model.setTargetFmt("nonsense");
  EXPECT_EQ(model.selectedFormat().id, "24");

  // These paths don't exist. The texts, hasSource and canRun depend only on what is set, not on
  // the disk.
  model.setSrcFiles({"/music/a.wav", "/music/b.wav"});
  EXPECT_EQ(model.sourceText(), "2 files");
  EXPECT_FALSE(model.canRun());  // no output folder
  model.setOutDir(QStringLiteral("/out"));
  EXPECT_EQ(model.outputText(), "/out");
  EXPECT_TRUE(model.canRun());
  model.setSrcMode("single");  // the first file's name, however many are set
  EXPECT_EQ(model.sourceText(), "a.wav");
  model.setSrcMode("folder");
  // The two files are still set, but in "folder" mode only a source folder counts.
  EXPECT_FALSE(model.hasSource());
  EXPECT_FALSE(model.canRun());
  EXPECT_EQ(model.sourceText(), "No source chosen");
  model.setSrcFolder(QStringLiteral("/music"));
  EXPECT_EQ(model.sourceText(), "/music");
  EXPECT_TRUE(model.canRun());
}

TEST_F(ConvertHubModelTest, PanelsKeepTheModeAndClearTheOtherSource) {
  ConvertHubModel model;
  model.setSrcFolder(QStringLiteral("/music"));
  // In "stems" mode pickFiles opens the panel for several files, which takes its answers from this
  // list; in "single" mode it opens the one-file panel and reads fileAnswers.
  script.multiFileAnswers = {{"/a.wav"}};
  model.pickFiles();
  EXPECT_EQ(model.srcMode(), "stems");  // one chosen file keeps "stems"
  EXPECT_EQ(model.srcFiles(), QStringList{"/a.wav"});
  EXPECT_FALSE(model.srcFolder());
  EXPECT_TRUE(script.openPanelsShown.back().nameFilters.join(' ').contains("*.flac"));

  model.setSrcMode("single");
  script.fileAnswers = {QStringLiteral("/b.mp3"), std::nullopt};
  model.pickFiles();
  EXPECT_EQ(model.srcFiles(), QStringList{"/b.mp3"});
  model.pickFiles();  // cancelled: nothing changes
  EXPECT_EQ(model.srcFiles(), QStringList{"/b.mp3"});

  // pickFolder and pickOutput share this list and use it up in the order of the calls below: a
  // source folder, a cancel, an output folder, a cancel.
  script.folderAnswers = {QStringLiteral("/tree"), std::nullopt, QStringLiteral("/out"), std::nullopt};
  model.pickFolder();
  EXPECT_EQ(model.srcFolder(), "/tree");
  EXPECT_TRUE(model.srcFiles().isEmpty());
  // Choosing a folder doesn't switch the mode, unlike dropping one.
  EXPECT_EQ(model.srcMode(), "single");
  model.pickFolder();
  EXPECT_EQ(model.srcFolder(), "/tree");
  model.pickOutput();
  EXPECT_EQ(model.outDir(), "/out");
  model.pickOutput();
  EXPECT_EQ(model.outDir(), "/out");
}

TEST_F(ConvertHubModelTest, DropsChooseTheMode) {
  const std::string folder = freshFolder("drops");
  fs::create_directories(folder + "/tree");
  // Real files are needed next to the real folder so that a drop can tell the two apart. Their
  // content is no audio, so the extension decides, and the capital letters of a.WAV must not
  // matter.
  for (const char* name : {"a.WAV", "b.mp3", "c.flac", "d.pdf", "e.txt"}) std::ofstream(folder + "/" + name) << "x";
  const QString tree = q(folder + "/tree");
  const QString a = q(folder + "/a.WAV"), b = q(folder + "/b.mp3"), c = q(folder + "/c.flac");
  const QString pdf = q(folder + "/d.pdf"), txt = q(folder + "/e.txt");
  struct Drop {
    const char* what;
    QStringList paths;
    QString mode;
    QStringList files;
    std::optional<QString> folder;
  };
  // Each drop lands on a model holding the files x.wav and y.wav in "stems".
  const QStringList before{"/x.wav", "/y.wav"};
  // A folder counts only when dropped alone. Otherwise the audio files are picked out and their
  // number sets the mode: the folder with a.WAV leaves one file and gives "single", three files
  // and a pdf give "stems" with three. A drop with nothing usable changes nothing.
  const Drop drops[] = {
      {"one folder", {tree}, "folder", {}, tree},
      {"one mp3", {b}, "single", {b}, std::nullopt},
      {"three audio files and a pdf", {a, b, c, pdf}, "stems", {a, b, c}, std::nullopt},
      {"a folder among files", {tree, a}, "single", {a}, std::nullopt},
      {"only unsupported files", {pdf, txt}, "stems", before, std::nullopt},
      {"nothing", {}, "stems", before, std::nullopt},
  };
  for (const Drop& drop : drops) {
    ConvertHubModel model;
    model.setSrcFiles(before);
    model.acceptDrop(drop.paths);
    EXPECT_EQ(model.srcMode(), drop.mode) << drop.what;
    EXPECT_EQ(model.srcFiles(), drop.files) << drop.what;
    EXPECT_EQ(model.srcFolder(), drop.folder) << drop.what;
  }
}

TEST_F(ConvertHubModelTest, RunPublishesCountsRowsAndSummary) {
  const std::string folder = freshFolder("run");
  ConvertHubModel model;
  model.setSrcFiles(tones(folder, {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"}));
  model.startRun();  // no output folder: nothing happens
  EXPECT_FALSE(model.running());
  model.setOutDir(q(folder + "/out"));
  QSignalSpy counts(&model, &ConvertHubModel::runProgress);
  std::vector<float> progress;
  // The signal also comes for changes other than progress, so a value is noted only when it
  // differs from the last one.
  QObject::connect(&model, &ConvertHubModel::changed, [&] {
    if (progress.empty() || progress.back() != model.progress()) progress.push_back(model.progress());
  });
  model.startRun();
  // True before any event is handled, so a second click can't find the run button still enabled.
  EXPECT_TRUE(model.running());
  EXPECT_FALSE(model.canRun());
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !model.running(); }));
  EXPECT_TRUE(model.canRun());
  std::vector<std::pair<int, int>> seen;
  for (const QList<QVariant>& signal : counts) seen.emplace_back(signal[0].toInt(), signal[1].toInt());
  // Each pair is files done and files in all. The first comes at the start, when the total isn't
  // known yet, the second when the engine has counted its sources, and then one follows per file.
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 0}, {0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}));
  EXPECT_EQ(progress, (std::vector<float>{0, 0.2f, 0.4f, 0.6f, 0.8f, 1}));
  EXPECT_EQ(model.summary(), "5 of 5 files done");
  EXPECT_EQ(model.okCount(), 5);
  EXPECT_EQ(model.failCount(), 0);
  EXPECT_EQ(model.copiedCount(), 0);
  double sum = 0;
  for (const ConvBatchRow& row : model.rows()) sum += row.ms;
  // Compared exactly, so the model has to add the same times in the order of the rows.
  EXPECT_EQ(model.totalMs(), sum);
  EXPECT_GT(sum, 0);

  // Run again into the same folder: the outputs of the first run keep their names.
  model.setTargetRate(44100);
  model.setTargetFmt("16");
  runToEnd(model);
  // The target now matches the sources, 44.1 kHz and 16 bits, so all five are copied where the
  // first run converted them.
  EXPECT_EQ(model.copiedCount(), 5);
  EXPECT_EQ(model.rows().first().url, q(folder + "/out/a_2.wav"));

  // No sources: 0 of 0.
  model.setSrcFiles({});
  // startRun asks only for an output folder, not for a source. The run takes place with nothing to
  // do and clears the five rows of the run before.
  runToEnd(model);
  EXPECT_TRUE(model.rows().isEmpty());
  EXPECT_EQ(model.totalCount(), 0);
  EXPECT_EQ(model.summary(), "0 of 0 files done");
}

TEST_F(ConvertHubModelTest, FailedRowsCountAsFailures) {
  const std::string folder = freshFolder("failures");
  std::ofstream(folder + "/broken.wav") << "no audio";
  ConvertHubModel model;
  model.setSrcFiles(tones(folder, {"good.wav"}) << q(folder + "/broken.wav"));
  model.setOutDir(q(folder + "/out"));
  runToEnd(model);
  EXPECT_EQ(model.okCount(), 1);
  EXPECT_EQ(model.failCount(), 1);
  EXPECT_EQ(model.summary(), "1 of 2 files done");
}

TEST_F(ConvertHubModelTest, ACancelledRunEndsLikeAFinishedOne) {
  const std::string folder = freshFolder("cancel");
  ConvertHubModel model;
  model.setSrcFiles(tones(folder, {"a.wav", "b.wav", "c.wav"}));
  model.setOutDir(q(folder + "/out"));
  // Must exist before the run starts, so that the line about the abort falls within the capture.
  const LogCapture log;
  model.startRun();
  // Comes straight after startRun, perhaps before the pool has begun the work, and must still take
  // effect. How many files get done first is a matter of timing, so the checks below use an upper
  // bound and the model's own count.
  requestJobCancel();
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !model.running(); }));
  EXPECT_LT(model.doneCount(), 3);
  EXPECT_EQ(model.totalCount(), 3);
  EXPECT_EQ(model.summary(), QString("%1 of 3 files done").arg(model.okCount()));
  EXPECT_FALSE(log.startingWith(talvenLocalized("job_aborted").toStdString()).empty());
  // The flag is shared by all jobs, so one left raised would stop the next run as well.
  EXPECT_FALSE(jobCancelRequested.load());  // the run's end leaves no cancel behind
}

TEST_F(ConvertHubModelTest, OnlyTheNewestRunOfALiveModelIsShown) {
  const std::string folder = freshFolder("token");
  const QStringList files = tones(folder, {"a.wav", "b.wav", "c.wav"});
  {
    // A model dropped with its pane gets nothing of the run it started.
    auto dropped = std::make_unique<ConvertHubModel>();
    dropped->setSrcFiles(files);
    dropped->setOutDir(q(folder + "/dropped"));
    dropped->startRun();
    // Destroys the model while its run may still be working. Waiting for the pool and then
    // handling events delivers whatever the run sent to the main thread, which must not touch the
    // destroyed model. The last file, c.wav, shows that the run itself went on to its end.
    dropped.reset();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(fs::exists(folder + "/dropped/c.wav"), true);
  }
  ConvertHubModel model;
  model.setSrcFiles(files);
  model.setOutDir(q(folder + "/first"));
  model.startRun();
  model.setOutDir(q(folder + "/second"));
  // Starts a second run while the first may still be going; startRun allows this although canRun
  // is false by then. The different output folders show which run a row came from.
  model.startRun();
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !model.running(); }));
  // The model is finished with its newest run, but the older one may still have results on the
  // way. They are let in before the checks, so that a late row from it would be noticed.
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::processEvents();
  ASSERT_EQ(model.rows().size(), 3);
  for (const ConvBatchRow& row : model.rows()) EXPECT_TRUE(row.url.startsWith(q(folder + "/second/"))) << row.url.toStdString();
  EXPECT_EQ(model.summary(), "3 of 3 files done");
}

}  // namespace

}  // namespace convert_hub_model_test
