// What every tool pane shares: the intake's expansion of dropped and picked
// paths, the jobs' run token (newest job decides, clear silences, a pane gone
// mid-job is never touched), the output file that never truncates a file the
// Trash refused and leaves nothing after a failure, the report's save panel
// and failure status, the C-locale report numbers, and the bottom bar's keys
// winning over the menu's.
#include "app/theme_manager.h"
#include "core/number_text.h"
#include "support/pane_driver.h"
#include "support/permission_checks.h"
#include "support/scripted_dialogs.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "tools/common/expand_audio_urls.h"
#include "tools/common/severity.h"
#include "tools/common/tool_bottom_bar.h"
#include "app/tool_jobs.h"
#include "tools/common/tool_output_file.h"
#include "tools/common/tool_pane.h"
#include "tools/common/tool_pane_parts.h"
#include "tools/common/tool_report_save.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace tool_frame_test {

namespace {

// Puts the parts that tool panes share under test with real files, real background jobs and shown
// widgets, while scripted answers stand in for file panels. File tests start from a folder that
// folderFor has emptied and touch has filled, then compare names or bytes. Job tests hold a worker
// at a Gate, change the state on the main thread, open the gate and pump events to see what still
// arrives. The dialogs and the theme are shared by the whole process, so a test that replaces one
// puts it back before it ends.
constexpr std::string_view kSeven[] = {"wav", "wave", "aif", "aiff", "aifc", "caf", "flac"};

// Whatever an earlier run left is deleted first, so listings compared later hold just what the
// calling test made. Two tests must not use the same name, or the later one wipes the earlier
// one's files.
std::string folderFor(const std::string& name) {
  const std::string folder = testenv::scratchFolder("tool_frame") + "/" + name;
  QDir(QString::fromStdString(folder)).removeRecursively();
  QDir().mkpath(QString::fromStdString(folder));
  return folder;
}

// Makes the parent folders too, so a caller can name a nested path directly. A failed ASSERT here
// leaves this helper but not the calling test, which goes on with the failure recorded.
void touch(const std::string& path, const QByteArray& bytes = "x") {
  QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Keeps order and duplicates and drops the folder part, so expectations hold wherever the scratch
// folder lies.
std::vector<std::string> names(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  for (const std::string& path : paths) out.push_back(QFileInfo(QString::fromStdString(path)).fileName().toStdString());
  return out;
}

// Hidden files are listed as well, because ToolOutputFile's temporary name starts with a dot and a
// leftover would otherwise go unnoticed.
QStringList folderEntries(const std::string& folder) {
  return QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A gate the test opens to let a held job finish.
struct Gate {
  // Guards open, which the worker reads and the test's thread writes.
  std::mutex lock;
  std::condition_variable opened;
  bool open = false;
  void wait() {
    std::unique_lock held(lock);
    // The predicate covers a release that came before the wait as well as a spurious wake-up.
    // Nothing sets open back to false, so a gate serves for one opening.
    opened.wait(held, [this] { return open; });
  }
  void release() {
    {
      std::lock_guard held(lock);
      open = true;
    }
    // Notified after the lock is dropped, so a woken worker can take it at once.
    opened.notify_all();
  }
};

}  // namespace

TEST(ExpandAudioURLs, FoldersGiveTheirListedFilesBelowThemInOneNameOrder) {
  const std::string root = folderFor("expand");
  // The three expected files sit among a hidden file, a hidden folder, an unlisted extension and a
  // name without any extension. A.WAV also shows that the extension matches in either case.
  for (const char* file : {"sub/b.wav", "A.WAV", "a.aif", ".h.wav", "notes.txt", "x", ".hidden/c.wav"})
    touch(root + "/" + file);
  // A link back to the parent must not loop; a link to a file is a file.
  ASSERT_EQ(symlink(root.c_str(), (root + "/sub/up").c_str()), 0);
  // The order is case-sensitive: A.WAV comes before a.aif because a capital A sorts before a small
  // one. Ignoring case would put a.aif first, since "a.a" precedes "a.w".
  EXPECT_EQ(names(expandAudioURLs(root, kSeven)), (std::vector<std::string>{"A.WAV", "a.aif", "b.wav"}));
  EXPECT_EQ(names(expandAudioURLs(root + "/A.WAV", kSeven)), std::vector<std::string>{"A.WAV"});
  // An unlisted type that exists and a listed type that doesn't both give an empty list, not an
  // error.
  EXPECT_TRUE(expandAudioURLs(root + "/notes.txt", kSeven).empty());
  EXPECT_TRUE(expandAudioURLs(root + "/missing.wav", kSeven).empty());
}

TEST(ExpandAudioURLs, AnUnreadableFolderGivesNothing) {
  const std::string root = folderFor("closed");
  touch(root + "/inner/a.wav");
  ASSERT_EQ(chmod((root + "/inner").c_str(), 0), 0);
  {
    // The inner block ends this object's effect before the permission is put back.
    PermissionChecks asAUser;  // root would read past the permission
    EXPECT_TRUE(expandAudioURLs(root + "/inner", kSeven).empty());
  }
  // Without this the next run's folderFor could not list the inner folder, and so could not remove
  // it.
  chmod((root + "/inner").c_str(), 0755);
}

TEST(ToolPaneFrame, DropsReachTheIntakeExpandedInOneNameOrder) {
  const std::string root = folderFor("drops");
  touch(root + "/z/one.wav");
  touch(root + "/b.flac");
  touch(root + "/song.mp3");
  ToolPane pane;
  std::vector<std::string> taken;
  pane.acceptDrops(kSeven, [&taken](std::vector<std::string> files) { taken = std::move(files); });
  pane.resize(400, 300);
  pane.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
  // The folder comes first in the drop, yet b.flac is expected before one.wav: the sorting covers
  // the whole drop, not each dropped item by itself. The mp3 falls out because kSeven doesn't list
  // it.
  const std::vector<std::string> dropped{root + "/z", root + "/b.flac", root + "/song.mp3"};
  EXPECT_TRUE(testenv::dropOn(pane, testenv::fileURLs(dropped)));
  // The handler may run after the drop has been answered, so events are pumped until the files are
  // there.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !taken.empty(); }));
  EXPECT_EQ(names(taken), (std::vector<std::string>{"b.flac", "one.wav"}));

  // The pick panel offers files and folders; its items come in the order chosen.
  ScriptedDialogs::Script script;
  // One entry is the whole selection of one panel, so both paths go into a single answer.
  script.itemAnswers.push_back({QString::fromStdString(root + "/z"), QString::fromStdString(root + "/b.flac")});
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  // Emptied so that the wait below is met by the pick and not by the files of the earlier drop.
  taken.clear();
  pickAudioItems(kSeven, pane, [&taken](std::vector<std::string> files) { taken = std::move(files); });
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !taken.empty(); }));
  EXPECT_EQ(names(taken), (std::vector<std::string>{"one.wav", "b.flac"}));
  // Taken down while the script still exists, since the dialogs work on this test's script.
  setTalvenDialogs(nullptr);
}

