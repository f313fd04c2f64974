#include "app/window_registry.h"
#include "export/hub/export_hub_model.h"
#include "export/hub/export_hub_view.h"
#include "studio/wiring.h"

#include <memory>

namespace {

// The export settings sheet shown over the hub while its model names a kind.
// None yet: the hub then exports with the stored settings at once.
ExportSettingsSheetPresenter exportSettingsSheet() { return {}; }

}  // namespace

void registerExportHubWindow(TALVENWindowRegistry& windows) {
  windows.registerContent(QStringLiteral("exportHub"), [](const TALVENWindowContext& context) -> QWidget* {
    return new ExportHubView(std::make_unique<ExportHubModel>(*context.edit), exportSettingsSheet());
  });
}
