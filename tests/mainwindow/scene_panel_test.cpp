// The create workspace's 3D panel: the handlers a stand-in view drives with
// picks, drags, releases and double clicks; the camera and layer controls and
// the error chip under real clicks and keys; the caption and the start page.
#include "app/headless_scene.h"
#include "app/layer_stepper.h"
#include "core/player_state.h"
#include "mainwindow/create_start_page.h"
#include "mainwindow/error_chip.h"
#include "mainwindow/main_scene_panel.h"
#include "mainwindow/object_sync.h"
#include "mainwindow/scene_panel_buttons.h"
#include "mainwindow/tab_bar.h"
#include "mixer/physics_settings.h"
#include "content_fixture.h"
#include "support/float_wav.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <map>

namespace scene_panel_test {
namespace {

// Stands in for the OpenGL view: keeps the handlers it was given, so a test
// calls them as the view does for a pick, a drag, a release or a double click.
class FakeSceneView : public ShellSceneView {
 public:
  FakeSceneView(const TALVENSceneViewProps& given, QWidget* parent) : ShellSceneView(parent), props(given) {}
  // The whole set is replaced, handlers included. Tests therefore call through props each time and
  // keep no handler of their own.
  void updateView(const TALVENSceneViewProps& next) override { props = next; }
  TALVENSceneViewProps props;
};

// Takes the place of the camera's holder in the global slot. It keeps the zoom factors in the
// order they arrive and reports no point of view.
class RecordingHolder : public ShellViewHolder {
 public:
  void zoom(double factor) override { factors.push_back(factor); }
  std::optional<TALVENPosition> pointOfView() const override { return std::nullopt; }
  std::vector<double> factors;
};

EditTrack object(const std::string& id, int64_t number, TALVENPosition at, const std::string& mode = "off") {
  EditTrack t;
  t.id = id;
  t.type = "spatial_object";
  t.number = number;
  t.name = id;
  t.x = at.x, t.y = at.y, t.z = at.z;
  t.automationMode = mode;
  return t;
}

class ScenePanel : public ContentFixture {
 protected:
  void SetUp() override {
    ContentFixture::SetUp();
    // Keeps just the last position per id, so tests can tell where an object ended up but not how
    // often it was sent.
    engineSetPositionHook.fill([this](const std::string& id, float x, float y, float z) { engine[id] = {x, y, z}; });
    // A 4 m cube at one metre per scene unit, so 3 m out is outside.
    worldEnabled = true;
    worldScale = 1.0;
    roomShape = "box";
    roomWidthM = roomDepthM = roomHeightM = 4.0;
    // The slot is global and holds a plain pointer to a member of this fixture, so TearDown has to
    // empty it before the fixture goes.
    sceneViewSlot.holder = &holder;
    // The panel inside the main view is part of the create workspace; on another tab it would be
    // hidden and the visibility checks would fail.
    selectTab(state(), TALVENMainTab::create);
  }
  // The panel goes first because it was built on the view and works with the fixture's objects.
  // The slot, the hook and the room values are global and would otherwise carry over into the next
  // test.
  void TearDown() override {
    panel.reset();
    sceneViewSlot.holder = nullptr;
    engineSetPositionHook.clear();
    transportTime = 0.0;
    worldEnabled = false;
    worldScale = 5.0;
    roomShape.clear();
    ContentFixture::TearDown();
  }
  // Records each selection the project reports. Tests clear the list after their setup, so that it
  // holds just what the tested action caused.
  EditProjectContext editContext() override {
    EditProjectContext context = makeDetachedEditContext();
    context.callbacks.selectionChanged.fill([this](const std::string& id) { reported.push_back(id); });
    return context;
  }
  // A panel of its own over the fixture's view, with the stand-in view.
  void makePanel() {
    panel = std::make_unique<MainScenePanel>(
        *view, [this](ShellScene&, const TALVENSceneViewProps& props, QWidget* parent) {
          // The raw pointer is for the test's use only. It is valid as long as the panel lives, so
          // whoever replaces the panel must clear it as well.
          fake = new FakeSceneView(props, parent);
          return fake;
        });
    panel->resize(700, 420);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    ASSERT_NE(fake, nullptr);
  }
  // The panel inside the fixture's main view: no view factory offscreen.
  MainScenePanel& shownPanel() { return *view->findChild<MainScenePanel*>(); }
  // The cast is unchecked and relies on the fixture giving the model a headless scene.
  HeadlessScene& scene() { return static_cast<HeadlessScene&>(model->talven()); }
  // Looks the track up anew on each call, as an edit may replace the list and leave an older
  // reference dangling. An unknown id throws, which ends the test instead of handing back a wrong
  // track.
  const EditTrack& track(const std::string& id) {
    for (const EditTrack& t : edit->tracks())
      if (t.id == id) return t;
    throw std::runtime_error("no track " + id);
  }
  static QStringList labels(const EditEmptyState& page) {
    QStringList names;
    for (QPushButton* button : page.shownButtons()) names << button->objectName();
    return names;
  }

