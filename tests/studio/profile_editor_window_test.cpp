// The profile editor window as the program registers it, opened from its menu
// item "pe_title" over the shared profile store in the test's own XDG folders,
// with scripted panels and alerts: the locked built-ins and the window's own
// keys, Duplicate's copy ids, Save's file ids, Import's refusals (a profile id
// never names a file outside the profiles folder), Delete trashing exactly the
// file the draft was loaded from (trash-list and the .trashinfo judge), the
// fields' steps and the dirty mark, and an export that jq reads. Also the
// pictures of scripts/screens.sh: profileEditor.png and
// profileEditor-custom.png, each with its -de twin.
#include "analysis/ref_profile_store.h"
#include "app/lang.h"
#include "app/theme_manager.h"
#include "core/localized_text.h"
#include "program_fixture.h"
#include "support/permission_checks.h"
#include "support/screens.h"
#include "support/scripted_dialogs.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "tools/common/stepped_slider.h"
#include "tools/reference/profile_editor_model.h"
#include "tools/reference/profile_editor_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>

namespace profile_editor_window_test {

namespace {

// Receives the folders the program hands to the desktop's file manager.
class FolderOpenRecorder : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public Q_SLOTS:
  void open(const QUrl& url) { opened << url; }
};

QString folder() { return TALVENRefProfileStore::profilesFolder(); }
QString inFolder(const QString& name) { return folder() + QLatin1Char('/') + name; }

void writeText(const QString& path, const std::string& text) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text.data(), static_cast<qint64>(text.size()));
}

QString shellQuoted(const QString& path) { return QStringLiteral("'") + path + QStringLiteral("'"); }

// The window opened through the menu, with dialogs that answer from the script.
class OpenEditor {
 public:
  OpenEditor() {
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
    QAction* item = program.menuItem("pe_title");
    if (!item) {
      ADD_FAILURE() << "no menu item pe_title";
      return;
    }
    item->trigger();
    window = program.app().windows().window(QStringLiteral("profileEditor"));
    if (!window || !QTest::qWaitForWindowExposed(window)) {
      ADD_FAILURE() << "the profile editor was not shown";
      return;
    }
    view = qobject_cast<ProfileEditorView*>(window->content());
    if (!view) ADD_FAILURE() << "the window's content is no profile editor";
  }
  ~OpenEditor() {
    setTalvenDialogs(nullptr);
    // The profiles folder outlives the test in a process that runs further
    // tests: what this one wrote there goes, and the store forgets it, so that
    // the next test finds the folder a first start has.
    QDir(folder()).removeRecursively();
    if (view) model().store().loadAll();
  }
  OpenEditor(const OpenEditor&) = delete;
  OpenEditor& operator=(const OpenEditor&) = delete;

  ProfileEditorModel& model() const { return view->model(); }
  const TLVRefProfile& draft() const { return model().draft(); }

  template <typename T>
  T* find(const char* name) const {
    T* found = view->findChild<T*>(QLatin1String(name));
    if (!found) ADD_FAILURE() << "no " << name;
    return found;
  }
  void click(const char* name) const { QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton); }

  QListWidget& list() const { return *find<QListWidget>("profileList"); }
  QString listed() const {
    QListWidgetItem* item = list().currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
  }
  // Clicks the list row of the profile, as the user chooses it.
  void pick(const char* id) const {
    for (int i = 0; i < list().count(); ++i)
      if (list().item(i)->data(Qt::UserRole).toString() == QLatin1String(id)) {
        list().scrollToItem(list().item(i));
        QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, list().visualItemRect(list().item(i)).center());
        return;
      }
    ADD_FAILURE() << "no row " << id;
  }
  // The window's key with Ctrl, typed where the focus lies, as the user does.
  void ctrl(Qt::Key key) const {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : view;
    QTest::keyClick(focus, key, Qt::ControlModifier);
  }
  // Replaces the text of a field by typing, as the user does.
  void type(const char* field, const QString& text) const {
    auto* edit = find<QLineEdit>(field);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
  }
  // Keys typed on a slider (Home, End, Right …).
  void slide(const char* name, std::initializer_list<Qt::Key> keys) const { slide(find<SteppedSlider>(name), keys); }
  static void slide(SteppedSlider* slider, std::initializer_list<Qt::Key> keys) {
    slider->setFocus();
    for (Qt::Key key : keys) QTest::keyClick(slider, key);
  }
  QString text(const char* label) const { return find<QLabel>(label)->text(); }
  QString status() const {
    auto* label = find<QLabel>("status");
    return label->isVisible() ? label->text() : QString();
  }
  QColor statusColour() const { return find<QLabel>("status")->palette().color(QPalette::WindowText); }
  bool unsavedShown() const { return find<QLabel>("pe_unsaved")->isVisible(); }

  RunningStudio program;
  ScriptedDialogs::Script script;
  TALVENSceneWindow* window = nullptr;
  ProfileEditorView* view = nullptr;
};

