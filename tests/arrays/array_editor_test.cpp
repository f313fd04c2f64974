// The array editor window by real clicks, keys and typing over an empty
// library: the locked built-ins and the custom arrays before them, Duplicate's
// spiral, Save as ids from typed names, capsules added, removed and pasted,
// Delete, picking over edits, the order's bounds, a New array filled and saved,
// and numbers typed in the user's own format written in the file's.
#include "array_fixture.h"

#include "app/dark_appearance.h"
#include "app/lang.h"
#include "arrays/array_editor_model.h"
#include "arrays/array_editor_view.h"
#include "arrays/array_stage_view.h"
#include "support/screens.h"
#include "support/strings_bundle.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

namespace array_editor_test {

namespace {

using arraytest::q;

// Both capsules differ in each angle, so the tests can tell by value which one was moved, removed
// or kept. "channels" matches the two capsules, so a count of 3 later on comes from an added
// capsule.
constexpr const char* kCustom = R"({"id": "mine", "name": "Mine", "vendor": "", "channels": 2,
  "capsules": [{"az": 10, "el": 20}, {"az": -30, "el": 40}], "radiusMM": 5, "order": 1, "geometry": "exact"})";

// Each test gets its own window over its own model. The view is a pointer rather than a plain
// member so that SetUp can build it after the library folder is emptied and TearDown can end it
// before the folder is emptied again.
class ArrayEditor : public arraytest::LibraryTest {
 protected:
  // The base class runs first: the view must not meet files that an earlier test left in the
  // library.
  void SetUp() override {
    LibraryTest::SetUp();
    view = std::make_unique<ArrayEditorView>(std::make_unique<ArrayEditorModel>());
    view->resize(900, 620);
  }
  // The reverse order of SetUp: the window goes while its library folder still exists.
  void TearDown() override {
    view.reset();
    LibraryTest::TearDown();
  }
  // Shows the window: the library is read.
  void show() {
    view->show();
    view->activateWindow();
    // Typed keys and focus need an active window, so the tests go on only after the window system
    // has activated it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
  }
  ArrayEditorModel& model() { return view->model(); }
  template <class T>
  T* find(const char* name) {
    return view->findChild<T*>(QLatin1String(name));
  }
  // Looks the button up as QAbstractButton, which covers both the QPushButton and the QToolButton
  // names used here. A disabled button ignores the click, as it would a user's.
  void click(const char* name) { QTest::mouseClick(view->findChild<QAbstractButton*>(QLatin1String(name)), Qt::LeftButton); }
  // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the helper
  // emits it by hand after changing the index.
  void choose(int index) {
    auto* picker = find<QComboBox>("picker");
    picker->setCurrentIndex(index);
    Q_EMIT picker->activated(index);
  }
  // Selecting all first makes the typed text replace the old one. The keys go in one by one, so
  // the field reports edits as it does for a user, which setText would not do. An empty text would
  // type nothing and leave the old text in place.
  void type(const char* name, const QString& text) {
    auto* field = find<QLineEdit>(name);
    field->selectAll();
    QTest::keyClicks(field, text);
  }
  QListWidget* list() { return find<QListWidget>("capsules"); }
  // Finds the widget by its position at each call, so after a removal row(0) is the capsule that
  // moved up.
  QWidget* row(int i) { return list()->itemWidget(list()->item(i)); }
  // Opens the sheet and types the text, but leaves the sheet open: the caller ends it with Take,
  // Ctrl+Return or Escape.
  void paste(const QString& text) {
    click("paste");
    auto* sheet = find<QDialog>("pasteSheet");
    EXPECT_TRUE(testenv::processEventsUntil([&] { return sheet->isVisible(); }));
    auto* editor = find<QPlainTextEdit>("pasteText");
    editor->setFocus();
    // The text is split so that each line break is sent as a real Return key: "a\nb" becomes the
    // keys a, Return, b.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (i > 0) QTest::keyClick(editor, Qt::Key_Return);  // a new line, not Take
      QTest::keyClicks(editor, lines[i]);
    }
  }
  QStringList pickerTexts() {
    QStringList texts;
    auto* picker = find<QComboBox>("picker");
    for (int i = 0; i < picker->count(); ++i) texts << picker->itemText(i);
    return texts;
  }

  // Made with the fixture, before SetUp builds the view, so the view's labels start out in the
  // English that the tests compare with.
  testenv::BundleLanguage english{QStringLiteral("en")};
  std::unique_ptr<ArrayEditorView> view;
};

}  // namespace

