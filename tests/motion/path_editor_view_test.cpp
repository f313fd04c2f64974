// The path editor window driven by mouse and keys: the header row, the node
// cards with their enabled buttons and rows, typed numbers in the user's
// locale, the pick in space through a fake window registry, closing with the
// preview on, and its picture in both languages.
#include "app/dark_appearance.h"
#include "app/lang.h"
#include "app/value_text.h"
#include "motion/move_target.h"
#include "motion/path_editor_view.h"
#include "motion/path_glyph_button.h"
#include "motion/path_node_card.h"
#include "motion/path_node_list.h"
#include "motion/path_number_field.h"
#include "project/edit_project.h"
#include "project/live_paths.h"
#include "support/screens.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace path_editor_view_test {
namespace {

// Owns a real, active window on one track. Tests act through widgets or the model and then look at
// the other side, so both directions of the link between card and node are covered.
class PathEditorViewTest : public ::testing::Test {
 protected:
  PathEditorViewTest() {
    // Number fields read and write in the default locale. Fixing it here lets the tests expect
    // "1.5" on a machine set to any language.
    QLocale::setDefault(QLocale::c());
    EditTrack voice;
    voice.id = "A";
    voice.name = "Voice";
    voice.x = 1.5f;
    voice.z = -2;
    edit.setTracks({voice});
    edit.setSelectedID("A");
    view->resize(980, 680);
    view->show();
    view->activateWindow();
    // Keyboard focus needs an active window, and without it the typed keys would not reach the
    // fields. An EXPECT is used because an ASSERT returns from the function, which a constructor
    // does not allow.
    EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
  }
  // The default locale belongs to the whole process, and one test switches it to German, so it is
  // put back for the tests that follow.
  ~PathEditorViewTest() override { QLocale::setDefault(savedLocale); }

  PathEditorModel& model() { return view->model(); }
  // Throws where the list would give null, so a node without a card fails the test with its number
  // instead of crashing it. Cards are found by node index, so tests call this again after a move,
  // a removal or a scroll rather than keep the reference.
  PathNodeCard& card(int i) {
    PathNodeCard* shown = view->nodeList()->cardOfNode(i);
    if (!shown) throw std::out_of_range("no card shows node " + std::to_string(i));
    return *shown;
  }
  // Three nodes along x, the path named Orbit.
  void orbit() {
    // Counts on the single node that a newly shown view makes. The added nodes start as copies of
    // its place and then get x = 1 and 2, while node 0 keeps the track's x of 1.5.
    model().setName(QStringLiteral("Orbit"));
    model().addNode();
    model().addNode();
    model().setNodeX(1, 1);
    model().setNodeX(2, 2);
  }
  // Selecting everything first makes the typed text replace the old one, and Return commits it.
  void type(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
  }
  void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

