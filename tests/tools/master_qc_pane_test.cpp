// The master QC pane driven as a user drives it, over a run that judges from a
// table and can be held: folders dropped and items picked, the target picker,
// the verdict badge, opened and closed rows, the format texts, Clear during a
// run, and the saved report's target as jq reads it. Files are a few bytes
// with audio names in a scratch folder (the run never reads them).
#include "core/localized_text.h"
#include "support/pane_driver.h"
#include "support/scripted_dialogs.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "tools/checks/master_qc_model.h"
#include "tools/checks/master_qc_rows.h"
#include "tools/checks/master_qc_rules.h"
#include "tools/checks/master_qc_view.h"
#include "tools/common/tool_pane_parts.h"
#include "tools/common/tool_verdict_badge.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include <unistd.h>

namespace master_qc_pane_test {

namespace {

// Empties the folder before use, because a dropped folder is walked and a leftover file would turn
// up in the list. Tests have to use different names to keep out of each other's files.
std::string freshFolder(const std::string& name) {
  const std::string folder = testenv::scratchFolder("master_qc_pane") + "/" + name;
  QDir(QString::fromStdString(folder)).removeRecursively();
  QDir().mkpath(QString::fromStdString(folder));
  return folder;
}

// Makes missing parent folders too, as for "sub/a.aif", and returns the path so that a call can
// stand right inside a drop. A failure to open is reported without ending the test.
std::string put(const std::string& path) {
  QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
  QFile file(QString::fromStdString(path));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write("x");
  return path;
}

std::string nameOf(const std::string& path) { return QFileInfo(QString::fromStdString(path)).fileName().toStdString(); }

// Keeps order and repeats, so a comparison with its result also checks the sorting and that no
// file is listed twice.
std::vector<std::string> namesOf(const std::vector<std::string>& paths) {
  std::vector<std::string> names;
  for (const std::string& path : paths) names.push_back(nameOf(path));
  return names;
}

// Builds a check in which code and severity are what counts. The label repeats the code, and value
// and want are fillers that the tests do not look at.
TLVQCCheck check(const std::string& code, const std::string& severity) {
  TLVQCCheck c;
  c.code = code;
  c.severity = severity;
  c.label = code;
  c.value = "v";
  c.want = "w";
  return c;
}

// A 44.1 kHz 16-bit stereo file; "_fail"/"_warn" in its name add one failing
// check or warning to its two good ones, "bad" makes it unreadable.
TLVQCResult judged(const std::string& path) {
  TLVQCResult r;
  r.url = path;
  r.name = nameOf(path);
  // Returns before any check is added, so an unreadable file carries an error text but no failing
  // check. The badge's count depends on that difference.
  if (r.name.find("bad") != std::string::npos) {
    r.err = "The audio could not be read.";
    return r;
  }
  r.rate = 44100;
  r.bits = 16;
  r.channels = 2;
  // Both numbers have more digits than the row shows, so that rounding can be seen: -14.04 becomes
  // -14.0 and -1.234 becomes -1.23.
  r.lufs = -14.04f;
  r.truePeak = -1.234f;
  r.checks = {check("rate", kQCOk), check("bits", kQCOk)};
  // The two name tests are independent; a name with both parts would get four checks.
  if (r.name.find("_fail") != std::string::npos) r.checks.push_back(check("tp", kQCFail));
  if (r.name.find("_warn") != std::string::npos) r.checks.push_back(check("lead", kQCWarn));
  return r;
}

// What one run was given, copied so that a test can look at it after the run has moved on.
struct Call {
  std::vector<std::string> paths;
  std::string target;
};

// Builds the pane for one test around a run that records its calls. The pool's threads use held,
// lock, calls and releaseChecks, so no run may be left when these go.
struct Pane {
  testenv::BundleLanguage language{QStringLiteral("en")};
  ScriptedDialogs::Script script;
  std::atomic<bool> held{false};
  // Guards the two lists below it, which the run touches on its own thread. held is atomic and
  // does without it.
  std::mutex lock;
  std::vector<Call> calls;             // under lock
  std::vector<TLVQCCheck> releaseChecks;  // under lock
  MasterQCModel* model = nullptr;
  std::unique_ptr<MasterQCView> view;