TEST_F(ArrayEditor, BuiltInsAreLockedAndCustomArraysComeFirst) {
  show();
  // The library is empty here, so the picker holds the built-ins alone and their count can be
  // checked exactly.
  const QStringList builtIns = pickerTexts();
  ASSERT_EQ(builtIns.size(), 6);
  for (const QString& text : builtIns) EXPECT_TRUE(text.startsWith(QStringLiteral("🔒 "))) << text.toStdString();
  EXPECT_EQ(model().a(), TALVENMicArray::builtIns().front());
  EXPECT_EQ(find<QLabel>("kind")->text(), "Built-in");
  EXPECT_TRUE(find<QLabel>("lockedHint")->isVisible());
  EXPECT_FALSE(find<QToolButton>("delete")->isEnabled());
  // Save is hidden for a locked array, while Delete above and Paste and Add below stay in view but
  // are disabled.
  EXPECT_FALSE(find<QPushButton>("save")->isVisible());
  for (const char* name : {"name", "vendor", "radius"}) EXPECT_FALSE(find<QLineEdit>(name)->isEnabled()) << name;
  EXPECT_FALSE(find<QPushButton>("paste")->isEnabled());
  EXPECT_FALSE(find<QToolButton>("add")->isEnabled());

  // Written while the window is open. The window has to be hidden and shown again before the file
  // counts.
  put(QStringLiteral("mine.json"), kCustom);
  view->hide();
  show();  // every showing reads the library again
  // Six built-ins and the one custom array. The choice also moves: a built-in was current before,
  // now it is the custom array at the front.
  ASSERT_EQ(pickerTexts().size(), 7);
  EXPECT_EQ(pickerTexts().front(), "Mine");
  EXPECT_EQ(model().a().id, "mine");
  EXPECT_EQ(find<QLabel>("kind")->text(), "Custom");
  EXPECT_FALSE(find<QLabel>("lockedHint")->isVisible());
  EXPECT_TRUE(find<QPushButton>("save")->isVisible());
  EXPECT_TRUE(find<QLineEdit>("name")->isEnabled());
  // The expected text is made with the user's locale and the shortest form, so 5 must appear as
  // "5" without trailing zeros.
  EXPECT_EQ(find<QLineEdit>("radius")->text(), QLocale().toString(5.0, 'g', QLocale::FloatingPointShortest));
}

TEST_F(ArrayEditor, DuplicateSpiralsAnUndocumentedArrayAndSaveAsMakesIds) {
  show();
  const auto& all = model().all();
  const auto octomic = std::find_if(all.begin(), all.end(), [](const TALVENMicArray& a) { return a.id == "octomic"; });
  ASSERT_NE(octomic, all.end());
  // A copy, because the expectations below still need the original after Duplicate has changed the
  // model.
  const TALVENMicArray original = *octomic;
  // The position in all() serves as the picker index, which holds as long as the picker lists the
  // arrays in the same order. The next assertion would catch a difference.
  choose(int(octomic - all.begin()));
  ASSERT_EQ(model().a(), original);
  ASSERT_TRUE(original.capsules.empty());
  const int channels = original.channels;
  click("duplicate");
  // The original has no capsules, so the copy gets one set of spiral directions for its channel
  // count and counts as "exact" from then on.
  EXPECT_EQ(model().a().capsules, TALVENMicArray::spiralCapsules(channels));
  EXPECT_EQ(model().a().channels, channels);
  EXPECT_EQ(model().a().geometry, "exact");
  EXPECT_TRUE(model().locked());  // a copy has no file yet
  EXPECT_EQ(find<QLineEdit>("newName")->text(), q(original.name) + QStringLiteral(" Copy"));
  // The copy is not in the picker's list yet, so no entry may look chosen.
  EXPECT_EQ(find<QComboBox>("picker")->currentIndex(), -1);

  struct Row {
    QString typed;
    bool enabled;
    std::string id;
    std::string name;
  };
  // The rows build on each other in one library. The first trims its blanks and takes "my_array";
  // the second finds that id in use and gets "my_array_2" under the same name. Blanks alone give
  // no name, so nothing can be saved. "?!." has nothing that an id can use and falls back to
  // "array", while the name stays as typed.
  const Row rows[] = {
      {QStringLiteral("  My Array  "), true, "my_array", "My Array"},
      {QStringLiteral("My Array"), true, "my_array_2", "My Array"},
      {QStringLiteral(" \t "), false, "", ""},
      {QStringLiteral("?!."), true, "array", "?!."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.typed.toStdString());
    type("newName", r.typed);
    ASSERT_EQ(find<QPushButton>("saveAs")->isEnabled(), r.enabled);
    // With the button disabled there is no save whose results could be checked.
    if (!r.enabled) continue;
    click("saveAs");
    EXPECT_EQ(model().a().id, r.id);
    EXPECT_EQ(model().a().name, r.name);
    EXPECT_FALSE(model().locked());
    EXPECT_TRUE(QFile::exists(library() + "/" + q(r.id) + ".json"));
    EXPECT_EQ(find<QComboBox>("picker")->currentText(), model().a().displayName());  // unlocked: no 🔒
    EXPECT_TRUE(find<QPushButton>("save")->isVisible());
    EXPECT_EQ(find<QLabel>("status")->text(), "Saved.");
    // The field is cleared after a save, so the next name starts from nothing.
    EXPECT_TRUE(find<QLineEdit>("newName")->text().isEmpty());
  }
}

