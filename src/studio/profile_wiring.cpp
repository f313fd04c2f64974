#include "app/window_registry.h"
#include "core/prefs.h"
#include "profile/edit_profile_view.h"
#include "studio/wiring.h"

void registerProfileWindow(TALVENWindowRegistry& windows) {
  windows.registerContent(QStringLiteral("editProfile"), [&windows](const TALVENWindowContext& context) -> QWidget* {
    return new EditProfileView(*context.edit, TALVENPrefs::shared(),
                               [&windows](const QString& id) { windows.open(id); });
  });
}