TEST(ToolJobs, TheNewestJobStartedDecidesAndClearSilencesTheRest) {
  QObject model;
  // Owned by model through the parent pointer, so it needs no delete here.
  auto* jobs = new ToolJobs(&model);
  Gate older, newer;
  std::vector<int> published;
  // The gate is captured by reference and the value by copy, so a gate has to outlive the job that
  // waits at it.
  const auto held = [](Gate& gate, int value) {
    return [&gate, value](const ToolProgress&) {
      gate.wait();
      return value;
    };
  };
  // Both jobs are held from the start, so the order of these two calls alone makes 1 the older and
  // 2 the newer, however the threads are scheduled.
  jobs->run<int>(held(older, 1), [&published](int v) { published.push_back(v); });
  jobs->run<int>(held(newer, 2), [&published](int v) { published.push_back(v); });
  // They finish in reverse order: the newer one first, then the older.
  newer.release();
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !published.empty(); }));
  older.release();
  // A result that must not come cannot be waited for, so the older job gets 50 ms to publish
  // wrongly before the list is compared.
  QTest::qWait(50);
  QCoreApplication::processEvents();
  EXPECT_EQ(published, std::vector<int>{2});

  // Clear while a job runs: its late result and progress publish nothing.
  Gate late;
  std::vector<double> fractions;
  jobs->run<int>(
      [&late](const ToolProgress& progress) {
        late.wait();
        // Reported after the gate opens, and so after renew(); a fraction sent earlier would still
        // belong to the current run.
        progress(QStringLiteral("half"), 0.5);
        return 3;
      },
      [&published](int v) { published.push_back(v); }, [&fractions](const QString&, double f) { fractions.push_back(f); });
  // Makes the running job outdated without starting another, so both its progress and its result
  // of 3 have to be dropped.
  jobs->renew();
  late.release();
  QTest::qWait(50);
  QCoreApplication::processEvents();
  EXPECT_EQ(published, std::vector<int>{2});
  EXPECT_TRUE(fractions.empty());
}

