// The pictures of scripts/screens.sh: an object track with every section
// open and the meter moving, a bed track holding a label another bed holds on
// a rig without it, and the object with sections collapsed; each in English
// and German.
#include "app/lang.h"
#include "inspector/level_bar.h"
#include "inspector_fixture.h"
#include "support/screens.h"

namespace inspector_screens_test {
namespace {

struct Shot {
  const char* name;
  const char* track;
  const char* closed;
};

}  // namespace

TEST(InspectorScreens, Pictures) {
  EditTrack object = makeTrack("obj", "Lead vocal", "spatial_object", 2);
  object.originalName = "Vox_take3.wav";
  object.x = 1.5f, object.y = 1.2f, object.z = -2;
  object.fadeIn = 0.5, object.fadeOutCurve = "scurve", object.group = "vocal", object.genreRole = "lead";
  object.essential = true, object.emoji = "🎤", object.anchor = "LFE", object.dopplerMode = "real";
  object.dopplerIntensity = 1.6f, object.volume = 0.8f, object.spread = 0.3f;
  EditTrack bedA = makeTrack("bedA", "Bed centre", "bed", 1);
  EditTrack bedB = makeTrack("bedB", "Bed extra", "bed", 1);
  const Shot shots[] = {{"inspector-object", "obj", ""}, {"inspector-bed", "bedB", ""},
                        {"inspector-collapsed", "obj", "object,position,physics"}};
  for (const char* language : {"en", "de"}) {
    for (const Shot& shot : shots) {
      SCOPED_TRACE(shot.name);
      InspectorFixture f({object, bedA, bedB});
      TALVENLang::shared().setLanguage(QLatin1String(language));
      f.project.p().renumberObjects();
      f.rig.setSpeakers({{.name = "L", .channel = 1}, {.name = "R", .channel = 2}});
      f.project.p().setTrackBedLabel("bedA", "C");
      f.project.p().setTrackBedLabel("bedB", "C");
      f.closed = QLatin1String(shot.closed);
      f.level = 0.72f;
      f.open(shot.track);
      QScrollArea pane;
      EditInspectorView& view = f.showInPane(pane);
      auto* bar = view.body()->findChild<LevelBar*>();
      ASSERT_TRUE(testenv::processEventsUntil([&] { return bar && bar->shownLevel() > 0.7f; }, 5000));
      const QString suffix = QLatin1String(language) == QLatin1String("de") ? QStringLiteral("-de") : QString();
      testenv::saveScreen(pane, QLatin1String(shot.name) + suffix);
    }
  }
  TALVENLang::shared().setLanguage(QStringLiteral("en"));
}

}  // namespace inspector_screens_test
