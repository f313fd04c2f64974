// The path editor's working state without widgets: the first node, the
// unsaved mark, the live link to the track it started on, every node
// operation with its limits, the picker choices and the pick in space.
#include "motion/move_target.h"
#include "motion/path_editor_choices.h"
#include "motion/path_editor_model.h"
#include "project/edit_project.h"
#include "project/live_paths.h"
#include "support/strings_bundle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace path_editor_model_test {
namespace {

// Sets only these five fields; whatever else an EditTrack holds keeps its default.
EditTrack track(std::string id, std::string name, float x, float y, float z) {
  EditTrack t;
  t.id = std::move(id);
  t.name = std::move(name);
  t.x = x;
  t.y = y;
  t.z = z;
  return t;
}

// Two tracks at different places, with A selected. A's (1.5, 0, -2) is neither B's place nor the
// origin, so a node's position tells which source it was taken from.
class PathEditorModelTest : public ::testing::Test {
 protected:
  PathEditorModelTest() {
    // The model member is already built when this body runs. It therefore has to look up the
    // selected track when an operation needs it, not when it is constructed.
    edit.setTracks({track("A", "Voice", 1.5f, 0, -2), track("B", "Drums", -1, 1, 0)});
    edit.setSelectedID("A");
  }
  // A path of n nodes at x = 0, 1, 2 …, saved state.
  void nodes(int n) {
    TALVENPath path;
    path.name = "Orbit";
    for (int i = 0; i < n; ++i) {
      TALVENPathNode node;
      node.x = float(i);
      path.nodes.push_back(node);
    }
    // The last argument becomes the unsaved mark. With false, a later dirty() can only come from
    // the operation under test. Replacing the path also stops a running preview, so a test may
    // call nodes() again to start afresh.
    model.replacePath(path, QString(), false);
  }
  // Throws on a bad index, also on -1, which turns into a huge size_t. The reference points into
  // the current path, so tests that reorder or remove nodes copy the id first.
  const TALVENPathNode& node(int i) const { return model.path().nodes.at(size_t(i)); }
  // Null when the track has no live entry. The pointer leads into the map and is good only while
  // that entry stays, so tests call this again after each operation.
  const TALVENPath* live(const std::string& trackId) const {
    const auto at = livePaths.map().find(trackId);
    return at == livePaths.map().end() ? nullptr : &at->second;
  }

