/*
 * Carries out the library and exchange commands of the path editor as free functions over its
 * model. Each reads or writes through the path library or a file panel, then hands the result to
 * the model, whose signals refresh the window. A path reaches the editor through replacePath,
 * which also sets the open name and the unsaved mark.
 */
#include "motion/path_editor_library_actions.h"

#include "app/lang.h"
#include "motion/path_editor_model.h"
#include "project/path_library.h"

QString withName(const QString& text, const QString& name) { return text + QStringLiteral(": ") + name; }

QString withReason(const QString& text, const QString& reason) {
  return reason.isEmpty() ? text : text + QStringLiteral(" — ") + reason;
}

QString newPathName(const QStringList& library) {
  // A library of 3 entries starts at "Path 4"; if that name is held, "Path 5" is tried, and so on.
  for (qsizetype n = library.size() + 1;; ++n) {
    const QString name = QStringLiteral("Path ") + QString::number(n);
    if (!library.contains(name)) return name;
  }
}

QString duplicateName(const QString& name, const QStringList& library) {
  for (int k = 2;; ++k) {
    // The number is added to the whole name, not raised: a copy of "Walk 2" becomes "Walk 2 2".
    const QString candidate = name + QLatin1Char(' ') + QString::number(k);
    if (!library.contains(candidate)) return candidate;
  }
}

void newPath(PathEditorModel& model) {
  TALVENPath path;
  // Read again: a path saved elsewhere since the list was read keeps its name.
  path.name = newPathName(listPaths()).toStdString();
  // The order matters: replacePath puts in the empty path as saved, then addNode gives it its
  // first node and marks it unsaved.
  model.replacePath(std::move(path), QString(), false);
  model.addNode();
}

void loadLibraryPath(PathEditorModel& model, const QString& name) {
  QString reason;
  std::optional<TALVENPath> path = loadPath(name, &reason);
  if (!path) {
    model.setStatus(withReason(withName(localized(QStringLiteral("path_load_failed")), name), reason), true);
    return;
  }
  model.replacePath(std::move(*path), name, false);
  model.setStatus(withName(localized(QStringLiteral("path_load")), name));
}

void duplicateLibraryPath(PathEditorModel& model, const QString& name) {
  const std::optional<TALVENPath> path = loadPath(name);
  if (!path) return;
  const QString copy = duplicateName(name, listPaths());
  savePath(copy, path->loop, path->nodes);  // a failed write shows as the failed load below
  // The names are read again before the load, so the copy already has its row when it becomes the
  // open one.
  model.reloadLibrary();
  loadLibraryPath(model, copy);
}

void deleteLibraryPath(PathEditorModel& model, const QString& name) {
  deletePath(name);
  // Only deleting the open entry clears the open name; deleting another leaves the highlight where
  // it is.
  if (model.openName() == name) model.setOpenName(QString());
  model.reloadLibrary();
}

void importPath(PathEditorModel& model) {
  QString reason;
  std::optional<TALVENPath> path = importPathPanel(&reason);
  if (!path) {
    // Without a reason there is nothing to report, and the status keeps its earlier text.
    if (!reason.isEmpty()) model.setStatus(withReason(localized(QStringLiteral("path_load_failed")), reason), true);
    return;
  }
  // Taken out first, because the next line moves the path away.
  const QString name = QString::fromStdString(path->name);
  // An imported path belongs to no library entry yet, hence the empty open name and the unsaved
  // mark.
  model.replacePath(std::move(*path), QString(), true);
  model.setStatus(withName(localized(QStringLiteral("path_imported")), name));
}

void exportPath(PathEditorModel& model) {
  const TALVENPath& path = model.path();
  QString reason;
  const std::optional<QString> file =
      exportPathPanel(QString::fromStdString(path.name), path.loop, path.nodes, &reason);
  if (file)
    model.setStatus(withName(localized(QStringLiteral("path_exported")), *file));
  else if (!reason.isEmpty())
    model.setStatus(withReason(localized(QStringLiteral("path_save_failed")), reason), true);
}
