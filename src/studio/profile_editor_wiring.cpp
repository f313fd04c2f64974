#include "app/window_registry.h"
#include "studio/wiring.h"
#include "tools/reference/profile_editor_view.h"

void registerProfileEditorWindow(TALVENWindowRegistry& windows) {
  // The content keeps its draft and texts itself; each opening builds it afresh.
  windows.registerContent(QStringLiteral("profileEditor"),
                          [](const TALVENWindowContext&) -> QWidget* { return new ProfileEditorView; });
}
