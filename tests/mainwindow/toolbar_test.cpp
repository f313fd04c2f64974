// The main toolbar under real clicks: which buttons each tab shows, when they
// are enabled, the symbols of the toggles, the windows they open and the
// camera reset.
#include "mainwindow/main_toolbar.h"
#include "mainwindow/tab_bar.h"
#include "content_fixture.h"

#include <QAction>
#include <QToolButton>

namespace toolbar_test {
namespace {

// Drives the main toolbar through its real buttons and checks which actions are shown and enabled,
// their symbols, and what a click sets off. The fixture swaps two of the content services for
// recorders, so a request for a window ends up as an id in a list and the living view's camera
// reset as a count. Actions are found by object name, and the button that the toolbar made for the
// action takes the click. Other effects are read from the view state and the headless scene.
class Toolbar : public ContentFixture {
 protected:
  StudioContentServices services() override {
    // Starts from the base fixture's services and replaces only the two that the tests observe.
    StudioContentServices s = ContentFixture::services();
    s.openWindow = [this](const QString& id) { opened << id; };
    s.lookThroughSceneCamera = [this] { ++lookedThrough; };
    return s;
  }
  MainToolbar& bar() { return view->toolbar(); }
  QAction* action(const char* name) { return bar().action(QString::fromLatin1(name)); }
  void click(const char* name) {
    auto* button = qobject_cast<QToolButton*>(bar().widgetForAction(action(name)));
    // A failure here ends this helper, not the test that called it. A disabled button is found all
    // the same but ignores the click, so callers have to bring the project into a state that
    // enables it.
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // Keeps the toolbar's order, so comparing with the lists below checks the arrangement as well as
  // the visibility.
  QStringList shown() {
    QStringList names;
    for (QAction* each : bar().actions())
      if (!each->isSeparator() && each->isVisible()) names << each->objectName();
    return names;
  }

  QStringList opened;
  int lookedThrough = 0;
};

const QStringList kWindowGroupAndSingles{"space_monitor", "object_mixer", "main_mixer", "speaker_rig", "settings"};
// stem_split_tools is in neither list, because it stays hidden until the project is a stem split.
const QStringList kProjectGroup{"add_audio",  "package_info", "toggle_timeline", "toggle_3d",
                                "open_tlv",   "save",         "import_hub",      "export_hub",
                                "transport",  "track_sheet",  "reset_view"};

TEST_F(Toolbar, TheProjectGroupShowsOnlyInTheCreateWorkspace) {
  using Mode = StudioContentState::Mode;
  const struct {
    TALVENMainTab tab;
    Mode mode;
    bool projectGroup;
  } cases[] = {{TALVENMainTab::play, Mode::player, false},
               {TALVENMainTab::welcome, Mode::player, false},
               {TALVENMainTab::create, Mode::edit, true},
               {TALVENMainTab::create, Mode::react, true},
               {TALVENMainTab::dj, Mode::player, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.tab));
    selectTab(state(), c.tab);
    // Set after the tab, because choosing a tab sets a mode too: create opens in edit, and the
    // react case would be lost the other way round.
    state().setMode(c.mode);
    EXPECT_EQ(shown(), c.projectGroup ? kProjectGroup + kWindowGroupAndSingles : kWindowGroupAndSingles);
    EXPECT_TRUE(bar().isVisible());
  }
}

TEST_F(Toolbar, EnabledStatesAndSymbolsFollowTheProjectAndTheView) {
  selectTab(state(), TALVENMainTab::create);
  // Without tracks there is nothing to save, export or list; adding two enables all three buttons.
  for (const char* name : {"save", "export_hub", "track_sheet"}) EXPECT_FALSE(action(name)->isEnabled()) << name;
  addTracks(2);
  for (const char* name : {"save", "export_hub", "track_sheet"}) EXPECT_TRUE(action(name)->isEnabled()) << name;
  EXPECT_EQ(MainToolbar::symbolOf(action("toggle_3d")), QStringLiteral("cube.fill"));
  EXPECT_TRUE(action("reset_view")->isEnabled());
  click("toggle_3d");
  EXPECT_FALSE(state().show3D());
  EXPECT_EQ(MainToolbar::symbolOf(action("toggle_3d")), QStringLiteral("cube"));
  // Resetting the view makes sense only while the 3D view is shown, so hiding it disables the
  // button.
  EXPECT_FALSE(action("reset_view")->isEnabled());
  click("toggle_timeline");
  EXPECT_FALSE(state().showTimeline());
  EXPECT_EQ(MainToolbar::symbolOf(action("toggle_timeline")), QStringLiteral("waveform"));
  // The second click turns the timeline back on, which proves that the symbol follows the state in
  // both directions.
  click("toggle_timeline");
  EXPECT_EQ(MainToolbar::symbolOf(action("toggle_timeline")), QStringLiteral("waveform.path"));
  EXPECT_EQ(action("save")->toolTip(), localized(QStringLiteral("save")));
  // Ctrl+S is the File menu's, which triggers this button: one owner, no ambiguity.
  EXPECT_TRUE(action("save")->shortcut().isEmpty());
}

TEST_F(Toolbar, StemSplitToolsShowOnlyForAStemSplitAndHaveNoHelp) {
  EXPECT_FALSE(action("stem_split_tools")->isVisible());
  // This flag alone brings the button up; no tab is chosen in this test.
  edit->setIsStemSplit(true);
  EXPECT_TRUE(action("stem_split_tools")->isVisible());
  EXPECT_TRUE(action("stem_split_tools")->toolTip().isEmpty());
  click("stem_split_tools");
  EXPECT_EQ(opened, QStringList{"stemSplitTools"});
}

TEST_F(Toolbar, ButtonsOpenTheirWindows) {
  selectTab(state(), TALVENMainTab::create);
  // One track is enough to enable the export and track sheet buttons, whose clicks would otherwise
  // do nothing.
  addTracks(1);
  const struct {
    const char* button;
    const char* window;
  } cases[] = {{"package_info", "editProfile"},   {"import_hub", "importHub"},    {"export_hub", "exportHub"},
               {"transport", "talvenTransport"},  {"track_sheet", "trackSheet"},  {"space_monitor", "spaceMonitor"},
               {"object_mixer", "objectMixer"},   {"main_mixer", "mainMixer"},    {"settings", "settings"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    // Emptied for each button, so the comparison fails if a click opens nothing, the wrong window
    // or the same one twice.
    opened.clear();
    click(c.button);
    EXPECT_EQ(opened, QStringList{QString::fromLatin1(c.window)});
  }
  // The exception among the buttons: the rig opens as a sheet through the view state, not through
  // the window service.
  click("speaker_rig");
  EXPECT_TRUE(state().showRigSheet());
}

TEST_F(Toolbar, CameraResetPlacesTheSceneCameraAndTheLivingView) {
  selectTab(state(), TALVENMainTab::create);
  auto& scene = dynamic_cast<HeadlessScene&>(model->talven());
  // Moves the camera away first, so the position expected below can only come from the reset.
  scene.placeCamera({1, 2, 3}, {1, 1, 1});
  click("reset_view");
  EXPECT_EQ(scene.cameraEye, (TALVENPosition{-3.6f, 2.8f, -6.2f}));
  EXPECT_EQ(scene.cameraTarget, (TALVENPosition{0, 0, 0}));
  // The living view is told exactly once, in addition to the scene's own camera being placed.
  EXPECT_EQ(lookedThrough, 1);
}

}  // namespace

}  // namespace toolbar_test