QStringList profileFiles() { return QDir(folder()).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name); }

}  // namespace

TEST(ProfileEditorWindow, OpensOnTheLockedDefaultAndItsKeysAreTheWindowsOwn) {
  OpenEditor editor;
  ASSERT_TRUE(editor.view);
  EXPECT_EQ(editor.window->windowTitle(), talvenLocalized(QStringLiteral("pe_title")));
  EXPECT_GE(editor.view->minimumWidth(), 820);
  EXPECT_GE(editor.view->minimumHeight(), 560);
  EXPECT_EQ(editor.find<QWidget>("profileSidebar")->width(), 230);

  // "default", locked: the banner, the column at 65 %, every control but the banner's Duplicate disabled.
  EXPECT_EQ(editor.listed(), QStringLiteral("default"));
  EXPECT_EQ(editor.list().count(), 4);
  EXPECT_TRUE(editor.find<QWidget>("lockBanner")->isVisible());
  auto* dimming = qobject_cast<QGraphicsOpacityEffect*>(editor.find<QWidget>("editorContent")->graphicsEffect());
  ASSERT_TRUE(dimming);
  EXPECT_DOUBLE_EQ(dimming->opacity(), 0.65);
  EXPECT_FALSE(editor.find<QLineEdit>("pe_f_name")->isEnabled());
  EXPECT_FALSE(editor.find<SteppedSlider>("pe_f_limlow")->isEnabled());
  EXPECT_FALSE(editor.find<QWidget>("pe_f_contrast_up")->isEnabled());
  EXPECT_TRUE(editor.find<QPushButton>("bannerDuplicate")->isEnabled());
  EXPECT_FALSE(editor.find<QPushButton>("pe_save")->isEnabled());
  EXPECT_FALSE(editor.find<QPushButton>("pe_revert")->isEnabled());
  EXPECT_FALSE(editor.find<QToolButton>("pe_delete")->isEnabled());
  EXPECT_TRUE(editor.find<QToolButton>("pe_export")->isEnabled());
  EXPECT_FALSE(editor.unsavedShown());
  EXPECT_EQ(editor.find<QLineEdit>("pe_f_id")->text(), QStringLiteral("default"));

  // The six band rows of the built-in, titled by "club_b_" + the band's name.
  QStringList titles, edges;
  for (int row = 0; row < 6; ++row) {
    auto* line = editor.find<QWidget>(QStringLiteral("bandRow%1").arg(row).toLatin1().constData());
    titles << line->findChild<QLabel*>(QStringLiteral("bandTitle"))->text();
    edges << line->findChild<QLabel*>(QStringLiteral("bandEdges"))->text();
  }
  QStringList expectedTitles;
  for (const char* band : {"sub", "bass", "low", "mid", "high", "air"})
    expectedTitles << talvenLocalized(QStringLiteral("club_b_") + QLatin1String(band));
  EXPECT_EQ(titles, expectedTitles);
  EXPECT_EQ(edges, QStringList({QStringLiteral("20\u201360 Hz"), QStringLiteral("60\u2013180 Hz"),
                                QStringLiteral("180\u2013700 Hz"), QStringLiteral("700\u20133000 Hz"),
                                QStringLiteral("3000\u20139000 Hz"), QStringLiteral("9000+ Hz")}));
  EXPECT_FALSE(editor.view->findChild<QWidget*>(QStringLiteral("bandRow6")));

  // Folder hands the profiles folder to the desktop's file manager.
  FolderOpenRecorder desktop;
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
  editor.click("rp_open_folder");
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(folder())});
  EXPECT_EQ(editor.find<QToolButton>("rp_open_folder")->toolTip(), talvenLocalized(QStringLiteral("rp_open_folder")));

  // Ctrl+S on a built-in does nothing.
  editor.ctrl(Qt::Key_S);
  EXPECT_TRUE(profileFiles().isEmpty());
  EXPECT_EQ(editor.status(), QString());

  // Ctrl+E exports (not the menu's export hub), the built-in too, as a file jq reads.
  const QString exported = QString::fromStdString(testenv::scratchFolder("profile_editor")) + "/exported.json";
  editor.script.fileAnswers.push_back(exported);
  editor.ctrl(Qt::Key_E);
  ASSERT_EQ(editor.script.savePanelsShown.size(), 1u);
  EXPECT_EQ(editor.script.savePanelsShown[0].proposedName, QStringLiteral("default.json"));
  EXPECT_FALSE(editor.program.app().windows().window(QStringLiteral("exportHub")));
  ASSERT_TRUE(testenv::toolInstalled("jq"));
  EXPECT_EQ(testenv::run("jq -e '.schema==\"1\" and (.bands|keys|length==6) and .fold.bass_mono_hz==120' " +
                         shellQuoted(exported).toStdString() + " >/dev/null"),
            0);
  EXPECT_EQ(editor.status(), talvenLocalized(QStringLiteral("pe_exported")));
  EXPECT_EQ(editor.statusColour(), themeColor(QStringLiteral("ok")));
  // A cancelled panel changes nothing.
  editor.script.fileAnswers.push_back(std::nullopt);
  editor.ctrl(Qt::Key_E);
  EXPECT_EQ(editor.status(), talvenLocalized(QStringLiteral("pe_exported")));

  // Ctrl+D duplicates whatever the state: an unlocked, unsaved copy.
  editor.ctrl(Qt::Key_D);
  EXPECT_EQ(editor.draft().id, "default_copy");
  EXPECT_FALSE(editor.draft().builtIn);
  EXPECT_TRUE(editor.model().dirty());
  EXPECT_FALSE(editor.find<QWidget>("lockBanner")->isVisible());
  EXPECT_DOUBLE_EQ(dimming->opacity(), 1.0);
  EXPECT_TRUE(editor.find<QLineEdit>("pe_f_name")->isEnabled());
  EXPECT_TRUE(editor.find<QPushButton>("pe_save")->isEnabled());
  EXPECT_TRUE(editor.unsavedShown());

  // Ctrl+S saves the dirty copy, and then, clean, does nothing.
  editor.ctrl(Qt::Key_S);
  EXPECT_EQ(profileFiles(), QStringList{QStringLiteral("default_copy.json")});
  EXPECT_FALSE(editor.model().dirty());
  ASSERT_TRUE(QFile::remove(inFolder(QStringLiteral("default_copy.json"))));
  editor.ctrl(Qt::Key_S);
  EXPECT_TRUE(profileFiles().isEmpty());
}