  // A default-constructed QLocale is the current default. Members are set before the constructor
  // body runs, so this holds the locale from before the switch to C.
  const QLocale savedLocale;
  EditProject edit{makeDetachedEditContext()};
  TALVENLivePaths livePaths;
  TALVENMoveTarget target;
  QStringList opened;  // the window registry's openings
  // Comes after the members its model refers to, so it is destroyed while they still exist.
  // ClosingStopsThePreview destroys it early on purpose.
  std::unique_ptr<PathEditorView> view = std::make_unique<PathEditorView>(
      std::make_unique<PathEditorModel>(edit, livePaths, target, [this](const QString& id) { opened << id; }));
};

TEST_F(PathEditorViewTest, OpensWithOneNodeAtTheTrackAndTheHeaderRow) {
  ASSERT_NE(view->nodeList()->cardOfNode(0), nullptr);
  EXPECT_EQ(view->nodeList()->cardOfNode(1), nullptr);
  EXPECT_EQ(card(0).positionField(0)->field()->text(), QStringLiteral("1.5"));
  EXPECT_EQ(card(0).positionField(2)->field()->text(), QStringLiteral("-2"));
  EXPECT_TRUE(card(0).state().selected);
  EXPECT_TRUE(view->unsavedMarker()->isVisible());
  EXPECT_EQ(view->nameField()->text(), QStringLiteral("Path"));
  EXPECT_EQ(view->trackLabel()->text(), QStringLiteral("Voice"));
  EXPECT_GE(view->nodeList()->height(), 240);

  // Showing the window set the mark. With it cleared, the marker coming back below is due to the
  // typing.
  model().markSaved();
  EXPECT_FALSE(view->unsavedMarker()->isVisible());
  view->nameField()->setFocus();
  // The letter goes in at the end of "Path", and the model has the new name without Return being
  // pressed.
  QTest::keyClicks(view->nameField(), QStringLiteral("X"));
  EXPECT_EQ(model().path().name, "PathX");
  EXPECT_TRUE(view->unsavedMarker()->isVisible());
  click(view->loopBox());
  EXPECT_TRUE(model().path().loop);

  // With an id that no track has, the label falls back to its "no track" text, and taking a place
  // from the object is switched off because there is no object to take it from.
  edit.setSelectedID("gone");
  EXPECT_EQ(view->trackLabel()->text(), localized(QStringLiteral("path_no_track")));
  EXPECT_FALSE(card(0).fromObjectButton()->isEnabled());
}

TEST_F(PathEditorViewTest, ButtonsFollowThePlaceOfTheCard) {
  // The model refuses to remove the last node, and the button shows this by being disabled.
  EXPECT_FALSE(card(0).removeButton()->isEnabled());
  orbit();
  const struct {
    int card;
    bool up, down;
  } cases[] = {{0, false, true}, {1, true, true}, {2, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    EXPECT_EQ(card(c.card).upButton()->isEnabled(), c.up);
    EXPECT_EQ(card(c.card).downButton()->isEnabled(), c.down);
    EXPECT_TRUE(card(c.card).removeButton()->isEnabled());
  }
  // A click on the card's free space selects; the up button moves it first.
  const std::string second = model().path().nodes[1].id;
  // Four pixels in from the top right corner lies beside the card's fields and buttons. A click on
  // one of those would go to that widget and not to the card.
  QTest::mouseClick(&card(1), Qt::LeftButton, {}, QPoint(card(1).width() - 4, 4));
  EXPECT_EQ(model().selected(), second);
  // The selected node moves from 1 to 0 and the selection goes with it by id, so the highlight has
  // to change from card 1 to card 0.
  click(card(1).upButton());
  EXPECT_EQ(model().path().nodes[0].id, second);
  EXPECT_TRUE(card(0).state().selected);
  EXPECT_FALSE(card(1).state().selected);
  click(card(2).removeButton());
  EXPECT_EQ(model().path().nodes.size(), 2u);
  EXPECT_NE(view->nodeList()->cardOfNode(1), nullptr);
  EXPECT_EQ(view->nodeList()->cardOfNode(2), nullptr);
}

TEST_F(PathEditorViewTest, RowsShowByPlaceHoldLoopWayAndCorner) {
  orbit();
  // A hold on the last node keeps its corner row hidden; typing 0 further down brings the row out
  // once the path loops.
  model().setNodeHold(2, 0.5);
  // The leg row belongs to the way to the next node, so the last card has none until the path
  // loops. The corner row needs a node that is passed through: not the first, not one with a hold,
  // and not the end of an open path.
  const struct {
    int card;
    bool leg, corner;
  } rows[] = {{0, true, false}, {1, true, true}, {2, false, false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.card);
    EXPECT_EQ(card(r.card).legRow()->isVisible(), r.leg);
    EXPECT_EQ(card(r.card).cornerRow()->isVisible(), r.corner);
  }
  click(view->loopBox());
  EXPECT_TRUE(card(2).legRow()->isVisible());
  EXPECT_FALSE(card(0).cornerRow()->isVisible());  // the first never, also looping
  type(card(2).holdField()->field(), QStringLiteral("0"));
  EXPECT_TRUE(card(2).cornerRow()->isVisible());

  EXPECT_FALSE(card(1).arcControls()->isVisible());
  card(1).wayPicker()->setFocus();
  // One step down the way picker goes from "line" to "arc", which brings out the arc controls.
  QTest::keyClick(card(1).wayPicker(), Qt::Key_Down);
  EXPECT_EQ(model().path().nodes[1].way, "arc");
  EXPECT_TRUE(card(1).arcControls()->isVisible());

  const struct {
    int steps;  // down the corner picker from "sharp"
    const char* kind;
    bool radius, amount;
  } kinds[] = {{0, "sharp", false, false}, {1, "round", true, false}, {1, "ease", false, true},
               {1, "overshoot", false, true}, {1, "snap", false, true}};
  // The steps build on each other: each row continues from the kind the one before left, so the
  // rows must stay in the picker's order. The 0 steps of "sharp" check the starting kind. A radius
  // belongs to "round" only, an amount to the last three.
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.kind);
    card(1).cornerPicker()->setFocus();
    for (int i = 0; i < k.steps; ++i) QTest::keyClick(card(1).cornerPicker(), Qt::Key_Down);
    EXPECT_EQ(model().path().nodes[1].corner, k.kind);
    EXPECT_EQ(card(1).cornerRadiusField()->isVisible(), k.radius);
    EXPECT_EQ(card(1).cornerAmountField()->isVisible(), k.amount);
  }
}

