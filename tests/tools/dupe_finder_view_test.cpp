// The duplicate finder pane, driven as a user drives it: folders dropped and
// picked, the buttons' enabled rules, a scan, keeper clicks, the confirmed
// move to the Trash with a file that changed meanwhile, Clear while a scan
// runs, the reveal, and the saved report read by jq; the size texts.
#include "core/reveal.h"
#include "platform/audio_file.h"
#include "support/pane_driver.h"
#include "support/scripted_dialogs.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "tools/common/tool_pane_parts.h"
#include "tools/filetools/dupe_finder_model.h"
#include "tools/filetools/dupe_finder_view.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <cmath>

namespace dupe_finder_view_test {

namespace {

// These folders lie under a scratch folder of their own, apart from the engine tests', so that
// emptying one cannot take files from the other.
std::string folderFor(const std::string& name) {
  const std::string folder = testenv::scratchFolder("dupes_view") + "/" + name;
  QDir(QString::fromStdString(folder)).removeRecursively();
  QDir().mkpath(QString::fromStdString(folder));
  return folder;
}

// Rows made anew show after the current event; those left are deleted then.
void settle() {
  // processEvents leaves deferred deletions waiting, so they are sent separately. Without that,
  // findChildren would still return rows that the pane has already replaced.
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Here cycles are per second, at the 48,000 Hz that the settings are expected to default to, so
// 24,000 frames last half a second.
void writeTone(const std::string& path, size_t frames, double cycles) {
  QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
  AudioFileWriteSettings settings;
  settings.channelCount = 1;
  settings.bitsPerChannel = 16;
  auto writer = AudioFileWriter::create(path, settings);
  ASSERT_TRUE(writer);
  std::vector<float> samples(frames);
  for (size_t i = 0; i < frames; ++i) samples[i] = 0.25f * float(std::sin(2 * M_PI * cycles * double(i) / 48000));
  const float* planes[] = {samples.data()};
  ASSERT_TRUE(writer->write(planes, int64_t(frames)));
  ASSERT_TRUE(writer->close());
}

// Two groups below root: three copies of one tone in a/, two of another in b/.
void twoGroups(const std::string& root) {
  // In 16-bit mono the files take 48,044 and 24,044 bytes. The badge, the waste and the order of
  // the cards in the tests below follow from these sizes.
  for (const char* name : {"a/one.wav", "a/deep/two.wav", "a/three.wav"}) writeTone(root + "/" + name, 24000, 440);
  for (const char* name : {"b/x.wav", "b/y.wav"}) writeTone(root + "/" + name, 12000, 220);
  // One file in each group is made older than its copies, which makes it the keeper that the scan
  // chooses.
  ASSERT_EQ(testenv::run("touch -d '2020-01-01' " + root + "/a/one.wav " + root + "/b/x.wav"), 0);
}

void drop(QWidget& pane, const QStringList& paths) { EXPECT_TRUE(testenv::dropOn(pane, testenv::fileURLs(paths))); }

QPushButton* button(QWidget& pane, const char* name) { return pane.findChild<QPushButton*>(QLatin1String(name)); }

// A missing label, a hidden one and one without text all give an empty string, so an empty result
// says that nothing can be read there, not why.
QString shown(QWidget& pane, const char* name) {
  settle();
  auto* label = pane.findChild<QLabel*>(QLatin1String(name));
  return label && label->isVisibleTo(&pane) ? label->text() : QString();
}

// The pane's group cards, as shown.
QList<QWidget*> cards(QWidget& pane) {
  // Pointers to cards from before this call may be dangling afterwards, since settling deletes
  // replaced rows. Tests fetch the cards again after a change.
  settle();
  QList<QWidget*> out;
  for (QWidget* card : pane.findChildren<QWidget*>(QStringLiteral("group")))
    if (card->isVisibleTo(&pane)) out.push_back(card);
  std::ranges::sort(out, {}, [](QWidget* card) { return card->y(); });
  return out;
}

// Children are found in the order of the object tree, so they are sorted by height to make index 0
// the top row. y() counts from the parent, which suits buttons placed in the same parent.
QList<QToolButton*> inOrder(QWidget& card, const char* name) {
  QList<QToolButton*> out = card.findChildren<QToolButton*>(QLatin1String(name));
  std::ranges::sort(out, {}, [](QToolButton* b) { return b->y(); });
  return out;
}

// Both conditions are needed: scanned() remains true after a scan has ended, even once the Trash
// has emptied the groups, so it does not tell whether work is still going on.
bool scanDone(DupeFinderView& view) {
  return view.model().scanned() && view.model().busy().isEmpty();
}

class DupePane : public ::testing::Test {
 protected:
  void SetUp() override {
    // The dialogs are replaced before the pane is shown, so no real one can open and block the
    // test. They read the script member, which the tests fill later.
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
    view.resize(900, 640);
    view.show();
    view.activateWindow();
    // Keyboard shortcuts work in the active window, so the tests that press keys depend on this
    // wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  }
  // The scripted dialogs go before the fixture's script does, since they still refer to it.
  void TearDown() override { setTalvenDialogs(nullptr); }

  // The order of the members matters: the language is set before the view builds its texts, and
  // the model is made before the view that refers to it and destroyed after it.
  testenv::BundleLanguage english{QStringLiteral("en")};
  ScriptedDialogs::Script script;
  DupeFinderModel model;
  DupeFinderView view{model};
};

}  // namespace

TEST(DupeFinderSizes, ByteCountsReadAsTheToolShowsThem) {
  const struct {
    int64_t bytes;
    const char* text;
  } cases[] = {{0, "0 KB"},          {30, "0 KB"},           {1536, "2 KB"},
               {1048575, "1024 KB"}, {1048576, "1 MB"},      {int64_t(1023) << 20, "1023 MB"},
               {int64_t(1) << 30, "1.0 GB"}};
  for (const auto& each : cases) EXPECT_EQ(DupeFinderModel::formatByteSize(each.bytes), QLatin1String(each.text));
}

TEST_F(DupePane, FoldersComeByDropAndPanelOnceEachAndTheButtonsFollow) {
  const std::string root = folderFor("roots");
  writeTone(root + "/file.wav", 100, 1);
  QDir().mkpath(QString::fromStdString(root + "/one"));
  QDir().mkpath(QString::fromStdString(root + "/two"));
  const QString one = QString::fromStdString(root + "/one"), two = QString::fromStdString(root + "/two");

  EXPECT_FALSE(button(view, "du_scan")->isEnabled());
  EXPECT_FALSE(button(view, "cc_clear")->isEnabled());
  EXPECT_FALSE(button(view, "sd_json")->isEnabled());
  EXPECT_FALSE(button(view, "du_trash")->isEnabled());
  EXPECT_TRUE(shown(view, "dropHint").contains(QStringLiteral("Drop folders")));

  // The drop itself is accepted, as the helper expects, but a file does not become a root.
  drop(view, {QString::fromStdString(root + "/file.wav")});
  EXPECT_TRUE(view.model().roots().empty());
  drop(view, {one, two});
  EXPECT_EQ(view.model().roots(), (std::vector<std::string>{one.toStdString(), two.toStdString()}));
  EXPECT_TRUE(shown(view, "dropHint").isEmpty());
  drop(view, {one});
  EXPECT_EQ(view.model().roots().size(), 2u);
  EXPECT_TRUE(button(view, "du_scan")->isEnabled());
  EXPECT_TRUE(button(view, "cc_clear")->isEnabled());
  EXPECT_FALSE(button(view, "sd_json")->isEnabled());

  // The panel: a listed folder, a file and a new folder; only the new folder joins.
  QDir().mkpath(QString::fromStdString(root + "/three"));
  // The script answers the panel with three paths at once, so each rule is tried in one go: the
  // repeat and the file are passed over and the count goes from 2 to 3.
  script.itemAnswers.push_back({two, QString::fromStdString(root + "/file.wav"), QString::fromStdString(root + "/three")});
  QTest::mouseClick(button(view, "du_add_root"), Qt::LeftButton);
  ASSERT_EQ(view.model().roots().size(), 3u);
  EXPECT_EQ(view.model().roots()[2], root + "/three");

  // Each row removes its own folder.
  settle();
  QList<QToolButton*> removes = view.findChildren<QToolButton*>(QStringLiteral("removeRoot"));
  ASSERT_EQ(removes.size(), 3);
  // y() counts from a button's own parent, so buttons in separate rows could all give the same
  // number. Mapped to the window they sort from top to bottom.
  std::ranges::sort(removes, {}, [](QToolButton* b) { return b->mapTo(b->window(), QPoint()).y(); });
  QTest::mouseClick(removes[0], Qt::LeftButton);
  EXPECT_EQ(view.model().roots(), (std::vector<std::string>{two.toStdString(), root + "/three"}));

  // The minimum length reads the user's numbers; other text keeps the value.
  auto* minimum = view.findChild<QLineEdit*>(QStringLiteral("minSeconds"));
  ASSERT_TRUE(minimum);
  EXPECT_EQ(minimum->width(), 60);
  minimum->setFocus();
  minimum->selectAll();
  // The number is typed with the decimal sign of the current locale, a comma in some, because the
  // field reads numbers that way.
  QTest::keyClicks(minimum, QLocale().toString(2.5));
  // The typed text is taken over with Return.
  QTest::keyClick(minimum, Qt::Key_Return);
  EXPECT_DOUBLE_EQ(view.model().minSeconds(), 2.5);
  minimum->selectAll();
  QTest::keyClicks(minimum, QStringLiteral("abc"));
  QTest::keyClick(minimum, Qt::Key_Return);
  EXPECT_DOUBLE_EQ(view.model().minSeconds(), 2.5);
}

TEST_F(DupePane, AScanShowsItsGroupsKeepersMoveAndTheTrashLeavesTheCleanLine) {
  const std::string root = folderFor("scan");
  twoGroups(root);
  view.model().addRoot(QString::fromStdString(root));
  // The shortcut is sent to the button as a key press, so the button gets the focus first.
  button(view, "du_scan")->setFocus();
  QTest::keyClick(button(view, "du_scan"), Qt::Key_R, Qt::ControlModifier);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return scanDone(view); }));