TEST(ToolJobs, APaneDeletedMidJobIsNeverTouched) {
  Gate gate;
  bool reached = false;
  {
    auto model = std::make_unique<QObject>();
    auto* jobs = new ToolJobs(model.get());
    auto* flag = new bool(false);  // stands for the pane's state, freed with it
    jobs->run<int>(
        [&gate](const ToolProgress& progress) {
          gate.wait();
          progress(QStringLiteral("late"), 1);
          return 1;
        },
        [flag](int) { *flag = true; }, [flag](const QString&, double) { *flag = true; });
    // The order matters: the model and its ToolJobs go first, then the flag, and then the gate
    // opens. Both callbacks would now write through a freed pointer, so neither may run.
    model.reset();
    delete flag;
  }
  gate.release();
  // The trip to the background and back gives the held job time to send its late messages, and the
  // wait after it covers any that come in later.
  dispatchGlobal([&reached] { dispatchMain([&reached] { reached = true; }); });
  ASSERT_TRUE(testenv::processEventsUntil([&] { return reached; }));
  QTest::qWait(50);
  QCoreApplication::processEvents();
}

TEST(ToolOutputFile, AFileTheTrashRefusesStaysWholeAndTheWriteFails) {
  const std::string folder = folderFor("output");
  const QString target = QString::fromStdString(folder + "/mix.wav");
  touch(target.toStdString(), "the user's own bytes");
  {
    // The second argument takes the place of the move to the Trash; answering false makes commit
    // give up. The block destroys the object before the folder is listed, so its cleanup is
    // checked too.
    ToolOutputFile out(target.toStdString(), [](const QString&) { return false; });  // a volume without a Trash
    ASSERT_FALSE(out.temporaryPath().empty());
    QFile temporary(QString::fromStdString(out.temporaryPath()));
    ASSERT_TRUE(temporary.open(QIODevice::WriteOnly));
    temporary.write("new audio");
    // Closed before commit so that the buffered bytes are on disk by then.
    temporary.close();
    QString error;
    EXPECT_FALSE(out.commit(&error));
    EXPECT_FALSE(error.isEmpty());
  }
  QFile kept(target);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("the user's own bytes"));
  EXPECT_EQ(folderEntries(folder), QStringList{QStringLiteral("mix.wav")});
}