  Pane() {
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
    model = new MasterQCModel(nullptr, [this](const std::vector<std::string>& paths, const std::string& target,
                                              const ToolProgress& progress) {
      std::vector<TLVQCCheck> release;
      {
        // Held just for the copying and given up before the wait below; otherwise callCount would
        // block the test for as long as the run is held.
        std::lock_guard guard(lock);
        // Recorded before the hold, so a test can wait for callCount to rise and then knows that
        // the run has begun, even though it cannot finish.
        calls.push_back({paths, target});
        release = releaseChecks;
      }
      // Reported ahead of the wait, so the pane has this text to show for the whole time of a held
      // run.
      progress("first.wav · Judging …", 0.5);
      while (held) QThread::msleep(5);
      TLVMasterQCRun run;
      // One result for each path, in the order given, so files() can be indexed in the order of
      // the list.
      for (const std::string& path : paths) run.results.push_back(judged(path));
      run.release = release;
      return run;
    });
    view = std::make_unique<MasterQCView>(*model);
    // Made without a parent, since the view takes it by reference; from here on the view deletes
    // it.
    model->setParent(view.get());
    testenv::showPane(*view, QSize(1000, 760));
    view->setFocus();
  }
  ~Pane() {
    // Comes first, because settle waits for the pool and a held run would not leave it. The view
    // goes after that, when no run can report to its model any more.
    held = false;
    settle();
    view.reset();
    setTalvenDialogs(nullptr);
  }
  size_t callCount() {
    std::lock_guard guard(lock);
    return calls.size();
  }
  Call lastCall() {
    std::lock_guard guard(lock);
    // Returned as a copy, since the list may grow once the lock is free. At least one call has to
    // be there: back() of an empty vector is undefined.
    return calls.back();
  }
  // Every walk and run of the pool done and its hop to the main thread taken.
  static void settle() {
    // The pool comes before the event loop: a job still running would post its result after the
    // loop had had its turns. It must not be called while held is set, as it would wait for good.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }
  template <class Widget = QWidget>
  Widget* part(const QString& name, QWidget* in = nullptr) const {
    // Names such as "lufs" or "format" occur in each readable file's row, so a row has to be
    // passed to get its own label.
    return testenv::part<Widget>(in ? *in : *view, name);
  }
  QPushButton* button(const char* key) const { return part<QPushButton>(QLatin1String(key)); }
  // As the window system delivers a drop anywhere on the pane.
  void drop(const std::vector<std::string>& paths) { EXPECT_TRUE(testenv::dropOn(*view, testenv::fileURLs(paths))); }
  // The run started by a drop or a pick, finished.
  void waitForResults() {
    ASSERT_TRUE(testenv::processEventsUntil([&] { return model->checked(); }));
    // New rows show once the event loop has had its turn.
    QCoreApplication::processEvents();
  }
  // The picker moved to the target by the keyboard, as a user does.
  void chooseTarget(const std::string& id) {
    auto* picker = part<QComboBox>(QStringLiteral("targetPicker"));
    picker->setFocus();
    const int wanted = picker->findData(QString::fromStdString(id));
    // An unknown id gives -1, an entry the keys cannot reach, so the loop below would not end.
    ASSERT_GE(wanted, 0);
    while (picker->currentIndex() != wanted)
      QTest::keyClick(picker, picker->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
  }
  std::vector<std::string> openRows() const {
    // Lists the names in the order of the model's files, not in the order in which the rows were
    // opened.
    std::vector<std::string> names;
    for (const TLVQCResult& r : model->files())
      if (view->resultRow(r.id)->expanded()) names.push_back(r.name);
    return names;
  }
};

}  // namespace

TEST(MasterQCPane, ADroppedFolderAddsItsMastersInNameOrderOnceAndChecksThem) {
  Pane pane;
  EXPECT_TRUE(pane.part(QStringLiteral("dropZone"))->isVisible());
  EXPECT_FALSE(pane.button("cc_clear")->isEnabled());
  EXPECT_FALSE(pane.button("qc_run")->isEnabled());
  const std::string root = freshFolder("drop");
  // Three of the six are taken: the hidden file, the text and the MP3 stay out, ".WAV" counts like
  // ".wav", and the subfolder is walked as well.
  for (const char* file : {"b.flac", "A.WAV", ".hidden.wav", "notes.txt", "c.mp3", "sub/a.aif"}) put(root + "/" + file);
  // A link inside leads back to the dropped folder: the walk ends and lists each file once.
  ASSERT_EQ(symlink("..", (root + "/sub/loop").c_str()), 0);
  pane.drop({root});
  pane.waitForResults();
  // One run for the whole folder, not one for each file found in it.
  ASSERT_EQ(pane.callCount(), 1u);
  // Sorted by the bare name with capitals first. By path, sub/a.aif would stand after b.flac;
  // without regard to case, a.aif would stand before A.WAV.
  EXPECT_EQ(namesOf(pane.lastCall().paths), (std::vector<std::string>{"A.WAV", "a.aif", "b.flac"}));
  EXPECT_EQ(pane.lastCall().target, "streaming");
  EXPECT_EQ(namesOf(pane.model->urls()), (std::vector<std::string>{"A.WAV", "a.aif", "b.flac"}));
  EXPECT_FALSE(pane.part(QStringLiteral("dropZone"))->isVisible());
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("qc_count"))->text(), QStringLiteral("3 files"));

