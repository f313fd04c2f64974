// Moving the whole settings file between machines.
#include "app/lang.h"
#include "core/dialogs.h"
#include "core/prefs.h"
#include "prefs/preferences_view.h"

#include <QFileInfo>

namespace {

void tellFailure(const QString& messageKey, const QString& path) {
  TALVENAlert alert;
  alert.style = TALVENAlert::Style::warning;
  alert.message = localized(messageKey);
  alert.informativeText = QFileInfo(path).fileName();
  alert.buttons = {localized(QStringLiteral("OK"))};
  talvenDialogs().runAlert(alert);
}

}  // namespace

void PreferencesView::exportSettings() {
  TALVENFilePanel panel;
  panel.proposedName = QStringLiteral("layout.talvenprefs");
  const std::optional<QString> path = talvenDialogs().chooseFileToSave(panel);
  if (!path || path->isEmpty()) return;
  // Written like "preferences.json" itself: whole or not at all.
  if (!prefs_.save(*path)) tellFailure(QStringLiteral("prefs_export_failed"), *path);
}

void PreferencesView::importSettings() {
  const std::optional<QString> path = talvenDialogs().chooseFileToOpen(TALVENFilePanel{});
  if (!path || path->isEmpty()) return;
  // A file that is no settings file changes nothing, so there is nothing to save.
  if (!prefs_.load(*path)) {
    tellFailure(QStringLiteral("prefs_import_failed"), *path);
    return;
  }
  // Applying the file saved nothing; the imported values persist from here.
  prefs_.save(TALVENPrefs::fileURL());
}
