// The renamer pane driven as a user drives it: a folder dropped on the pane,
// a listed file dropped again, typing in the pattern and the token chips, the
// role picker, the run button's state and label, the confirmation and the
// folder panel, the rows after a run, and clear. Files are plain bytes with
// audio extensions in a scratch folder (the renamer reads names only); the
// dictionary starts from its built-ins in the scratch support folder.
#include "core/localized_text.h"
#include "stems/dictionary_store.h"
#include "support/pane_driver.h"
#include "support/scripted_dialogs.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "export/transform_styles.h"
#include "tools/common/tool_pane_parts.h"
#include "tools/filetools/renamer_model.h"
#include "tools/filetools/renamer_row.h"
#include "tools/filetools/renamer_view.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <atomic>
#include <memory>

namespace renamer_pane_test {

namespace {

// Removes what an earlier run left under this name, so a dropped folder and the later directory
// listings hold just what the test puts there. The path comes back without a trailing slash, so
// callers append "/" themselves. Each test passes its own name and so works in its own folder.
std::string freshFolder(const std::string& name) {
  const std::string folder = testenv::scratchFolder("renamer_pane") + "/" + name;
  QDir(QString::fromStdString(folder)).removeRecursively();
  QDir().mkpath(QString::fromStdString(folder));
  return folder;
}

// Makes the parent folders first, so "sub/c.aiff" works in an empty folder, and returns the path
// so the call can stand inside a drop list. The open is checked with EXPECT, since gtest's ASSERT
// macros can't be used in a function that returns a value.
std::string put(const std::string& path) {
  QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
  QFile file(QString::fromStdString(path));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(QFileInfo(file).fileName().toUtf8());
  return path;
}

// The run callback captures this, so a Pane has to stay where it was built. The view is declared
// last, after the script and the flag that the dialogs and the run use.
struct Pane {
  testenv::BundleLanguage language{QStringLiteral("en")};
  ScriptedDialogs::Script script;
  // Atomic because the test writes it while the run, on another thread, polls it.
  std::atomic<bool> held{false};
  // Owned by the view once the constructor has set the parent; it dangles after view.reset().
  RenamerModel* model = nullptr;
  std::unique_ptr<RenamerView> view;