TEST_F(PathEditorViewTest, TypedNumbersCommitThroughTheirLimitsInTheUsersLocale) {
  orbit();
  // Brings out the arc fields, which two of the cases type into.
  model().setNodeWay(1, QStringLiteral("arc"));
  const struct {
    QLocale locale;
    // A function rather than a pointer, so the field is looked up when its case runs.
    std::function<QLineEdit*()> field;
    QString typed, shown;
  } cases[] = {
      {QLocale::c(), [this] { return card(1).travelField()->field(); }, "-2", "0"},
      {QLocale::c(), [this] { return card(1).holdField()->field(); }, "-2", "0"},
      {QLocale::c(), [this] { return card(1).arcRadiusField()->field(); }, "0", "0.01"},
      {QLocale::c(), [this] { return card(1).arcAngleField()->field(); }, "720", "720"},
      {QLocale::c(), [this] { return card(1).positionField(1)->field(); }, "0.3", "0.3"},
      {QLocale::c(), [this] { return card(1).positionField(1)->field(); }, "abc", "0.3"},
      {QLocale::c(), [this] { return card(1).positionField(1)->field(); }, "1e40", "0.3"},
      {QLocale(QLocale::German), [this] { return card(1).travelField()->field(); }, "2,5", "2,5"},
      // Either decimal mark reads; grouped digits do not.
      {QLocale(QLocale::German), [this] { return card(1).travelField()->field(); }, "1.5", "1,5"},
      {QLocale(QLocale::German), [this] { return card(1).travelField()->field(); }, "1.000,5", "1,5"},
  };
  // The cases share one path and their order counts. "abc" and "1e40", which is beyond the largest
  // float, are refused and leave the 0.3 of the case before; in the same way "1.000,5" leaves the
  // 1,5 typed just before it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    // Switched before typing, because both reading the text and writing it back depend on the
    // locale.
    QLocale::setDefault(c.locale);
    type(c.field(), c.typed);
    EXPECT_EQ(c.field()->text(), c.shown);
  }
  // The German "1.5" was read as one and a half, not as 15, and the refused text after it left the
  // value alone.
  EXPECT_EQ(model().path().nodes[1].travel, 1.5);
  EXPECT_EQ(model().path().nodes[1].y, 0.3f);
  EXPECT_EQ(card(0).positionField(0)->field()->placeholderText(), QStringLiteral("0"));
}

