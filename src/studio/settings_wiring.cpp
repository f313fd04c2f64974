#include "app/window_registry.h"
#include "core/prefs.h"
#include "core/reveal.h"
#include "dj/dj_prefs.h"
#include "dj/preferences_dj_tab.h"
#include "mixer/output_engine.h"
#include "prefs/preferences_view.h"
#include "studio/wiring.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

void registerSettingsWindow(TALVENWindowRegistry& windows) {
  makeDJPreferencesPane.fill([] { return new PreferencesDJTab(TALVENPrefs::shared()); });
  // The desktop offers no portable way to select an item, so the folder holding it opens.
  revealInFinder.fill([](const QString& folder) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(folder).absolutePath()));
  });
  windows.registerContent(QStringLiteral("settings"), [&windows](const TALVENWindowContext&) -> QWidget* {
    auto* view = new PreferencesView(TALVENPrefs::shared(), [&windows](const QString& id) { windows.open(id); });
    view->setDevicePeriod([] { return TALVENOutputEngine::shared().devicePeriod(); });
    return view;
  });
}
