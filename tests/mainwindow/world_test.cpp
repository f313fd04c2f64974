// The world key, and the room the main scene gets from the world settings:
// its place around the listener, its opacity and its floor image.
#include "app/headless_scene.h"
#include "core/prefs.h"
#include "mainwindow/world_build.h"
#include "project/world_key.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <functional>

namespace world_test {
namespace {

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    edit = std::make_unique<EditProject>(makeDetachedEditContext());
    prefs.setLengthUnit(QStringLiteral("m"));
    prefs.setWorldStepMain(4);
  }
  void TearDown() override {
    prefs.setLengthUnit(QStringLiteral("m"));
    prefs.setWorldStepMain(4);
  }
  std::string key() const { return worldKey(*edit, prefs.lengthUnit(), WorldKeyParts::roomAndFloorLook); }

  TALVENPrefs& prefs = TALVENPrefs::shared();
  std::unique_ptr<EditProject> edit;
  HeadlessScene scene;
};

// A diffuse image anywhere in the room's tree.
std::string floorImageIn(const TALVENSceneNode& node) {
  if (node.geometry)
    for (const TALVENSceneMaterial& material : node.geometry->materials)
      if (!material.diffuseImage.empty()) return material.diffuseImage;
  for (const TALVENSceneNode& child : node.children)
    if (std::string image = floorImageIn(child); !image.empty()) return image;
  return {};
}

}  // namespace

TEST_F(WorldTest, KeyWritesNumbersWithAPointInEveryLocale) {
  EXPECT_EQ(key(), "|5.0|5.0|10.0|10.0|4.0|0.0|0.0|0.0||0.0|0.6|m");
  edit->setListenerX(-1.25);
  edit->setWorldFloorOpacity(0.1 + 0.2);
  EXPECT_EQ(key(), "|5.0|5.0|10.0|10.0|4.0|-1.25|0.0|0.0||0.0|0.30000000000000004|m");
}

TEST_F(WorldTest, EachWorldSettingChangesTheKey) {
  const std::vector<std::pair<const char*, std::function<void()>>> edits = {
      {"shape", [&] { edit->setWorldShape("box"); }},
      {"scale", [&] { edit->setScaleM(2); }},
      {"radius", [&] { edit->setWorldRadiusM(7); }},
      {"width", [&] { edit->setWorldSizeW(11); }},
      {"depth", [&] { edit->setWorldSizeD(12); }},
      {"height", [&] { edit->setWorldSizeH(3); }},
      {"listener x", [&] { edit->setListenerX(1); }},
      {"listener y", [&] { edit->setListenerY(1); }},
      {"listener z", [&] { edit->setListenerZ(1); }},
      {"floor file", [&] { edit->setWorldFloorFile("floor.png"); }},
      {"floor rotation", [&] { edit->setWorldFloorRotation(90); }},
      {"floor opacity", [&] { edit->setWorldFloorOpacity(0.25); }},
      {"length unit", [&] { prefs.setLengthUnit(QStringLiteral("ft")); }},
  };
  for (const auto& [name, change] : edits) {
    SCOPED_TRACE(name);
    const std::string before = key();
    change();
    EXPECT_NE(key(), before);
  }
}

TEST_F(WorldTest, RoomKeepsTheListenerAtTheOrigin) {
  edit->setWorldShape("box");
  edit->setScaleM(2);
  buildWorld(scene, *edit, prefs);
  ASSERT_TRUE(scene.world);
  const TALVENVec3 before = scene.world->position;
  edit->setListenerX(1);
  buildWorld(scene, *edit, prefs);
  ASSERT_TRUE(scene.world);
  EXPECT_DOUBLE_EQ(scene.world->position.x - before.x, 0.5);
  EXPECT_DOUBLE_EQ(scene.world->position.y, before.y);
  edit->setListenerY(2);
  edit->setListenerZ(4);
  buildWorld(scene, *edit, prefs);
  EXPECT_DOUBLE_EQ(scene.world->position.y, -1.0);
  EXPECT_DOUBLE_EQ(scene.world->position.z, -2.0);
}

TEST_F(WorldTest, NoShapeOrNoScaleLeavesTheWorldEmpty) {
  buildWorld(scene, *edit, prefs);
  EXPECT_FALSE(scene.world);
  edit->setWorldShape("sphere");
  buildWorld(scene, *edit, prefs);
  EXPECT_TRUE(scene.world);
  edit->setScaleM(0.0001);
  buildWorld(scene, *edit, prefs);
  EXPECT_FALSE(scene.world);
}

TEST_F(WorldTest, GridStepSetsTheWorldOpacity) {
  edit->setWorldShape("box");
  for (const auto& [step, opacity, hidden] : {std::tuple{0, 0.0, true}, {2, 0.5, false}, {4, 1.0, false}}) {
    SCOPED_TRACE(step);
    prefs.setWorldStepMain(step);
    buildWorld(scene, *edit, prefs);
    EXPECT_DOUBLE_EQ(scene.worldOpacity, opacity);
    EXPECT_EQ(scene.worldHidden, hidden);
  }
}

TEST_F(WorldTest, FloorImageOnlyFromAPlainNameInsideTheWorldFolder) {
  const QDir project(edit->projectDir());
  ASSERT_TRUE(project.mkpath(QStringLiteral("world")));
  const QString floor = project.filePath(QStringLiteral("world/floor.png"));
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  ASSERT_TRUE(image.save(floor));
  const QString outside = QString::fromStdString(testenv::scratchFolder("world-outside")) + QStringLiteral("/x.png");
  ASSERT_TRUE(image.save(outside));
  ASSERT_TRUE(QFile::link(outside, project.filePath(QStringLiteral("world/link.png"))));
  ASSERT_TRUE(image.save(project.filePath(QStringLiteral("world/.hidden.png"))));
  ASSERT_TRUE(project.mkpath(QStringLiteral("world/sub")));

  for (const char* refused : {"../x.png", "/etc/x.png", "link.png", ".hidden.png", "sub", "missing.png"}) {
    SCOPED_TRACE(refused);
    LogCapture log;
    EXPECT_EQ(worldFloorImage(edit->projectDir(), refused), "");
    EXPECT_TRUE(log.contains("Floor image refused")) << refused;
  }
  EXPECT_EQ(worldFloorImage(edit->projectDir(), ""), "");

  edit->setWorldShape("box");
  edit->setWorldFloorFile("floor.png");
  buildWorld(scene, *edit, prefs);
  ASSERT_TRUE(scene.world);
  EXPECT_EQ(floorImageIn(*scene.world), QFileInfo(floor).canonicalFilePath().toStdString());
  edit->setWorldFloorFile("../x.png");
  buildWorld(scene, *edit, prefs);
  ASSERT_TRUE(scene.world);
  EXPECT_EQ(floorImageIn(*scene.world), "");
}

}  // namespace world_test