// Whether a line edit shows its whole text: painted with the cursor at the
// end, where a text too wide for the field scrolls its start out of sight, the
// start still stands where it stands with the cursor at the start.
bool showsWholeText(QLineEdit& field) {
  field.setCursorPosition(0);
  // Painting is what brings the field's sideways scroll up to date, so each cursor position has to
  // be painted before the scroll can be judged.
  field.grab();
  const int start = field.inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
  field.setCursorPosition(int(field.text().size()));
  field.grab();
  // Not painted again: the scroll is still the one from the cursor at the end, and the cursor now
  // marks where the text's start lies under it. If the text had to scroll, this x is smaller than
  // the first.
  field.setCursorPosition(0);
  return field.inputMethodQuery(Qt::ImCursorRectangle).toRect().x() == start;
}

// Half a unit of the last digit a number text shows ("0.06" → 0.005, "1.2e-07" → 0.05e-07).
double halfLastPlace(const QString& text) {
  // For "1.2e-07" the mantissa "1.2" has one decimal and the exponent is -7, which gives 0.5 ×
  // 10^-8. A text without a point has no decimals and gives 0.5. Only a point counts as the
  // decimal mark, so the text must come from the C locale.
  const qsizetype e = text.indexOf(QLatin1Char('e'));
  const QString mantissa = e < 0 ? text : text.left(e);
  const qsizetype mark = mantissa.indexOf(QLatin1Char('.'));
  const int decimals = mark < 0 ? 0 : int(mantissa.size() - mark - 1);
  return 0.5 * std::pow(10.0, (e < 0 ? 0 : text.mid(e + 1).toInt()) - decimals);
}

TEST_F(PathEditorViewTest, NumberFieldsShowTheirWholeValueWithFewerDecimalsWhereNarrow) {
  orbit();
  const struct {
    std::function<void()> set;
    std::function<QLineEdit*()> field;
    double value;
    bool whole;  // the value's own shortest digits fit
  } cases[] = {
      {[this] { model().setNodeX(1, 0.0563421f); }, [this] { return card(1).positionField(0)->field(); }, 0.0563421f, false},
      {[this] { model().setNodeY(1, -12.345678f); }, [this] { return card(1).positionField(1)->field(); }, -12.345678f, false},
      {[this] { model().setNodeZ(1, 0.25f); }, [this] { return card(1).positionField(2)->field(); }, 0.25f, true},
      {[this] { model().setNodeZ(1, -3.0f); }, [this] { return card(1).positionField(2)->field(); }, -3.0, true},
      {[this] { model().setNodeX(1, 98765.4321f); }, [this] { return card(1).positionField(0)->field(); }, 98765.4321f, false},
      {[this] { model().setNodeY(1, 0.0000012345f); }, [this] { return card(1).positionField(1)->field(); }, 0.0000012345f, false},
      {[this] { model().setNodeHold(1, 1.0 / 3.0); }, [this] { return card(1).holdField()->field(); }, 1.0 / 3.0, false},
      {[this] { model().setNodeHold(1, 2.5); }, [this] { return card(1).holdField()->field(); }, 2.5, true},
      {[this] { model().setNodeTravel(1, 123456.789); }, [this] { return card(1).travelField()->field(); }, 123456.789, false},
  };
  for (const auto& c : cases) {
    // The value is set through the model, so the text to be checked is the one the card chose for
    // its field.
    c.set();
    QLineEdit* field = c.field();
    SCOPED_TRACE(field->text().toStdString());
    EXPECT_TRUE(showsWholeText(*field));
    const std::optional<double> shown = readTypedDouble(field->text());
    ASSERT_TRUE(shown.has_value());
    // A text that fits must read back as exactly the value. A shortened one may be off by half its
    // last digit: 0.0563421 shown as "0.06" is off by about 0.0037, within 0.005. The tiny factor
    // allows for rounding in the calculation itself.
    if (c.whole)
      EXPECT_EQ(*shown, c.value);
    else
      EXPECT_LE(std::fabs(*shown - c.value), halfLastPlace(field->text()) * (1 + 1e-9));
  }
  // Left as shown, a rounded text changes nothing; typed, it commits.
  model().setNodeX(1, 0.0563421f);
  QLineEdit* x = card(1).positionField(0)->field();
  const QString rounded = x->text();
  x->setFocus();
  // Return on an untouched text must not commit, or merely passing through a narrow field would
  // replace the value by its rounded form.
  QTest::keyClick(x, Qt::Key_Return);
  EXPECT_EQ(model().path().nodes[1].x, 0.0563421f);
  type(x, rounded);
  EXPECT_EQ(model().path().nodes[1].x, *readTypedFloat(rounded));
}

