/*
 * Registers the content of the rigFX window: a new RigFXView over the shared rig, given
 * publishChannelEQ.
 */
#include "app/window_registry.h"
#include "engine/speaker_rig.h"
#include "mixing/rig_fx_view.h"
#include "studio/wiring.h"

void wireRigFX(TALVENWindowRegistry& windows) {
  windows.registerContent(QStringLiteral("rigFX"), [](const TALVENWindowContext&) -> QWidget* {
    return new RigFXView(SpeakerRig::shared(), publishChannelEQ);
  });
}
