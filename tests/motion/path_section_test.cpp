// The inspector's path rows: picking a stored path as the live path, its
// running time, the editor window and the bake into the position lanes.
#include "app/lang.h"
#include "inspector/inspector_fixture.h"
#include "inspector/pick.h"
#include "motion/path_section.h"
#include "project/live_paths.h"
#include "project/path_library.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>

namespace path_section_test {
namespace {

// Two nodes a leg of `travel` seconds apart, the closing leg as long.
TALVENPath twoNodePath(const char* name, bool loop, double travel) {
  TALVENPath path;
  path.name = name;
  path.loop = loop;
  TALVENPathNode from, to;
  from.travel = to.travel = travel;
  to.x = 1, to.y = 0.5f, to.z = -1;
  path.nodes = {from, to};
  return path;
}

struct PathRows {
  explicit PathRows(EditTrack track = objectTrack()) : f({std::move(track)}) {
    QDir(pathsFolder()).removeRecursively();
    f.open("a");
  }
  static EditTrack objectTrack() {
    EditTrack t = makeTrack("a", "one", "spatial_object");
    t.motionBy = "path";
    t.patternOn = true;
    return t;
  }
  TALVENLivePaths& livePaths() { return *f.project.p().context().livePaths; }
  QWidget& build() {
    rows.reset(buildPathSection(*f.view));
    rows->show();
    return *rows;
  }
  template <typename T = QWidget>
  T* find(const char* name) {
    f.settle();
    return rows->findChild<T*>(QLatin1String(name));
  }

  InspectorFixture f;
  std::unique_ptr<QWidget> rows;
};

}  // namespace

TEST(InspectorPathRows, WithoutALivePathOnlyThePickerAndTheEditorButton) {
  PathRows p;
  ASSERT_TRUE(savePath(QStringLiteral("Kreis"), false, twoNodePath("Kreis", false, 1).nodes));
  p.build();
  auto* picker = p.find<QComboBox>("livePathPicker");
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->currentText(), QStringLiteral("No path"));
  EXPECT_EQ(picker->count(), 2);
  EXPECT_EQ(picker->itemText(1), QStringLiteral("Kreis"));
  EXPECT_EQ(p.find("livePathTime"), nullptr);
  EXPECT_EQ(p.find("bakeLivePath"), nullptr);
  EXPECT_EQ(p.find("livePathNote"), nullptr);
  QTest::mouseClick(p.find<QPushButton>("openPathEditor"), Qt::LeftButton);
  EXPECT_EQ(p.f.openedWindows, std::vector<QString>{QStringLiteral("pathEditor")});

  // Picking the stored path makes it live; picking "No path" drops it again.
  pick(picker, QStringLiteral("Kreis"));
  ASSERT_TRUE(p.livePaths().map().contains("a"));
  EXPECT_EQ(p.livePaths().map().at("a").name, "Kreis");
  ASSERT_NE(p.find<QLabel>("livePathTime"), nullptr);
  EXPECT_NE(p.find("bakeLivePath"), nullptr);
  EXPECT_NE(p.find("livePathNote"), nullptr);
  pick(p.find<QComboBox>("livePathPicker"), QStringLiteral("No path"));
  EXPECT_TRUE(p.livePaths().map().empty());
  EXPECT_EQ(p.find("livePathTime"), nullptr);
  EXPECT_EQ(p.find("bakeLivePath"), nullptr);
}

// The running time is the path's duration at the stage tempo, a looping path
// with its closing leg.
TEST(InspectorPathRows, RunningTime) {
  const struct {
    TALVENPath path;
    const char* shown;
  } cases[] = {
      {twoNodePath("open", false, 1.5), "00:01.500"},
      {twoNodePath("loop", true, 1.5), "00:03.000"},
      {twoNodePath("long", false, 3725.25), "1:02:05.250"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    PathRows p;
    p.livePaths().setPath("a", c.path);
    p.build();
    ASSERT_NE(p.find<QLabel>("livePathTime"), nullptr);
    EXPECT_EQ(p.find<QLabel>("livePathTime")->text(), QLatin1String(c.shown));
  }
}

// A 2 s path on a track that starts at 4 s: points at 4.0 … 6.0 s on x, y and
// z, all written in one change; then the live path is gone and the track moves
// by automation.
TEST(InspectorPathRows, BakeWritesTheLanesInOneChange) {
  EditTrack track = PathRows::objectTrack();
  track.startOffset = 4;
  PathRows p(track);
  p.livePaths().setPath("a", twoNodePath("two", false, 2));
  p.build();
  std::vector<size_t> laneSizes;  // the x lane's size at each announced change
  QObject::connect(&p.f.project.p(), &EditProject::tracksChanged, &p.f.project.p(),
                   [&] { laneSizes.push_back(p.f.project.at(0).laneX.size()); });
  QTest::mouseClick(p.find<QPushButton>("bakeLivePath"), Qt::LeftButton);

  const EditTrack& baked = p.f.project.at(0);
  ASSERT_FALSE(laneSizes.empty());
  EXPECT_EQ(laneSizes.front(), 21u);
  for (const Lane* lane : {&baked.laneX, &baked.laneY, &baked.laneZ}) {
    ASSERT_EQ(lane->size(), 21u);
    for (size_t k = 0; k < lane->size(); ++k) EXPECT_DOUBLE_EQ((*lane)[k].time, 4.0 + 0.1 * double(k)) << k;
  }
  EXPECT_EQ(baked.laneX.back().value, 1.0f);
  EXPECT_EQ(baked.laneZ.back().value, -1.0f);
  EXPECT_EQ(baked.motionBy, "automation");
  EXPECT_TRUE(p.livePaths().map().empty());
}

// A path that would sample more than a million points per lane is not offered
// for baking.
TEST(InspectorPathRows, APathTooLongToBakeIsRefused) {
  PathRows p;
  p.livePaths().setPath("a", twoNodePath("endless", false, 200000));
  p.build();
  auto* bake = p.find<QPushButton>("bakeLivePath");
  ASSERT_NE(bake, nullptr);
  EXPECT_FALSE(bake->isEnabled());
  EXPECT_EQ(bake->toolTip(), localized(QStringLiteral("path_too_long")));
  QTest::mouseClick(bake, Qt::LeftButton);
  EXPECT_TRUE(p.livePaths().map().contains("a"));
  EXPECT_TRUE(p.f.project.at(0).laneX.empty());
}

}  // namespace path_section_test