// A built-in profile shows dimmed, and the window still paints every pixel of
// itself, the note field's too: drawn over black and over white, what was
// there before never shows through.
TEST(ProfileEditorWindow, ADimmedBuiltInPaintsEveryPixelItsNoteFieldToo) {
  OpenEditor editor;
  ASSERT_TRUE(editor.view);
  ASSERT_EQ(editor.listed(), QStringLiteral("default"));
  QCoreApplication::processEvents();
  std::vector<QImage> drawn;
  for (const Qt::GlobalColor under : {Qt::black, Qt::white}) {
    QPixmap pixmap(editor.window->size());
    pixmap.fill(under);
    editor.window->render(&pixmap);
    drawn.push_back(pixmap.toImage());
  }
  auto* note = editor.find<QPlainTextEdit>("pe_f_note");
  const QRect field(note->mapTo(editor.window, QPoint(0, 0)), note->size());
  int through = 0;
  for (int y = field.top(); y <= field.bottom(); ++y)
    for (int x = field.left(); x <= field.right(); ++x) through += drawn[0].pixel(x, y) != drawn[1].pixel(x, y);
  EXPECT_EQ(through, 0) << "of " << field.width() * field.height() << " pixels of the note field";
  EXPECT_TRUE(drawn[0] == drawn[1]) << "elsewhere in the window";
}

