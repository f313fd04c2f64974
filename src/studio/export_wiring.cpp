/*
 * Registers the export hub and batch export windows under their ids, and supplies the binaural
 * monitor from the stored export settings. A change of settings in the hub or of the profile store
 * tells the speaker rig to apply its monitor again.
 */
#include "analysis/ref_profile_store.h"
#include "app/window_registry.h"
#include "engine/speaker_rig.h"
#include "export/batch/batch_export_model.h"
#include "export/batch/batch_export_view.h"
#include "export/hub/export_hub_jobs.h"
#include "export/hub/export_hub_model.h"
#include "export/hub/export_hub_view.h"
#include "export/hub/export_settings.h"
#include "export/hub/export_settings_sheet.h"
#include "formats/render/binaural_render.h"
#include "studio/wiring.h"

#include <memory>

void registerExportHubWindow(TALVENWindowRegistry& windows) {
  windows.registerContent(QStringLiteral("exportHub"), [](const TALVENWindowContext& context) -> QWidget* {
    auto model = std::make_unique<ExportHubModel>(*context.edit, exportHubJobs());
    // The binaural sheet's layout and head are the monitor's too.
    QObject::connect(model.get(), &ExportHubModel::settingsChanged, model.get(),
                     [] { SpeakerRig::shared().applyBinauralMonitor(); });
    return new ExportHubView(std::move(model), presentExportSettingsSheet);
  });
}

void wireBinauralMonitor(SpeakerRig& rig) {
  binauralMonitorHook.fill([] {
    // Settings and head are looked up at each call, so nothing here goes stale after a change.
    const TALVENExportSettings settings = TALVENExportSettings::stored();
    const TLVRefProfile head = binauralHead(settings.binProfile.toStdString()).profile;
    // The radius is divided by 100, from centimetres to metres: 8.75 becomes 0.0875.
    return TALVENBinauralMonitor{settings.binVia.toStdString(), head.itdScale, head.shadowScale,
                                 head.headRadiusCm / 100.0f};
  });
  // With the rig as context, the connection ends when the rig is destroyed.
  QObject::connect(&TALVENRefProfileStore::shared(), &TALVENRefProfileStore::profilesChanged, &rig,
                   [&rig] { rig.applyBinauralMonitor(); });
}

void registerBatchExportWindow(TALVENWindowRegistry& windows) {
  windows.registerContent(QStringLiteral("batchExport"), [](const TALVENWindowContext&) -> QWidget* {
    return new BatchExportView(std::make_unique<BatchExportModel>());
  });
}
