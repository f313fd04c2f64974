/*
 * Drives the inspector's motion section through real mouse clicks and typed text, then checks the
 * stored track, the live paths, the scene's preview and the recorded pushes. A test builds a
 * fixture from one track, opens the inspector on it, acts on widgets found by object name, and
 * lets the view settle before looking again. The table of section entries is shared by the whole
 * process, so each test that fills it also empties it at the end.
 */
#include "app/editable_slider_row.h"
#include "app/headless_scene.h"
#include "inspector/inspector_fixture.h"
#include "inspector/inspector_rows.h"
#include "motion/motion_section.h"
#include "motion/pattern_cell.h"
#include "motion/pattern_grid_view.h"
#include "motion/wobble_section.h"
#include "project/live_paths.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace motion_section_test {
namespace {

// An inspector whose table holds the motion section, its start position given by the test.
struct MotionFixture : InspectorFixture {
  // The lambda reads the start member at the moment of the call, so a test can change the start
  // after the inspector is open. It holds this fixture's address, which ties the entry to the
  // fixture's lifetime.
  explicit MotionFixture(EditTrack track) : InspectorFixture({std::move(track)}) {
    setMotionSectionEntries({motionSectionEntry({.startPosition = [this](const EditTrack&, double) { return start; }})});
  }
  // Empties the shared table, or it would keep a lambda pointing at a destroyed fixture.
  ~MotionFixture() { setMotionSectionEntries({}); }

  EditInspectorView& open() { return InspectorFixture::open(project.at(0).id); }
  const EditTrack& track() { return project.at(0); }
  TALVENLivePaths& paths() { return *project.p().context().livePaths; }
  HeadlessScene& scene() { return dynamic_cast<HeadlessScene&>(model.talven()); }
  QWidget* content() { return view->body()->findChild<QWidget*>(QStringLiteral("motionContent")); }
  // Gives null both for a widget that doesn't exist and for one that is hidden, so tests can't
  // tell the two apart. The inspector must be open first, because the content widget is used
  // without a null check.
  template <typename T = QWidget>
  T* shown(const char* name) {
    T* found = content()->findChild<T*>(QLatin1String(name));
    return found && found->isVisible() ? found : nullptr;
  }
  // A failed ASSERT here leaves only this helper; the calling test runs on. The widget is looked
  // up anew on each call, so no pointer from before an earlier click is reused.
  void click(const char* name) {
    QAbstractButton* button = shown<QAbstractButton>(name);
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
  }
  void chooseSource(const char* tag) {
    InspectorSegments* segments = shown<InspectorSegments>("motionSource");
    ASSERT_NE(segments, nullptr);
    QTest::mouseClick(segments->segment(QLatin1String(tag)), Qt::LeftButton);
    settle();
  }

  // Empty means the motion has no start position, and a snap then changes nothing.
  std::optional<TALVENPosition> start;
};

// The id "o" is fixed because the tests use it as the key for live paths and expect it in the
// pushes.
EditTrack movingTrack(const char* motionBy, bool on = true) {
  EditTrack t = makeTrack("o", "obj", "spatial_object");
  t.patternOn = on;
  t.motionBy = motionBy;
  return t;
}

TALVENPath twoNodePath() {
  TALVENPath path;
  path.nodes.resize(2);
  path.nodes[1].x = 1;
  return path;
}

}  // namespace

TEST(MotionSection, OffShowsTheNoteUntilTheDotSwitchesItOn) {
  MotionFixture f(movingTrack("path", false));
  f.open();
  ASSERT_NE(f.shown<QLabel>("motionOff"), nullptr);
  EXPECT_EQ(f.shown<QLabel>("motionOff")->text(), QStringLiteral("Motion is off. Switch it on with the dot."));
  EXPECT_EQ(f.shown("motionSource"), nullptr);
  QTest::mouseClick(f.section("motion")->dotButton(), Qt::LeftButton);
  f.settle();
  EXPECT_TRUE(f.track().patternOn);
  EXPECT_EQ(f.shown("motionOff"), nullptr);
  ASSERT_NE(f.shown<InspectorSegments>("motionSource"), nullptr);
  EXPECT_EQ(f.shown<InspectorSegments>("motionSource")->shownTag(), QStringLiteral("path"));
}

