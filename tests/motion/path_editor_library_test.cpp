// The path editor's library column over a real library folder: names of new
// and duplicated paths that never take a saved one's place, loading by a
// click, the row menu, deleting the open entry, files that vanished or are
// not paths, the export button's rule and the exported file's form, and the
// window's picture with its library in both languages.
#include "app/dark_appearance.h"
#include "app/lang.h"
#include "core/scripted_dialogs.h"
#include "motion/move_target.h"
#include "motion/path_editor_action_bar.h"
#include "motion/path_editor_library_actions.h"
#include "motion/path_editor_library_column.h"
#include "motion/path_editor_view.h"
#include "project/edit_project.h"
#include "project/live_paths.h"
#include "project/path_library.h"
#include "support/screens.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace path_editor_library_test {
namespace {

// Works the library column of a real editor window over a folder of path files. Most tests put
// files in the folder, open the window, then click a row, a row's menu entry or a button, and
// compare the model's path, open name, unsaved mark and status with what is on disk. The files are
// saved before openWindow(), so the column finds them when it is built. Open, save and import
// panels are answered from script in the order of its list, so the answers must be set before the
// click.
class PathEditorLibraryTest : public ::testing::Test {
 protected:
  PathEditorLibraryTest() {
    QDir(pathsFolder()).removeRecursively();
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  }
  // The dialogs were built on script and are global, so they are removed before script is
  // destroyed with the other members.
  ~PathEditorLibraryTest() override { setTalvenDialogs(nullptr); }

  // Saves a path of n nodes 1 m apart along x, each with a travel of 1 s.
  static void save(const QString& name, int n) {
    TALVENPath::Nodes nodes{size_t(n), TALVENPathNode{}};
    for (int i = 0; i < n; ++i) nodes[size_t(i)].x = float(i);
    // On failure ASSERT leaves this helper but not the test that called it; the test goes on with
    // the file not there.
    ASSERT_TRUE(savePath(name, false, nodes));
  }
  void openWindow() {
    // A second call builds the new window first and then destroys the old one, as the assignment
    // replaces the pointer. The screen test uses this to get a window for each language.
    view = std::make_unique<PathEditorView>(
        std::make_unique<PathEditorModel>(edit, livePaths, target, [](const QString&) {}));
    view->resize(980, 680);
    view->show();
  }
  PathEditorModel& model() { return view->model(); }
  PathLibraryColumn& column() { return *view->libraryView(); }
  // Looks the row up afresh on each call and gives null for a name without one. Tests do not keep
  // the pointer across an action that changes the library, as the rows may be replaced.
  PathLibraryRow* row(const QString& name) {
    for (PathLibraryRow* r : column().rows())
      if (r->name() == name) return r;
    return nullptr;
  }
  static void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }
  // Picks an entry of a row's menu by its text, as the user would.
  void pickFromMenu(const QString& name, const char* key) {
    ASSERT_TRUE(row(name));
    // The menu belongs to the caller and owns its actions, so it is held until the chosen action
    // has been triggered.
    const std::unique_ptr<QMenu> menu = row(name)->menu();
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 4);  // load, duplicate, divider, delete
    EXPECT_TRUE(actions[2]->isSeparator());
    // Entries are matched by their text in the current language, so key is the name of a text and
    // not the text itself. FAIL is reached if no entry carries it.
    for (QAction* action : actions)
      if (action->text() == localized(QString::fromLatin1(key))) return action->trigger();
    FAIL() << key;
  }

  ScriptedDialogs::Script script;
  EditProject edit{makeDetachedEditContext()};
  TALVENLivePaths livePaths;
  TALVENMoveTarget target;
  // Declared last, so it goes before the project, live paths and target its model was given. It
  // stays null until openWindow(), and model() and column() must not be called before that.
  std::unique_ptr<PathEditorView> view;
};