  std::unique_ptr<MainScenePanel> panel;
  FakeSceneView* fake = nullptr;
  RecordingHolder holder;
  std::vector<std::string> reported;
  std::map<std::string, TALVENPosition> engine;
};

// Comparing the whole list shows that the pick was reported exactly once, and with the new id.
TEST_F(ScenePanel, APickSelectsAndReportsTheValueTheProjectHolds) {
  edit->setTracks({object("a", 1, {0, 0, 0}), object("b", 2, {1, 0, 0})});
  makePanel();
  EXPECT_TRUE(fake->props.editMode);
  reported.clear();
  fake->props.onPick("b");
  EXPECT_EQ(edit->selectedID(), "b");
  EXPECT_EQ(reported, std::vector<std::string>{"b"});
}

TEST_F(ScenePanel, AMoveWhileStoppedSetsTheMirroredPositionAndFollowsItEverywhere) {
  edit->setTracks({object("a", 1, {0, 0, 0})});
  // Puts the ball into both scenes first; the outside mark and the ball position checked below
  // need one to exist.
  syncObjectsToScenes(*edit, model->talven(), hub.space());
  makePanel();
  const struct {
    const char* name;
    float sceneX;
    bool outside;
  } cases[] = {{"out of the room", -3.0f, true}, {"back inside", -1.0f, false}};
  // The view reports scene coordinates, whose x is mirrored. Scene x -3 becomes project x 3, past
  // the wall at 2 m, so the ball is marked; scene x -1 becomes 1 and the mark goes again. Track,
  // engine and the hub's scene all get the project position.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake->props.onMove("a", c.sceneX, 0.5f, -1.0f);
    const TALVENPosition p{-c.sceneX, 0.5f, -1.0f};
    EXPECT_EQ((TALVENPosition{track("a").x, track("a").y, track("a").z}), p);
    EXPECT_EQ(engine.at("a"), p);
    EXPECT_EQ(scene().objects.at("a")->outside, c.outside);
    EXPECT_EQ(hub.scene.balls.at("a").position, p);
  }
}

// With "off" the drag changes the stored position, with "read" it changes neither position nor
// lane, and with "touch" it writes to the lane. The move at 1.00 s only starts the timing, the one
// at 1.05 s comes too early, and 1.10 s is past the 0.09 s gap, which leaves one point.
TEST_F(ScenePanel, AMoveWhilePlayingGoesByTheAutomationModeAtTheTransportTime) {
  const struct {
    const char* mode;
    bool stored;       // the track's position follows the drag
    size_t lanePoints;  // x lane after moves at 1.00, 1.05 and 1.10 s
  } cases[] = {{"off", true, 0}, {"read", false, 0}, {"touch", false, 1}};
  model->setIsPlaying(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    edit->setTracks({object("a", 1, {0, 0, 0}, c.mode)});
    // A fresh panel for each mode keeps the sampling times of the previous drag out of this one.
    // Clearing the pointer lets makePanel's check prove that a new view was made.
    panel.reset();
    fake = nullptr;
    makePanel();
    // No row can expect 99, so the check below fails if the sample at 1.05 s was never taken.
    size_t pointsAt105 = 99;
    for (double t : {1.00, 1.05, 1.10}) {
      transportTime = t;
      fake->props.onMove("a", -1.0f, 0.25f, 0.5f);
      // The exact comparison holds because t is a copy of the same literal.
      if (t == 1.05) pointsAt105 = track("a").laneX.size();
    }
    // Read before the release, so it is the moves themselves that must have stored the position.
    // Scene x -1 is project x 1.
    EXPECT_EQ(track("a").x == 1.0f, c.stored);
    fake->props.onRelease("a");
    EXPECT_EQ(pointsAt105, 0u);  // less than 0.09 s after the first sample
    EXPECT_EQ(track("a").laneX.size(), c.lanePoints);
    if (c.lanePoints) {
      EXPECT_DOUBLE_EQ(track("a").laneX.front().time, 1.10);
    }
    // The engine follows the drag in all three modes, also where neither the track nor its lane
    // keeps the position.
    EXPECT_EQ(engine.at("a"), (TALVENPosition{1.0f, 0.25f, 0.5f}));
  }
  model->setIsPlaying(false);
}

TEST_F(ScenePanel, AKeyframeRequestSelectsAndWritesThePositionAtTheMarker) {
  edit->setTracks({object("a", 1, {1.5f, 0.5f, -2.0f}), object("b", 2, {0, 0, 0})});
  edit->setMarkerTime(3.3);  // lane points sit on tenths of a second
  makePanel();
  reported.clear();
  fake->props.onSetKeyframe("a");
  EXPECT_EQ(edit->selectedID(), "a");
  EXPECT_EQ(reported, std::vector<std::string>{"a"});
  // The lanes are looked up after the request, since it changes the track. The x lane holds 1.5 as
  // the track does: a keyframe takes the project position, with no mirroring.
  const std::pair<const Lane*, float> lanes[] = {
      {&track("a").laneX, 1.5f}, {&track("a").laneY, 0.5f}, {&track("a").laneZ, -2.0f}};
  for (const auto& [lane, value] : lanes) {
    ASSERT_EQ(lane->size(), 1u);
    EXPECT_DOUBLE_EQ(lane->front().time, 3.3);
    EXPECT_FLOAT_EQ(lane->front().value, value);
  }
  EXPECT_TRUE(track("b").laneX.empty());
}

TEST_F(ScenePanel, ZoomButtonsReachTheHolderOnlyWithAView) {
  for (const char* symbol : {"plus.magnifyingglass", "minus.magnifyingglass"})
    QTest::mouseClick(shownPanel().button(QLatin1String(symbol)), Qt::LeftButton);
  // The holder is in its slot already, so the empty list shows that the missing view is what keeps
  // the clicks from it.
  EXPECT_EQ(shownPanel().sceneView(), nullptr);
  EXPECT_TRUE(holder.factors.empty());
  makePanel();
  for (const char* symbol : {"plus.magnifyingglass", "minus.magnifyingglass"})
    QTest::mouseClick(panel->button(QLatin1String(symbol)), Qt::LeftButton);
  // Zooming in sends 0.8 and zooming out 1.25. Their product is 1, so one click on each brings the
  // camera back to where it was.
  EXPECT_EQ(holder.factors, (std::vector<double>{0.8, 1.25}));
}

// Each row ties a button to its getter in the state and its flag in the scene. The first click
// must turn all three off together, and the second must bring the layer back.
TEST_F(ScenePanel, LayerTogglesReachTheSceneOnlyWhenPressed) {
  const struct {
    const char* symbol;
    bool (StudioContentState::*state)() const;
    bool HeadlessScene::*scene;
  } cases[] = {{"circle.fill", &StudioContentState::objectsOn, &HeadlessScene::objectsVisible},
               {"point.3.connected.trianglepath.dotted", &StudioContentState::pathsOn, &HeadlessScene::pathsVisible},
               {"wind", &StudioContentState::trailsOn, &HeadlessScene::trailsVisible}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.symbol);
    ScenePanelButton* toggle = shownPanel().button(QLatin1String(c.symbol));
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->isOn());
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE((state().*c.state)());
    EXPECT_FALSE(scene().*c.scene);
    EXPECT_FALSE(toggle->isOn());
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(scene().*c.scene);
  }
  // A state changed elsewhere shows on the toggle but leaves the scene alone.
  state().setObjectsOn(false);
  EXPECT_FALSE(shownPanel().button(QStringLiteral("circle.fill"))->isOn());
  // Only a press passes the value on to the scene. Code that sets the state directly has to update
  // the scene itself.
  EXPECT_TRUE(scene().objectsVisible);
}

