#include "app/window_registry.h"
#include "core/slots.h"
#include "engine/speaker_rig.h"
#include "project/edit_project.h"
#include "studio/wiring.h"
#include "timeline/track_sheet_view.h"

#include <QPointer>
#include <memory>

void wireTrackSheet(TALVENWindowRegistry& windows) {
  // The open sheet, if any: its search filter changes real track flags, which
  // a save or autosave must not write.
  auto sheet = std::make_shared<QPointer<TrackSheetView>>();
  // Its texts are set once: a change of language builds the sheet anew (the
  // old one takes its filter back as it goes).
  windows.registerContent(
      QStringLiteral("trackSheet"),
      [sheet](const TALVENWindowContext& context) -> QWidget* {
        EditProject& edit = *context.edit;
        auto* view =
            new TrackSheetView(edit, *edit.context().livePaths, [] { return SpeakerRig::shared().speakers(); });
        *sheet = view;
        return view;
      },
      TALVENWindowRegistry::Language::rebuilt);
  onBeforeProjectWrite.fill([sheet] {
    if (*sheet) (*sheet)->takeFilterBack();
  });
  onAfterProjectWrite.fill([sheet] {
    if (*sheet) (*sheet)->reapplyFilter();
  });
}
