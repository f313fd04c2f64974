/*
 * Drives the inspector's identity controls as a user would, with clicks and picker choices, and
 * checks what reaches the project and which widgets are shown. Each test builds its own
 * InspectorFixture, opens a track by id, acts on widgets looked up by object name, then reads the
 * stored track and the count of scene syncs. Opening a track builds a new view, so a widget
 * pointer taken before an open must not be used after it.
 */
#include "inspector/inspector_rows.h"
#include "inspector/number_badge.h"
#include "inspector_fixture.h"
#include "pick.h"

#include <QComboBox>
#include <QLabel>

namespace identity_test {

TEST(InspectorIdentity, BadgeSwitchesTheTrackWithoutMarkingTheProject) {
  InspectorFixture f({makeTrack("a", "one", "spatial_object"), makeTrack("s", "pad", "stage")});
  // makeTrack sets no number, so the objects are numbered before the view is built; the badge
  // depends on a number other than 0.
  f.project.p().renumberObjects();
  f.open("a");
  auto* badge = f.find<NumberBadge>("numberBadge");
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(badge->size(), QSize(26, 26));
  // The loop values are the states expected after each click: the track starts enabled, so the
  // first click gives false and the second true.
  for (bool enabled : {false, true}) {
    QTest::mouseClick(badge, Qt::LeftButton);
    EXPECT_EQ(f.project.at(0).enabled, enabled);
    EXPECT_EQ(badge->shownEnabled(), enabled);
  }
  EXPECT_FALSE(f.project.p().dirty());
  // A stage track has number 0: no badge.
  f.open("s");
  // Looked up directly because f.find records a failure when the widget is missing.
  EXPECT_EQ(f.view->body()->findChild<NumberBadge*>(), nullptr);
}

TEST(InspectorIdentity, ImportNameShowsOnlyWhenItDiffers) {
  // The track is named "one": an empty original name and an equal one both keep the line hidden,
  // and only a different one shows it.
  const std::pair<const char*, bool> cases[] = {{"", false}, {"one", false}, {"Kick_01.wav", true}};
  for (const auto& [original, shown] : cases) {
    SCOPED_TRACE(original);
    EditTrack t = makeTrack("a", "one", "stage");
    t.originalName = original;
    InspectorFixture f({t});
    f.open("a");
    auto* line = f.find<QLabel>("importName");
    EXPECT_EQ(line->isVisible(), shown);
    if (shown) {
      EXPECT_EQ(line->text(), "Imported as: Kick_01.wav");
    }
  }
}

TEST(InspectorIdentity, TypeChangeRenumbersAndSyncs) {
  InspectorFixture f({makeTrack("o", "obj", "spatial_object"), makeTrack("s", "pad", "stage")});
  f.project.p().renumberObjects();
  f.open("s");
  // Good for the first click only: the type change replaces the body, so the second click looks
  // the segments up again.
  auto* segments = f.find<InspectorSegments>("typeSegments");
  QTest::mouseClick(segments->segment(QStringLiteral("spatial_object")), Qt::LeftButton);
  f.settle();
  EXPECT_EQ(f.project.at(1).type, "spatial_object");
  // "o" already holds 1, so the new object becomes 2.
  EXPECT_EQ(f.project.at(1).number, 2);
  EXPECT_EQ(f.sceneSyncs, 1);
  EXPECT_NE(f.view->body()->findChild<QWidget*>(QStringLiteral("anchorPicker")), nullptr);
  EXPECT_NE(f.view->body()->findChild<NumberBadge*>(), nullptr);
  // To a bed: the bed-label block, no badge.
  QTest::mouseClick(f.find<InspectorSegments>("typeSegments")->segment(QStringLiteral("bed")), Qt::LeftButton);
  f.settle();
  EXPECT_EQ(f.project.at(1).number, 0);
  EXPECT_NE(f.view->body()->findChild<QWidget*>(QStringLiteral("bedLabelPicker")), nullptr);
  EXPECT_EQ(f.view->body()->findChild<NumberBadge*>(), nullptr);
}

TEST(InspectorIdentity, AnchorWarnsWhenTheRigLacksTheSpeaker) {
  InspectorFixture f({makeTrack("o", "obj", "spatial_object")});
  f.rig.setSpeakers({{.name = "L", .channel = 1}, {.name = "R", .channel = 2}, {.name = "lss", .channel = 3}});
  f.open("o");
  auto* picker = f.find<InspectorMenuPicker>("anchorPicker");
  EXPECT_EQ(picker->width(), 110);
  EXPECT_EQ(picker->currentText(), "free");
  // Far more entries than the rig's three speakers: a choice such as "LFE" is offered even when
  // the rig lacks it.
  EXPECT_EQ(picker->count(), 15);
  QWidget* warning = f.find("anchorNoSpeaker");
  EXPECT_FALSE(warning->isVisible());
  struct Step {
    const char* choice;
    std::string stored;
    bool warns;
  };
  // "Lss" finds the rig's "lss" because case is ignored, and "free" is stored as an empty anchor,
  // which needs no speaker.
  const Step steps[] = {{"LFE", "LFE", true}, {"Lss", "Lss", false}, {"free", "", false}, {"R", "R", false}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.choice);
    pick(picker, QLatin1String(step.choice));
    EXPECT_EQ(f.project.at(0).anchor, step.stored);
    EXPECT_EQ(warning->isVisible(), step.warns);
  }
  EXPECT_EQ(f.sceneSyncs, 0);
}