TEST(MotionSection, LeavingPathDropsTheLivePathAndSnapAndFitFollowTheSource) {
  MotionFixture f(movingTrack("path"));
  f.paths().setPath("o", twoNodePath());
  f.open();
  EXPECT_NE(f.shown("livePathTime"), nullptr);  // the path rows show the live path
  f.chooseSource("pattern");
  EXPECT_EQ(f.track().motionBy, "pattern");
  EXPECT_EQ(f.paths().map().count("o"), 0u);
  EXPECT_EQ(f.shown("livePathPicker"), nullptr);
  // Going back to the path source doesn't restore the dropped path: the map stays empty and the
  // picker reads "No path".
  f.chooseSource("path");
  EXPECT_EQ(f.track().motionBy, "path");
  EXPECT_EQ(f.paths().map().count("o"), 0u);
  ASSERT_NE(f.shown<QComboBox>("livePathPicker"), nullptr);
  EXPECT_EQ(f.shown<QComboBox>("livePathPicker")->currentText(), QStringLiteral("No path"));
  EXPECT_EQ(f.shown("livePathTime"), nullptr);
  // Snap and fit: hidden only while the track follows its automation.
  for (const char* source : {"automation", "none", "pattern", "path"}) {
    SCOPED_TRACE(source);
    // One fixture runs through all four sources, so the buttons must vanish on the first step,
    // automation, and come back on the second.
    f.chooseSource(source);
    const bool expected = std::string(source) != "automation";
    EXPECT_EQ(f.shown("snapToStart") != nullptr, expected);
    EXPECT_EQ(f.shown("fitToClip") != nullptr, expected);
  }
}

TEST(MotionSection, FitToClipMakesOneCycleLastTheClip) {
  struct Case {
    double duration, trimStart, trimEnd;
    std::optional<double> loop;
  };
  // A clip of 30 trimmed by 2 and 20 stores a loop of 18 seconds and switches the tempo source to
  // seconds. With 2.05 less 2, or a trim longer than the clip, there is no loop, so the source
  // stays "stage" and the loop stays 4.
  const Case cases[] = {{30, 2, 0, 28}, {30, 2, 20, 18}, {2.05, 2, 0, std::nullopt}, {1, 2, 0, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.duration);
    EditTrack t = movingTrack("none");
    t.duration = c.duration;
    t.trimStart = c.trimStart;
    t.trimEnd = c.trimEnd;
    t.bpmSource = "stage";
    t.loopSeconds = 4;
    MotionFixture f(t);
    f.open();
    f.click("fitToClip");
    EXPECT_EQ(f.track().bpmSource, c.loop ? "seconds" : "stage");
    EXPECT_DOUBLE_EQ(f.track().loopSeconds, c.loop.value_or(4));
  }
  // By path the live path is stretched; the project stays as it was.
  EditTrack t = movingTrack("path");
  t.duration = 30;
  t.trimStart = 2;
  // The fixture gets a copy, so t still holds the values from before the click for the last
  // comparison.
  MotionFixture f(t);
  f.paths().setPath("o", twoNodePath());
  f.open();
  f.click("fitToClip");
  const TALVENPath& fitted = f.paths().map().at("o");
  // The length is worked out from the fitted loop, the nodes and the stage tempo, hence the small
  // tolerance around 30 - 2 = 28.
  EXPECT_NEAR(TALVENPath::duration(fitted.loop, fitted.nodes, f.project.p().stageBPM()), 28, 1e-9);
  EXPECT_EQ(f.track().bpmSource, t.bpmSource);
}

