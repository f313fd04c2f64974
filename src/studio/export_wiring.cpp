#include "app/window_registry.h"
#include "export/batch/batch_export_model.h"
#include "export/batch/batch_export_view.h"
#include "export/hub/export_hub_model.h"
#include "export/hub/export_hub_view.h"
#include "export/hub/export_settings_sheet.h"
#include "studio/wiring.h"

#include <memory>

void registerExportHubWindow(TALVENWindowRegistry& windows) {
  windows.registerContent(QStringLiteral("exportHub"), [](const TALVENWindowContext& context) -> QWidget* {
    return new ExportHubView(std::make_unique<ExportHubModel>(*context.edit), presentExportSettingsSheet);
  });
}

void registerBatchExportWindow(TALVENWindowRegistry& windows) {
  windows.registerContent(QStringLiteral("batchExport"), [](const TALVENWindowContext&) -> QWidget* {
    return new BatchExportView(std::make_unique<BatchExportModel>());
  });
}