TEST(InspectorIdentity, BedLabelsResolveAndMarkConflicts) {
  InspectorFixture f({makeTrack("b1", "M+030", "bed"), makeTrack("b2", "pad", "bed"), makeTrack("b3", "x", "bed")});
  f.rig.setSpeakers({{.name = "L", .channel = 1}, {.name = "C", .channel = 3}});
  f.open("b1");
  auto* picker = f.find<InspectorMenuPicker>("bedLabelPicker");
  EXPECT_EQ(picker->width(), 90);
  // No label has been picked yet: "L" comes from the track name "M+030".
  EXPECT_EQ(picker->currentText(), "L");
  EXPECT_FALSE(f.find("bedNoSpeaker")->isVisible());
  EXPECT_FALSE(f.find("bedConflictMark")->isVisible());
  // b2 takes "C", then b1 too: both show the mark.
  f.open("b2");
  EXPECT_TRUE(f.find("bedNoSpeaker")->isVisible());  // no label from the name "pad"
  pick(f.find<QComboBox>("bedLabelPicker"), QStringLiteral("C"));
  // b1 still resolves to "L", so b2 is alone on "C".
  EXPECT_FALSE(f.find("bedConflictMark")->isVisible());
  f.open("b1");
  pick(f.find<QComboBox>("bedLabelPicker"), QStringLiteral("C"));
  EXPECT_EQ(f.project.at(0).bedLabel, "C");
  EXPECT_EQ(f.project.at(1).bedLabel, "C");
  EXPECT_TRUE(f.find("bedConflictMark")->isVisible());
  // One sync for each of the two picks, whereas picking an anchor asks for none.
  EXPECT_EQ(f.sceneSyncs, 2);
  f.open("b2");
  EXPECT_TRUE(f.find("bedConflictMark")->isVisible());
  // A free label on any bed track clears the marks.
  f.open("b3");
  pick(f.find<QComboBox>("bedLabelPicker"), QStringLiteral("Rtb"));
  // Neither track is picked again here; the choice made on b3 alone clears their marks.
  for (const char* id : {"b1", "b2"}) {
    f.open(id);
    EXPECT_FALSE(f.find("bedConflictMark")->isVisible()) << id;
  }
}

}  // namespace identity_test