TEST(ToolOutputFile, AWriteGivenUpHalfWayLeavesNoFileAndACompleteOneTakesTheName) {
  const std::string folder = folderFor("halfway");
  const QString target = QString::fromStdString(folder + "/take.wav");
  {
    ToolOutputFile out(target.toStdString());
    // Declared after out and so destroyed before it: the file is closed when out, which was not
    // committed, removes it at the end of the block.
    QFile temporary(QString::fromStdString(out.temporaryPath()));
    ASSERT_TRUE(temporary.open(QIODevice::WriteOnly));
    temporary.write("half");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(out.temporaryPath())).fileName().startsWith(QLatin1Char('.')));
  }
  EXPECT_TRUE(folderEntries(folder).isEmpty());

  touch(target.toStdString(), "old");  // inside the program's scratch folders: deleted, not trashed
  ToolOutputFile out(target.toStdString());
  QFile temporary(QString::fromStdString(out.temporaryPath()));
  ASSERT_TRUE(temporary.open(QIODevice::WriteOnly));
  temporary.write("complete");
  temporary.close();
  // The error pointer may be left out.
  ASSERT_TRUE(out.commit());
  QFile written(target);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), QByteArray("complete"));
  // A single entry shows that the temporary file is gone as well as that the target holds the new
  // bytes.
  EXPECT_EQ(folderEntries(folder), QStringList{QStringLiteral("take.wav")});
}

TEST(ToolReport, SavePanelProposesTheNameAndAFailedWriteSaysSo) {
  const std::string folder = folderFor("report");
  ScriptedDialogs::Script script;
  // Used up in order, one per panel: a cancel, a path that can be written, and a path whose folder
  // doesn't exist.
  script.fileAnswers = {std::nullopt, QString::fromStdString(folder + "/r.json"),
                        QString::fromStdString(folder + "/missing/r.json")};
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  int built = 0;
  // Handed over as a function, so the report is built after a path is chosen; the count stays 0 on
  // a cancel.
  const auto report = [&built] {
    ++built;
    return nlohmann::json{{"tool", "t"}, {"level", numberAsShown(-14.056, "%.2f")}};
  };
  EXPECT_EQ(saveToolReport(QStringLiteral("talven_nulltest.json"), report), ToolReportSave::cancelled);
  EXPECT_EQ(built, 0);
  EXPECT_EQ(script.savePanelsShown.front().proposedName, "talven_nulltest.json");
  EXPECT_EQ(script.savePanelsShown.front().nameFilters, QStringList{QStringLiteral("*.json")});
  EXPECT_EQ(saveToolReport(QStringLiteral("talven_nulltest.json"), report), ToolReportSave::saved);
  QFile saved(QString::fromStdString(folder + "/r.json"));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  // -14.056 at two decimals is -14.06. It stands without quotes, so the rounded value is still a
  // JSON number and not text.
  EXPECT_TRUE(saved.readAll().contains("\"level\": -14.06"));
  EXPECT_EQ(saveToolReport(QStringLiteral("talven_nulltest.json"), report), ToolReportSave::failed);
  setTalvenDialogs(nullptr);
}

TEST(ToolSeverity, FailFallsBackToWarnInAThemeWithoutFail) {
  EXPECT_EQ(severityIcon(QStringLiteral("fail")), "xmark.octagon.fill");
  EXPECT_EQ(severityIcon(QStringLiteral("warn")), "exclamationmark.triangle.fill");
  // A severity the function doesn't know gets the checkmark.
  EXPECT_EQ(severityIcon(QStringLiteral("other")), "checkmark.circle.fill");
  EXPECT_EQ(severityColor(QStringLiteral("fail")), severityColor(QStringLiteral("warn")));  // the built-in themes have no "fail"
  EXPECT_NE(severityColor(QStringLiteral("warn")), severityColor(QStringLiteral("ok")));
  // A theme that has the role shows failures in it.
  ThemeManager& themes = ThemeManager::shared();
  // The manager is shared by the process, so this copy is set again at the end. The check in
  // between is an EXPECT, which lets the test reach that line even when it fails.
  const TLVTheme kept = themes.theme();
  TLVTheme withFail = kept;
  withFail.roles.insert(QStringLiteral("fail"), QStringLiteral("#D01010"));
  themes.setTheme(withFail);
  EXPECT_EQ(severityColor(QStringLiteral("fail")), QColor(QStringLiteral("#D01010")));
  themes.setTheme(kept);
}

