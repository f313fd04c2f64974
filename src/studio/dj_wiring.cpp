#include "studio/dj_wiring.h"

#include "app/shell_scene.h"
#include "app/tab_handover.h"
#include "dj/deck_drop_target.h"
#include "dj/deck_viz.h"
#include "dj/dj_engine.h"
#include "dj/dj_tab_view.h"
#include "mainwindow/tab_views.h"
#include "scene3d/ball_colors.h"

#include <QApplication>
#include <QColor>

void wireDJ(ShellSpaceMonitor& hub) {
  deckSpaceScene = &hub.space();
  deckBallRules.owns.fill(deckBallOwns);
  deckBallRules.color.fill([](const std::string& id, TALVENColor base, float level) {
    const QColor palette = QColor::fromRgbF(float(base.r), float(base.g), float(base.b), float(base.a));
    return sceneColor(deckBallColor(id, palette, level));
  });
  deckBallRules.colorKey.fill(deckBallColorKey);
  deckBallRules.pumps.fill(deckBallPumps);
  tabHandoverSteps.ejectDJDeck.fill([](const std::string& slot) { TALVENDJEngine::shared().eject(slot); });
  tabHandoverSteps.clearDJDecks.fill([] { TALVENDJEngine::shared().clearDJDecks(); });
  djDropBeep.fill([] { QApplication::beep(); });
  studioTabViews.dj = [] { return new DJTabView(DJTabServices::shared()); };
}
