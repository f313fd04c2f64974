// The room: metrics and Sabine reverberation time, the automatic reverb, the
// containment test, lengths in the user's unit, the room's scene nodes and the
// floor image copy.
#include "mixer/physics_settings.h"
#include "mixer/room.h"
#include "mixer/world_nodes.h"
#include "support/log_capture.h"
#include "support/permission_checks.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <cmath>

namespace room_test {
namespace {

// Shared fixture for the tests below. The room functions take their input partly as arguments and
// partly from process-wide settings, so a test sets the globals it needs, calls the function and
// compares the result with hand-worked numbers. Those globals outlive a test, which is why
// TearDown puts them back.
class Room : public ::testing::Test {
 protected:
  void TearDown() override {
    worldEnabled = false;
    roomShape.clear();
    roomWidthM = roomDepthM = roomHeightM = roomRadiusM = 0;
    worldScale = 5.0;
    // Left on, this would make autoReverbFromRoom return nothing in the tests that follow.
    physicsBypass = false;
    // The tests never assign this one; buildWorldNodes writes it as a side effect.
    roomExtent = 0;
  }
};

TEST_F(Room, MetricsOfTheExampleRooms) {
  // Arguments run radius, width, depth, height, listener x, y, z in metres, then the scale. Volume
  // is 10·8·4 = 320, surface 2·(80 + 40 + 32) = 304, and the RT60 of 0.678 s implies an absorption
  // of 0.25. Front is +z: with a half depth of 4 and the listener at z = -2, front is 4 + 2 = 6
  // and back 4 - 2 = 2.
  const auto box = roomMetrics("box", "room", 0, 10, 8, 4, 1, 0.5, -2, 5);
  EXPECT_EQ(box.dump(),
            R"({"shape":"box","volume_m3":320.0,"surface_m2":304.0,"rt60_s":0.678,"material":"room",)"
            R"("diagonal_m":13.42,"delay_max_s":0.039,"scale_m":5.0,"listener":{"x":1.0,"y":0.5,"z":-2.0},)"
            R"("walls_m":{"right":4.0,"left":6.0,"front":6.0,"back":2.0,"up":1.5,"down":2.5}})");
  // The listener is √(3² + 4²) = 5 m from the centre, leaving 10 - 5 = 5 m to the shell. Volume
  // over surface is r/3, so 10.733 s corresponds to an absorption of 0.05.
  const auto sphere = roomMetrics("sphere", "hall", 10, 0, 0, 0, 3, 0, 4, 2.5);
  EXPECT_EQ(sphere["volume_m3"], 4188.79);
  EXPECT_EQ(sphere["surface_m2"], 1256.64);
  EXPECT_EQ(sphere["rt60_s"], 10.733);
  EXPECT_EQ(sphere["walls_m"].dump(), R"({"radial":5.0})");
  // Outside the cylinder's radius the wall distance is negative.
  const auto cylinder = roomMetrics("hexagon", "studio", 2, 0, 0, 3, 3, 0, 0, 5);
  EXPECT_EQ(cylinder["walls_m"].dump(), R"({"radial":-1.0,"up":1.5,"down":1.5})");
  // A regular hexagon has the area (3√3/2)·r² = 2.598·r², with r measured to the corners; the
  // result is rounded to two decimals.
  EXPECT_EQ(cylinder["volume_m3"], std::round(2.598076211353316 * 4 * 3 * 100) / 100);
  // An unknown shape has no volume, and its RT60 must come out as a plain 0.
  const auto unknown = roomMetrics("dome", "room", 2, 0, 0, 3, 0, 0, 0, 5);
  EXPECT_EQ(unknown["volume_m3"], 0.0);
  EXPECT_EQ(unknown["rt60_s"], 0.0);
  EXPECT_EQ(unknown["diagonal_m"], 5.0);  // as the cylinder: √(4² + 3²)
  EXPECT_DOUBLE_EQ(roomRT60("outdoor", 320, 304), 0.161 * 320 / (0.95 * 304));
}

// The presets by reverberation time, on cubes of "room" material whose RT60 is
// 0.161·a / 1.5 for a side of a metres.
TEST_F(Room, AutomaticReverbPresetTable) {
  struct Row {
    double rt60;
    const char* preset;
  };
  const Row rows[] = {{0.2, "none"},        {0.3, "smallRoom"},  {0.5, "mediumRoom"}, {1.0, "largeRoom"},
                      {1.5, "mediumHall"}, {2.5, "largeHall"},  {3.5, "cathedral"},   {0.678, "mediumRoom"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.rt60);
    // Solves the cube formula for the side: the absorption of 0.25 times six faces gives the 1.5.
    // An RT60 of 0.5 s needs a side of 0.5·1.5/0.161 = 4.66 m.
    const double side = r.rt60 * 1.5 / 0.161;
    const auto reverb = autoReverbFromRoom("box", "room", true, 0, side, side, side);
    ASSERT_TRUE(reverb);
    EXPECT_EQ(reverb->preset, r.preset);
    // The wet mix grows linearly and stops at 0.55 from 3 s on: 0.5 s gives 0.175, while 3.5 s is
    // capped.
    EXPECT_FLOAT_EQ(reverb->wetMix, static_cast<float>(0.1 + 0.45 * std::min(r.rt60 / 3, 1.0)));
  }
  const auto example = autoReverbFromRoom("box", "room", true, 0, 10, 8, 4);
  EXPECT_EQ(example->preset, "mediumRoom");
  EXPECT_NEAR(example->wetMix, 0.20, 0.005);
  // Outdoor absorption is 0.95, so RT60 is 51.52/288.8 = 0.18 s. The result is still present:
  // "none" is a choice, unlike the empty results below.
  EXPECT_EQ(autoReverbFromRoom("box", "outdoor", true, 0, 10, 8, 4)->preset, "none");
  EXPECT_EQ(autoReverbFromRoom("sphere", "hall", true, 10, 0, 0, 0), (TALVENAutoReverb{"cathedral", 0.55f}));
  // No result at all when the third argument is false, the shape is empty or unknown, a box side
  // is zero, or physics is bypassed.
  EXPECT_FALSE(autoReverbFromRoom("box", "room", false, 0, 10, 8, 4));
  EXPECT_FALSE(autoReverbFromRoom("", "room", true, 0, 10, 8, 4));
  EXPECT_FALSE(autoReverbFromRoom("dome", "room", true, 5, 10, 8, 4));
  EXPECT_FALSE(autoReverbFromRoom("box", "room", true, 0, 0, 8, 4));
  physicsBypass = true;
  EXPECT_FALSE(autoReverbFromRoom("box", "room", true, 0, 10, 8, 4));
}

TEST_F(Room, AutomaticReverbLogsOnlyWhenItsChoiceChanges) {
  // The capture starts after this call, so its own message is not counted, and the remembered
  // choice is known whatever earlier tests left behind.
  autoReverbFromRoom("box", "studio", true, 0, 3, 3, 3);  // a different choice before
  LogCapture log;
  autoReverbFromRoom("box", "room", true, 0, 10, 8, 4);
  autoReverbFromRoom("box", "room", true, 0, 10, 8, 4);
  autoReverbFromRoom("box", "carpet", true, 0, 10, 8, 4);  // same absorption, same choice
  autoReverbFromRoom("box", "outdoor", true, 0, 10, 8, 4);
  const double side = 18.63354;  // RT60 1.99999… shows as 2.0
  autoReverbFromRoom("box", "room", true, 0, side, side, side);
  // Five calls give three messages, as the two repeats of mediumRoom stay silent. The volume is
  // cut, not rounded: 18.63354³ is about 6469.7 and shows as 6469.
  EXPECT_EQ(log.messages(), (std::vector<std::string>{
                              "Auto-Hall: V=320 m³ RT60=0.68 s -> mediumRoom @ 0.2",
                              "Auto-Hall: V=320 m³ RT60=0.18 s -> none @ 0.13",
                              "Auto-Hall: V=6469 m³ RT60=2.0 s -> largeHall @ 0.4",
                          }));
}

TEST_F(Room, Containment) {
  struct Row {
    const char* shape;
    float x, y, z;  // scene units; the scale is 2 m per unit
    bool outside;
  };
  // Positions are multiplied by the scale before comparing, and a point exactly on the wall counts
  // as inside: x = 5 is 10 m, half of the 20 m width. For the sphere, (3, 0, 4) lies 5 units or 10
  // m out, just on the radius, and y = 0.1 pushes it over.
  const Row rows[] = {
      {"box", 5, 0, 0, false},       {"box", 5.001f, 0, 0, true},  {"rect", 0, 2, 3.9f, false},
      {"rect", 0, 2.1f, 0, true},    {"sphere", 3, 0, 4, false},   {"sphere", 3, 0.1f, 4, true},
      {"cylinder", 0, 2.4f, 0, true},  // on the axis at 0.6 of the height (4.8 m above the centre)
      {"cylinder", 0, 1, 0, false},  {"hexagon", 3, 0, 4, false},  {"octagon", 3.1f, 0, 4, true},
      {"dome", 0, 0, 5.1f, true},
  };
  // Box sides and radius are set together, so each row needs to change nothing but the shape.
  worldEnabled = true;
  worldScale = 2.0;
  roomWidthM = 20;
  roomHeightM = 8;
  roomDepthM = 16;
  roomRadiusM = 10;
  for (const Row& r : rows) {
    roomShape = r.shape;
    EXPECT_EQ(isOutsideWorld(r.x, r.y, r.z), r.outside) << r.shape << " " << r.x << "," << r.y << "," << r.z;
  }
  // With the world switched off, or with no shape chosen, no position counts as outside, however
  // far away.
  worldEnabled = false;
  EXPECT_FALSE(isOutsideWorld(1e6f, 0, 0));
  worldEnabled = true;
  roomShape.clear();
  EXPECT_FALSE(isOutsideWorld(1e6f, 0, 0));
}

TEST_F(Room, LengthsInTheUsersUnit) {
  struct Row {
    const char* unit;
    double metres;
    const char* text;
  };
  // Decimals follow the size of the converted number, sign ignored: none from 100, one from 10,
  // two from 1, three below. So 1 m in km shows as 0.001. An unknown unit falls back to metres.
  const Row rows[] = {{"m", 12.345, "12.3 m"}, {"cm", 0.5, "50.0 cm"},  {"ft", 3, "9.84 ft"},
                      {"m", 100, "100 m"},     {"m", 0.25, "0.250 m"},  {"furlong", 2.5, "2.50 m"},
                      {"mm", 1.5, "1500 mm"},  {"mi", 1609.344, "1.00 mi"}, {"in", -0.0254, "-1.00 in"},
                      {"km", 1.0, "0.001 km"}, {"yd", 9.144, "10.0 yd"}};
  for (const Row& r : rows) EXPECT_EQ(formatLength(r.unit, r.metres), r.text) << r.unit << " " << r.metres;
}

TEST_F(Room, WorldNodesOfABoxRoom) {
  const TALVENSceneNode world = buildWorldNodes("box", "m", "", true, 0, 10, 8, 4, 2, 0, 1);
  EXPECT_EQ(world.name, "world");
  EXPECT_DOUBLE_EQ(roomExtent, 2.5);  // max(10, 8, 4) / 2 / 2
  // Outline and label; an empty image path adds no floor.
  ASSERT_EQ(world.children.size(), 2u);
  const TALVENSceneNode& outline = world.children[0];
  ASSERT_TRUE(outline.geometry);
  // The shape is ordered width, height, depth in scene units (10/2, 4/2, 8/2), whereas the label
  // text reads width, depth, height in the user's unit.
  EXPECT_EQ(std::get<TALVENBoxShape>(outline.geometry->shape), (TALVENBoxShape{5, 2, 4, 0}));
  const TALVENSceneMaterial& m = outline.geometry->materials.at(0);
  EXPECT_EQ(m.diffuse, (TALVENColor{0.49, 0.36, 1.0, 0.9}));
  EXPECT_EQ(m.emission, (TALVENColor{0.49, 0.36, 1.0, 0.45}));
  EXPECT_EQ(m.lighting, TALVENLighting::constant);
  EXPECT_EQ(m.fillMode, TALVENFillMode::lines);
  EXPECT_TRUE(m.doubleSided);
  const TALVENSceneNode* label = world.find("worldLabel");
  ASSERT_TRUE(label);
  EXPECT_EQ(std::get<TALVENTextShape>(label->geometry->shape).text, "10.0 m × 8.00 m × 4.00 m");
  // Half the height, 4/2/2 = 1, plus a gap of 0.25 above the ceiling.
  EXPECT_EQ(label->position, (TALVENVec3{0, 1.25, 0}));
  EXPECT_EQ(label->scale, (TALVENVec3{0.08, 0.08, 0.08}));
  EXPECT_TRUE(label->billboard);
  EXPECT_TRUE(label->pivotAtBoundsCentre);
  EXPECT_FALSE(world.find("worldFloor"));

  EXPECT_TRUE(buildWorldNodes("", "m", "", true, 1, 1, 1, 1, 1, 0, 1).children.empty());
  // Lengths are divided by the scale, so one this close to zero yields an empty world instead of a
  // huge one.
  EXPECT_TRUE(buildWorldNodes("box", "m", "", true, 1, 1, 1, 1, 1e-4, 0, 1).children.empty());
}

TEST_F(Room, WorldNodesOfRoundRoomsWithAFloor) {
  const std::string folder = testenv::scratchFolder("room");
  const std::string image = folder + "/floor source.png";
  QImage pixels(4, 4, QImage::Format_RGB32);
  pixels.fill(Qt::darkGreen);
  ASSERT_TRUE(pixels.save(QString::fromStdString(image)));

  struct Row {
    const char* shape;
    int segments;
    double extent;  // radius 6 m, height 3 m, scale 3 m per unit
    double floorY, labelY;
  };
  // Floor heights are the bottom of the shape plus 0.002: -6/3 for the sphere, -(3/3)/2 for the
  // others. Labels sit 0.25 above the top.
  const Row rows[] = {{"sphere", 24, 2.0, -2.0 + 0.002, 2.25},
                      {"hexagon", 6, 2.0, -0.5 + 0.002, 0.75},
                      {"octagon", 8, 2.0, -0.5 + 0.002, 0.75},
                      {"circle", 48, 2.0, -0.5 + 0.002, 0.75}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.shape);
    // The last two arguments are the floor's turn in degrees and its opacity; 1.7 must be clamped
    // to 1, as -0.5 is to 0 further down.
    const TALVENSceneNode world = buildWorldNodes(r.shape, "cm", image, true, 6, 0, 0, 3, 3, 90, 1.7);
    EXPECT_DOUBLE_EQ(roomExtent, r.extent);
    const auto& shape = world.children.at(0).geometry->shape;
    if (std::string(r.shape) == "sphere")
      EXPECT_EQ(std::get<TALVENSphereShape>(shape), (TALVENSphereShape{2, 24}));
    else
      EXPECT_EQ(std::get<TALVENCylinderShape>(shape), (TALVENCylinderShape{2, 1, r.segments}));
    const TALVENSceneNode* floor = world.find("worldFloor");
    ASSERT_TRUE(floor);
    const auto& polygon = std::get<TALVENExtrudedShape>(floor->geometry->shape);
    // The sphere's floor is a 48-cornered disc, although its outline has 24 segments.
    const int corners = std::string(r.shape) == "sphere" ? 48 : r.segments;
    ASSERT_EQ(polygon.points.size(), static_cast<size_t>(corners));
    EXPECT_DOUBLE_EQ(polygon.points[0].first, 2.0);
    // A quarter of the way round is 90° where the corners divide by four, giving 2. For the
    // hexagon 6/4 truncates to corner 1 at 60°, giving 2·sin 60° = 1.732.
    EXPECT_NEAR(polygon.points[static_cast<size_t>(corners / 4)].second, corners % 4 == 0 ? 2.0 : 1.732, 1e-3);
    EXPECT_EQ(floor->geometry->materials.at(0).diffuseImage, image);
    EXPECT_TRUE(floor->geometry->materials.at(0).clampToEdge);
    EXPECT_DOUBLE_EQ(floor->position.y, r.floorY);
    EXPECT_NEAR(floor->eulerAngles.y, M_PI / 2, 1e-12);
    EXPECT_EQ(floor->opacity, 1.0);
    EXPECT_EQ(floor->renderingOrder, -10);
    const TALVENSceneNode* front = world.find("worldFront");
    ASSERT_TRUE(front);
    EXPECT_EQ(std::get<TALVENConeShape>(front->geometry->shape), (TALVENConeShape{0, 0.06, 0.16}));
    // The marker stands at the +z edge, the same front that roomMetrics measures to.
    EXPECT_DOUBLE_EQ(front->position.z, 2.0);
    EXPECT_DOUBLE_EQ(world.find("worldLabel")->position.y, r.labelY);
  }
  const TALVENSceneNode box = buildWorldNodes("rect", "m", image, false, 0, 6, 9, 3, 3, 0, -0.5);
  EXPECT_EQ(std::get<TALVENPlaneShape>(box.find("worldFloor")->geometry->shape), (TALVENPlaneShape{2, 3}));
  EXPECT_EQ(box.find("worldFloor")->opacity, 0.0);
  EXPECT_DOUBLE_EQ(box.find("worldFront")->position.z, 1.5);
  EXPECT_FALSE(box.find("worldLabel"));