TEST(ToolBottomBar, APanesCtrlSWinsOverTheMenusWhileTheFocusIsInThePane) {
  QMainWindow window;
  int menuSaves = 0;
  QAction* save = window.menuBar()->addMenu(QStringLiteral("File"))->addAction(QStringLiteral("Save"));
  save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  // Lets the menu's key work anywhere in the application, so it really competes with the same key
  // inside the pane.
  save->setShortcutContext(Qt::ApplicationShortcut);
  QObject::connect(save, &QAction::triggered, [&menuSaves] { ++menuSaves; });
  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  auto* outside = new QLineEdit;
  layout->addWidget(outside);
  auto* pane = new ToolPane;
  auto* field = new QLineEdit;
  pane->parts()->addWidget(field);
  auto* bar = new ToolBottomBar(*pane);
  pane->parts()->addWidget(bar);
  int reports = 0;
  QPushButton* json = bar->addButton(QStringLiteral("sd_json"), QKeySequence(Qt::CTRL | Qt::Key_S));
  QObject::connect(json, &QPushButton::clicked, [&reports] { ++reports; });
  layout->addWidget(pane);
  window.setCentralWidget(central);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  field->setFocus();
  QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(menuSaves, 0);
  // A disabled button's key does nothing, and the menu does not take it either.
  json->setEnabled(false);
  QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(reports, 1);
  json->setEnabled(true);
  // Outside the pane the menu's key acts as before.
  outside->setFocus();
  QTest::keyClick(outside, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(reports, 1);
  // Counts the whole test: the two presses inside the pane, one with the button disabled, added
  // nothing.
  EXPECT_EQ(menuSaves, 1);
}

TEST(ToolPaneParts, ShowTheirTextsAndTheStatusOnlyWhileAJobRuns) {
  // The expected texts are looked up by key in the same language, so no German wording is fixed
  // here.
  testenv::BundleLanguage language{QStringLiteral("de")};
  ToolPane pane;
  auto* header = new ToolPaneHeader(QStringLiteral("tools_pane_slicer"), QStringLiteral("tools_pane_slicer_help"));
  int picks = 0;
  auto* zone = new ToolDropZone(QStringLiteral("scissors"), QStringLiteral("tools_pane_slicer"),
                                QStringLiteral("tools_pick_audio"), QStringLiteral("tools_pick_audio"), [&picks] { ++picks; });
  auto* table = new ToolTableHeader({{QStringLiteral("tools_pane_null"), 130, Qt::AlignLeft},
                                     {QStringLiteral("tools_pane_ref"), 0, Qt::AlignRight}});
  auto* status = new ToolStatusLine(true);
  for (QWidget* part : {static_cast<QWidget*>(header), static_cast<QWidget*>(zone), static_cast<QWidget*>(table),
                        static_cast<QWidget*>(status)})
    pane.parts()->addWidget(part);
  pane.resize(600, 500);
  pane.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
  QStringList shown;
  // The search goes through nested widgets too, so the labels inside each part are found.
  for (QLabel* label : pane.findChildren<QLabel*>()) shown << label->text();
  // The title is shown in capitals, while the column heading below keeps the case of its
  // translation.
  EXPECT_TRUE(shown.contains(talvenLocalized(QStringLiteral("tools_pane_slicer")).toUpper()));
  EXPECT_TRUE(shown.contains(talvenLocalized(QStringLiteral("tools_pane_ref"))));
  QTest::mouseClick(&zone->pickButton(), Qt::LeftButton);
  EXPECT_EQ(picks, 1);
  EXPECT_EQ(zone->pickButton().text(), talvenLocalized(QStringLiteral("tools_pick_audio")));

  EXPECT_FALSE(status->isVisible());
  status->showJob(QStringLiteral("Scanning"), 0.25);
  EXPECT_TRUE(status->isVisible());
  // The fraction is kept in thousandths: 0.25 becomes 250.
  EXPECT_EQ(status->progress(), 250);
  // An empty text ends the display, so the line hides itself again.
  status->showJob(QString(), 0);
  EXPECT_FALSE(status->isVisible());
}

}  // namespace tool_frame_test
