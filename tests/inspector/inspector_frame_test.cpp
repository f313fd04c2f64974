/*
 * Checks the frame around the inspector's controls: which sections a track gets and in what order,
 * how they collapse, how typing a name reaches the project, and what happens once the shown track
 * is gone. Every open builds a new view, while the collapsed list lives on in the fixture's closed
 * text. The table of handed-in sections lies outside the fixture, so a test that fills it also has
 * to empty it.
 */
#include "inspector_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace inspector_frame_test {

TEST(InspectorFrame, SectionsFollowTheTrack) {
  struct Case {
    EditTrack track;
    std::vector<QString> sections;
    bool anchor, bedLabel;
  };
  // The lists are compared whole, so an extra, missing or moved section fails. "channel" needs
  // more than one source channel: the stage track with 1 lacks it, the one with 2 has it.
  // "position" and "physics" come only with the spatial object.
  const Case cases[] = {
      // The motion and wobble rows of the table are built elsewhere.
      {makeTrack("o", "obj", "spatial_object"), {"object", "position", "physics", "level"}, true, false},
      {makeTrack("s", "pad", "stage"), {"object", "level"}, false, false},
      {makeTrack("s2", "pad", "stage", 2), {"object", "level", "channel"}, false, false},
      {makeTrack("b", "L", "bed", 6), {"object", "level", "channel"}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.track.id);
    InspectorFixture f({c.track});
    f.open(c.track.id);
    EXPECT_EQ(f.sectionIds(), c.sections);
    EXPECT_EQ(f.view->body()->findChild<QWidget*>(QStringLiteral("anchorPicker")) != nullptr, c.anchor);
    EXPECT_EQ(f.view->body()->findChild<QWidget*>(QStringLiteral("bedLabelPicker")) != nullptr, c.bedLabel);
    // One divider per section, shown open or closed.
    for (const QString& id : c.sections) {
      InspectorSection* s = f.section(id.toLatin1().constData());
      ASSERT_NE(s, nullptr);
      EXPECT_TRUE(s->divider()->isVisible());
      EXPECT_EQ(s->dotButton() != nullptr, id == "physics");
      // "physics" has both a dot and a reset, "level" and "channel" a reset only, "object" and
      // "position" neither.
      EXPECT_EQ(s->resetButton() != nullptr, id == "physics" || id == "level" || id == "channel");
      // The fixture's collapsed list starts empty, so every section opens expanded.
      EXPECT_EQ(s->content()->isVisible(), true);
    }
    EXPECT_NE(f.find("removeTrack"), nullptr);
  }
}

TEST(InspectorFrame, HandedInSectionsSitBetweenPositionAndPhysics) {
  // Stand-ins for the motion folder's two entries: one with a dot and a reset, one with the mark only.
  InspectorSectionEntry motion{QStringLiteral("motion"), QStringLiteral("ins_sec_motion")};
  motion.isOn = [](const EditTrack& t) { return t.patternOn; };
  motion.setOn = [](EditInspectorView& view, bool on) { view.edit().setTrackPatternOn(view.track().id, on); };
  // The entry keeps a reference to this local, so the table must be emptied before the test
  // returns.
  int resets = 0;
  motion.reset = [&resets](EditInspectorView&) { ++resets; };
  // The second entry sets no callbacks and therefore gets neither dot nor reset button.
  setMotionSectionEntries({motion, InspectorSectionEntry{QStringLiteral("wobble"), QStringLiteral("ins_sec_position")}});
  InspectorFixture f({makeTrack("o", "obj", "spatial_object"), makeTrack("s", "pad", "stage")});
  f.open("o");
  const std::vector<QString> ordered{"object", "position", "motion", "wobble", "physics", "level"};
  EXPECT_EQ(f.sectionIds(), ordered);
  EXPECT_EQ(f.section("wobble")->dotButton(), nullptr);
  EXPECT_EQ(f.section("wobble")->resetButton(), nullptr);
  QTest::mouseClick(f.section("motion")->dotButton(), Qt::LeftButton);
  EXPECT_TRUE(f.project.at(0).patternOn);
  EXPECT_EQ(f.section("motion")->dotButton()->toolTip(), QStringLiteral("On: click to switch off"));
  QTest::mouseClick(f.section("motion")->resetButton(), Qt::LeftButton);
  EXPECT_EQ(resets, 1);
  // The table is still filled here, yet a stage track shows none of its entries.
  f.open("s");
  EXPECT_EQ(f.sectionIds(), (std::vector<QString>{"object", "level"}));
  // Emptied again, the table has neither row.
  setMotionSectionEntries({});
  f.open("o");
  EXPECT_EQ(f.sectionIds(), (std::vector<QString>{"object", "position", "physics", "level"}));
}