  // The spare files are two of 48,044 and one of 24,044 bytes, together 120,132, or 117.3 KB.
  EXPECT_EQ(shown(view, "badge"), QStringLiteral("2 groups · 117 KB"));
  EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("badge"))->property("role"), QStringLiteral("warn"));
  QList<QWidget*> groups = cards(view);
  ASSERT_EQ(groups.size(), 2);
  EXPECT_EQ(shown(*groups[0], "groupTitle"), QStringLiteral("3 files"));
  // 24,000 frames at 48,000 Hz are half a second, and two spare copies make 96,088 bytes, or 93.8
  // KB.
  EXPECT_EQ(shown(*groups[0], "groupInfo"), QStringLiteral("0.50 s · 94 KB wasted"));
  EXPECT_EQ(shown(*groups[0], "groupHash"), QString::fromStdString(view.model().groups()[0].audioHash));
  // Two copies from the first group and one from the second; the keepers are not counted.
  EXPECT_EQ(button(view, "du_trash")->text(), QStringLiteral("Trash 3"));
  EXPECT_TRUE(button(view, "sd_json")->isEnabled());

  // The reveal hands the file to the file manager.
  QString revealed;
  revealInFinder.fill([&revealed](const QString& path) { revealed = path; });
  QTest::mouseClick(inOrder(*groups[0], "reveal")[2], Qt::LeftButton);
  EXPECT_EQ(revealed.toStdString(), view.model().groups()[0].files[2].url);
  // The hook outlives the test while its function refers to a local variable, so it is emptied
  // here.
  revealInFinder.clear();

  // Keeping the last file of the first group: one keeper there, the other group untouched.
  QTest::mouseClick(inOrder(*groups[0], "keeper")[2], Qt::LeftButton);
  const auto& first = view.model().groups()[0].files;
  EXPECT_EQ(std::vector<bool>({first[0].keep, first[1].keep, first[2].keep}), (std::vector<bool>{false, false, true}));
  EXPECT_TRUE(view.model().groups()[1].files[0].keep);
  EXPECT_EQ(button(view, "du_trash")->text(), QStringLiteral("Trash 3"));
  // The click can rebuild the rows, so the buttons are looked up again instead of reading the old
  // ones.
  groups = cards(view);
  EXPECT_EQ(inOrder(*groups[0], "keeper")[2]->property("symbol"), QStringLiteral("largecircle.fill.circle"));
  EXPECT_EQ(inOrder(*groups[0], "keeper")[0]->property("symbol"), QStringLiteral("circle"));
  // This is a copy of the path, because the reference above points into groups that the move is
  // about to change.
  const std::string kept = first[2].url;

  // Answers are the index of the button chosen: 1 cancels and leaves the pane idle, 0 confirms.
  script.alertAnswers.push_back(1);  // "Cancel" first
  button(view, "du_trash")->setFocus();
  QTest::keyClick(button(view, "du_trash"), Qt::Key_Backspace, Qt::ControlModifier);
  ASSERT_EQ(script.alertsShown.size(), 1u);
  EXPECT_EQ(script.alertsShown[0].message, QStringLiteral("Move 3 files to the Trash?"));
  EXPECT_TRUE(view.model().busy().isEmpty());
  script.alertAnswers.push_back(0);
  QTest::mouseClick(button(view, "du_trash"), Qt::LeftButton);
  EXPECT_FALSE(button(view, "du_trash")->isEnabled());  // busy
  // The click's own event processing may already deliver part or all of a
  // quick move, which removes cards; a card still shown has its keepers locked.
  if (const QList<QWidget*> during = cards(view); !during.isEmpty() && !view.model().busy().isEmpty()) {
    EXPECT_FALSE(inOrder(*during[0], "keeper")[0]->isEnabled());
  }
  ASSERT_TRUE(testenv::processEventsUntil([&] { return view.model().busy().isEmpty(); }));
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(kept)));
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(root + "/a/one.wav")));
  // Each group is down to its keeper, and a single file has no duplicate, so both groups leave the
  // list.
  EXPECT_TRUE(view.model().groups().empty());
  // The scan still counts as done. That separates the line about no duplicates from the state
  // before a first scan.
  EXPECT_TRUE(view.model().scanned());
  EXPECT_EQ(shown(view, "cleanText"), QStringLiteral("No duplicates found."));
  EXPECT_EQ(shown(view, "badge"), QStringLiteral("0 groups · 0 KB"));
  EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("badge"))->property("role"), QStringLiteral("ok"));
  EXPECT_TRUE(shown(view, "lastAction").startsWith(QStringLiteral("3 files moved to the Trash")));
  EXPECT_TRUE(shown(view, "lastWarning").isEmpty());
  EXPECT_FALSE(button(view, "sd_json")->isEnabled());
  EXPECT_FALSE(button(view, "du_trash")->isEnabled());

  // A new scan empties the last result line at once.
  QTest::mouseClick(button(view, "du_scan"), Qt::LeftButton);
  EXPECT_TRUE(shown(view, "lastAction").isEmpty());
  // The scan is waited for, so that it does not still run when the fixture takes the pane down.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return scanDone(view); }));
}