TEST(MotionSection, TempoControlsStoreRoundedValues) {
  struct Case {
    const char* source;
    const char* control;
    const char* typed;
    double EditTrack::*field;
    double stored;
  };
  // Own tempo is stored whole and at most 240, so 97.6 becomes 98 and 500 becomes 240. Seconds are
  // stored in tenths and at least 0.5, so 3.14 becomes 3.1 and 0.1 becomes 0.5. The member pointer
  // lets one loop check both fields.
  const Case cases[] = {{"own", "ownBPM", "97.6", &EditTrack::ownBPM, 98},
                        {"own", "ownBPM", "500", &EditTrack::ownBPM, 240},
                        {"seconds", "loopSeconds", "3.14", &EditTrack::loopSeconds, 3.1},
                        {"seconds", "loopSeconds", "0.1", &EditTrack::loopSeconds, 0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    MotionFixture f(movingTrack("pattern"));
    f.open();
    // The source is chosen first and the row looked up only after settling, as the visible tempo
    // control depends on the source.
    QTest::mouseClick(f.shown<InspectorSegments>("tempoSource")->segment(QLatin1String(c.source)), Qt::LeftButton);
    f.settle();
    EXPECT_EQ(f.track().bpmSource, c.source);
    auto* row = f.shown<EditableSliderRow>(c.control);
    ASSERT_NE(row, nullptr);
    typeInto(row->field(), QLatin1String(c.typed));
    EXPECT_DOUBLE_EQ(f.track().*c.field, c.stored);
  }
  MotionFixture f(movingTrack("pattern"));
  f.project.p().setStageBPM(127.6);
  f.open();
  ASSERT_NE(f.shown<QLabel>("stageTempo"), nullptr);
  EXPECT_EQ(f.shown<QLabel>("stageTempo")->text(), QStringLiteral("Stage tempo: 128 BPM"));
  // Nothing settles between this change and the next check, so the label has to follow the stage
  // tempo at once.
  f.project.p().setStageBPM(90.2);
  EXPECT_EQ(f.shown<QLabel>("stageTempo")->text(), QStringLiteral("Stage tempo: 90 BPM"));
}

TEST(MotionSection, ResetPutsBackTheCircleAndKeepsSourceAndTempo) {
  EditTrack t = movingTrack("path");
  t.patternID = "spiral";
  t.patternParams.radius = 0.3f;
  t.patternParams.tiltX = 40;
  t.patternBeats = 8;
  t.bpmSource = "own";
  t.ownBPM = 90;
  MotionFixture f(t);
  // Starts a preview beforehand, so that finding none after the reset shows that the reset ended
  // it.
  f.scene().showPreview("spiral", t.patternParams);
  f.open();
  QTest::mouseClick(f.section("motion")->resetButton(), Qt::LeftButton);
  EXPECT_EQ(f.track().patternID, "circle");
  EXPECT_EQ(f.track().patternParams, PatternParams{});
  EXPECT_FLOAT_EQ(f.track().patternParams.radius, 0.7f);
  EXPECT_DOUBLE_EQ(f.track().patternBeats, 4);
  EXPECT_EQ(f.track().motionBy, "path");
  EXPECT_EQ(f.track().bpmSource, "own");
  EXPECT_DOUBLE_EQ(f.track().ownBPM, 90);
  EXPECT_TRUE(f.track().patternOn);
  EXPECT_FALSE(f.scene().previewRunning);
  EXPECT_TRUE(f.pushes.empty());
}

TEST(MotionSection, SnapPlacesTheObjectWhereItsMotionStarts) {
  MotionFixture f(movingTrack("pattern"));
  f.open();
  f.click("snapToStart");  // no start: nothing moves, nothing is pushed
  EXPECT_TRUE(f.pushes.empty());
  // Set while the inspector is already open; the second click sees it because the start is asked
  // for on each snap. The single push expected below covers both clicks.
  f.start = TALVENPosition{0.1f, 0.2f, -0.3f};
  f.click("snapToStart");
  EXPECT_FLOAT_EQ(f.track().x, 0.1f);
  EXPECT_FLOAT_EQ(f.track().y, 0.2f);
  EXPECT_FLOAT_EQ(f.track().z, -0.3f);
  EXPECT_EQ(f.pushes, std::vector<std::string>{"o"});
}

TEST(MotionSection, ChoosingAPatternStoresItAndPreviewsIt) {
  EditTrack t = movingTrack("pattern");
  t.patternID = "circle";
  t.patternParams.radius = 0.4f;
  t.patternBeats = 6;
  MotionFixture f(t);
  f.open();
  auto* grid = f.shown<PatternGridView>("patternGrid");
  ASSERT_NE(grid, nullptr);
  PatternCell* other = nullptr;
  PatternCell* current = nullptr;
  // The conditional picks which pointer receives the cell, so other ends as the last cell that
  // isn't the circle.
  for (PatternCell* cell : grid->cells()) (cell->id() == "circle" ? current : other) = cell;
  ASSERT_NE(other, nullptr);
  ASSERT_NE(current, nullptr);
  // Copied before the click, so the later checks don't rely on the cell still existing; the grid
  // is fetched again for the second click too.
  const std::string chosen = other->id();
  QTest::mouseClick(other, Qt::LeftButton);
  f.settle();
  EXPECT_EQ(f.track().patternID, chosen);
  // Choosing a pattern changes only its id here: the radius of 0.4 and the 6 beats set above are
  // kept.
  EXPECT_FLOAT_EQ(f.track().patternParams.radius, 0.4f);
  EXPECT_DOUBLE_EQ(f.track().patternBeats, 6);
  EXPECT_TRUE(f.scene().previewRunning);
  // Choosing the current pattern again clears it, and the preview goes.
  for (PatternCell* cell : f.shown<PatternGridView>("patternGrid")->cells())
    if (cell->id() == chosen) QTest::mouseClick(cell, Qt::LeftButton);
  f.settle();
  EXPECT_EQ(f.track().patternID, "");
  EXPECT_FALSE(f.scene().previewRunning);
}

TEST(MotionSection, TheProgramsTableHasMotionAndWobbleBetweenPositionAndPhysics) {
  InspectorFixture f({movingTrack("pattern")});
  // The plain fixture neither fills nor clears the table, so the test does both itself, filling it
  // before the inspector opens.
  setMotionSectionEntries({motionSectionEntry({}), wobbleSectionEntry()});
  f.open("o");
  const std::vector<QString> ordered{"object", "position", "motion", "wobble", "physics", "level"};
  EXPECT_EQ(f.sectionIds(), ordered);
  EXPECT_NE(f.section("motion")->dotButton(), nullptr);
  EXPECT_EQ(f.section("wobble")->dotButton(), nullptr);
  for (const char* id : {"motion", "wobble"}) EXPECT_NE(f.section(id)->resetButton(), nullptr) << id;
  setMotionSectionEntries({});
}

}  // namespace motion_section_test
