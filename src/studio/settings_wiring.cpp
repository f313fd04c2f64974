#include "app/window_registry.h"
#include "core/prefs.h"
#include "prefs/preferences_view.h"
#include "studio/wiring.h"

void registerSettingsWindow(TALVENWindowRegistry& windows) {
  windows.registerContent(QStringLiteral("settings"), [&windows](const TALVENWindowContext&) -> QWidget* {
    return new PreferencesView(TALVENPrefs::shared(), [&windows](const QString& id) { windows.open(id); });
  });
}