TEST(ProfileEditorWindow, DuplicateMakesTheFirstFreeCopyIDFromTheToolbarOrTheBanner) {
  OpenEditor editor;
  ASSERT_TRUE(editor.view);
  const QString suffix = talvenLocalized(QStringLiteral("pe_copy_suffix"));
  editor.pick("edm_club");
  ASSERT_EQ(editor.listed(), QStringLiteral("edm_club"));
  const TLVRefProfile original = editor.draft();
  ASSERT_TRUE(original.builtIn);
  ASSERT_FALSE(original.author.empty());

  editor.click("pe_duplicate");
  EXPECT_EQ(editor.draft().id, "edm_club_copy");
  EXPECT_EQ(QString::fromStdString(editor.draft().name), QString::fromStdString(original.name) + " " + suffix);
  EXPECT_EQ(editor.draft().author, "");
  EXPECT_FALSE(editor.draft().builtIn);
  EXPECT_EQ(editor.draft().bands, original.bands);
  EXPECT_EQ(editor.draft().limitLowHz, original.limitLowHz);
  EXPECT_TRUE(editor.unsavedShown());
  EXPECT_EQ(editor.listed(), QStringLiteral("edm_club"));  // the list stays on the duplicated profile
  EXPECT_EQ(editor.list().count(), 4);

  // Again before saving (from the stored edm_club, through the banner's button): the same id.
  editor.click("pe_revert");
  EXPECT_TRUE(editor.draft().builtIn);
  EXPECT_FALSE(editor.unsavedShown());
  editor.click("bannerDuplicate");
  EXPECT_EQ(editor.draft().id, "edm_club_copy");
  EXPECT_EQ(editor.draft().author, "");

  // Once the copy is saved, the next copy is numbered.
  editor.click("pe_save");
  EXPECT_EQ(editor.listed(), QStringLiteral("edm_club_copy"));
  EXPECT_EQ(editor.list().count(), 5);
  editor.pick("edm_club");
  editor.click("pe_duplicate");
  EXPECT_EQ(editor.draft().id, "edm_club_copy2");
}

TEST(ProfileEditorWindow, SaveWritesUnderTheFileIDAndACustomProfileStandsInForABuiltIn) {
  OpenEditor editor;
  ASSERT_TRUE(editor.view);
  const struct {
    const char* typedID;
    const char* file;
  } saves[] = {{"  My Mix/Club ", "my_mix-club"}, {"   ", "unnamed"}, {".mix", "mix"}};
  for (const auto& save : saves) {
    SCOPED_TRACE(save.typedID);
    editor.pick("default");
    editor.click("pe_duplicate");
    editor.type("pe_f_id", QString::fromLatin1(save.typedID));
    editor.click("pe_save");
    EXPECT_TRUE(QFile::exists(inFolder(QLatin1String(save.file) + ".json")));
    EXPECT_EQ(editor.draft().id, save.file);
    EXPECT_EQ(editor.listed(), QLatin1String(save.file));
    EXPECT_FALSE(editor.model().dirty());
    EXPECT_EQ(editor.status(), talvenLocalizedFormat(QStringLiteral("pe_saved"), {QString::fromStdString(editor.draft().name)}));
    EXPECT_EQ(editor.statusColour(), themeColor(QStringLiteral("ok")));
  }
  EXPECT_EQ(profileFiles(), QStringList({"mix.json", "my_mix-club.json", "unnamed.json"}));

  // An empty name is saved as the file id.
  editor.pick("mix");
  editor.type("pe_f_name", QString());
  editor.click("pe_save");
  EXPECT_EQ(editor.draft().name, "mix");
  EXPECT_EQ(TALVENRefProfileStore::shared().findProfile("mix").name, "mix");

  // A changed id saves a second file; the first stays, with its profile listed.
  editor.pick("my_mix-club");
  editor.type("pe_f_id", QStringLiteral("second"));
  editor.click("pe_save");
  EXPECT_TRUE(QFile::exists(inFolder(QStringLiteral("my_mix-club.json"))));
  EXPECT_TRUE(QFile::exists(inFolder(QStringLiteral("second.json"))));
  EXPECT_EQ(editor.list().count(), 4 + 4);

  // A custom "pop_radio" replaces the built-in until it is deleted.
  editor.pick("pop_radio");
  editor.click("bannerDuplicate");
  editor.type("pe_f_id", QStringLiteral("pop_radio"));
  editor.slide("pe_f_limlow", {Qt::Key_End});
  editor.click("pe_save");
  EXPECT_FALSE(TALVENRefProfileStore::shared().findProfile("pop_radio").builtIn);
  EXPECT_EQ(editor.list().count(), 8);
  editor.pick("pop_radio");
  EXPECT_FALSE(editor.draft().builtIn);
  EXPECT_EQ(editor.draft().limitLowHz, 400);
  EXPECT_TRUE(editor.find<QToolButton>("pe_delete")->isEnabled());
  editor.script.alertAnswers.push_back(0);
  editor.click("pe_delete");
  EXPECT_FALSE(QFile::exists(inFolder(QStringLiteral("pop_radio.json"))));
  const TLVRefProfile back = TALVENRefProfileStore::shared().findProfile("pop_radio");
  EXPECT_TRUE(back.builtIn);
  EXPECT_EQ(back.limitLowHz, 180);
}