  Pane() {
    // The file has to go before reload(), which would otherwise read back the aliases an earlier
    // test stored. The picker test teaches that "kick" is ambience; if that survived, the run test
    // would no longer get 01_Kick.wav.
    QFile::remove(TALVENDictionaryStore::fileURL());
    TALVENDictionaryStore::shared().reload();
    // The tests go on writing answers into script and reading what was shown after this call, so
    // the dialogs work on this same object, which must outlive them.
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
    // The program's run, which waits while held.
    model = new RenamerModel(nullptr, [this](std::vector<TLVRenameRow> rows, std::optional<std::string> folder,
                                             TLVRenameSetup setup, ToolProgress progress) {
      while (held) QThread::msleep(5);
      // Runs the real renaming on the scratch files, so the tests can check the disk as well as
      // the pane.
      return applyRenames(std::move(rows), folder, setup, progress);
    });
    view = std::make_unique<RenamerView>(*model);
    // The view needs the model in its constructor, so the model starts without a parent and is
    // handed over afterwards; destroying the view then deletes both.
    model->setParent(view.get());
    // Qt reports a widget as visible only when its ancestors are shown too, so the isVisible()
    // checks need the pane on screen.
    testenv::showPane(*view, QSize(1100, 760));
    view->setFocus();
  }
  // The order matters: a test that ends early through ASSERT may leave held set, and the waiting
  // run would never finish. The view goes next, while the dialogs are still installed, and they
  // are uninstalled before script is destroyed.
  ~Pane() {
    held = false;
    view.reset();
    setTalvenDialogs(nullptr);
  }
  // Pass the row as in for names that occur once per row, such as "oldName" or "status"; without
  // it the search covers the whole pane.
  template <class Widget = QWidget>
  Widget* part(const QString& name, QWidget* in = nullptr) const {
    return testenv::part<Widget>(in ? *in : *view, name);
  }
  QPushButton* run() const { return part<QPushButton>(QStringLiteral("run")); }
  // As the window system delivers a drop anywhere on the pane; the files arrive later.
  void dropOnly(const std::vector<std::string>& paths) {
    EXPECT_TRUE(testenv::dropOn(*view, testenv::fileURLs(paths)));
  }
  // Waits for the row count alone, so rowsAfter must differ from the count before the drop;
  // otherwise the wait ends before the files have arrived.
  void drop(const std::vector<std::string>& paths, size_t rowsAfter) {
    dropOnly(paths);
    EXPECT_TRUE(testenv::processEventsUntil([&] { return model->rows().size() == rowsAfter; }));
  }
  // The cast is unchecked and relies on each table item carrying a RenamerRowView. The picker test
  // keeps the returned pointer across role changes, so those must update the row in place.
  RenamerRowView* line(int i) const {
    return static_cast<RenamerRowView*>(view->table().itemWidget(view->table().item(i)));
  }
  // What the table shows: old name → new name, per line.
  std::vector<std::string> shown() const {
    std::vector<std::string> lines;
    // Reads fullText() so that the comparison doesn't depend on how much of a name fits the
    // column.
    for (int i = 0; i < view->table().count(); ++i)
      lines.push_back(part<MiddleElidedLabel>(QStringLiteral("oldName"), line(i))->fullText().toStdString() + " → " +
                      part<MiddleElidedLabel>(QStringLiteral("newName"), line(i))->fullText().toStdString());
    return lines;
  }
  std::vector<std::string> oldNames() const {
    std::vector<std::string> names;
    for (const TLVRenameRow& r : model->rows()) names.push_back(r.oldName);
    return names;
  }
  // Set held to false first, or the run can't end. It also relies on the click or key having set
  // busy before returning; if busy were set later, this would return at once.
  void settle() const {
    EXPECT_TRUE(testenv::processEventsUntil([this] { return model->busy().isEmpty(); }));
  }
};

TEST(RenamerPane, DroppedFoldersGiveTheirAudioFilesAndADroppedFileMovesFirst) {
  Pane pane;
  const std::string f = freshFolder("drop");
  for (const char* name : {"b.wav", "a.mp3", "sub/c.aiff", "notes.txt"}) put(f + "/" + name);
  EXPECT_TRUE(pane.part(QStringLiteral("dropZone"))->isVisible());
  EXPECT_FALSE(pane.part(QStringLiteral("settings"))->isVisible());
  pane.drop({f}, 3);
  // b.wav was written first but a.mp3 is listed first, so the order doesn't come from creation.
  // The subfolder is searched, and notes.txt is left out.
  EXPECT_EQ(pane.oldNames(), (std::vector<std::string>{"a.mp3", "b.wav", "c.aiff"}));
  EXPECT_FALSE(pane.part(QStringLiteral("dropZone"))->isVisible());
  EXPECT_TRUE(pane.part(QStringLiteral("settings"))->isVisible());
  EXPECT_EQ(pane.shown(), (std::vector<std::string>{"a.mp3 → 01_Unknown.mp3", "b.wav → 02_Unknown.wav",
                                                   "c.aiff → 03_Unknown.aiff"}));
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("unknownCount"))->text(),
            talvenLocalizedFormat(QStringLiteral("rn_unknown"), {3}));
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("changedCount"))->text(),
            talvenLocalizedFormat(QStringLiteral("rn_changed"), {3, 3}));

  // A drop without audio changes nothing; a file already listed goes to the front.
  pane.dropOnly({f + "/notes.txt"});
  pane.dropOnly({f + "/b.wav"});
  const std::vector<std::string> moved{"b.wav", "a.mp3", "c.aiff"};
  // Waits for the order because the count is 3 before and after. The whole list is compared, so a
  // row for notes.txt would fail here too.
  EXPECT_TRUE(testenv::processEventsUntil([&] { return pane.oldNames() == moved; }));
  EXPECT_EQ(pane.model->rows().size(), 3u);
}

