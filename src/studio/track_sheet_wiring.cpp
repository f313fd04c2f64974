#include "app/window_registry.h"
#include "engine/speaker_rig.h"
#include "project/edit_project.h"
#include "studio/wiring.h"
#include "timeline/track_sheet_view.h"

void wireTrackSheet(TALVENWindowRegistry& windows) {
  windows.registerContent(QStringLiteral("trackSheet"), [](const TALVENWindowContext& context) -> QWidget* {
    EditProject& edit = *context.edit;
    return new TrackSheetView(edit, *edit.context().livePaths, [] { return SpeakerRig::shared().speakers(); });
  });
}