  // The same folder again, and one MP3 in the panel, add nothing and run nothing.
  pane.drop({root});
  pane.script.itemAnswers = {{QString::fromStdString(root + "/c.mp3")}};
  QTest::mouseClick(pane.button("qc_pick"), Qt::LeftButton);
  // Nothing is expected to start, so there are no results to wait for. This gives a wrong run the
  // time to show up in the count.
  Pane::settle();
  EXPECT_EQ(pane.callCount(), 1u);
  EXPECT_EQ(pane.model->urls().size(), 3u);
  EXPECT_EQ(pane.script.itemPanelsShown.size(), 1u);

  // Picked items keep the panel's order: a new file after the folder's files.
  put(root + "/0.wav");
  // b.flac is listed already and keeps its place. 0.wav goes to the end, where sorting by name
  // would have put it first.
  pane.script.itemAnswers = {{QString::fromStdString(root + "/b.flac"), QString::fromStdString(root + "/0.wav")}};
  QTest::mouseClick(pane.button("qc_pick"), Qt::LeftButton);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.callCount() == 2; }));
  // The new run takes the whole list again, not just the file that was added.
  EXPECT_EQ(namesOf(pane.lastCall().paths), (std::vector<std::string>{"A.WAV", "a.aif", "b.flac", "0.wav"}));
}

TEST(MasterQCPane, AChangeOfTargetRerunsOnlyListedFiles) {
  Pane pane;
  pane.chooseTarget("cd");
  Pane::settle();
  EXPECT_EQ(pane.model->targetID(), "cd");
  // With no files listed the choice is stored and shown, but there is nothing to run.
  EXPECT_EQ(pane.callCount(), 0u);
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("targetSummary"))->text(),
            QStringLiteral("≥ 44100 Hz  ·  ≥ 16 bit  ·  ≤ -0.3 dBTP"));
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("targetNote"))->text(),
            talvenLocalized(QStringLiteral("qc_t_cd_note")));

  const std::string root = freshFolder("target");
  // A single file is dropped here instead of a folder.
  pane.drop({put(root + "/mix.wav")});
  pane.waitForResults();
  pane.chooseTarget("ebu");
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.callCount() == 2; }));
  EXPECT_EQ(pane.lastCall().target, "ebu");
  EXPECT_EQ(namesOf(pane.lastCall().paths), std::vector<std::string>{"mix.wav"});
}