TEST(RenamerPane, EveryKeyAndChipPlansTheNamesAgain) {
  Pane pane;
  const std::string f = freshFolder("typing");
  pane.drop({put(f + "/Song_Kick.wav"), put(f + "/Song_Pad L.wav"), put(f + "/Song_Pad R.wav")}, 3);
  ASSERT_EQ(pane.shown()[0], "Song_Kick.wav → 01_Kick.wav");
  // Both sides of the pair share number 2 and the default pattern has no {lr}, so both expand to
  // 02_Pad and the second gets "-2".
  EXPECT_EQ(pane.shown()[2], "Song_Pad R.wav → 02_Pad-2.wav");
  QTest::mouseClick(pane.part<QPushButton>(QStringLiteral("chip")), Qt::LeftButton);  // the first chip, "{nn}"
  EXPECT_EQ(pane.model->cfg().pattern, "{nn}_{Role}{nn}");
  auto* pattern = pane.part<QLineEdit>(QStringLiteral("rn_pattern"));
  EXPECT_EQ(pattern->text(), "{nn}_{Role}{nn}");

  // Typing: the pattern emptied, then "{lr}" key by key.
  pattern->setFocus();
  QTest::keyClick(pattern, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(pattern, Qt::Key_Backspace);
  EXPECT_EQ(pane.shown()[1], "Song_Pad L.wav → unnamed-2.wav");
  // An unfinished token is plain text, so "{", "{l" and "{lr" appear in the name as typed. The
  // closing brace turns it into a token, which is empty for the kick, as it has no side:
  // "x{lr.wav" becomes "x.wav".
  const struct {
    char key;
    const char* first;
  } typed[] = {{'x', "x.wav"}, {'{', "x{.wav"}, {'l', "x{l.wav"}, {'r', "x{lr.wav"}, {'}', "x.wav"}};
  for (const auto& each : typed) {
    QTest::keyClick(pattern, each.key);
    EXPECT_EQ(pane.shown()[0], std::string("Song_Kick.wav → ") + each.first) << each.key;
  }
  EXPECT_EQ(pane.shown()[1], "Song_Pad L.wav → xL.wav");
  EXPECT_EQ(pane.shown()[2], "Song_Pad R.wav → xR.wav");

  // The chip "{lr}" appends to the default pattern.
  QTest::keyClick(pattern, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(pattern, "{nn}_{Role}");
  const QList<QPushButton*> chips = pane.view->findChildren<QPushButton*>(QStringLiteral("chip"));
  ASSERT_EQ(chips.size(), 6);
  QTest::mouseClick(chips[5], Qt::LeftButton);
  EXPECT_EQ(pattern->text(), "{nn}_{Role}{lr}");
  // The chip adds no separator, hence "PadL". The side now tells the pair apart, so the "-2" is
  // gone.
  EXPECT_EQ(pane.shown()[1], "Song_Pad L.wav → 02_PadL.wav");

  // The separator, the start and lower case plan again; the copy switch only relabels.
  auto* separator = pane.part<QLineEdit>(QStringLiteral("rn_sep"));
  QTest::mouseDClick(separator, Qt::LeftButton);
  QTest::keyClick(separator, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(separator, "-");
  QTest::mouseClick(pane.part<QCheckBox>(QStringLiteral("rn_lower")), Qt::LeftButton);
  // The underscore is written in the pattern, so it stays although the separator is now "-"; the
  // change seen here is the lower case.
  EXPECT_EQ(pane.shown()[0], "Song_Kick.wav → 01_kick.wav");
  const std::vector<std::string> before = pane.shown();
  EXPECT_EQ(pane.run()->text(), talvenLocalized(QStringLiteral("rn_do_rename")));
  QTest::mouseClick(pane.part<QCheckBox>(QStringLiteral("rn_copy")), Qt::LeftButton);
  EXPECT_EQ(pane.run()->text(), talvenLocalized(QStringLiteral("rn_do_copy")));
  EXPECT_EQ(pane.shown(), before);
}

TEST(RenamerPane, NoRoleInThePickerNamesTheRowUnknownAndDisablesLearning) {
  Pane pane;
  const std::string f = freshFolder("picker");
  pane.drop({put(f + "/Song_Kick.wav"), put(f + "/Song_Snare.wav")}, 2);
  RenamerRowView* kick = pane.line(0);
  auto* picker = pane.part<QComboBox>(QStringLiteral("rolePicker"), kick);
  auto* learn = pane.part<QToolButton>(QStringLiteral("learn"), kick);
  EXPECT_EQ(picker->itemText(0), talvenLocalized(QStringLiteral("rn_role_none")));
  // The "no role" entry at index 0 plus the dictionary's 16 roles.
  EXPECT_EQ(picker->count(), 17);
  EXPECT_EQ(picker->currentText(), "kick");
  EXPECT_TRUE(learn->isEnabled());
  EXPECT_EQ(pane.part(QStringLiteral("confidence"), kick)->property("role"), "ok");
  EXPECT_EQ(pane.part(QStringLiteral("oldName"), kick)->toolTip().toStdString(), pane.model->rows()[0].reason);

  picker->setFocus();
  // Home selects index 0, the entry for no role.
  QTest::keyClick(picker, Qt::Key_Home);
  EXPECT_EQ(pane.model->rows()[0].role, "");
  EXPECT_EQ(pane.shown()[0], "Song_Kick.wav → 01_Unknown.wav");
  EXPECT_FALSE(learn->isEnabled());
  EXPECT_EQ(pane.part(QStringLiteral("confidence"), kick)->property("role"), "fail");
  EXPECT_TRUE(pane.part(QStringLiteral("unknownCount"))->isVisible());

  // The brain and the count show only after a stored alias.
  EXPECT_FALSE(pane.part(QStringLiteral("learnedCount"))->isVisible());
  QTest::keyClick(picker, Qt::Key_Down);  // "ambience"
  QTest::mouseClick(learn, Qt::LeftButton);
  EXPECT_EQ(pane.model->learned(), 1);
  EXPECT_TRUE(pane.part(QStringLiteral("learnedSymbol"))->isVisible());
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("learnedCount"))->text(),
            talvenLocalizedFormat(QStringLiteral("rn_learned"), {1}));
}

TEST(RenamerPane, RunAsksFirstRenamesAndShowsTheChecks) {
  Pane pane;
  const std::string f = freshFolder("run");
  pane.drop({put(f + "/Song_Kick.wav"), put(f + "/Song_Snare.wav")}, 2);
  // Nothing to change: the run is off.
  auto* pattern = pane.part<QLineEdit>(QStringLiteral("rn_pattern"));
  pattern->setFocus();
  QTest::keyClick(pattern, Qt::Key_A, Qt::ControlModifier);
  // {name} expands to the old base name, so each new name equals the old one and no row is a
  // candidate.
  QTest::keyClicks(pattern, "{name}");
  EXPECT_FALSE(pane.run()->isEnabled());
  QTest::keyClick(pattern, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(pattern, "{nn}_{Role}");
  ASSERT_TRUE(pane.run()->isEnabled());

  // Declined: nothing happens.
  pane.script.alertAnswers = {1};
  QTest::mouseClick(pane.run(), Qt::LeftButton);
  ASSERT_EQ(pane.script.alertsShown.size(), 1u);
  EXPECT_EQ(pane.script.alertsShown[0].message, talvenLocalizedFormat(QStringLiteral("rn_confirm"), {2}));
  // The scripted answers are indexes into this list: 1 declines, 0 confirms.
  EXPECT_EQ(pane.script.alertsShown[0].buttons,
            QStringList({talvenLocalized(QStringLiteral("rn_confirm_yes")), talvenLocalized(QStringLiteral("du_confirm_no"))}));
  EXPECT_TRUE(pane.model->busy().isEmpty());
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(f + "/Song_Kick.wav")));

  // Confirmed, through Ctrl+E: busy (the run off) while the job is held, then the checks.
  pane.held = true;
  pane.script.alertAnswers = {0};
  pane.view->table().setFocus();
  QTest::keyClick(&pane.view->table(), Qt::Key_E, Qt::ControlModifier);
  ASSERT_EQ(pane.script.alertsShown.size(), 2u);
  EXPECT_EQ(pane.model->busy(), talvenLocalized(QStringLiteral("rn_renaming")));
  EXPECT_TRUE(pane.part<ToolStatusLine>(QStringLiteral("statusLine"))->isVisible());
  EXPECT_FALSE(pane.run()->isEnabled());
  // A second Ctrl+E while busy must not ask again, so the count of alerts stays at 2.
  QTest::keyClick(&pane.view->table(), Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(pane.script.alertsShown.size(), 2u);
  pane.held = false;
  pane.settle();
  // Hidden files are listed as well, so a dot-named leftover of the renaming would fail the
  // comparison.
  EXPECT_EQ(QDir(QString::fromStdString(f)).entryList(QDir::Files | QDir::Hidden, QDir::Name),
            QStringList({"01_Kick.wav", "02_Snare.wav"}));
  // After a rename the row's old name is the one now on disk, and the plan gives the same name
  // again. That leaves 0 of 2 rows changed and the run off.
  EXPECT_EQ(pane.shown(), (std::vector<std::string>{"01_Kick.wav → 01_Kick.wav", "02_Snare.wav → 02_Snare.wav"}));
  for (int i = 0; i < 2; ++i) {
    auto* status = pane.part(QStringLiteral("status"), pane.line(i));
    EXPECT_EQ(status->property("status"), "done");
    EXPECT_EQ(status->property("symbol"), "checkmark.circle.fill");
  }
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("changedCount"))->text(),
            talvenLocalizedFormat(QStringLiteral("rn_changed"), {0, 2}));
  EXPECT_FALSE(pane.run()->isEnabled());
  EXPECT_FALSE(pane.part<ToolStatusLine>(QStringLiteral("statusLine"))->isVisible());
}

