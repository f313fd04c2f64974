#include "app/window_registry.h"
#include "react/react_audition.h"
#include "stems/stem_player.h"
#include "stems/stem_player_view.h"
#include "studio/wiring.h"

void registerStemPlayerWindow(TALVENWindowRegistry& windows) {
  windows.registerContent(QStringLiteral("stemPlayer"), [](const TALVENWindowContext&) -> QWidget* {
    return new StemPlayerView(TALVENStemPlayer::shared());
  });
}

void wireStemPreview() {
  // One preview player serves the stem windows and the reaction rehearsal.
  TALVENReactAudition::shared().player = &TALVENStemPlayer::shared();
}