TEST(MasterQCRules, TheTargetSummaryNamesOnlyWhatTheTargetAsks) {
  testenv::BundleLanguage language{QStringLiteral("en")};
  // A target that asks for nothing but a peak: rate and depth of 0 and a tolerance of 90 LU are
  // each left out of the summary.
  TLVQCTarget bare;
  bare.minRate = 0;
  bare.minBits = 0;
  bare.lufsTol = 90;
  bare.maxTruePeak = -1;
  TLVQCTarget unknownCodec = bare;
  // An id without a preset leaves out the "via" part, so this summary equals that of the bare
  // target.
  unknownCodec.codecID = "no_such_preset";
  const struct {
    TLVQCTarget target;
    const char* summary;
  } cases[] = {
      {TLVQCTarget::byID("cd"), "≥ 44100 Hz  ·  ≥ 16 bit  ·  ≤ -0.3 dBTP"},
      {TLVQCTarget::byID("streaming"), "≥ 44100 Hz  ·  ≥ 16 bit  ·  -14 ± 2 LUFS  ·  ≤ -1.0 dBTP  ·  via Spotify Very High"},
      {bare, "≤ -1.0 dBTP"},
      {unknownCodec, "≤ -1.0 dBTP"},
  };
  for (const auto& c : cases) EXPECT_EQ(qcTargetSummary(c.target), QString::fromUtf8(c.summary)) << c.target.id;
}

TEST(MasterQCRules, TheFormatTextNamesRateDepthOrFloatAndChannels) {
  TLVQCResult integer;
  // Cut, not rounded: rounding would give 48001.
  integer.rate = 48000.7;
  integer.bits = 24;
  integer.channels = 2;
  EXPECT_EQ(qcFormatText(integer), QStringLiteral("48000 · 24b · 2ch"));
  TLVQCResult floating = integer;
  floating.bits = 32;
  // The flag decides the letter after the depth, "f" for float and "b" for integer samples.
  floating.isFloat = true;
  floating.channels = 6;
  EXPECT_EQ(qcFormatText(floating), QStringLiteral("48000 · 32f · 6ch"));
}

TEST(MasterQCPane, ACleanRunShowsTheOkBadgeWithEveryRowClosed) {
  Pane pane;
  const std::string root = freshFolder("clean");
  pane.drop({put(root + "/one.wav"), put(root + "/two.wav")});
  pane.waitForResults();
  auto* badge = pane.part<ToolVerdictBadge>(QStringLiteral("verdictBadge"));
  EXPECT_TRUE(badge->isVisible());
  EXPECT_EQ(badge->text(), QStringLiteral("Ready for delivery"));
  EXPECT_EQ(pane.part(QStringLiteral("verdictSymbol"), badge)->property("symbol").toString(),
            QStringLiteral("checkmark.circle.fill"));
  EXPECT_TRUE(pane.openRows().empty());
  // The run returned no release checks, so their section stays hidden.
  EXPECT_FALSE(pane.part(QStringLiteral("releaseSection"))->isVisible());
  // A click on a row's header opens it, a second closes it.
  QCResultRow* row = pane.view->resultRow(pane.model->files()[0].id);
  QTest::mouseClick(&row->header(), Qt::LeftButton);
  EXPECT_TRUE(row->expanded());
  EXPECT_TRUE(pane.part(QStringLiteral("checks"), row)->isVisible());
  EXPECT_EQ(pane.part(QStringLiteral("chevron"), row)->property("symbol").toString(), QStringLiteral("chevron.down"));
  QTest::mouseClick(&row->header(), Qt::LeftButton);
  EXPECT_FALSE(row->expanded());
}

