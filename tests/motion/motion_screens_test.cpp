// The pictures of scripts/screens.sh: the inspector of an object moved by a
// pattern (the grid, the loop in seconds) and by a live path (the path rows,
// snap and fit, its own tempo), each in English and German, at the side
// pane's usual width. The sections above the motion section are collapsed so
// that it fills the picture.
#include "app/lang.h"
#include "inspector/inspector_fixture.h"
#include "motion/motion_section.h"
#include "motion/wobble_section.h"
#include "project/live_paths.h"
#include "project/path_library.h"
#include "support/screens.h"

namespace motion_screens_test {

TEST(MotionScreens, Pictures) {
  EditTrack pattern = makeTrack("pat", "Synth pad", "spatial_object");
  pattern.patternOn = true, pattern.motionBy = "pattern", pattern.patternID = "liss23";
  pattern.bpmSource = "seconds", pattern.loopSeconds = 12.5;
  EditTrack path = makeTrack("path", "Lead vocal", "spatial_object");
  path.patternOn = true, path.motionBy = "path", path.bpmSource = "own", path.ownBPM = 96;
  TALVENPath walk;
  walk.name = "Walk";
  walk.nodes.resize(3);
  walk.nodes[1].x = 1.5f, walk.nodes[2].z = -1.5f;
  const std::pair<const char*, const char*> shots[] = {{"inspector-motion-pattern", "pat"},
                                                       {"inspector-motion-path", "path"}};
  setMotionSectionEntries({motionSectionEntry({}), wobbleSectionEntry()});
  ASSERT_TRUE(savePath(QStringLiteral("Walk"), false, walk.nodes));
  for (const char* language : {"en", "de"}) {
    for (const auto& [name, track] : shots) {
      SCOPED_TRACE(name);
      InspectorFixture f({pattern, path});
      TALVENLang::shared().setLanguage(QLatin1String(language));
      f.project.p().renumberObjects();
      f.project.p().context().livePaths->setPath("path", walk);
      f.closed = QStringLiteral("object,position");
      f.open(track);
      QScrollArea pane;
      f.showInPane(pane, 420);
      const QString suffix = QLatin1String(language) == QLatin1String("de") ? QStringLiteral("-de") : QString();
      testenv::saveScreen(pane, QLatin1String(name) + suffix);
    }
  }
  setMotionSectionEntries({});
  deletePath(QStringLiteral("Walk"));
  TALVENLang::shared().setLanguage(QStringLiteral("en"));
}

}  // namespace motion_screens_test