TEST_F(DupePane, ACopyChangedAfterTheScanStaysAndTheFailureShows) {
  const std::string root = folderFor("changed");
  twoGroups(root);
  view.model().addRoot(QString::fromStdString(root));
  QTest::mouseClick(button(view, "du_scan"), Qt::LeftButton);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return scanDone(view); }));
  // One sample of a copy changes, its date put back: only the samples tell.
  const std::string changed = view.model().groups()[1].files[1].url;
  {
    const QDateTime stamp = QFileInfo(QString::fromStdString(changed)).lastModified();
    QFile file(QString::fromStdString(changed));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Byte 1000 is 956 bytes past the header, which is sample 478. The value 0x7F7F is 32639, far
    // above the tone's peak of about 8192, so the sample is sure to change.
    ASSERT_TRUE(file.seek(1000));
    file.write(QByteArray("\x7f\x7f", 2));
    // The bytes must be on the way to the file before its date is set; a later write would renew
    // the date.
    ASSERT_TRUE(file.flush());
    ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
  }
  script.alertAnswers.push_back(0);
  QTest::mouseClick(button(view, "du_trash"), Qt::LeftButton);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return view.model().busy().isEmpty(); }));
  // The first group's two copies move and the changed one does not, so one failure leaves the
  // other moves in place.
  EXPECT_TRUE(shown(view, "lastAction").startsWith(QStringLiteral("2 files moved to the Trash")));
  EXPECT_EQ(shown(view, "lastWarning"), QStringLiteral("failed 1"));
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(changed)));
  // The changed copy and its keeper are still listed.
  ASSERT_EQ(view.model().groups().size(), 1u);
  // The first group is gone after its move, so the group that was second now stands at index 0,
  // still with the keeper before the changed copy.
  EXPECT_EQ(view.model().groups()[0].files[1].url, changed);
  EXPECT_EQ(cards(view).size(), 1);
}

