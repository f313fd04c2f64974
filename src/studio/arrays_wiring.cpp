/*
 * Registers content factories for the array windows under their string ids. Each factory builds a
 * new view that takes over a newly made model, so no model is shared between windows. The import
 * and recorder models also receive a callback that opens other windows by id.
 */
#include "app/window_registry.h"
#include "arrays/array_editor_model.h"
#include "arrays/array_editor_view.h"
#include "arrays/array_import_view.h"
#include "arrays/array_recorder_model.h"
#include "arrays/array_recorder_view.h"
#include "arrays/zylia_import_model.h"
#include "arrays/zylia_import_view.h"
#include "studio/wiring.h"

#include <QPointer>

void registerArrayWindows(TALVENWindowRegistry& windows) {
  // The factories keep copies of this callback. The QPointer turns null when the registry is
  // destroyed, so a late call does nothing.
  const auto opener = [registry = QPointer<TALVENWindowRegistry>(&windows)](const QString& id) {
    if (registry) registry->open(id);
  };
  windows.registerContent(QStringLiteral("arrayImport"), [opener](const TALVENWindowContext& context) -> QWidget* {
    // context.edit is dereferenced here, so it must be set when the content is built.
    return new ArrayImportView(std::make_unique<ArrayImportModel>(
        *context.edit, ArrayImportModel::Presets{context.presetFolder, context.presetArray}, opener));
  });
  windows.registerContent(QStringLiteral("arrayEditor"), [](const TALVENWindowContext&) -> QWidget* {
    return new ArrayEditorView(std::make_unique<ArrayEditorModel>());
  });
  windows.registerContent(QStringLiteral("arrayRecorder"), [opener](const TALVENWindowContext&) -> QWidget* {
    return new ArrayRecorderView(std::make_unique<ArrayRecorderModel>(opener));
  });
  windows.registerContent(QStringLiteral("zyliaImport"), [](const TALVENWindowContext& context) -> QWidget* {
    return new ZyliaImportView(std::make_unique<ZyliaImportModel>(*context.edit));
  });
}