  // A file that is no image leaves floor and marker out, with a warning.
  testenv::run("printf 'no image' > '" + folder + "/broken.png'");
  LogCapture log;
  const TALVENSceneNode bare = buildWorldNodes("box", "m", folder + "/broken.png", true, 0, 6, 9, 3, 3, 0, 1);
  // The warning carries the file name without its folder.
  EXPECT_EQ(log.messages(), std::vector<std::string>{"Bodenbild nicht ladbar: broken.png"});
  EXPECT_FALSE(bare.find("worldFloor"));
  EXPECT_FALSE(bare.find("worldFront"));
}

TEST_F(Room, FloorImageCopy) {
  const std::string folder = testenv::scratchFolder("floor");
  const std::string project = folder + "/My Project";
  testenv::run("printf 'first' > '" + folder + "/Tiles.JPG' && printf 'second' > '" + folder +
               "/tiles2.jpg' && printf 'plain' > '" + folder + "/plainfloor'");
  // A file that cannot be opened reads as a visible marker, so it cannot pass for an empty one.
  const auto read = [](const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("<missing>");
  };
  LogCapture log;
  // The project folder does not exist yet, so the copy has to create it along with "world". The
  // extension is kept but lowercased.
  EXPECT_EQ(copyFloorImage(folder + "/Tiles.JPG", project), "floor.jpg");
  EXPECT_EQ(read(project + "/world/floor.jpg"), "first");
  // Replacing it puts the old floor in the Trash (the project lies outside the
  // application's folders).
  EXPECT_EQ(copyFloorImage(folder + "/tiles2.jpg", project), "floor.jpg");
  EXPECT_EQ(read(project + "/world/floor.jpg"), "second");
  const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files");
  // The wildcard allows for a trashed file renamed to avoid a name clash.
  EXPECT_FALSE(QDir(trash).entryList({QStringLiteral("floor*.jpg")}, QDir::Files).isEmpty());
  // Picking the project's own floor file again keeps it.
  EXPECT_EQ(copyFloorImage(project + "/world/floor.jpg", project), "floor.jpg");
  EXPECT_EQ(read(project + "/world/floor.jpg"), "second");
  // A source without an extension is stored as png.
  EXPECT_EQ(copyFloorImage(folder + "/plainfloor", project), "floor.png");
  EXPECT_FALSE(copyFloorImage(folder + "/missing.png", project));
  const auto lines = log.startingWith("Bodenbild");
  // One line per call, including the one that picked the project's own file and the one that
  // failed.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Bodenbild kopiert: floor.jpg");
  EXPECT_EQ(lines[3], "Bodenbild kopiert: floor.png");
  EXPECT_EQ(lines[4].rfind("Bodenbild kopieren fehlgeschlagen: ", 0), 0u);
}

}  // namespace

