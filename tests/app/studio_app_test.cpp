// The application's start-up: its steps in order, the output buffer from the
// setting, and one project and one studio model for every window.
#include "app/headless_scene.h"
#include "app/studio_app.h"
#include "app/studio_model.h"

#include "core/prefs.h"
#include "project/edit_context.h"
#include "project/edit_project.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace studio_app_test {
namespace {

struct Recorded {
  QStringList steps;
  int projectsMade = 0;
  std::vector<EditProject*> modelsMadeFor;  // the project each model was made to move
};

// Makes services that note each call in r instead of touching the system. The closures refer to r
// and prefs, so both must be declared before the app and outlive it.
TALVENStartupServices recordingServices(Recorded& r, TALVENPrefs& prefs) {
  TALVENStartupServices s;
  s.makeEditProject = [&r] {
    ++r.projectsMade;
    return std::make_unique<EditProject>(makeDetachedEditContext());
  };
  s.makeStudioModel = [&r](EditProject& edit) {
    r.modelsMadeFor.push_back(&edit);
    StudioModelServices model;
    model.scene = std::make_unique<HeadlessScene>();
    return std::make_unique<StudioModel>(std::move(model));
  };
  s.prefs = [&]() -> TALVENPrefs& {
    r.steps << "prefs";
    return prefs;
  };
  s.openFileLimits = {[&r] {
                        r.steps << "limits";
                        // An empty answer means the limits could not be read, so the step is
                        // recorded and nothing is set.
                        return std::optional<OpenFileLimits>();
                      },
                      [](const OpenFileLimits&) {}};
  s.voiceMixer = [&r] { r.steps << "mixer"; };
  s.setPlaybackBuffer = [&r](uint32_t frames) { r.steps << QStringLiteral("buffer %1").arg(frames); };
  // Does nothing, so that a request to quit cannot end the test program.
  s.terminate = [] {};
  return s;
}

TEST(StudioApp, BringsTheServicesUpInOrderAndHandsTheBufferSettingOn) {
  // A text that is no number from 0 to 4294967295 gives 512: 4294967296 is one too many, and -5 is
  // below the range. "0" and "-0" are valid and hand on 0.
  const std::pair<const char*, uint32_t> cases[] = {
      {"256", 256}, {"+256", 256}, {"", 512}, {"auto", 512}, {"-5", 512}, {"4294967296", 512}, {"0", 0}, {"-0", 0},
  };
  for (const auto& [text, frames] : cases) {
    SCOPED_TRACE(text);
    TALVENPrefs prefs;
    prefs.setPlaybackBuffer(QString::fromLatin1(text));
    Recorded r;
    TALVENStudioApp app(recordingServices(r, prefs));
    // Comparing the whole list checks the order and also that no step is missing, repeated or
    // added.
    EXPECT_EQ(r.steps, (QStringList{"prefs", "limits", "mixer", QStringLiteral("buffer %1").arg(frames)}));
    EXPECT_EQ(r.projectsMade, 0);  // the project and the model wait for the first window that shows them
    EXPECT_TRUE(r.modelsMadeFor.empty());
  }
}

TEST(StudioApp, EveryWindowGetsTheOneProjectAndModelMadeWhenTheMainWindowIsBuilt) {
  TALVENPrefs prefs;
  Recorded r;
  TALVENStudioApp app(recordingServices(r, prefs));
  TALVENWindowContext seen;
  // Takes the place of the window's content and keeps the context that the window was given.
  app.windows().registerContent(QStringLiteral("objectMixer"), [&seen](const TALVENWindowContext& c) {
    seen = c;
    return new QWidget;
  });
  // Asking for the main window builds it, and with it the project and then the model.
  TALVENSceneWindow* main = app.body();
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(main->isVisible());
  EXPECT_EQ(main->windowTitle(), QStringLiteral("talven Studio · Spatial Workstation"));
  EXPECT_EQ(r.projectsMade, 1);
  EXPECT_EQ(r.modelsMadeFor, std::vector<EditProject*>{&app.edit()});
  app.openWindow(QStringLiteral("objectMixer"));
  // Equal addresses show that the second window shares the same two objects and has no copies of
  // its own.
  EXPECT_EQ(seen.edit, &app.edit());
  EXPECT_EQ(seen.model, &app.model());
  EXPECT_EQ(r.projectsMade, 1);
  EXPECT_EQ(r.modelsMadeFor.size(), 1u);
}

}  // namespace

}  // namespace studio_app_test
