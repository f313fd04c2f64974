// Renders the heat map into scripts/screens.sh's folder in English and German:
// the 7.1.4 rig live as circles, and its summed energy as a field.
#include "app/dark_appearance.h"
#include "app/lang.h"
#include "core/rig_state.h"
#include "engine/speaker_rig.h"
#include "scene3d/heat_map_view.h"
#include "scene3d/space_monitor_hub.h"
#include "support/screens.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

namespace heat_map_screens_test {

TEST(HeatMapScreens, LiveCirclesAndSummedField) {
  const struct {
    const char* language;
    const char* suffix;
  } languages[] = {{"en", ""}, {"de", "-de"}};
  // Both the rig and the language are globals, so they are put back at the end for the tests that
  // run after this one in the same process.
  TALVEN_RIG_SPEAKERS = SpeakerRig::builtinRig714();
  for (const auto& l : languages) {
    TALVENLang::shared().setLanguage(QString::fromLatin1(l.language));
    for (bool accum : {false, true}) {
      // A new hub and view for each picture keep the energy summed for one out of the next. The
      // hub is declared first and so outlives the view that refers to it.
      SpaceMonitorHub hub;
      HeatmapView view(hub);
      view.resize(520, 520);
      applyDarkAppearance(&view);
      view.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
      if (accum) {
        QTest::mouseClick(view.modeButton(HeatmapMode::accum), Qt::LeftButton);
        QTest::mouseClick(view.styleButton(HeatmapStyle::fields), Qt::LeftButton);
      }
      for (int tick = 0; tick < 20; ++tick) {
        std::vector<float> levels(12, 0.0f);
        levels[0] = 0.8f;
        levels[2] = 0.3f;
        // The weak level wanders over channels 4, 5 and 6. The last tick, 19, puts it on 4 + 19 %
        // 3 = 5, while 4 and 6 show what remains from ticks 18 and 17.
        levels[size_t(4 + tick % 3)] = 0.05f;
        hub.setLevels(levels);
      }
      testenv::saveScreen(view, QStringLiteral("heatmap-") + (accum ? QStringLiteral("accum-fields")
                                                                    : QStringLiteral("rt-circles")) +
                                    QString::fromLatin1(l.suffix));
    }
  }
  TALVEN_RIG_SPEAKERS.clear();
  TALVENLang::shared().setLanguage(QStringLiteral("en"));
}

}  // namespace heat_map_screens_test