TEST(RenamerPane, CopyAsksForAFolderAndClearKeepsTheSettings) {
  Pane pane;
  const std::string f = freshFolder("copy");
  pane.drop({put(f + "/Song_Kick.wav"), put(f + "/Song_Snare.wav")}, 2);
  QTest::mouseClick(pane.part<QCheckBox>(QStringLiteral("rn_copy")), Qt::LeftButton);
  // A cancelled panel changes nothing.
  pane.script.folderAnswers = {std::nullopt};
  QTest::mouseClick(pane.run(), Qt::LeftButton);
  EXPECT_EQ(pane.script.panelsShown, 1);
  EXPECT_TRUE(pane.model->busy().isEmpty());
  // The test doesn't create "out" itself; the copies are expected in it once the run is through.
  pane.script.folderAnswers = {QString::fromStdString(f + "/out")};
  QTest::mouseClick(pane.run(), Qt::LeftButton);
  pane.settle();
  // Copying asks for a folder only; the confirmation belongs to renaming in place.
  EXPECT_TRUE(pane.script.alertsShown.empty());
  EXPECT_EQ(QDir(QString::fromStdString(f + "/out")).entryList(QDir::Files, QDir::Name),
            QStringList({"01_Kick.wav", "02_Snare.wav"}));
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(f + "/Song_Kick.wav")));
  EXPECT_EQ(pane.part(QStringLiteral("status"), pane.line(0))->property("status"), "done");
  // The originals keep their names, so each row's new name still differs from its old one.
  EXPECT_TRUE(pane.run()->isEnabled());  // copies stay candidates

  auto* project = pane.part<QLineEdit>(QStringLiteral("rn_project"));
  project->setFocus();
  // Typed before the clear, so that the check on cfg() below shows the settings outliving the
  // rows.
  QTest::keyClicks(project, "Album");
  QTest::mouseClick(pane.part<QPushButton>(QStringLiteral("cc_clear")), Qt::LeftButton);
  EXPECT_TRUE(pane.model->rows().empty());
  EXPECT_TRUE(pane.part(QStringLiteral("dropZone"))->isVisible());
  EXPECT_FALSE(pane.part(QStringLiteral("learnedCount"))->isVisible());
  EXPECT_EQ(pane.model->cfg().project, "Album");
  EXPECT_TRUE(pane.model->cfg().copyInstead);
  EXPECT_FALSE(pane.part<QPushButton>(QStringLiteral("cc_clear"))->isEnabled());
}

}  // namespace

}  // namespace renamer_pane_test