  // The order of these members matters: the model is built last from the others and destroyed
  // first, so what it refers to, and the list its callback fills, outlive it.
  EditProject edit{makeDetachedEditContext()};
  TALVENLivePaths livePaths;
  TALVENMoveTarget target;
  QStringList opened;
  PathEditorModel model{edit, livePaths, target, [this](const QString& id) { opened << id; }};
};

TEST_F(PathEditorModelTest, ShowingGivesOneSelectedNodeAtTheTrackAndTheMark) {
  EXPECT_EQ(model.path().name, "Path");
  // Searching backwards from position 0 can match only at the very start, so 0 means the id begins
  // with "path_" and any other id gives npos.
  EXPECT_EQ(model.path().id.rfind("path_", 0), 0u);
  // Checked before shown(), so that the mark seen further down is known to come from the first
  // node being made.
  EXPECT_FALSE(model.dirty());
  model.shown();
  ASSERT_EQ(model.path().nodes.size(), 1u);
  EXPECT_EQ(node(0).position(), (TALVENPosition{1.5f, 0, -2}));
  EXPECT_EQ(model.selected(), node(0).id);
  EXPECT_TRUE(model.dirty());
  model.shown();  // a second showing keeps the node
  EXPECT_EQ(model.path().nodes.size(), 1u);
}

TEST_F(PathEditorModelTest, WithoutASelectedTrackTheFirstNodeIsAtTheOriginAndLiveDoesNothing) {
  // This entry is put there directly, not by the model. It must survive to the end, because
  // stopping a preview that never started may not remove an entry of someone else.
  livePaths.setPath("A", TALVENPath{});
  // No track has this id, so there is a selection but no track behind it.
  edit.setSelectedID("nobody");
  EXPECT_FALSE(model.selectedTrack());
  model.shown();
  EXPECT_EQ(node(0).position(), (TALVENPosition{0, 0, 0}));
  model.startLivePreview();
  EXPECT_FALSE(model.liveOn());
  model.setLoop(true);
  // Had the model fallen back to the first track, the node would now be at 1.5, 0, -2.
  model.takeNodeFromObject(0);
  EXPECT_EQ(node(0).position(), (TALVENPosition{0, 0, 0}));
  model.stopLivePreview();
  EXPECT_EQ(livePaths.map().size(), 1u);
  EXPECT_TRUE(live("A"));
}

TEST_F(PathEditorModelTest, NameMarksUnsavedWithoutAPushLoopReplacesTheLiveEntry) {
  model.shown();
  model.startLivePreview();
  ASSERT_TRUE(live("A"));
  // shown() has already set the mark. It is cleared here so that the next check depends on setName
  // alone.
  model.markSaved();
  model.setName(QStringLiteral("Circle"));
  EXPECT_TRUE(model.dirty());
  EXPECT_EQ(live("A")->name, "Path");
  // The loop change sends the whole path, so the name typed before, which had stayed out of the
  // live entry until now, goes along with it.
  model.setLoop(true);
  EXPECT_TRUE(live("A")->loop);
  EXPECT_EQ(live("A")->name, "Circle");
}

TEST_F(PathEditorModelTest, ClosingRemovesTheEntryAndStopsThePreview) {
  model.shown();
  // An entry the preview did not make. Closing has to take away its own track's entry and leave
  // this one.
  livePaths.setPath("B", TALVENPath{});
  model.startLivePreview();
  model.closed();
  EXPECT_FALSE(model.liveOn());
  EXPECT_FALSE(live("A"));
  EXPECT_TRUE(live("B"));
}

TEST_F(PathEditorModelTest, TheLiveLinkStaysWithTheTrackItStartedOn) {
  model.shown();
  model.startLivePreview();
  // From here the selection and the previewed track differ. Edits and the stop must go by the
  // track remembered at the start; going by the selection would create an entry for B and leave
  // A's behind.
  edit.setSelectedID("B");
  model.setNodeX(0, 4);
  EXPECT_EQ(live("A")->nodes.at(0).x, 4);
  EXPECT_FALSE(live("B"));
  model.stopLivePreview();
  EXPECT_FALSE(live("A"));
  EXPECT_FALSE(model.liveOn());
}

TEST_F(PathEditorModelTest, ReplacingThePathStopsThePreviewWithTheCallersMark) {
  model.shown();
  model.startLivePreview();
  TALVENPath loaded;
  loaded.name = "Loaded";
  // The second argument becomes openName() and the third the unsaved mark; the running preview
  // ends whatever the mark is.
  model.replacePath(loaded, QStringLiteral("Loaded"), false);
  EXPECT_FALSE(model.liveOn());
  EXPECT_FALSE(live("A"));
  EXPECT_FALSE(model.dirty());
  EXPECT_EQ(model.openName(), QStringLiteral("Loaded"));
  model.replacePath(TALVENPath{}, QString(), true);  // an import
  EXPECT_TRUE(model.dirty());
  EXPECT_TRUE(model.openName().isEmpty());
}

TEST_F(PathEditorModelTest, AddingCopiesTheLastNodesPlaceAndUnit) {
  nodes(1);
  model.setNodeX(0, 1);
  model.setNodeY(0, 2);
  model.setNodeZ(0, 3);
  model.setNodeUnit(0, QStringLiteral("beats"));
  // Hold 4 and travel 5 differ from the 0 and 1 expected on the added node, which shows that the
  // times are not copied along with the place and the unit.
  model.setNodeHold(0, 4);
  model.setNodeTravel(0, 5);
  model.addNode();
  ASSERT_EQ(model.path().nodes.size(), 2u);
  // Taken only after addNode(), since a growing node list may move its nodes and leave an older
  // reference dangling.
  const TALVENPathNode& added = node(1);
  EXPECT_EQ(added.position(), (TALVENPosition{1, 2, 3}));
  EXPECT_EQ(added.unit, "beats");
  EXPECT_EQ(added.hold, 0);
  EXPECT_EQ(added.travel, 1);
  // The selection is kept by id, so a copied id would make both nodes count as selected.
  EXPECT_NE(added.id, node(0).id);
  EXPECT_EQ(model.selected(), added.id);
  edit.setStageBPM(120);  // half a second a beat: hold 4 and travel 5, the last leg not counted
  EXPECT_DOUBLE_EQ(model.pathDuration(), 4.5);
}

TEST_F(PathEditorModelTest, MovingAndRemovingKeepTheSelectionById) {
  nodes(3);
  const std::string second = node(1).id;
  model.selectNode(second);
  EXPECT_FALSE(model.dirty());  // selecting changes nothing else
  // Both ends of a move are checked. 0 by -1 and 2 by +1 would land outside the three nodes, while
  // -1 by +1 and 3 by -1 would land on valid places 0 and 2 but start from none. Only the last row
  // moves a node, from 1 to 0.
  const struct {
    int index, offset;
    bool moves;
  } moves[] = {{0, -1, false}, {2, +1, false}, {-1, +1, false}, {3, -1, false}, {1, -1, true}};
  for (const auto& c : moves) {
    SCOPED_TRACE(testing::Message() << c.index << " by " << c.offset);
    const TALVENPath before = model.path();
    model.moveNode(c.index, c.offset);
    EXPECT_EQ(model.path() != before, c.moves);
  }
  EXPECT_EQ(node(0).id, second);
  EXPECT_EQ(model.selected(), second);
  EXPECT_TRUE(model.dirty());

  // Node 0 is the selected one after the move above. Its id stays in selected() although no node
  // carries it any more, so code that reads selected() must allow for an id without a node.
  model.removeNode(0);
  EXPECT_EQ(model.path().nodes.size(), 2u);
  EXPECT_EQ(model.selected(), second);  // no node is selected now
  // Index 5 is outside the two nodes and changes nothing; the next call brings the path down to
  // one.
  model.removeNode(5);
  model.removeNode(1);
  model.removeNode(0);  // the last node stays
  EXPECT_EQ(model.path().nodes.size(), 1u);
}

// Each edit on node 1 of a two-node path, and the field it leaves.
TEST_F(PathEditorModelTest, EveryNodeEditKeepsItsLimit) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Negative hold and travel stop at 0, radii at 0.01, and the corner amount stays within 0 to
  // 0.5. The arc angle has no limit, so -90 and 720 stay. A NaN is replaced by a limit: 0 for the
  // hold, 0.01 for the arc radius, 0.5 for the amount.
  const struct {
    const char* what;
    std::function<void(PathEditorModel&)> edit;
    std::function<double(const TALVENPathNode&)> field;
    // Float fields are widened to double for the comparison, so limits such as 0.01 are written as
    // floats in the table. The double 0.01 is a slightly different number and would not compare
    // equal.
    double expected;
  } cases[] = {
      {"hold -2", [](auto& m) { m.setNodeHold(1, -2); }, [](auto& n) { return n.hold; }, 0},
      {"hold NaN", [](auto& m) { m.setNodeHold(1, double(NAN)); }, [](auto& n) { return n.hold; }, 0},
      {"hold 0.5", [](auto& m) { m.setNodeHold(1, 0.5); }, [](auto& n) { return n.hold; }, 0.5},
      {"travel -2", [](auto& m) { m.setNodeTravel(1, -2); }, [](auto& n) { return n.travel; }, 0},
      {"travel 0", [](auto& m) { m.setNodeTravel(1, 0); }, [](auto& n) { return n.travel; }, 0},
      {"R 0", [](auto& m) { m.setNodeArcRadius(1, 0); }, [](auto& n) { return n.arcRadius; }, 0.01f},
      {"R -5", [](auto& m) { m.setNodeArcRadius(1, -5); }, [](auto& n) { return n.arcRadius; }, 0.01f},
      {"R NaN", [nan](auto& m) { m.setNodeArcRadius(1, nan); }, [](auto& n) { return n.arcRadius; }, 0.01f},
      {"R 0.01", [](auto& m) { m.setNodeArcRadius(1, 0.01f); }, [](auto& n) { return n.arcRadius; }, 0.01f},
      {"angle -90", [](auto& m) { m.setNodeArcAngle(1, -90); }, [](auto& n) { return n.arcAngle; }, -90},
      {"angle 720", [](auto& m) { m.setNodeArcAngle(1, 720); }, [](auto& n) { return n.arcAngle; }, 720},
      {"corner radius 0", [](auto& m) { m.setNodeCornerRadius(1, 0); }, [](auto& n) { return n.cornerRadius; },
       0.01f},
      {"corner radius 2", [](auto& m) { m.setNodeCornerRadius(1, 2); }, [](auto& n) { return n.cornerRadius; }, 2},
      {"amount 0.8", [](auto& m) { m.setNodeCornerAmount(1, 0.8f); }, [](auto& n) { return n.cornerAmount; }, 0.5f},
      {"amount -0.2", [](auto& m) { m.setNodeCornerAmount(1, -0.2f); }, [](auto& n) { return n.cornerAmount; }, 0},
      {"amount 0.25", [](auto& m) { m.setNodeCornerAmount(1, 0.25f); }, [](auto& n) { return n.cornerAmount; },
       0.25f},
      {"amount NaN", [nan](auto& m) { m.setNodeCornerAmount(1, nan); }, [](auto& n) { return n.cornerAmount; },
       0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh path for each case clears the mark and ends the preview of the case before, so both
    // checks below speak of this one edit.
    nodes(2);
    model.startLivePreview();
    c.edit(model);
    EXPECT_EQ(c.field(node(1)), c.expected);
    EXPECT_TRUE(model.dirty());
    EXPECT_EQ(live("A")->nodes.at(1), node(1));  // every edit reaches the live path at once
  }
}

TEST_F(PathEditorModelTest, FlipTwiceAndTheRadiusThroughAnotherKind) {
  nodes(2);
  model.toggleNodeArcFlip(1);
  model.toggleNodeArcFlip(1);
  // The flag is back at its first value, yet the path counts as unsaved: the mark records that an
  // edit happened and does not compare with the saved state.
  EXPECT_FALSE(node(1).arcFlip);
  EXPECT_TRUE(model.dirty());
  model.setNodeCorner(1, QStringLiteral("round"));
  model.setNodeCornerRadius(1, 0.7f);
  // "snap" shows no radius in the card, but the node keeps the number, so coming back to "round"
  // finds 0.7 again. The arc radius does the same through "line" below.
  model.setNodeCorner(1, QStringLiteral("snap"));
  model.setNodeCorner(1, QStringLiteral("round"));
  EXPECT_EQ(node(1).cornerRadius, 0.7f);
  model.setNodeWay(1, QStringLiteral("arc"));
  model.setNodeArcRadius(1, 3);
  model.setNodeWay(1, QStringLiteral("line"));
  model.setNodeWay(1, QStringLiteral("arc"));
  EXPECT_EQ(node(1).arcRadius, 3);
}

TEST_F(PathEditorModelTest, ACommitForARemovedIndexChangesNothing) {
  nodes(2);
  model.startLivePreview();
  const TALVENPath before = model.path();
  // A copy, not the pointer, because a push would change the entry itself and a comparison through
  // the pointer would then prove nothing.
  const TALVENPath liveBefore = *live("A");
  // The path has nodes 0 and 1, so 2 is the first index past the end, as when a field commits
  // after its node was removed.
  model.setNodeTravel(2, 4);
  model.setNodeHold(-1, 4);
  model.setNodeCornerAmount(7, 0.1f);
  model.takeNodeFromObject(2);
  // A pick for an index without a node must not even begin; otherwise the handle would be out with
  // nothing to commit to.
  model.setNodeInSpace(2);
  EXPECT_EQ(model.path(), before);
  EXPECT_FALSE(model.dirty());
  EXPECT_EQ(*live("A"), liveBefore);
  EXPECT_FALSE(target.active());
}

TEST_F(PathEditorModelTest, FromObjectTakesOnlyThePosition) {
  nodes(2);
  // Set before the take, so that a take that copied or reset more than the place would show.
  model.setNodeHold(1, 2);
  model.takeNodeFromObject(1);
  EXPECT_EQ(node(1).position(), (TALVENPosition{1.5f, 0, -2}));
  EXPECT_EQ(node(1).hold, 2);
}

TEST_F(PathEditorModelTest, SetInSpaceCommitsToTheSameNode) {
  nodes(3);
  model.setNodeInSpace(1);
  // The title counts from one: index 1 reads "Orbit · 2". The handle starts at the node's own
  // place, x = 1.
  EXPECT_EQ(target.title(), QStringLiteral("Orbit · 2"));
  EXPECT_EQ(target.pos(), (TALVENPosition{1, 0, 0}));
  EXPECT_EQ(opened, QStringList{QStringLiteral("spaceMonitor")});
  const std::string picked = node(1).id;
  // The picked node goes from index 1 to 0. The commit has to find it by id; by index it would
  // write to the node that was pushed down to 1.
  model.moveNode(1, -1);  // reordered while the handle is out
  // The reorder set the mark, so it is cleared to let the check after accept() show that the
  // commit sets it again.
  model.markSaved();
  target.moveTo({2, 3, 4});
  target.accept();
  EXPECT_EQ(node(0).id, picked);
  EXPECT_EQ(node(0).position(), (TALVENPosition{2, 3, 4}));
  EXPECT_EQ(node(1).position(), (TALVENPosition{0, 0, 0}));
  EXPECT_TRUE(model.dirty());

  model.markSaved();
  model.setNodeInSpace(2);
  // Moving the handle does not write to the path. Only accept() does, so cancel() has nothing to
  // undo and the mark stays clear.
  target.moveTo({9, 9, 9});
  target.cancel();
  EXPECT_EQ(node(2).position(), (TALVENPosition{2, 0, 0}));
  EXPECT_FALSE(model.dirty());

  model.setNodeInSpace(2);  // a removed node gets nothing
  model.removeNode(2);
  model.markSaved();
  target.moveTo({9, 9, 9});
  target.accept();
  EXPECT_FALSE(model.dirty());

  // Both picks share the one target. Node 0 keeps the 2, 3, 4 from the first commit, and only node
  // 1 receives 5, 5, 5.
  model.setNodeInSpace(0);  // a second pick drops the first's commit
  model.setNodeInSpace(1);
  target.moveTo({5, 5, 5});
  target.accept();
  EXPECT_EQ(node(0).position(), (TALVENPosition{2, 3, 4}));
  EXPECT_EQ(node(1).position(), (TALVENPosition{5, 5, 5}));
}

TEST(PathEditorChoices, KeyedItemsCarryTheValueAndTheTextOfPrefixAndValue) {
  for (const char* language : {"en", "de"}) {
    SCOPED_TRACE(language);
    const testenv::BundleLanguage texts{QString::fromLatin1(language)};
    const struct {
      const QStringList& values;
      QString prefix;
    } tables[] = {{pathEaseValues(), QStringLiteral("path_ease_")}, {pathCornerValues(), QStringLiteral("path_corner_")}};
    for (const auto& table : tables) {
      const QList<PathPickerItem> items = keyedPickerItems(table.values, table.prefix);
      // Must stop the test on a mismatch, since the loop below uses the items' index to read the
      // value list.
      ASSERT_EQ(items.size(), table.values.size());
      for (int i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(items[i].value.toStdString());
        EXPECT_EQ(items[i].value, table.values[i]);
        const QString key = table.prefix + table.values[i];
        EXPECT_NE(items[i].text, key);  // the bundle has a text for every key the picker builds
        EXPECT_FALSE(items[i].text.isEmpty());
      }
    }
  }
  // The order is fixed here as well as the content. The view test walks the corner picker with the
  // Down key and expects the kinds in this order.
  EXPECT_EQ(pathEaseValues(), (QStringList{"lin", "in", "out", "inout"}));
  EXPECT_EQ(pathCornerValues(), (QStringList{"sharp", "round", "ease", "overshoot", "snap"}));
}

}  // namespace

}  // namespace path_editor_model_test
