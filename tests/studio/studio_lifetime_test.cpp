// The main window's tab builders are wired with a studio's window registry and
// outlive that studio (tests make one studio after another in a process).
#include "app/headless_scene.h"
#include "app/studio_model.h"
#include "core/prefs.h"
#include "engine/speaker_rig.h"
#include "mainwindow/studio_content_state.h"
#include "mainwindow/studio_content_view.h"
#include "player/player_tab_view.h"
#include "program_fixture.h"
#include "project/edit_context.h"

#include <QPushButton>

namespace studio_lifetime_test {

// A main window made after the wiring studio is gone still builds its play tab
// and rig sheet; the sheet's filter button opens nothing instead of reaching
// the freed registry.
TEST(StudioLifetime, AMainWindowBuiltAfterItsStudioIsGoneOpensNoWindowOfIt) {
  { RunningStudio gone; }
  EditProject edit(makeDetachedEditContext());
  HeadlessSpaceMonitor hub;
  std::unique_ptr<StudioModel> model = makeStudioModel(edit.context(), hub);
  StudioContentView view(edit, *model, TALVENPrefs::shared(), SpeakerRig::shared(), studioContentServices(hub));
  EXPECT_NE(view.findChild<PlayerTabView*>(), nullptr);

  view.state().setShowRigSheet(true);
  ASSERT_NE(view.rigSheet(), nullptr);
  auto* filters = view.rigSheet()->findChild<QPushButton*>(QStringLiteral("openRigFX"));
  ASSERT_NE(filters, nullptr);
  const qsizetype before = QApplication::topLevelWidgets().size();
  filters->click();
  EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
}

}  // namespace studio_lifetime_test