TEST_F(ArrayEditor, CapsulesAreAddedRemovedAndPasted) {
  put(QStringLiteral("mine.json"), kCustom);
  show();
  click("add");
  // The new capsule goes to the end: index 2 after the two from the file. It is selected in both
  // the model and the list, and the channel count grows with it from 2 to 3.
  ASSERT_EQ(model().a().capsules.size(), 3u);
  EXPECT_EQ(model().a().channels, 3);
  EXPECT_EQ(model().sel(), 2);
  EXPECT_EQ(list()->currentRow(), 2);
  EXPECT_EQ(find<QLabel>("caps")->text(), "Capsules: 3");

  // The capsule at 10/20 goes. Left are the one at -30/40 and the added one at 0/0, and the
  // selection that stood on the last row is cleared rather than moved.
  QTest::mouseClick(row(0)->findChild<QToolButton*>("remove"), Qt::LeftButton);
  EXPECT_EQ(model().a().capsules, (std::vector<TALVENCapsule>{{-30, 40}, {0, 0}}));
  EXPECT_EQ(model().sel(), std::nullopt);
  EXPECT_EQ(model().a().channels, 3);  // the recording keeps its channels
  // Clicks the first row twice, because the second capsule becomes row 0 once the first is gone.
  for (int i = 0; i < 2; ++i) QTest::mouseClick(row(0)->findChild<QToolButton*>("remove"), Qt::LeftButton);
  // An array without capsules can be saved neither in place nor under a new name, even though a
  // valid name is typed below.
  EXPECT_FALSE(find<QPushButton>("save")->isEnabled());
  type("newName", QStringLiteral("Empty"));
  EXPECT_FALSE(find<QPushButton>("saveAs")->isEnabled());

  // The table: a line with two numbers or more is a capsule; "12,30" is one number.
  struct Row {
    QString text;
    std::vector<TALVENCapsule> capsules;
  };
  // In the first text the comma in "1, 2" separates two numbers, the 5 in "3 4 5" is ignored,
  // "foo" is skipped, and the comma in "-10,5 20" is a decimal mark, giving -10.5 and 20.
  const Row rows[] = {
      {QStringLiteral("1, 2\n3 4 5\nfoo\n-10,5 20"), {{1, 2}, {3, 4}, {-10.5, 20}}},
      {QStringLiteral("12,30"), {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text.toStdString());
    paste(r.text);
    EXPECT_EQ(find<QLabel>("found")->text(), QStringLiteral("Found: %1").arg(r.capsules.size()));
    EXPECT_EQ(find<QPushButton>("take")->isEnabled(), !r.capsules.empty());
    // Escape is tried first for both rows, with the array still empty, so any capsule found
    // afterwards would show that cancelling had changed it.
    QTest::keyClick(find<QPlainTextEdit>("pasteText"), Qt::Key_Escape);
    EXPECT_FALSE(model().pasting());
    EXPECT_TRUE(model().a().capsules.empty());  // Cancel leaves the array
    if (r.capsules.empty()) continue;
    // Escape closed the sheet, so the same text is typed again before it is taken.
    paste(r.text);
    QTest::mouseClick(find<QPushButton>("take"), Qt::LeftButton);
    EXPECT_FALSE(find<QDialog>("pasteSheet")->isVisible());
    EXPECT_EQ(model().a().capsules, r.capsules);
    // Taking a table sets the channels to its capsule count, unlike removing a capsule, which
    // leaves the channels alone.
    EXPECT_EQ(model().a().channels, int(r.capsules.size()));
    EXPECT_EQ(find<QLabel>("status")->text(), QStringLiteral("%1 capsules taken.").arg(r.capsules.size()));
    // Only the first row gets here, and it took three capsules. Three removals empty the array
    // again, as the check after Escape in the next row expects.
    model().removeCapsule(0);
    model().removeCapsule(0);
    model().removeCapsule(0);
  }
}

TEST_F(ArrayEditor, DeletePickAndOrderBounds) {
  put(QStringLiteral("mine.json"), kCustom);
  show();
  // The order stepper stops at 7 and at 0.
  auto* order = find<QSpinBox>("order");
  // Starting from order 1, nine steps up would reach 10 and must stop at 7; nine steps down from
  // there would reach -2 and must stop at 0.
  for (int i = 0; i < 9; ++i) QTest::keyClick(order, Qt::Key_Up);
  EXPECT_EQ(model().a().order, 7);
  for (int i = 0; i < 9; ++i) QTest::keyClick(order, Qt::Key_Down);
  EXPECT_EQ(model().a().order, 0);

  // Picking another array drops the edits without a question.
  type("name", QStringLiteral("Renamed"));
  EXPECT_EQ(model().a().name, "Renamed");
  // Index 1 is the first built-in, index 0 the custom array. Nothing was saved in between, so
  // coming back must show the name from the file.
  choose(1);
  choose(0);
  EXPECT_EQ(model().a().name, "Mine");

  // The list's drag moves capsules of a custom array and nothing of a locked one.
  ASSERT_EQ(list()->dragDropMode(), QAbstractItemView::InternalMove);
  // Calls the model directly instead of dragging with the mouse: the capsule at index 1 goes in
  // front of index 0, which swaps the two.
  model().moveCapsules({1}, 0);
  EXPECT_EQ(model().a().capsules, (std::vector<TALVENCapsule>{{-30, 40}, {10, 20}}));
  EXPECT_EQ(row(0)->findChild<QLineEdit*>("az")->text(), QLocale().toString(-30.0));

  click("delete");
  EXPECT_FALSE(QFile::exists(library() + "/mine.json"));
  // With the only custom array gone, the choice falls back to the first built-in, which is locked.
  EXPECT_EQ(model().a(), TALVENMicArray::builtIns().front());
  EXPECT_EQ(list()->dragDropMode(), QAbstractItemView::NoDragDrop);
  const std::vector<TALVENCapsule> locked = model().a().capsules;
  // The same move as above, now on a locked array, must leave the capsules as they were.
  model().moveCapsules({1}, 0);
  EXPECT_EQ(model().a().capsules, locked);
  EXPECT_EQ(find<QLabel>("status")->text(), "Deleted.");
  EXPECT_EQ(pickerTexts().size(), 6);
}

// A New array is editable until saved; the numbers typed in the user's format
// (under a German locale "12,5") are written in the file's.
TEST_F(ArrayEditor, NewArrayIsFilledAndSavedWithLocalNumbers) {
  show();
  click("new");
  // Unlike a duplicate, which stays locked until it is saved under a name, a new array can be
  // edited at once although it has no file.
  EXPECT_FALSE(model().locked());
  EXPECT_TRUE(find<QLineEdit>("name")->isEnabled());
  EXPECT_EQ(model().a().id, "array");
  EXPECT_FALSE(find<QPushButton>("save")->isEnabled());  // no capsules yet
  paste(QStringLiteral("0 0\n90 0\n180 0\n-90 0"));
  // Shows that the Return keys made line breaks in the editor and did not take the table early.
  EXPECT_EQ(find<QPlainTextEdit>("pasteText")->toPlainText(), "0 0\n90 0\n180 0\n-90 0");
  // Ctrl+Return takes the table from the keyboard, where a plain Return only starts a new line.
  QTest::keyClick(find<QPlainTextEdit>("pasteText"), Qt::Key_Return, Qt::ControlModifier);
  ASSERT_EQ(model().a().capsules.size(), 4u);
  QLineEdit* az = row(1)->findChild<QLineEdit*>("az");
  az->setFocus();
  az->selectAll();
  // Typed in the format of the locale the test runs under, so the same step works with a decimal
  // point or a comma. Return then commits the value to the model.
  QTest::keyClicks(az, QLocale().toString(12.5));
  QTest::keyClick(az, Qt::Key_Return);
  EXPECT_EQ(model().a().capsules[1].az, 12.5);
  QLineEdit* el = row(1)->findChild<QLineEdit*>("el");
  el->setFocus();
  el->selectAll();
  // Text that is no number must change neither the model nor what the field shows in the end: it
  // goes back to "0".
  QTest::keyClicks(el, QStringLiteral("up"));
  QTest::keyClick(el, Qt::Key_Return);
  EXPECT_EQ(model().a().capsules[1].el, 0);  // not a number: the value stays
  EXPECT_EQ(el->text(), "0");

  click("save");
  QFile file(library() + "/array.json");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
  EXPECT_EQ(saved["capsules"].toArray()[1].toObject()["az"].toDouble(), 12.5);
  EXPECT_EQ(saved["capsules"].toArray().size(), 4);
  EXPECT_EQ(model().a().id, "array");
  // Once saved, the array is in the list and chosen, in front of the built-ins.
  EXPECT_EQ(find<QComboBox>("picker")->currentIndex(), 0);
}

TEST_F(ArrayEditor, TheZeroLinkTurnsThePreviewBack) {
  show();
  auto* yaw = find<QSlider>("yaw");
  yaw->setFocus();
  // End and Home jump to the ends of a slider, so these keys also check the range of -180 to 180
  // degrees.
  QTest::keyClick(yaw, Qt::Key_End);
  EXPECT_EQ(model().yaw(), 180);
  QTest::keyClick(find<QSlider>("pitch"), Qt::Key_Home);
  EXPECT_EQ(model().pitch(), -180);
  click("zero");
  EXPECT_EQ(model().yaw(), 0);
  EXPECT_EQ(model().pitch(), 0);
  // The slider must follow too: a reset of the model alone would leave the handle at 180.
  EXPECT_EQ(yaw->value(), 0);
}

TEST_F(ArrayEditor, Screens) {
  for (const auto& [language, suffix] : {std::pair{"en", ""}, std::pair{"de", "-de"}}) {
    testenv::BundleLanguage bundle(QString::fromLatin1(language));
    TALVENLang::shared().setLanguage(QString::fromLatin1(language));
    // Each language starts from a library with just this one file, so the two pictures differ only
    // in their texts.
    clear();
    put(QStringLiteral("mine.json"), kCustom);
    // A view of its own, built after the language is set, because the fixture's view was already
    // made in English.
    ArrayEditorView shot(std::make_unique<ArrayEditorModel>());
    applyDarkAppearance(&shot);
    shot.resize(900, 620);
    shot.show();
    shot.model().setSel(1);
    shot.model().setYaw(30);
    testenv::saveScreen(shot, QStringLiteral("array-editor") + QString::fromLatin1(suffix));
    shot.model().openPaste();
    shot.model().setPasteText(QStringLiteral("0 35.26\n90 -35.26\n180 35.26\n-90 -35.26"));
    QDialog* sheet = shot.findChild<QDialog*>(QStringLiteral("pasteSheet"));
    ASSERT_TRUE(testenv::processEventsUntil([&] { return sheet->isVisible(); }));
    // The sheet is a window of its own and is saved as a separate picture, so it gets the dark
    // look itself.
    applyDarkAppearance(sheet);
    testenv::saveScreen(*sheet, QStringLiteral("array-editor-paste") + QString::fromLatin1(suffix));
  }
  // The language object is shared by the whole program, so the setting would otherwise carry over
  // into later tests.
  TALVENLang::shared().setLanguage(QStringLiteral("system"));
}

}  // namespace array_editor_test