TEST(InspectorFrame, CollapseIsOneListForEveryTrackAndLaunch) {
  InspectorFixture f({makeTrack("a", "one", "spatial_object"), makeTrack("b", "two", "spatial_object")});
  f.open("a");
  InspectorSection* level = f.section("level");
  QTest::mouseClick(level->titleButton(), Qt::LeftButton);
  EXPECT_EQ(f.closed, "level");
  EXPECT_FALSE(level->content()->isVisible());
  EXPECT_TRUE(level->divider()->isVisible());
  QTest::mouseClick(f.section("object")->titleButton(), Qt::LeftButton);
  // Ids are added in the order of the clicks, not in the order of the sections.
  EXPECT_EQ(f.closed, "level,object");
  // Another track, then a new inspector as after a restart (the list is what was stored).
  for (const char* id : {"b", "a"}) {
    SCOPED_TRACE(id);
    f.open(id);
    EXPECT_FALSE(f.section("level")->content()->isVisible());
    EXPECT_FALSE(f.section("object")->content()->isVisible());
    EXPECT_TRUE(f.section("position")->content()->isVisible());
  }
  QTest::mouseClick(f.section("level")->titleButton(), Qt::LeftButton);
  // Expanding takes out only the section's own id: "level,object" becomes "object".
  EXPECT_EQ(f.closed, "object");
  EXPECT_TRUE(f.section("level")->content()->isVisible());
}

TEST(InspectorFrame, TypingRenamesPerKeystrokeAndKeepsTheField) {
  InspectorFixture f({makeTrack("a", "", "spatial_object")});
  f.open("a");
  QLineEdit* name = f.find<QLineEdit>("trackName");
  name->setFocus();
  std::vector<std::string> names;
  QObject::connect(&f.project.p(), &EditProject::tracksChanged, [&] { names.push_back(f.project.at(0).name); });
  // Turns null if the field is deleted, so the loop stops before a key goes to a dead widget.
  const QPointer<QLineEdit> typedIn(name);
  for (const char key : std::string("abc")) {
    ASSERT_FALSE(typedIn.isNull());
    QTest::keyClick(name, key);
    // Deletes any replaced body right away; otherwise a field due for deletion would still look
    // alive at the next key.
    f.settle();
  }
  // One tracksChanged per key, each with the name already stored.
  EXPECT_EQ(names, (std::vector<std::string>{"a", "ab", "abc"}));
  // The field is still the one typed in, with the focus.
  EXPECT_EQ(f.find<QLineEdit>("trackName"), name);
  EXPECT_EQ(name->text(), "abc");
  QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(name, Qt::Key_Backspace);
  EXPECT_EQ(f.project.at(0).name, "");
}

TEST(InspectorFrame, AWriteToARemovedTrackChangesNothing) {
  InspectorFixture f({makeTrack("a", "one", "spatial_object"), makeTrack("b", "two", "stage")});
  f.open("a");
  // Leaves only "b" in the project while the view still shows "a".
  f.project.p().setTracks({f.project.at(1)});
  // Taken after the removal, so the comparison covers just the three writes below: one made
  // directly, one through the dot and one through the reset.
  const EditTracks before = f.project.p().tracks();
  f.view->writeTrack([](EditTrack& t) { t.emoji = "x"; });
  QTest::mouseClick(f.section("physics")->dotButton(), Qt::LeftButton);
  QTest::mouseClick(f.section("level")->resetButton(), Qt::LeftButton);
  EXPECT_EQ(f.project.p().tracks(), before);
  EXPECT_FALSE(f.project.p().dirty());
}

}  // namespace inspector_frame_test