TEST(MasterQCPane, FailuresOpenExactlyTheirRowsAndTheBadgeCountsChecks) {
  Pane pane;
  // Set before the drop, because the run takes its copy at the start; a later change would miss
  // it.
  pane.releaseChecks = {check("rel_lufs", kQCFail), check("rel_rate", kQCOk)};
  const std::string root = freshFolder("failing");
  pane.drop({put(root + "/a_fail.wav"), put(root + "/b.wav"), put(root + "/c_warn.wav"), put(root + "/d_bad.wav"),
             put(root + "/e_fail.wav")});
  pane.waitForResults();
  // A warning or an error text opens a row just as a failing check does. b.wav, with good checks
  // alone, stays closed.
  EXPECT_EQ(pane.openRows(), (std::vector<std::string>{"a_fail.wav", "c_warn.wav", "d_bad.wav", "e_fail.wav"}));
  // Two failing files and the release: three failing checks; the unreadable file adds nothing.
  auto* badge = pane.part<ToolVerdictBadge>(QStringLiteral("verdictBadge"));
  // a_fail.wav, e_fail.wav and "rel_lufs" bring one each, which makes 3. The warning is not an
  // error and is not counted.
  EXPECT_EQ(badge->text(), QStringLiteral("3 errors"));
  EXPECT_EQ(badge->verdict(), QStringLiteral("fail"));

  const std::vector<TLVQCResult>& files = pane.model->files();
  QCResultRow* bad = pane.view->resultRow(files[3].id);
  EXPECT_EQ(bad->property("verdict").toString(), QStringLiteral("fail"));
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("error"), bad)->text(), QStringLiteral("The audio could not be read."));
  // The row of an unreadable file has no loudness label at all, and findChild answers a missing
  // one with null.
  EXPECT_FALSE(bad->findChild<QLabel*>(QStringLiteral("lufs")));
  QCResultRow* warned = pane.view->resultRow(files[2].id);
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("countBadge"), warned)->text(), QStringLiteral("1"));
  QCResultRow* clean = pane.view->resultRow(files[1].id);
  // The badge is left out when there is nothing to count, instead of showing a 0.
  EXPECT_FALSE(clean->findChild<QLabel*>(QStringLiteral("countBadge")));
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("lufs"), clean)->text(), QStringLiteral("-14.0 LUFS"));
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("truePeak"), clean)->text(), QStringLiteral("-1.23 dBTP"));
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("format"), clean)->text(), QStringLiteral("44100 · 16b · 2ch"));

  auto* release = pane.part(QStringLiteral("releaseSection"));
  EXPECT_TRUE(release->isVisible());
  // The release section lists its passing check beside the failing one.
  EXPECT_EQ(release->findChildren<QCCheckRow*>().size(), 2);
}

TEST(MasterQCPane, ClearDuringAHeldRunStaysEmpty) {
  Pane pane;
  // Set before the drop, so the run cannot finish before Clear is pressed.
  pane.held = true;
  const std::string root = freshFolder("clear");
  pane.drop({put(root + "/one.wav")});
  // This text comes from the run's own progress call, so seeing it means that the run has started
  // and is now waiting.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.model->busy() == QStringLiteral("first.wav · Judging …"); }));
  EXPECT_TRUE(pane.part(QStringLiteral("statusLine"))->isVisible());
  EXPECT_FALSE(pane.button("qc_run")->isEnabled());
  // A file without a result yet has a pending row in the list.
  EXPECT_EQ(pane.view->findChildren<QCPendingRow*>().size(), 1);
  QTest::mouseClick(pane.button("cc_clear"), Qt::LeftButton);
  // Let go after the click, so the result reaches a list that is already empty.
  pane.held = false;
  // Lets the late result arrive before the checks; looked at earlier, the pane would be empty in
  // either case.
  Pane::settle();
  EXPECT_TRUE(pane.model->urls().empty());
  EXPECT_TRUE(pane.model->files().empty());
  EXPECT_FALSE(pane.model->checked());
  EXPECT_TRUE(pane.model->busy().isEmpty());
  EXPECT_FALSE(pane.part(QStringLiteral("verdictBadge"))->isVisible());
  EXPECT_TRUE(pane.part(QStringLiteral("dropZone"))->isVisible());
  EXPECT_FALSE(pane.button("sd_json")->isEnabled());
}

