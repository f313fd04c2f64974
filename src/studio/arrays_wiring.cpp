#include "app/window_registry.h"
#include "arrays/zylia_import_view.h"
#include "studio/wiring.h"

void registerArrayWindows(TALVENWindowRegistry& windows) {
  windows.registerContent(QStringLiteral("zyliaImport"), [](const TALVENWindowContext& context) -> QWidget* {
    return new ZyliaImportView(*context.edit);
  });
}
