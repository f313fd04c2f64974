#include "mainwindow/project_file_dialogs.h"

#include "app/open_package_panel.h"
#include "app/studio_model.h"
#include "core/dialogs.h"
#include "core/localized_text.h"
#include "core/prefs.h"
#include "mainwindow/package_completion.h"
#include "mainwindow/play_glue.h"
#include "mainwindow/project_question.h"
#include "mainwindow/studio_content_view.h"
#include "mainwindow/tab_bar.h"
#include "platform/thread_checks.h"
#include "project/edit_project.h"

#include <QPointer>
#include <QUrl>

namespace {

using ContentMode = StudioContentState::Mode;

// The save, discard or cancel question of a project about to go away: whether it
// may go, after save has written it when that was the answer.
bool maySaveOrDiscard(StudioContentView& view, const QString& title, const QString& message, const QString& saveButton,
                      bool (*save)(StudioContentView&)) {
  TALVENAlert alert;
  alert.message = title;
  alert.informativeText = message;
  alert.buttons = {saveButton, talvenLocalized(QStringLiteral("open_confirm_discard")),
                   talvenLocalized(QStringLiteral("cancel"))};
  switch (askProjectQuestion(alert)) {
    case 0: return save(view);
    case 1: return true;
    default: return false;
  }
}

// Whether the open may replace the project: asked only when it has tracks.
bool mayReplaceForOpen(StudioContentView& view) {
  if (view.edit().tracks().empty()) return true;
  // The project goes away with the open, so only a package really written lets it go on.
  return maySaveOrDiscard(view, talvenLocalized(QStringLiteral("open_confirm_title")),
                          talvenLocalized(QStringLiteral("open_confirm_msg")),
                          talvenLocalized(QStringLiteral("open_confirm_save")), saveProject);
}

// Whether a new project may replace this one: asked only when it has tracks.
bool mayReplaceForNew(StudioContentView& view) {
  EditProject& edit = view.edit();
  if (edit.tracks().empty()) return true;
  TALVENAlert alert;
  alert.message = talvenLocalized(QStringLiteral("new_confirm_title"));
  if (!edit.dirty()) {
    alert.informativeText = talvenLocalized(QStringLiteral("prof_new_ask"));
    alert.buttons = {talvenLocalized(QStringLiteral("prof_new_go")), talvenLocalized(QStringLiteral("cancel"))};
    return askProjectQuestion(alert) == 0;
  }
  return maySaveOrDiscard(view, alert.message, talvenLocalized(QStringLiteral("quit_confirm_msg")),
                          talvenLocalized(QStringLiteral("new_confirm_save")), saveBeforeLeaving);
}

// What becomes of a user's project folder: none when the new project is cancelled.
std::optional<bool> trashProjectFolder(StudioContentView& view) {
  EditProject& edit = view.edit();
  if (edit.isSessionFolder()) return false;
  TALVENAlert alert;
  alert.style = TALVENAlert::Style::warning;
  alert.message = talvenLocalized(QStringLiteral("folder_ask_title"));
  alert.informativeText = talvenLocalizedFormat(QStringLiteral("folder_ask_msg"),
                                                {edit.projectDir(), QVariant(qlonglong{edit.projectFolderFileCount()})});
  alert.buttons = {talvenLocalized(QStringLiteral("folder_keep")), talvenLocalized(QStringLiteral("folder_trash")),
                   talvenLocalized(QStringLiteral("cancel"))};
  alert.destructiveButton = 1;
  switch (askProjectQuestion(alert)) {
    case 0: return false;
    case 1: return true;
    default: return std::nullopt;
  }
}

}  // namespace

void runOpenPanel(StudioContentView& view) {
  TALVEN_ASSERT_MAIN_THREAD();
  if (const std::optional<QString> chosen = talvenDialogs().chooseFileToOpen(packageOpenPanel()))
    openPackageURL(view, *chosen);
}