TEST(ProfileEditorWindow, ImportKeepsNewIDsCopiesTakenOnesAndRefusesWhatIsNoProfile) {
  OpenEditor editor;
  ASSERT_TRUE(editor.view);
  const QString suffix = talvenLocalized(QStringLiteral("pe_copy_suffix"));
  const QString outside = QString::fromStdString(testenv::scratchFolder("profile_imports"));
  const auto import = [&editor](const QString& path) {
    editor.script.fileAnswers.push_back(path);
    editor.click("pe_import");
  };
  const QString failed = talvenLocalized(QStringLiteral("pe_import_failed"));

  writeText(outside + "/tight.json", R"({"id": "tight", "name": "Tight Mix", "fold": {"bass_mono_hz": 90}})");
  import(outside + "/tight.json");
  EXPECT_EQ(editor.listed(), QStringLiteral("tight"));
  EXPECT_EQ(editor.draft().name, "Tight Mix");
  EXPECT_EQ(editor.draft().bassMonoHz, 90);
  EXPECT_FALSE(editor.model().dirty());
  EXPECT_TRUE(QFile::exists(inFolder(QStringLiteral("tight.json"))));
  EXPECT_EQ(editor.status(), talvenLocalizedFormat(QStringLiteral("pe_imported"), {QStringLiteral("Tight Mix")}));
  EXPECT_EQ(editor.statusColour(), themeColor(QStringLiteral("ok")));

  import(outside + "/tight.json");
  EXPECT_EQ(editor.listed(), QStringLiteral("tight_copy"));
  EXPECT_EQ(QString::fromStdString(editor.draft().name), "Tight Mix " + suffix);
  EXPECT_TRUE(QFile::exists(inFolder(QStringLiteral("tight_copy.json"))));

  // No profile: an array, garbage, nesting deeper than the parser takes, a missing file.
  std::string deep = R"({"id": "deep", "a": )";
  deep += std::string(300, '[') + std::string(300, ']') + "}";
  writeText(outside + "/array.json", "[1, 2]");
  writeText(outside + "/garbage.json", "{not json");
  writeText(outside + "/deep.json", deep);
  for (const char* name : {"array.json", "garbage.json", "deep.json", "missing.json"}) {
    SCOPED_TRACE(name);
    editor.pick("default");
    import(outside + "/" + name);
    EXPECT_EQ(editor.status(), failed);
    EXPECT_EQ(editor.statusColour(), themeColor(QStringLiteral("warn")));
    EXPECT_EQ(editor.listed(), QStringLiteral("default"));
  }
  EXPECT_FALSE(QFile::exists(inFolder(QStringLiteral("deep.json"))));

  // An empty object is the default profile under a copy id.
  const std::string defaultName = TALVENRefProfileStore::defaultProfile().name;
  writeText(outside + "/empty.json", "{}");
  import(outside + "/empty.json");
  EXPECT_EQ(editor.listed(), QStringLiteral("default_copy"));
  EXPECT_EQ(QString::fromStdString(editor.draft().name), QString::fromStdString(defaultName) + " " + suffix);

  // An id that would name a file outside the folder is never used as a file name.
  writeText(outside + "/escape.json", R"({"id": "../../x", "name": "Escape"})");
  import(outside + "/escape.json");
  EXPECT_EQ(editor.listed(), QStringLiteral("default_copy2"));
  EXPECT_TRUE(QFile::exists(inFolder(QStringLiteral("default_copy2.json"))));
  EXPECT_EQ(testenv::commandOutput("find " + shellQuoted(testenv::scratchRoot()).toStdString() + " -name 'x.json'"), "");

  // A cancelled panel changes nothing.
  const QStringList before = profileFiles();
  editor.script.fileAnswers.push_back(std::nullopt);
  editor.click("pe_import");
  EXPECT_EQ(profileFiles(), before);
}

