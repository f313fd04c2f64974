/*
 * Registers the path editor, whose model edits the project over its live paths and the shared move
 * target.
 */
#include "app/window_registry.h"
#include "motion/move_target.h"
#include "motion/path_editor_view.h"
#include "project/edit_project.h"
#include "studio/wiring.h"

void registerPathEditorWindow(TALVENWindowRegistry& windows) {
  windows.registerContent(QStringLiteral("pathEditor"), [&windows](const TALVENWindowContext& context) -> QWidget* {
    EditProject& edit = *context.edit;
    // livePaths is dereferenced here, so the context must have it set before this window opens.
    return new PathEditorView(std::make_unique<PathEditorModel>(edit, *edit.context().livePaths, TALVENMoveTarget::shared(),
                                                                [&windows](const QString& id) { windows.open(id); }));
  });
}