void openPackageURL(StudioContentView& view, const QString& path) {
  TALVEN_ASSERT_MAIN_THREAD();
  EditProject& edit = view.edit();
  StudioContentState& state = view.state();
  // One open at a time: a second package (dropped beside the first, a recent
  // entry chosen meanwhile) would unpack into the session folder under the
  // first. It is refused, and the first goes on undisturbed.
  if (state.packageOpening() || edit.isLoading()) {
    edit.fail("open_busy");
    return;
  }
  edit.clearLastError();
  selectTab(state, TALVENMainTab::create);
  if (state.mode() == ContentMode::player) state.setMode(ContentMode::edit);
  if (state.mode() != ContentMode::edit) {
    view.model().loadPackage(QUrl::fromLocalFile(path));
    return;
  }
  // From the question until the opened project is settled.
  state.setPackageOpening(true);
  // A stop here keeps the tab and mode switch above.
  if (!mayReplaceForOpen(view)) {
    state.setPackageOpening(false);
    return;
  }
  view.glue().prepareForProjectReplace();
  edit.openPackage(path, [target = QPointer<StudioContentView>(&view), path](bool ok) {
    if (!target) return;
    afterPackageOpened(*target, ok, path);
    target->state().setPackageOpening(false);
  });
}

bool mayReplaceForImport(StudioContentView& view) {
  TALVEN_ASSERT_MAIN_THREAD();
  if (!view.edit().dirty()) return true;
  return maySaveOrDiscard(view, talvenLocalized(QStringLiteral("open_confirm_title")),
                          talvenLocalized(QStringLiteral("open_confirm_msg")),
                          talvenLocalized(QStringLiteral("open_confirm_save")), saveProject);
}

void showImportedProject(StudioContentView& view) {
  TALVEN_ASSERT_MAIN_THREAD();
  StudioContentState& state = view.state();
  if (state.tab() != TALVENMainTab::welcome) return;
  selectTab(state, TALVENMainTab::create);
  if (state.mode() == ContentMode::player) state.setMode(ContentMode::edit);
}

void confirmNewProject(StudioContentView& view) {
  TALVEN_ASSERT_MAIN_THREAD();
  if (!mayReplaceForNew(view)) return;
  const std::optional<bool> trash = trashProjectFolder(view);
  if (!trash) return;
  view.glue().prepareForProjectReplace();
  view.edit().clearSession(*trash);
  view.syncObjectsToScenes();
  if (view.services().openWindow) view.services().openWindow(QStringLiteral("editProfile"));
}

void runImportPanel(StudioContentView& view) {
  TALVEN_ASSERT_MAIN_THREAD();
  TALVENFilePanel panel;
  panel.nameFilters = {QStringLiteral("*.wav *.m4a *.aac")};
  panel.message = talvenLocalized(QStringLiteral("panel_import_audio"));
  const QStringList chosen = talvenDialogs().chooseFilesToOpen(panel);
  if (chosen.isEmpty()) return;
  for (const QString& path : chosen) view.edit().importAudioFile(path);
  view.syncObjectsToScenes();
}

QString duplicatePackageName(const QString& title) {
  return (title.isEmpty() ? QStringLiteral("talven Project") : title) + QStringLiteral(" Copy");
}

void runDuplicatePanel(StudioContentView& view) {
  TALVEN_ASSERT_MAIN_THREAD();
  EditProject& edit = view.edit();
  TALVENFilePanel panel;
  panel.nameFilters = {QStringLiteral("*.tlv")};
  panel.defaultSuffix = QStringLiteral("tlv");
  panel.proposedName = duplicatePackageName(QString::fromStdString(edit.title()));
  panel.message = talvenLocalized(QStringLiteral("panel_duplicate"));
  const std::optional<QString> target = talvenDialogs().chooseFileToSave(panel);
  if (!target) return;
  // A failed write shows the project's own error and leaves no recent entry to a missing file.
  if (edit.savePackage(*target)) view.prefs().addRecentProject(*target);
}

bool confirmQuit(StudioContentView& view) {
  TALVEN_ASSERT_MAIN_THREAD();
  // A project this run has not taken up holds nothing of the user's to lose.
  if (!view.edit().dirty() || !view.edit().sessionInUse()) return true;
  return maySaveOrDiscard(view, talvenLocalized(QStringLiteral("quit_confirm_title")),
                          talvenLocalized(QStringLiteral("quit_confirm_msg")),
                          talvenLocalized(QStringLiteral("quit_confirm_save")), saveBeforeLeaving);
}

bool saveBeforeLeaving(StudioContentView& view) {
  TALVEN_ASSERT_MAIN_THREAD();
  // The autosave writes nothing while the transport plays.
  if (view.services().mixerStop) view.services().mixerStop();
  EditProject& edit = view.edit();
  edit.autosave();
  if (!edit.dirty()) return true;
  edit.fail("export_failed");
  return false;
}
