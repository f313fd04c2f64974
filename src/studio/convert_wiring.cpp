#include "app/window_placeholder.h"
#include "core/localized_text.h"
#include "export/convert_tab_host.h"
#include "mainwindow/tab_views.h"
#include "studio/wiring.h"

void wireConvertTab() {
  // The format bridge's pane is not built yet: its place shows its name.
  studioTabViews.convert = [] {
    return new ConvertTabHost([] {
      return new TALVENWindowPlaceholder([] { return talvenLocalized(QStringLiteral("convh_pane_formats")); }, {});
    });
  };
}
