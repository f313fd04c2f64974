#include "mainwindow/package_completion.h"

#include "app/studio_model.h"
#include "core/dialogs.h"
#include "core/localized_text.h"
#include "core/prefs.h"
#include "mainwindow/project_question.h"
#include "mainwindow/studio_content_view.h"
#include "platform/thread_checks.h"
#include "project/edit_project.h"

namespace {

// Whether the opened package is a stem split; the last answer discards it.
void askStemSplit(StudioContentView& view) {
  EditProject& edit = view.edit();
  if (!edit.hasStemRoles()) {
    edit.setIsStemSplit(false);
    return;
  }
  TALVENAlert alert;
  alert.message = talvenLocalized(QStringLiteral("stemsplit_ask_title"));
  alert.informativeText = talvenLocalized(QStringLiteral("stemsplit_ask_msg"));
  alert.buttons = {talvenLocalized(QStringLiteral("stemsplit_ask_yes")),
                   talvenLocalized(QStringLiteral("stemsplit_ask_no")), talvenLocalized(QStringLiteral("cancel"))};
  switch (askProjectQuestion(alert)) {
    case 0:
      edit.setIsStemSplit(true);
      break;
    case 1:
      edit.clearRoles();
      edit.setIsStemSplit(false);
      break;
    default:
      // A user's project folder stays where it is.
      edit.clearSession(false);
      view.syncObjectsToScenes();
      edit.setIsStemSplit(false);
      break;
  }
}

// The player drops everything of the project before, so the next play loads this one.
void resetPlayback(StudioContentView& view) {
  const StudioContentServices& services = view.services();
  if (services.mixerStop) services.mixerStop();
  if (services.mixerResetObjects) services.mixerResetObjects();
  if (services.closeEngine) services.closeEngine();
  view.model().setIsPrepared(false);
}

}  // namespace

void afterPackageOpened(StudioContentView& view, bool ok, const QString& path) {
  TALVEN_ASSERT_MAIN_THREAD();
  // The project has shown "open_failed" itself.
  if (!ok) return;
  view.prefs().addRecentProject(path);
  view.syncObjectsToScenes();
  askStemSplit(view);
  resetPlayback(view);
}

bool saveProject(StudioContentView& view) {
  TALVEN_ASSERT_MAIN_THREAD();
  EditProject& edit = view.edit();
  const std::optional<QString> file = edit.currentFileURL();
  if (!file) return exportPackagePanel(view);
  return edit.savePackage(*file);
}

QString exportPackageName(const QString& title) {
  return (title.isEmpty() ? talvenLocalized(QStringLiteral("untitled")) : title) + QStringLiteral(".tlv");
}

bool exportPackagePanel(StudioContentView& view) {
  TALVEN_ASSERT_MAIN_THREAD();
  EditProject& edit = view.edit();
  TALVENFilePanel panel;
  panel.nameFilters = {QStringLiteral("*.tlv")};
  panel.defaultSuffix = QStringLiteral("tlv");
  panel.proposedName = exportPackageName(QString::fromStdString(edit.title()));
  panel.message = talvenLocalized(QStringLiteral("panel_export_tlv"));
  const std::optional<QString> target = talvenDialogs().chooseFileToSave(panel);
  if (!target) return false;
  // A failure leaves the project's own error text, which the 3D panel shows.
  return edit.savePackage(*target);
}