TEST_F(PathEditorViewTest, FlipButtonTogglesTheArcSide) {
  orbit();
  // The flip chooses the side an arc bends to, so the leg is made an arc first. Two clicks bring
  // both the flag and the picture on the button back.
  model().setNodeWay(0, QStringLiteral("arc"));
  click(card(0).flipButton());
  EXPECT_TRUE(model().path().nodes[0].arcFlip);
  EXPECT_EQ(card(0).flipButton()->glyph(), PathGlyph::uturnDown);
  click(card(0).flipButton());
  EXPECT_FALSE(model().path().nodes[0].arcFlip);
  EXPECT_EQ(card(0).flipButton()->glyph(), PathGlyph::uturnUp);
}

TEST_F(PathEditorViewTest, SetInSpaceOpensTheSpaceMonitorAndTheAcceptedPlaceShows) {
  orbit();
  model().markSaved();
  click(card(1).setInSpaceButton());
  EXPECT_EQ(opened, QStringList{QStringLiteral("spaceMonitor")});
  EXPECT_EQ(target.title(), QStringLiteral("Orbit · 2"));
  // Card 1's node is now shown by card 0, so the accepted place has to appear there and not on the
  // card whose button was clicked.
  click(card(1).upButton());  // the node moves while the handle is out
  target.moveTo({-1, 0.5f, 2});
  target.accept();
  EXPECT_EQ(card(0).positionField(0)->field()->text(), QStringLiteral("-1"));
  EXPECT_EQ(card(0).positionField(2)->field()->text(), QStringLiteral("2"));
  EXPECT_TRUE(view->unsavedMarker()->isVisible());

  // Node 2 was at x = 2, so 1.5 can only have come from the track.
  click(card(2).fromObjectButton());
  EXPECT_EQ(card(2).positionField(0)->field()->text(), QStringLiteral("1.5"));
}

// A long path has cards only near the view; scrolling hands them on, each card
// sits at its node's place and edits its own node.
TEST_F(PathEditorViewTest, ALongPathMakesCardsOnlyForTheNodesInView) {
  TALVENPath path = model().path();
  // Fills up with copies of the first node, so the loop below must give each its own id; x is set
  // to the index so that a card's text tells which node it shows.
  path.nodes.resize(4000, path.nodes.front());
  for (size_t i = 0; i < path.nodes.size(); ++i) {
    path.nodes[i].id = "n" + std::to_string(i);
    path.nodes[i].x = float(i);
    path.nodes[i].hold = i % 3 == 0 ? 0.0 : 1.0;  // corner rows on some cards, so the heights differ
  }
  model().replacePath(path, QStringLiteral("Long"), false);
  PathNodeList& list = *view->nodeList();
  // The limit is far below 4000 and is checked again after the jump to the end, where it holds
  // only if the cards are reused and not made anew for each place.
  EXPECT_LT(list.cardsMade(), 100);
  EXPECT_EQ(list.cardOfNode(3999), nullptr);

  // Goes through all 4000 indexes, so a card left behind outside the view would be found too. Each
  // card found must carry the index and the x of its own node.
  const auto shownInOrder = [&] {
    int previousBottom = -1, shown = 0;
    for (int i = 0; i < 4000; ++i) {
      const PathNodeCard* c = list.cardOfNode(i);
      if (!c) continue;
      ++shown;
      EXPECT_EQ(c->state().index, i);
      EXPECT_EQ(c->positionField(0)->field()->text(), QString::number(i));
      // bottom() is the last pixel row inside a card, so the next card must start strictly below
      // it; an equal y would mean one row of overlap.
      if (previousBottom >= 0) {
        EXPECT_GT(c->y(), previousBottom) << "node " << i;
      }
      previousBottom = c->geometry().bottom();
    }
    // The count lets the caller make sure that at least one card was checked, since the loop also
    // passes when it finds none.
    return shown;
  };
  EXPECT_GT(shownInOrder(), 0);
  list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
  ASSERT_NE(list.cardOfNode(3999), nullptr);
  EXPECT_EQ(list.cardOfNode(0), nullptr);
  EXPECT_GT(shownInOrder(), 0);
  EXPECT_LT(list.cardsMade(), 100);
  // The last card lies at the end of the list, inside the view.
  const PathNodeCard& last = card(3999);
  // The card's last pixel row, expressed in the viewport's coordinates.
  const QPoint lastInView = last.mapTo(list.viewport(), QPoint(0, last.height() - 1));
  EXPECT_LE(lastInView.y(), list.viewport()->height());
  // This card may have served another node before the scroll. The edit must reach node 3998, and
  // its neighbour must still equal the local copy of the path, which the model does not change.
  type(card(3998).positionField(1)->field(), QStringLiteral("7"));
  EXPECT_FLOAT_EQ(model().path().nodes[3998].y, 7);
  EXPECT_FLOAT_EQ(model().path().nodes[3997].y, path.nodes[3997].y);
}