namespace {

TEST_F(Room, FloorImageCopyThatCannotBeWrittenKeepsTheOldFloor) {
  const std::string folder = testenv::scratchFolder("floor-readonly");
  const std::string project = folder + "/Project";
  testenv::run("printf 'old' > '" + folder + "/a.png' && printf 'new' > '" + folder + "/b.png'");
  ASSERT_EQ(copyFloorImage(folder + "/a.png", project), "floor.png");
  // Without write permission on the folder, entries can be neither created, renamed nor removed in
  // it.
  testenv::run("chmod 555 '" + project + "/world'");
  LogCapture log;
  {
    PermissionChecks asUser;
    // EXPECT rather than ASSERT, so that a failure still reaches the chmod that makes the folder
    // writable again.
    EXPECT_FALSE(copyFloorImage(folder + "/b.png", project));
  }
  testenv::run("chmod 755 '" + project + "/world'");
  QFile floor(QString::fromStdString(project + "/world/floor.png"));
  ASSERT_TRUE(floor.open(QIODevice::ReadOnly));
  EXPECT_EQ(floor.readAll(), "old");
  // Hidden files are counted too, so a leftover temporary copy would show up as a second entry.
  EXPECT_EQ(QDir(QString::fromStdString(project + "/world")).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

}  // namespace

}  // namespace room_test
