/*
 * Fills the slot that makes the DJ preferences pane and registers the settings window, both
 * working on the shared preferences.
 */
#include "app/window_registry.h"
#include "core/prefs.h"
#include "dj/dj_prefs.h"
#include "dj/preferences_dj_tab.h"
#include "mixer/output_engine.h"
#include "prefs/preferences_view.h"
#include "studio/wiring.h"

void registerSettingsWindow(TALVENWindowRegistry& windows) {
  makeDJPreferencesPane.fill([] { return new PreferencesDJTab(TALVENPrefs::shared()); });
  windows.registerContent(QStringLiteral("settings"), [&windows](const TALVENWindowContext&) -> QWidget* {
    auto* view = new PreferencesView(TALVENPrefs::shared(), [&windows](const QString& id) { windows.open(id); });
    // Passed as a function, so the view can ask the engine again whenever it needs the current
    // period.
    view->setDevicePeriod([] { return TALVENOutputEngine::shared().devicePeriod(); });
    return view;
  });
}