TEST_F(PathEditorViewTest, ClosingStopsThePreview) {
  model().startLivePreview();
  ASSERT_EQ(livePaths.map().count("A"), 1u);
  // The view owns the model, so both go here, and the live entry has to be removed on the way out.
  view.reset();
  EXPECT_EQ(livePaths.map().count("A"), 0u);
  target.accept();  // a pick left open finds no editor and does nothing
}

TEST_F(PathEditorViewTest, ScreenInBothLanguages) {
  for (const char* language : {"en", "de"}) {
    // Set before the view is built, so that texts fetched during construction are already in this
    // language.
    TALVENLang::shared().setLanguage(QString::fromLatin1(language));
    // The new view is complete before the assignment destroys the old one, so for a moment two
    // models work on the same project, live paths and target.
    view = std::make_unique<PathEditorView>(
        std::make_unique<PathEditorModel>(edit, livePaths, target, [](const QString&) {}));
    view->resize(980, 680);
    applyDarkAppearance(view.get());  // the window's look
    view->show();
    orbit();
    model().setNodeY(1, 1.2f);
    model().setNodeWay(1, QStringLiteral("arc"));
    model().setNodeArcAngle(1, 90);
    model().setNodeCorner(1, QStringLiteral("round"));
    // With a hold and at the end of an open path, card 2 has neither a corner row nor a leg row,
    // while card 1 has both and the arc controls. The wait below relies on this difference in
    // height to know that the layout has settled.
    model().setNodeHold(2, 1.5);
    model().setNodeUnit(2, QStringLiteral("beats"));
    model().selectNode(model().path().nodes[1].id);
    EXPECT_TRUE(card(1).cornerRow()->isVisible());
    EXPECT_TRUE(card(1).arcControls()->isVisible());
    // The cards' sizes reach the list a layout pass after their rows change.
    EXPECT_TRUE(testenv::processEventsUntil([this] { return card(2).height() < card(1).height(); }, 10000));
    // Saved as "path-editor" for English and "path-editor-de" for German, so the second picture
    // does not replace the first.
    testenv::saveScreen(*view, QStringLiteral("path-editor") +
                                   (QLatin1String(language) == QLatin1String("de") ? QStringLiteral("-de") : QString()));
    EXPECT_EQ(card(1).removeButton()->toolTip(), localized(QStringLiteral("path_remove")));
  }
  // The language is shared by the whole process, so later tests would otherwise run in German.
  TALVENLang::shared().setLanguage(QStringLiteral("en"));
}

}  // namespace

}  // namespace path_editor_view_test