TEST(MasterQCPane, TheSavedReportNamesTheTargetItsResultsWereJudgedAgainst) {
  Pane pane;
  const std::string root = freshFolder("report");
  pane.drop({put(root + "/mix_fail.wav")});
  pane.waitForResults();
  // Another target while its run is held: the results shown are still streaming's.
  pane.held = true;
  pane.chooseTarget("apple");
  // The second call is recorded before it waits, so at this point the run for "apple" is under way
  // and has no results.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.callCount() == 2; }));
  const std::string first = root + "/first.json";
  pane.script.fileAnswers = {QString::fromStdString(first)};
  // Choosing the target left the focus on the picker; the shortcut is meant for the pane.
  pane.view->setFocus();
  QTest::keyClick(pane.view.get(), Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(pane.script.savePanelsShown.size(), 1u);
  EXPECT_EQ(pane.script.savePanelsShown[0].proposedName, QStringLiteral("talven_masterqc.json"));
  // With -r jq prints the bare text without quotes.
  EXPECT_EQ(testenv::commandOutput("jq -r .target '" + first + "'"), "streaming\n");
  // Two filters with a comma between them print two lines. The count is 1 for the single failing
  // check that "_fail" in the name brings.
  EXPECT_EQ(testenv::commandOutput("jq -r '.files[0].file, .fail_count' '" + first + "'"), "mix_fail.wav\n1\n");

  pane.held = false;
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.model->checked(); }));
  const std::string second = root + "/second.json";
  pane.script.fileAnswers = {QString::fromStdString(second)};
  QTest::keyClick(pane.view.get(), Qt::Key_S, Qt::ControlModifier);
  // Once the second run's results are in, the report names their target.
  EXPECT_EQ(testenv::commandOutput("jq -r .target '" + second + "'"), "apple\n");
}

TEST(MasterQCPane, CtrlRRunsAndCtrlSSavesOnlyWhileTheirButtonsAreEnabled) {
  Pane pane;
  pane.view->setFocus();
  // Both buttons are disabled with an empty list, and the keys have to respect that.
  QTest::keyClick(pane.view.get(), Qt::Key_R, Qt::ControlModifier);
  QTest::keyClick(pane.view.get(), Qt::Key_S, Qt::ControlModifier);
  Pane::settle();
  EXPECT_EQ(pane.callCount(), 0u);
  EXPECT_TRUE(pane.script.savePanelsShown.empty());
  const std::string root = freshFolder("keys");
  pane.drop({put(root + "/mix.wav")});
  pane.waitForResults();
  QTest::keyClick(pane.view.get(), Qt::Key_R, Qt::ControlModifier);
  // Waits for the call first, so that the results awaited next belong to the run started by the
  // key and not to the one before.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.callCount() == 2; }));
  pane.waitForResults();
  // A report that cannot be written says so in the bar.
  pane.script.fileAnswers = {QString::fromStdString(root + "/missing/folder/r.json")};
  QTest::keyClick(pane.view.get(), Qt::Key_S, Qt::ControlModifier);
  // Still 1 in total: the key pressed on the empty pane opened no panel.
  EXPECT_EQ(pane.script.savePanelsShown.size(), 1u);
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("warning"))->text(), talvenLocalized(QStringLiteral("tool_report_failed")));
  EXPECT_TRUE(pane.part(QStringLiteral("warning"))->isVisible());
}

}  // namespace master_qc_pane_test
