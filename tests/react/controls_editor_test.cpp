// The user controls editor over a real editing project, driven with real
// clicks and typing: the empty states, adding from the menu of used keys,
// the inline editor's lines by kind, the label, translations, removal, the
// rows' headers, the number fields in the user's locale, the findings and the
// one live push after a burst of edits.
#include "core/localized_text.h"
#include "motion/path_number_field.h"
#include "react/control_row.h"
#include "reactor_fixture.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>

namespace controls_editor_test {

namespace {

using namespace reacttest;

// Expected texts go through the localized lookup, so the checks hold in whichever language the run
// uses.
QString text(const char* key) { return talvenLocalized(QString::fromLatin1(key)); }

// Nothing is selected or cleared first, so what the field already holds stays. To replace a text,
// call clearField before this.
void typeInto(QLineEdit* field, const QString& typed) {
  QTest::mouseClick(field, Qt::LeftButton);
  QTest::keyClicks(field, typed);
}

// The End key is needed because the click leaves the cursor where it landed and Backspace deletes
// only to its left. With text remaining on the right the loop would never end. Each Backspace is
// an edit of its own, so the editor also sees every shorter text on the way to empty.
void clearField(QLineEdit* field) {
  QTest::mouseClick(field, Qt::LeftButton);
  QTest::keyClick(field, Qt::Key_End);
  while (!field->text().isEmpty()) QTest::keyClick(field, Qt::Key_Backspace);
}

// A number typed and committed with Return.
void enterNumber(PathNumberField* field, const QString& typed) {
  QLineEdit* line = field->field();
  QTest::mouseClick(line, Qt::LeftButton);
  // Selecting everything makes the typed number replace the old one instead of being inserted into
  // it.
  line->selectAll();
  QTest::keyClicks(line, typed);
  QTest::keyClick(line, Qt::Key_Return);
}

// item is the row in the picker's model, counted from 0. The popup has to be open before the list
// is asked for the item's place, and the click goes to the viewport because visualRect answers in
// viewport coordinates.
void choose(QComboBox* picker, int item) {
  picker->showPopup();
  QAbstractItemView* list = picker->view();
  const QRect spot = list->visualRect(list->model()->index(item, 0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, spot.center());
}

// Gives the first open row's editor, or null when no row is open. Rows sharing an id open
// together, so a test with duplicates has to pick its row itself.
ControlInlineEditor* openEditor(ReactorFixture& f) {
  for (ControlRow* row : f.controls().rows())
    if (row->inlineEditor()) return row->inlineEditor();
  return nullptr;
}

// The whole item texts in menu order: the key without its family, then the name of the object that
// listens to it.
QStringList menuItems(ReactorFixture& f) {
  QStringList items;
  for (QAction* a : f.controls().addMenu()->actions()) items << a->text();
  return items;
}

}  // namespace

TEST(ControlsEditor, ANewProjectHasNoControlsAndNothingToAdd) {
  ReactorFixture f;
  f.show();
  TALVENControlsEditor& e = f.controls();
  EXPECT_TRUE(e.emptyText()->isVisible());
  EXPECT_EQ(e.emptyText()->text(), text("controls_empty"));
  EXPECT_TRUE(e.noneAddableText()->isVisible());
  EXPECT_FALSE(e.addButton()->isVisible());
  EXPECT_EQ(e.countLabel()->text(), QStringLiteral("0"));
  EXPECT_TRUE(e.findingTexts().isEmpty());
}

TEST(ControlsEditor, AddingFromTheMenuMakesAControlForTheKeyAndOpensIt) {
  ReactorFixture f;
  f.edit.setTracks({listener("Tilt", {"sensor.tilt"}), listener("Go", {"app.custom"})});
  f.show();
  TALVENControlsEditor& e = f.controls();
  EXPECT_TRUE(e.addButton()->isVisible());
  EXPECT_FALSE(e.noneAddableText()->isVisible());
  // The menu does not follow the order of the tracks: custom stands before tilt although the Tilt
  // track was set first.
  EXPECT_EQ(menuItems(f), (QStringList{QStringLiteral("custom  ·  Go"), QStringLiteral("tilt  ·  Tilt")}));

  // The capture starts after the project is set up, so the comparison at the end sees the lines of
  // the two adds.
  const LogCapture log;
  f.addFromMenu(QStringLiteral("tilt"));
  ASSERT_EQ(f.edit.controls().size(), 1u);
  const TlvControl& tilt = f.edit.controls()[0];
  EXPECT_EQ(tilt.id, "sensor.tilt");
  EXPECT_EQ(tilt.label, "tilt");
  // The key decides the starting kind: sensor.tilt gets a slider here, and app.custom further down
  // gets a button.
  EXPECT_EQ(tilt.kind, "slider");
  EXPECT_TRUE(f.edit.dirty());
  EXPECT_EQ(e.openID(), "sensor.tilt");
  ControlInlineEditor* open = openEditor(f);
  ASSERT_TRUE(open);
  EXPECT_EQ(open->labelField()->text(), QStringLiteral("tilt"));
  // A slider has no value line, and it fits this key, so there is no hint either.
  EXPECT_FALSE(open->valueLine()->isVisible());
  EXPECT_FALSE(open->kindHint()->isVisible());
  // Keys that have a control leave the menu, so one key is left to add.
  EXPECT_EQ(menuItems(f), QStringList{QStringLiteral("custom  ·  Go")});
  EXPECT_FALSE(e.emptyText()->isVisible());

  f.addFromMenu(QStringLiteral("custom"));
  ASSERT_EQ(f.edit.controls().size(), 2u);
  const TlvControl& custom = f.edit.controls()[1];
  EXPECT_EQ(custom.label, "custom");
  EXPECT_EQ(custom.kind, "button");
  EXPECT_EQ(e.openID(), "app.custom");
  EXPECT_EQ(e.rows()[0]->inlineEditor(), nullptr) << "the other row closed";
  // The editor has to be fetched again: the earlier pointer belonged to the first row, whose
  // editor went when this one opened.
  open = e.rows()[1]->inlineEditor();
  ASSERT_TRUE(open);
  EXPECT_TRUE(open->valueLine()->isVisible());
  // The last addable key has its control: the menu goes and nothing stands in its place.
  EXPECT_FALSE(e.addButton()->isVisible());
  EXPECT_FALSE(e.noneAddableText()->isVisible());
  EXPECT_EQ(e.countLabel()->text(), QStringLiteral("2"));
  EXPECT_TRUE(e.findingTexts().isEmpty());
  // The log names the full keys, in the order of adding, unlike the menu with its short ones.
  EXPECT_EQ(log.startingWith("🎛️ Bedienelement angelegt: "),
            (std::vector<std::string>{"🎛️ Bedienelement angelegt: sensor.tilt", "🎛️ Bedienelement angelegt: app.custom"}));
}

TEST(ControlsEditor, TheKindLabelAndTranslationsWriteTheControlAndShowTheirFindings) {
  ReactorFixture f;
  f.edit.setTracks({listener("Go", {"app.custom"})});
  f.show();
  f.addFromMenu(QStringLiteral("custom"));
  // This pointer is used to the end of the test, so the open editor must survive every write to
  // its control. Rebuilding the row on an edit would leave it dangling and take the cursor from
  // the user in mid-typing.
  ControlInlineEditor* open = openEditor(f);
  ASSERT_TRUE(open);

  // A slider for an impulse key: no value line, the impulse hint and a kind finding.
  choose(open->kindPicker(), 3);
  // Choosing an item writes the control at once, with no separate commit. Items count from 0, and
  // the slider is item 3.
  EXPECT_EQ(f.edit.controls()[0].kind, "slider");
  EXPECT_FALSE(open->valueLine()->isVisible());
  EXPECT_TRUE(open->kindHint()->isVisible());
  EXPECT_EQ(open->kindHintText()->text(), text("controls_kind_hint_impulse"));
  EXPECT_EQ(f.controls().findingTexts(), QStringList{QStringLiteral("custom: ") + text("ctrl_warn_kind")});
  choose(open->kindPicker(), 2);  // a pad fits
  EXPECT_EQ(f.edit.controls()[0].kind, "pad");
  EXPECT_FALSE(open->kindHint()->isVisible());
  EXPECT_TRUE(open->valueLine()->isVisible());

  // An empty label: the header shows the short key, and a finding says so.
  clearField(open->labelField());
  // The empty label is stored as it is. The short key stands in for it in the title alone and is
  // not written back.
  EXPECT_EQ(f.edit.controls()[0].label, "");
  EXPECT_EQ(f.controls().rows()[0]->header()->title(), QStringLiteral("custom"));
  EXPECT_EQ(f.controls().findingTexts(), QStringList{QStringLiteral("custom: ") + text("ctrl_warn_nolabel")});
  typeInto(open->labelField(), QStringLiteral("Go!"));
  EXPECT_EQ(f.edit.controls()[0].label, "Go!");
  EXPECT_EQ(f.controls().rows()[0]->header()->title(), QStringLiteral("Go!"));
  typeInto(open->hintField(), QStringLiteral("Tap"));
  EXPECT_EQ(f.edit.controls()[0].hint, "Tap");
  QTest::mouseClick(open->onceBox(), Qt::LeftButton);
  EXPECT_TRUE(f.edit.controls()[0].once);

  // A translation typed and cleared again leaves no entry; the title counts them.
  const QString none = talvenLocalizedFormat(QStringLiteral("controls_i18n"), {0});
  EXPECT_EQ(open->translationsToggle()->text(), none);
  // The field exists while the section is folded and is merely hidden, so a test has to check
  // visibility and not for null.
  EXPECT_FALSE(open->translationField(1)->isVisible());
  QTest::mouseClick(open->translationsToggle(), Qt::LeftButton);
  QLineEdit* german = open->translationField(1);
  ASSERT_TRUE(german->isVisible());
  // The placeholder is the label typed above, not the one the control was created with.
  EXPECT_EQ(german->placeholderText(), QStringLiteral("Go!"));
  typeInto(german, QStringLiteral("Los"));
  // Comparing the whole map also shows that the languages left blank get no entry. Field 1 writes
  // the entry for de.
  EXPECT_EQ(f.edit.controls()[0].i18n, (std::map<std::string, std::string>{{"de", "Los"}}));
  EXPECT_EQ(open->translationsToggle()->text(), talvenLocalizedFormat(QStringLiteral("controls_i18n"), {1}));
  clearField(german);
  EXPECT_TRUE(f.edit.controls()[0].i18n.empty());
  EXPECT_EQ(open->translationsToggle()->text(), none);
}

// The window's fields read the user's locale; text that is no storable number changes nothing.
TEST(ControlsEditor, NumberFieldsReadTheLocaleAndRefuseWhatIsNoNumber) {
  ReactorFixture f;
  f.edit.setTracks({listener("Go", {"app.custom"})});
  f.show();
  f.addFromMenu(QStringLiteral("custom"));
  ControlInlineEditor* open = openEditor(f);
  ASSERT_TRUE(open);
  // The number is written by QLocale so that it carries the user's decimal sign, such as 0,5 in
  // German. A fixed 0.5 would tie the test to some locales.
  enterNumber(open->valueField(), QLocale().toString(0.5));
  EXPECT_EQ(f.edit.controls()[0].value, 0.5);
  EXPECT_EQ(open->valueField()->field()->text(), QLocale().toString(0.5));
  // 1e39 is an ordinary double but lies beyond the largest float, about 3.4e38. After each refusal
  // the control still has the 0.5 from before.
  for (const char* refused : {"1e39", "inf", "nan", "abc"}) {
    enterNumber(open->valueField(), QString::fromLatin1(refused));
    EXPECT_EQ(f.edit.controls()[0].value, 0.5) << refused;
  }
  // An end left blank means that the window stays open, which the placeholder shows.
  EXPECT_EQ(open->toField()->field()->placeholderText(), QStringLiteral("∞"));
  enterNumber(open->fromField(), QStringLiteral("5"));
  enterNumber(open->toField(), QStringLiteral("3"));
  // Both numbers are stored as typed although the window ends before it starts. The editor neither
  // swaps nor clamps them; the finding tells the user.
  EXPECT_EQ(f.edit.controls()[0].from, 5);
  EXPECT_EQ(f.edit.controls()[0].to, 3);
  EXPECT_EQ(f.controls().findingTexts(), QStringList{QStringLiteral("custom: ") + text("ctrl_warn_window")});
}

TEST(ControlsEditor, HeadersOpenOneIdAtATimeAndRemovingClosesOnlyTheOpenOne) {
  ReactorFixture f;
  f.edit.setTracks({listener("A", {"app.a", "app.b"})});
  TlvControl a;
  a.id = "app.a";
  a.label = "A";
  TlvControl b = a;
  b.id = "app.b";
  b.label = "B";
  // This control shares the id app.a with the first but has its own label, which lets the test
  // tell what goes by id from what goes by row.
  TlvControl again = a;
  again.label = "A again";
  f.edit.setControls({a, b, again});
  f.show();
  TALVENControlsEditor& e = f.controls();
  EXPECT_EQ(e.countLabel()->text(), QStringLiteral("3"));
  // The finding is for the second app.a only, so two controls with one id give one line. Its
  // prefix is the short key a, not the label A.
  EXPECT_EQ(e.findingTexts(), QStringList{QStringLiteral("a: ") + text("ctrl_warn_dupe")});
  EXPECT_EQ(e.rows()[2]->header()->title(), QStringLiteral("A again")) << "each row its own label";

  QTest::mouseClick(e.rows()[0]->header(), Qt::LeftButton);
  EXPECT_EQ(e.openID(), "app.a");
  EXPECT_TRUE(e.rows()[0]->inlineEditor() && e.rows()[2]->inlineEditor()) << "rows of one id open together";
  // Their fields show the first control with the id.
  EXPECT_EQ(e.rows()[2]->inlineEditor()->labelField()->text(), QStringLiteral("A"));
  QTest::mouseClick(e.rows()[1]->header(), Qt::LeftButton);
  EXPECT_EQ(e.openID(), "app.b");
  EXPECT_EQ(e.rows()[0]->inlineEditor(), nullptr);
  // A second click on the header of the open row closes it, which leaves the open id empty.
  QTest::mouseClick(e.rows()[1]->header(), Qt::LeftButton);
  EXPECT_EQ(e.openID(), "");

  // Removing a closed control leaves the open one open.
  QTest::mouseClick(e.rows()[1]->header(), Qt::LeftButton);
  e.removeControl(a);
  // Removal goes by id: both controls with app.a are gone, the one labelled "A again" included,
  // and only b is left.
  EXPECT_EQ(f.edit.controls(), TlvControls{b});
  EXPECT_EQ(e.openID(), "app.b");
  ASSERT_EQ(e.rows().size(), 1u);
  // The row of b has moved from index 1 to index 0. It is still open because the editor remembers
  // the id and not the position.
  ASSERT_TRUE(e.rows()[0]->inlineEditor());
  // Removing the open one closes it.
  QTest::mouseClick(e.rows()[0]->inlineEditor()->removeButton(), Qt::LeftButton);
  EXPECT_TRUE(f.edit.controls().empty());
  EXPECT_EQ(e.openID(), "");
  EXPECT_TRUE(e.emptyText()->isVisible());
  // A write to a control that is gone does nothing.
  f.edit.setControls({});
  e.updateControl("app.b", [](TlvControl& c) { c.label = "x"; });
  EXPECT_TRUE(f.edit.controls().empty());
}

// Typing a hundred characters within a tenth of a second gives one live push.
TEST(ControlsEditor, ABurstOfEditsGivesOneLivePush) {
  ReactorFixture f;
  f.edit.setTracks({listener("Go", {"app.custom"})});
  f.show();
  f.addFromMenu(QStringLiteral("custom"));
  // Adding the control is an edit too. This second lets its push go out before the count is taken,
  // so that it cannot be mistaken for one from the burst.
  f.clock->advance(1);
  const int before = f.livePushes;
  ControlInlineEditor* open = openEditor(f);
  ASSERT_TRUE(open);
  QTest::mouseClick(open->hintField(), Qt::LeftButton);
  for (int i = 0; i < 100; ++i) {
    QTest::keyClick(open->hintField(), 'a');
    // Time moves only by these steps of the fixture's clock: 100 keys at 0.001 s make 0.1 s,
    // however slow the machine is.
    f.clock->advance(0.001);
  }
  // Each key reaches the control at once; only the push waits.
  EXPECT_EQ(f.edit.controls()[0].hint, std::string(100, 'a'));
  EXPECT_EQ(f.livePushes, before);
  f.clock->advance(0.2);
  EXPECT_EQ(f.livePushes, before + 1);
  // Another second without a further push shows that the burst left no second one queued.
  f.clock->advance(1);
  EXPECT_EQ(f.livePushes, before + 1);
}

}  // namespace controls_editor_test
