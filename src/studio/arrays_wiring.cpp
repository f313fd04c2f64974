#include "app/window_registry.h"
#include "arrays/array_editor_view.h"
#include "arrays/array_import_view.h"
#include "arrays/array_recorder_view.h"
#include "arrays/zylia_import_view.h"
#include "studio/wiring.h"

#include <QPointer>

void registerArrayWindows(TALVENWindowRegistry& windows) {
  const auto opener = [registry = QPointer<TALVENWindowRegistry>(&windows)](const QString& id) {
    if (registry) registry->open(id);
  };
  windows.registerContent(QStringLiteral("arrayImport"), [opener](const TALVENWindowContext& context) -> QWidget* {
    return new ArrayImportView(*context.edit, {context.presetFolder, context.presetArray}, opener);
  });
  windows.registerContent(QStringLiteral("arrayEditor"),
                          [](const TALVENWindowContext&) -> QWidget* { return new ArrayEditorView; });
  windows.registerContent(QStringLiteral("arrayRecorder"),
                          [opener](const TALVENWindowContext&) -> QWidget* { return new ArrayRecorderView(opener); });
  windows.registerContent(QStringLiteral("zyliaImport"), [](const TALVENWindowContext& context) -> QWidget* {
    return new ZyliaImportView(*context.edit);
  });
}