// A new name starts at the number of entries plus one and counts up past taken names. Three
// entries start at 4; with "Path 4" taken it is 5, and with "Path 3" to "Path 5" taken it is 6,
// although "Path 1" is free. A duplicate starts at 2 and moves on to 3 if "Sweep 2" exists.
TEST(PathEditorNames, NewAndDuplicateNamesAreNeverSavedOnes) {
  const struct {
    QStringList library;
    const char* newName;
  } cases[] = {
      {{}, "Path 1"},
      {{"A", "B", "C"}, "Path 4"},
      {{"A", "B", "Path 4"}, "Path 5"},
      {{"Path 3", "Path 4", "Path 5"}, "Path 6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.library.join(QLatin1Char(',')).toStdString());
    EXPECT_EQ(newPathName(c.library), QString::fromLatin1(c.newName));
  }
  EXPECT_EQ(duplicateName(QStringLiteral("Sweep"), {QStringLiteral("Sweep")}), QStringLiteral("Sweep 2"));
  EXPECT_EQ(duplicateName(QStringLiteral("Sweep"), {QStringLiteral("Sweep"), QStringLiteral("Sweep 2")}),
            QStringLiteral("Sweep 3"));
}

TEST_F(PathEditorLibraryTest, AnEmptyLibraryShowsTheHintAndTheNewButtonNamesThePathOne) {
  openWindow();
  EXPECT_TRUE(column().emptyHint()->isVisible());
  EXPECT_TRUE(column().rows().empty());
  click(column().newButton());
  EXPECT_EQ(model().path().name, "Path 1");
  ASSERT_EQ(model().path().nodes.size(), 1u);
  EXPECT_EQ(model().selected(), model().path().nodes[0].id);
  // The new path has a name but no file yet, so there is no open entry and the unsaved mark is
  // set.
  EXPECT_TRUE(model().openName().isEmpty());
  EXPECT_TRUE(model().dirty());
}

TEST_F(PathEditorLibraryTest, TheNewButtonSkipsANameTheLibraryHolds) {
  for (const char* name : {"A", "B", "Path 4"}) save(QString::fromLatin1(name), 2);
  openWindow();
  ASSERT_EQ(column().rows().size(), 3u);
  EXPECT_FALSE(column().emptyHint()->isVisible());
  click(column().newButton());
  // Three entries suggest "Path 4", which is taken, so the next number is used.
  EXPECT_EQ(model().path().name, "Path 5");
}

TEST_F(PathEditorLibraryTest, ARowClickLoadsAndHighlightsAndDuplicatesOpenTheNextFreeName) {
  save(QStringLiteral("Sweep"), 3);
  openWindow();
  click(row(QStringLiteral("Sweep")));
  EXPECT_EQ(model().openName(), QStringLiteral("Sweep"));
  EXPECT_EQ(model().path().nodes.size(), 3u);
  EXPECT_EQ(model().selected(), model().path().nodes[0].id);
  // Loading sets path and selection without counting as an edit.
  EXPECT_FALSE(model().dirty());
  EXPECT_TRUE(row(QStringLiteral("Sweep"))->isOpen());
  EXPECT_EQ(model().status(), localized(QStringLiteral("path_load")) + QStringLiteral(": Sweep"));

  // Both rounds duplicate "Sweep" itself. The second finds "Sweep 2" in the library, which shows
  // that the first copy was written at once and not merely opened.
  for (const char* copy : {"Sweep 2", "Sweep 3"}) {
    pickFromMenu(QStringLiteral("Sweep"), "path_duplicate");
    const QString name = QString::fromLatin1(copy);
    EXPECT_EQ(model().openName(), name);
    EXPECT_EQ(model().path().name, name.toStdString());
    EXPECT_EQ(model().path().nodes.size(), 3u);
    // The row is tested for null first, so a missing copy fails the check instead of crashing the
    // test.
    EXPECT_TRUE(row(name) && row(name)->isOpen());
    EXPECT_FALSE(row(QStringLiteral("Sweep"))->isOpen());
  }
  EXPECT_EQ(model().library(), (QStringList{"Sweep", "Sweep 2", "Sweep 3"}));
}

TEST_F(PathEditorLibraryTest, DeletingTheOpenEntryKeepsThePathAndDropsTheHighlight) {
  save(QStringLiteral("Keep"), 2);
  save(QStringLiteral("Sweep"), 3);
  openWindow();
  pickFromMenu(QStringLiteral("Sweep"), "path_load");
  pickFromMenu(QStringLiteral("Keep"), "path_delete");  // another entry: the highlight stays
  EXPECT_EQ(model().openName(), QStringLiteral("Sweep"));
  EXPECT_TRUE(row(QStringLiteral("Sweep"))->isOpen());
  // An edit before the delete: the path in the editor now differs from the file that is about to
  // go.
  model().setNodeX(0, 5);
  pickFromMenu(QStringLiteral("Sweep"), "path_delete");
  EXPECT_TRUE(model().openName().isEmpty());
  // Deleting removes the file and the open name, but the nodes stay in the editor, marked unsaved,
  // and can be saved again.
  EXPECT_EQ(model().path().nodes.size(), 3u);
  EXPECT_TRUE(model().dirty());
  EXPECT_TRUE(model().library().isEmpty());
  EXPECT_FALSE(QFile::exists(pathsFolder() + QStringLiteral("/Sweep.tlvpath")));
  EXPECT_TRUE(column().emptyHint()->isVisible());
}

TEST_F(PathEditorLibraryTest, UnreadableEntriesShowTheFailureAndChangeNothing) {
  save(QStringLiteral("Gone"), 2);
  QFile empty(pathsFolder() + QStringLiteral("/Empty.tlvpath"));
  ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  // Readable and marked as a path, but without nodes, and so refused like the file that is gone.
  empty.write(R"({"tlvpath": 1, "name": "Empty", "loop": false, "nodes": []})");
  empty.close();
  openWindow();
  ASSERT_TRUE(QFile::remove(pathsFolder() + QStringLiteral("/Gone.tlvpath")));  // removed outside the editor
  // Taken after the window is open, so both failed loads are held against the path the editor
  // showed before them.
  const TALVENPath before = model().path();
  for (const char* name : {"Gone", "Empty"}) {
    SCOPED_TRACE(name);
    click(row(QString::fromLatin1(name)));
    EXPECT_EQ(model().status(), localized(QStringLiteral("path_load_failed")) + QStringLiteral(": ") + name);
    EXPECT_EQ(view->actionBar()->statusRole(), QStringLiteral("warn"));
    EXPECT_EQ(model().path(), before);
    EXPECT_TRUE(model().openName().isEmpty());
  }
  // A duplicate of an entry that cannot be read does nothing visible.
  model().setStatus(QString());
  pickFromMenu(QStringLiteral("Gone"), "path_duplicate");
  EXPECT_TRUE(model().status().isEmpty());
}

TEST_F(PathEditorLibraryTest, ImportTakesPathFilesOnly) {
  const QString folder = QString::fromStdString(testenv::scratchFolder("path_editor_import"));
  const QString notPath = folder + QStringLiteral("/settings.json");
  QFile other(notPath);
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  // Valid JSON without the "tlvpath" mark of a path file, so the refusal rests on the content and
  // not on a syntax error.
  other.write(R"({"theme": "dark"})");
  other.close();
  const QString pathFile = folder + QStringLiteral("/Orbit.tlvpath.json");
  openWindow();
  model().setName(QStringLiteral("Orbit"));
  // Brings the path to the two nodes the export button needs; a fresh editor starts with one.
  model().addNode();
  script.fileAnswers = {pathFile};
  click(column().exportButton());
  // Removes the unsaved mark and then the export's message, so that a mark or status seen later
  // must come from an import.
  model().markSaved();
  model().setStatus(QString());
  const TALVENPath before = model().path();

  // One answer for each click: the first import gets the wrong file, the second is cancelled.
  // Neither may change the path, the status or the unsaved mark.
  script.fileAnswers = {notPath, std::nullopt};
  click(column().importButton());
  click(column().importButton());  // cancelled
  EXPECT_EQ(model().path(), before);
  EXPECT_TRUE(model().status().isEmpty());
  EXPECT_FALSE(model().dirty());

  script.fileAnswers = {pathFile};
  click(column().importButton());
  EXPECT_EQ(model().path().name, "Orbit");
  EXPECT_EQ(model().path().nodes.size(), 2u);
  EXPECT_NE(model().path().nodes[0].id, before.nodes[0].id);  // imported nodes are new ones
  // An imported path is not a library entry yet, so it counts as unsaved although its file exists.
  EXPECT_TRUE(model().dirty());
  EXPECT_EQ(model().status(), localized(QStringLiteral("path_imported")) + QStringLiteral(": Orbit"));
}

TEST_F(PathEditorLibraryTest, ExportNeedsTwoNodesAndWritesSortedKeys) {
  openWindow();
  const struct {
    int nodes;
    bool enabled;
  } cases[] = {{0, false}, {1, false}, {2, true}, {3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nodes);
    TALVENPath path;
    path.name = "Orbit";
    path.nodes.resize(size_t(c.nodes));
    model().replacePath(path, QString(), false);
    EXPECT_EQ(column().exportButton()->isEnabled(), c.enabled);
    if (c.nodes == 0) {
      EXPECT_FALSE(model().selected().has_value());  // a path without nodes has nothing to select
    }
  }
  const std::string file = testenv::scratchFolder("path_editor_export") + "/Chosen.tlvpath.json";
  script.fileAnswers = {QString::fromStdString(file)};
  click(column().exportButton());
  ASSERT_EQ(script.savePanelsShown.size(), 1u);
  EXPECT_EQ(script.savePanelsShown[0].proposedName, QStringLiteral("Orbit.tlvpath.json"));
  EXPECT_EQ(model().status(), localized(QStringLiteral("path_exported")) + QStringLiteral(": Chosen.tlvpath.json"));
  // Without jq both commands below could give the same empty text, and the comparison would pass
  // without having checked anything.
  ASSERT_TRUE(testenv::toolInstalled("jq"));
  // jq keeps the order of keys it reads, while -S sorts them. Equal outputs mean that the keys
  // were already sorted in the file.
  EXPECT_EQ(testenv::commandOutput("jq -S . '" + file + "'"), testenv::commandOutput("jq . '" + file + "'"));
  EXPECT_EQ(testenv::commandOutput("jq -r '.nodes | length' '" + file + "'"), "3\n");
}

TEST_F(PathEditorLibraryTest, ScreenWithTheLibraryInBothLanguages) {
  for (const char* name : {"Orbit", "Sweep", "Zigzag"}) save(QString::fromLatin1(name), 3);
  EditTrack voice;
  voice.id = "A";
  voice.name = "Voice";
  edit.setTracks({voice});
  // With a selected track and three nodes the live and bake buttons are enabled in the picture.
  edit.setSelectedID("A");
  for (const char* language : {"en", "de"}) {
    TALVENLang::shared().setLanguage(QString::fromLatin1(language));
    // Opened after the language is set, so the window's texts are built in it.
    openWindow();
    applyDarkAppearance(view.get());
    click(row(QStringLiteral("Sweep")));
    model().setNodeHold(0, 1);
    model().setNodeTravel(1, 2);
    model().setNodeZ(2, 1.5f);
    // Saving clears the unsaved mark and puts the saved message into the picture. The German round
    // then loads the file with these edits already in it and sets the same values again, so both
    // pictures show the same path.
    click(view->actionBar()->saveButton());
    EXPECT_EQ(model().status(), localized(QStringLiteral("path_saved")) + QStringLiteral(": Sweep"));
    EXPECT_TRUE(row(QStringLiteral("Sweep"))->isOpen());
    testenv::saveScreen(*view, QStringLiteral("path-editor-library") +
                                   (QLatin1String(language) == QLatin1String("de") ? QStringLiteral("-de") : QString()));
  }
  // Back to English for the tests that follow, as the language setting outlives this fixture.
  TALVENLang::shared().setLanguage(QStringLiteral("en"));
}

}  // namespace

}  // namespace path_editor_library_test