TEST_F(ScenePanel, TheWorldGridStepsRoundAndIsStored) {
  // The stored step is read back with jq, outside the program, so the test needs that tool
  // installed.
  ASSERT_TRUE(testenv::toolInstalled("jq"));
  TALVENPrefs& prefs = TALVENPrefs::shared();
  prefs.setWorldStepMain(2);
  TALVENLayerStepper* stepper = shownPanel().worldStepper();
  // Starting from 2, the steps run up to 4 and wrap to 0. Each step is a quarter of the opacity,
  // so 3 gives 0.75, and step 0 also hides the grid.
  const int expected[] = {3, 4, 0, 1, 2};
  for (int step : expected) {
    SCOPED_TRACE(step);
    QTest::mouseClick(stepper, Qt::LeftButton);
    EXPECT_EQ(prefs.worldStepMain(), step);
    EXPECT_DOUBLE_EQ(scene().worldOpacity, step * 0.25);
    EXPECT_EQ(scene().worldHidden, step == 0);
    std::string stored;
    // The file is read straight after the click, so the step must already be written by then and
    // not saved later.
    ASSERT_EQ(testenv::run("jq -r .world_step_main \"" + TALVENPrefs::fileURL().toStdString() + "\"", &stored), 0);
    EXPECT_EQ(stored, std::to_string(step) + "\n");
  }
  EXPECT_EQ(stepper->toolTip(), localized(QStringLiteral("world_grid")) + QStringLiteral("  50 %"));
  // Qt runs a window's shortcuts only while that window is active.
  view->activateWindow();
  QTest::keyClick(view.get(), Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(prefs.worldStepMain(), 3);
  // The preferences are shared and stored, so the step must not stay at 3 for whatever runs next.
  prefs.setWorldStepMain(0);
}

TEST_F(ScenePanel, AClickOnTheErrorChipClearsItUntilTheNextError) {
  ErrorChip* chip = shownPanel().errorChip();
  EXPECT_FALSE(chip->isVisible());
  edit->fail("export_failed");
  ASSERT_TRUE(chip->isVisible());
  EXPECT_EQ(chip->text(), *edit->lastError());  // as stored
  // QRect's bottom is the last row inside the rectangle, one less than top plus height. The extra
  // 1 therefore belongs to a margin of 14.
  EXPECT_EQ(chip->geometry().bottom(), shownPanel().height() - 14 - 1);
  QTest::mouseClick(chip, Qt::LeftButton);
  // The click clears the error in the project, not just the chip; the chip hides because there is
  // no error left to show.
  EXPECT_FALSE(edit->lastError());
  EXPECT_FALSE(chip->isVisible());
  edit->fail("open_failed");
  EXPECT_TRUE(chip->isVisible());
  EXPECT_EQ(chip->text(), *edit->lastError());
}

TEST_F(ScenePanel, TheRestoreButtonShowsWhileTheSessionHoldsAManifest) {
  EditEmptyState* page = shownPanel().startPage();
  ASSERT_TRUE(page->isVisible());
  const QString manifest = QDir(edit->projectDir()).filePath(QStringLiteral("manifest.json"));
  // An empty file is enough: the button depends on the manifest being there, not on what it holds.
  QFile file(manifest);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  // The page looks for the manifest when it paints. repaint does that at once, where update would
  // wait for the event loop.
  page->repaint();
  EXPECT_EQ(labels(*page), (QStringList{"add_audio", "open_tlv", "restore_session", "new_project"}));
  ASSERT_TRUE(QFile::remove(manifest));
  EXPECT_EQ(labels(*page).size(), 4);  // nothing watches the folder
  page->repaint();
  EXPECT_EQ(labels(*page), (QStringList{"add_audio", "open_tlv", "new_project"}));
}

TEST_F(ScenePanel, ARestoreThatWorksShowsTheCaptionAndTheObjects) {
  EditEmptyState* page = shownPanel().startPage();
  // A session folder holding a project of one object; nothing on screen yet.
  testenv::writeFloatWav((edit->projectDir() + QStringLiteral("/tracks/a.wav")).toStdString(),
                         {std::vector<float>(4800, 0.25f)});
  EditTrack a = object("a", 1, {1, 0, 0});
  a.filename = "a.wav";
  a.duration = 0.1;
  edit->setTracks({a});
  // The files must be written while the track is still in the project. Emptying the list
  // afterwards leaves them on disk, and that is all the restore has to work from.
  ASSERT_TRUE(edit->writeJSONs());
  edit->setTracks({});
  // Without this a ball left in the scene could pass for one the restore had made.
  scene().clear();
  page->repaint();
  auto restore = [&] {
    QPushButton* button = page->findChild<QPushButton*>(QStringLiteral("restore_session"));
    ASSERT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
  };
  restore();
  EXPECT_EQ(edit->tracks().size(), 1u);
  EXPECT_TRUE(shownPanel().caption()->isVisible());
  EXPECT_FALSE(page->isVisible());
  EXPECT_TRUE(scene().objects.contains("a"));

  // A session whose track list is gone does not restore: the page stays.
  edit->setTracks({});
  // Only the track list goes and the manifest stays, so the button is still offered and the
  // restore fails after the click.
  QFile::remove(QDir(edit->projectDir()).filePath(QStringLiteral("spatial.json")));
  page->repaint();
  restore();
  EXPECT_TRUE(edit->tracks().empty());
  EXPECT_TRUE(page->isVisible());
  EXPECT_FALSE(shownPanel().caption()->isVisible());
}

// The page and the caption swap as soon as the track list changes, with no event loop run in
// between.
TEST_F(ScenePanel, TheFirstTrackBringsTheCaptionAndTheLastOneGoneTheStartPage) {
  MainScenePanel& shown = shownPanel();
  EXPECT_TRUE(shown.startPage()->isVisible());
  edit->setTracks({object("a", 1, {0, 0, 0})});
  EXPECT_TRUE(shown.caption()->isVisible());
  EXPECT_FALSE(shown.startPage()->isVisible());
  EXPECT_EQ(shown.caption()->pos(), QPoint(14, 14));
  edit->setTracks({});
  EXPECT_TRUE(shown.startPage()->isVisible());
  EXPECT_FALSE(shown.caption()->isVisible());
}

TEST_F(ScenePanel, TheCaptionNamesTheSpaceInCapitalsAndTheTitleAsItStands) {
  edit->setTracks({object("a", 1, {0, 0, 0})});
  EditWorkspaceCaption* caption = shownPanel().caption();
  const struct {
    const char* language;
    // Only a title with no characters falls back to "untitled". Three spaces count as a title and
    // are shown as they are, without trimming.
    std::string title;
    QString shown;  // empty: the text of "untitled"
  } cases[] = {{"en", "", {}}, {"en", "   ", QStringLiteral("   ")}, {"de", "Nachtfahrt", QStringLiteral("Nachtfahrt")},
               {"de", "", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language + (" '" + c.title + "'"));
    // The language changes while the window is hidden, so the caption has to be right once it is
    // shown again.
    view->hide();
    TALVENLang::shared().setLanguage(QLatin1String(c.language));
    view->show();
    edit->setTitle(c.title);
    const QString space = caption->line(0)->text();
    // Guards the two comparisons below, which an empty text would pass if the translation were
    // empty too.
    EXPECT_FALSE(space.isEmpty());
    EXPECT_EQ(space, localized(QStringLiteral("space")).toUpper());
    EXPECT_EQ(space, space.toUpper());
    EXPECT_EQ(caption->line(1)->text(), c.shown.isEmpty() ? localized(QStringLiteral("untitled")) : c.shown);
    EXPECT_EQ(caption->line(2)->text(), localized(QStringLiteral("edit_drag_hint")));
  }
}

}  // namespace

}  // namespace scene_panel_test