TEST(ProfileEditorWindow, DeleteTrashesExactlyTheFileTheDraftCameFrom) {
  ASSERT_TRUE(testenv::toolInstalled("trash-list"));
  ASSERT_TRUE(testenv::toolInstalled("cmp"));
  // "a.json" holds the profile "b"; "c" and "d" are files of their own ids.
  writeText(inFolder(QStringLiteral("a.json")), R"({"id": "b", "name": "Bee"})");
  writeText(inFolder(QStringLiteral("c.json")), R"({"id": "c", "name": "Sea"})");
  writeText(inFolder(QStringLiteral("d.json")), R"({"id": "d", "name": "Dee"})");
  const QString keptCopy = QString::fromStdString(testenv::scratchFolder("profile_delete")) + "/d.json";
  QFile::remove(keptCopy);
  ASSERT_TRUE(QFile::copy(inFolder(QStringLiteral("d.json")), keptCopy));
  OpenEditor editor;
  ASSERT_TRUE(editor.view);
  TALVENRefProfileStore::shared().loadAll();
  const auto trashed = [] {
    std::string listing;
    testenv::run("trash-list 2>/dev/null", &listing);
    return listing;
  };

  // The second answer changes nothing.
  editor.pick("b");
  editor.script.alertAnswers.push_back(1);
  editor.click("pe_delete");
  ASSERT_EQ(editor.script.alertsShown.size(), 1u);
  const TALVENAlert& asked = editor.script.alertsShown[0];
  EXPECT_EQ(asked.message, talvenLocalizedFormat(QStringLiteral("pe_delete_ask"), {QStringLiteral("Bee")}));
  EXPECT_EQ(asked.informativeText, talvenLocalized(QStringLiteral("pe_delete_info")));
  EXPECT_EQ(asked.buttons, QStringList({talvenLocalized(QStringLiteral("pe_delete")),
                                        talvenLocalized(QStringLiteral("du_confirm_no"))}));
  EXPECT_TRUE(QFile::exists(inFolder(QStringLiteral("a.json"))));
  EXPECT_EQ(editor.listed(), QStringLiteral("b"));

  // Confirmed: the file it came from goes to the desktop's Trash.
  editor.script.alertAnswers.push_back(0);
  editor.click("pe_delete");
  EXPECT_FALSE(QFile::exists(inFolder(QStringLiteral("a.json"))));
  EXPECT_NE(trashed().find(inFolder(QStringLiteral("a.json")).toStdString()), std::string::npos);
  QFile info(qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/info/a.json.trashinfo");
  ASSERT_TRUE(info.open(QIODevice::ReadOnly));
  EXPECT_TRUE(info.readAll().contains("Path=" + inFolder(QStringLiteral("a.json")).toUtf8()));
  EXPECT_EQ(editor.listed(), QStringLiteral("default"));
  EXPECT_EQ(editor.status(), talvenLocalized(QStringLiteral("pe_deleted")));
  EXPECT_EQ(editor.statusColour(), themeColor(QStringLiteral("ok")));

  // With the id field edited to another profile's id, the loaded profile's own file goes; the other stays whole.
  editor.pick("c");
  editor.type("pe_f_id", QStringLiteral("d"));
  editor.script.alertAnswers.push_back(0);
  editor.click("pe_delete");
  EXPECT_FALSE(QFile::exists(inFolder(QStringLiteral("c.json"))));
  EXPECT_EQ(testenv::run("cmp -s " + shellQuoted(inFolder(QStringLiteral("d.json"))).toStdString() + " " +
                         shellQuoted(keptCopy).toStdString()),
            0);

  // An unsaved duplicate has no file: Delete only discards it.
  editor.pick("d");
  editor.click("pe_duplicate");
  const std::string before = trashed();
  editor.script.alertAnswers.push_back(0);
  editor.click("pe_delete");
  EXPECT_EQ(trashed(), before);
  EXPECT_EQ(profileFiles(), QStringList{QStringLiteral("d.json")});
  EXPECT_EQ(editor.listed(), QStringLiteral("default"));
  EXPECT_EQ(editor.status(), talvenLocalized(QStringLiteral("pe_deleted")));

  // A move the Trash refuses says so; the file and its profile stay.
  editor.pick("d");
  {
    ASSERT_TRUE(QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    PermissionChecks asAUser;
    editor.script.alertAnswers.push_back(0);
    editor.click("pe_delete");
  }
  QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_TRUE(QFile::exists(inFolder(QStringLiteral("d.json"))));
  EXPECT_EQ(editor.status(), talvenLocalized(QStringLiteral("pe_delete_failed")));
  EXPECT_EQ(editor.statusColour(), themeColor(QStringLiteral("warn")));
  EXPECT_EQ(editor.listed(), QStringLiteral("default"));
  EXPECT_EQ(TALVENRefProfileStore::shared().findProfile("d").name, "Dee");
}

TEST(ProfileEditorWindow, FieldsMoveInTheirStepsAndOnlyTheUsersEditMarksTheDraft) {
  // Edges off the whole numbers, an open top, a bass mono above its slider and five bands.
  writeText(inFolder(QStringLiteral("wide.json")), R"({"id": "wide", "name": "Wide",
      "bands": {"sub": {"lo": 20, "hi": 60, "tolerance": 3}, "bass": {"lo": 62.7, "hi": 180, "tolerance": 2},
                "mid": {"lo": 700, "hi": 3000, "tolerance": 4}, "high": {"lo": 3000, "hi": 19999.9, "tolerance": 4},
                "air": {"lo": 9000, "hi": 20000, "tolerance": 5}},
      "fold": {"bass_mono_hz": 300}, "structure": {"expect_contrast": 3}})");
  OpenEditor editor;
  ASSERT_TRUE(editor.view);
  TALVENRefProfileStore::shared().loadAll();
  editor.pick("wide");
  ASSERT_EQ(editor.listed(), QStringLiteral("wide"));
  EXPECT_FALSE(editor.model().dirty());  // a selection change fills the fields without marking them

  QStringList edges, values;
  for (int row = 0; row < 5; ++row) {
    auto* line = editor.find<QWidget>(QStringLiteral("bandRow%1").arg(row).toLatin1().constData());
    edges << line->findChild<QLabel*>(QStringLiteral("bandEdges"))->text();
    values << line->findChild<QLabel*>(QStringLiteral("bandValue"))->text();
  }
  EXPECT_FALSE(editor.view->findChild<QWidget*>(QStringLiteral("bandRow5")));
  EXPECT_EQ(edges, QStringList({QStringLiteral("20\u201360 Hz"), QStringLiteral("62\u2013180 Hz"),
                                QStringLiteral("700\u20133000 Hz"), QStringLiteral("3000\u201319999 Hz"),
                                QStringLiteral("9000+ Hz")}));
  EXPECT_EQ(values.front(), QStringLiteral("\u00B13.0 dB"));
  // A stored value beyond its slider shows as it is and stays so.
  EXPECT_EQ(editor.text("pe_f_bassmono_value"), QStringLiteral("300"));
  EXPECT_EQ(editor.draft().bassMonoHz, 300);
  EXPECT_FALSE(editor.model().dirty());
  EXPECT_EQ(editor.text("fo_head_value"), QStringLiteral("8.75"));
  EXPECT_EQ(editor.text("pe_f_binlufs_value"), QStringLiteral("-14.0"));

  // One move marks the draft.
  editor.slide("pe_f_limlow", {Qt::Key_Home});
  EXPECT_TRUE(editor.model().dirty());
  EXPECT_TRUE(editor.unsavedShown());
  EXPECT_TRUE(editor.find<QPushButton>("pe_revert")->isEnabled());

  // The limiter's steps from the lower end: 60, 70 … 400; 1,500, 1,750 … 8,000; 0.50, 0.52 … 1.00.
  const struct {
    const char* slider;
    Qt::Key key;
    double stored;
    const char* shown;
  } steps[] = {
      {"pe_f_limlow", Qt::Key_Home, 60, "60"},       {"pe_f_limlow", Qt::Key_Right, 70, "70"},
      {"pe_f_limlow", Qt::Key_End, 400, "400"},      {"pe_f_limhigh", Qt::Key_Home, 1500, "1500"},
      {"pe_f_limhigh", Qt::Key_Right, 1750, "1750"}, {"pe_f_limhigh", Qt::Key_End, 8000, "8000"},
      {"pe_f_lowceil", Qt::Key_Home, 0.5, "0.50"},   {"pe_f_lowceil", Qt::Key_Right, 0.52, "0.52"},
      {"pe_f_lowceil", Qt::Key_End, 1.0, "1.00"},
  };
  const auto stored = [&editor](const char* slider) {
    const TLVRefProfile& p = editor.draft();
    if (std::string_view(slider) == "pe_f_limlow") return p.limitLowHz;
    if (std::string_view(slider) == "pe_f_limhigh") return p.limitHighHz;
    return static_cast<double>(p.limitLowCeil);
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(std::string(step.slider) + " " + step.shown);
    editor.slide(step.slider, {step.key});
    EXPECT_EQ(stored(step.slider), step.slider == std::string_view("pe_f_lowceil")
                                       ? static_cast<double>(static_cast<float>(step.stored))
                                       : step.stored);
    EXPECT_EQ(editor.text((std::string(step.slider) + "_value").c_str()), QLatin1String(step.shown));
  }

  // ITD to 0.85: the float nearest to it, shown with two decimals.
  editor.slide("fo_itd", {Qt::Key_Home});
  for (int i = 0; i < 17; ++i) editor.slide("fo_itd", {Qt::Key_Right});
  EXPECT_EQ(editor.draft().itdScale, 0.85f);
  EXPECT_EQ(editor.text("fo_itd_value"), QStringLiteral("0.85"));

  // A band row's slider writes its own band, narrowed, in half-decibel steps.
  auto* bass = editor.find<QWidget>("bandRow1");
  SteppedSlider* tolerance = bass->findChild<SteppedSlider*>(QStringLiteral("bandTolerance"));
  OpenEditor::slide(tolerance, {Qt::Key_Home, Qt::Key_Right, Qt::Key_Right});
  EXPECT_EQ(editor.draft().bands[1].tol, 1.5f);
  EXPECT_EQ(bass->findChild<QLabel*>(QStringLiteral("bandValue"))->text(), QStringLiteral("\u00B11.5 dB"));
  EXPECT_EQ(editor.draft().bands[0].tol, 3.0f);
  // A write for a position the draft no longer has is dropped.
  const TLVRefProfile before = editor.draft();
  editor.model().setBandTolerance(7, 1.0);
  EXPECT_EQ(editor.draft(), before);

  // The stepper stops at 2 and at 5.
  for (int i = 0; i < 3; ++i) editor.click("pe_f_contrast_down");
  EXPECT_EQ(editor.draft().expectContrast, 2);
  EXPECT_FALSE(editor.find<QWidget>("pe_f_contrast_down")->isEnabled());
  for (int i = 0; i < 4; ++i) editor.click("pe_f_contrast_up");
  EXPECT_EQ(editor.draft().expectContrast, 5);
  EXPECT_EQ(editor.text("pe_f_contrast_value"), QStringLiteral("5"));
  EXPECT_FALSE(editor.find<QWidget>("pe_f_contrast_up")->isEnabled());

  // Revert brings the stored values back; another profile loses the edits without asking.
  editor.click("pe_revert");
  EXPECT_FALSE(editor.model().dirty());
  EXPECT_FALSE(editor.unsavedShown());
  EXPECT_EQ(editor.draft().limitLowHz, 180);
  EXPECT_EQ(editor.text("pe_f_contrast_value"), QStringLiteral("3"));
  editor.slide("pe_f_change", {Qt::Key_End});
  editor.pick("orchestral");
  EXPECT_FALSE(editor.model().dirty());
  EXPECT_EQ(editor.text("pe_f_limlow_value"), QStringLiteral("250"));
  editor.pick("wide");
  EXPECT_FALSE(editor.model().dirty());
  EXPECT_EQ(editor.draft().changeThresholdDB, 6.0f);
  editor.slide("pe_f_minseg", {Qt::Key_Right});
  EXPECT_TRUE(editor.model().dirty());
  EXPECT_EQ(editor.draft().minSegmentSec, 5);
}

TEST(ProfileEditorScreens, Pictures) {
  writeText(inFolder(QStringLiteral("late_night.json")),
            R"({"id": "late_night", "name": "Late Night Club", "author": "Mara K.",
                "note": "Softer top end for small rooms after midnight.", "fold": {"bass_mono_hz": 90}})");
  const QString exported = QString::fromStdString(testenv::scratchFolder("profile_screens")) + "/late_night.json";
  for (const char* code : {"en", "de"}) {
    testenv::BundleLanguage language{QLatin1String(code)};
    TALVENLang::shared().setLanguage(QLatin1String(code));
    const QString suffix = QLatin1String(code) == QLatin1String("de") ? QStringLiteral("-de") : QString();
    // The store names its built-ins in the language it loads them in, as at a start in that language.
    TALVENRefProfileStore::shared().loadAll();
    ScriptedDialogs::Script script;
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
    ProfileEditorModel model(TALVENRefProfileStore::shared());
    ProfileEditorView view(model);
    view.resize(900, 620);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    testenv::saveScreen(view, QStringLiteral("profileEditor") + suffix);

    auto* list = view.findChild<QListWidget*>(QStringLiteral("profileList"));
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->data(Qt::UserRole).toString() == QStringLiteral("late_night"))
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
    script.fileAnswers.push_back(exported);
    QTest::mouseClick(view.findChild<QToolButton*>(QStringLiteral("pe_export")), Qt::LeftButton);
    auto* slider = view.findChild<SteppedSlider*>(QStringLiteral("pe_f_heightlift"));
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_TRUE(view.model().dirty());
    testenv::saveScreen(view, QStringLiteral("profileEditor-custom") + suffix);
    setTalvenDialogs(nullptr);
  }
  TALVENLang::shared().setLanguage(QStringLiteral("en"));
}

}  // namespace profile_editor_window_test

#include "profile_editor_window_test.moc"
