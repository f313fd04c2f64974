/*
 * Builds the DJ tab's shared services on first use and connects the decks to the scene, the tab
 * handover and the tab builder. djServices() holds the engine and the current model as function
 * statics; the handover steps and the tab builder reach them through it and so work on one engine.
 * wireDJ() itself only sets hooks and does not create the engine.
 */
#include "studio/dj_wiring.h"

#include "app/shell_scene.h"
#include "app/tab_handover.h"
#include "dj/deck_drop_target.h"
#include "dj/deck_viz.h"
#include "dj/dj_engine.h"
#include "dj/dj_model.h"
#include "dj/dj_tab_view.h"
#include "dj/midi_service.h"
#include "dj/setlists.h"
#include "engine/speaker_rig.h"
#include "mainwindow/tab_views.h"
#include "mixer/stream_engine.h"
#include "mixer/transport.h"
#include "mixer/voice_mixer.h"
#include "scene3d/ball_colors.h"

#include <QApplication>
#include <QColor>

#include <memory>

DJTabServices& djServices() {
  static TALVENDJEngine engine({&TALVENVoiceMixer::shared(), &TALVENStreamEngine::shared(),
                                [] { TALVENMixerTransport::shared().play(); }, {}});
  // Declared after the engine, so at exit the last model is destroyed before the engine it was
  // built on.
  static std::unique_ptr<DJModel> visit;
  static DJTabServices services{engine,
                                TALVENMIDI::shared(),
                                TALVENSetlists::shared(),
                                {engine, {TALVENVoiceMixer::shared().channelMeters(), SpeakerRig::shared()}},
                                [&midi = TALVENMIDI::shared()]() -> DJModel& {
                                  // Each visit shows the crossfader in the middle; the
                                  // engine mixes by it from the next request on.
                                  engine.lastXfade = djCentreXfade;
                                  // The new model is built before the assignment destroys the
                                  // previous one, so two exist for a moment. References handed out
                                  // for the last visit end here.
                                  visit = std::make_unique<DJModel>(engine, midi);
                                  return *visit;
                                }};
  return services;
}

void wireDJ(ShellSpaceMonitor& hub) {
  // Only a pointer is kept, so the hub's space must outlive its use by the decks.
  deckSpaceScene = &hub.space();
  deckBallRules.owns.fill(deckBallOwns);
  deckBallRules.color.fill([](const std::string& id, TALVENColor base, float level) {
    const QColor palette = QColor::fromRgbF(float(base.r), float(base.g), float(base.b), float(base.a));
    return sceneColor(deckBallColor(id, palette, level));
  });
  deckBallRules.colorKey.fill(deckBallColorKey);
  deckBallRules.pumps.fill(deckBallPumps);
  tabHandoverSteps.ejectDJDeck.fill([](const std::string& deck) {
    // A name without a slot ejects nothing and does not reach djServices().
    if (const auto slot = djSlotNamed(deck)) djServices().engine.eject(*slot);
  });
  tabHandoverSteps.clearDJDecks.fill([] { djServices().engine.clearDJDecks(); });
  djDropBeep.fill([] { QApplication::beep(); });
  studioTabViews.dj = [] { return new DJTabView(djServices()); };
}
