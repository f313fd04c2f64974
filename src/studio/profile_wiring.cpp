#include "app/window_registry.h"
#include "core/prefs.h"
#include "profile/edit_profile_view.h"
#include "studio/wiring.h"

void registerProfileWindow(TALVENWindowRegistry& windows) {
  // Its texts are set once and its fields edit the project: a change of
  // language builds it anew.
  windows.registerContent(
      QStringLiteral("editProfile"),
      [&windows](const TALVENWindowContext& context) -> QWidget* {
        return new EditProfileView(*context.edit, TALVENPrefs::shared(),
                                   [&windows](const QString& id) { windows.open(id); });
      },
      TALVENWindowRegistry::Language::rebuilt);
}