TEST_F(DupePane, ClearDuringAScanStaysEmpty) {
  const std::string root = folderFor("clear");
  twoGroups(root);
  view.model().addRoot(QString::fromStdString(root));
  QTest::mouseClick(button(view, "du_scan"), Qt::LeftButton);
  QTest::mouseClick(button(view, "cc_clear"), Qt::LeftButton);
  // Clear ends the busy state at once and does not wait for the scan to finish.
  EXPECT_TRUE(view.model().busy().isEmpty());
  // This gives the abandoned scan time to finish and deliver its result. The checks below then
  // show that a late result does not bring back groups, roots or the badge.
  QTest::qWait(300);
  QCoreApplication::processEvents();
  EXPECT_TRUE(view.model().roots().empty());
  EXPECT_TRUE(view.model().groups().empty());
  EXPECT_FALSE(view.model().scanned());
  EXPECT_TRUE(view.model().busy().isEmpty());
  EXPECT_TRUE(shown(view, "badge").isEmpty());
  EXPECT_TRUE(cards(view).isEmpty());
}

TEST_F(DupePane, TheReportIsSavedWithSortedKeys) {
  ASSERT_TRUE(testenv::toolInstalled("jq"));
  const std::string root = folderFor("report");
  twoGroups(root);
  view.model().addRoot(QString::fromStdString(root));
  QTest::mouseClick(button(view, "du_scan"), Qt::LeftButton);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return scanDone(view); }));
  // The report goes beside the scanned folder, so the folder holds just the files of the two
  // groups.
  const std::string path = root + "/../report.json";
  script.fileAnswers.push_back(QString::fromStdString(path));
  button(view, "sd_json")->setFocus();
  QTest::keyClick(button(view, "sd_json"), Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(script.savePanelsShown.size(), 1u);
  EXPECT_EQ(script.savePanelsShown[0].proposedName, QStringLiteral("talven_duplicates.json"));
  // jq keeps the file's own key order without -S and sorts the keys with it, so equal output means
  // that the file was written sorted, down to the nested objects.
  EXPECT_EQ(testenv::commandOutput("jq -c . " + path), testenv::commandOutput("jq -S -c . " + path));
  // The group of three wastes more and therefore comes first in the report, as it does in the
  // pane.
  EXPECT_EQ(testenv::commandOutput("jq -r '.group_count, .groups[0].count, .roots[0]' " + path),
            "2\n3\n" + root + "\n");
}

}  // namespace dupe_finder_view_test
