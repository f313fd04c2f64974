/*
 * Leads a package choice or a recent entry to onOpenURL; a recent entry that yields no file falls
 * back to the panel.
 */
#include "app/open_package_panel.h"

#include "core/dialogs.h"
#include "core/localized_text.h"
#include "core/prefs.h"
#include "core/slots.h"

#include <QFileInfo>

TALVENFilePanel packageOpenPanel(const std::optional<QString>& suggestion) {
  TALVENFilePanel panel;
  panel.nameFilters = {QStringLiteral("*.tlv")};
  panel.message = talvenLocalized(suggestion ? QStringLiteral("panel_open_recent") : QStringLiteral("panel_open_tlv"));
  if (suggestion) {
    // Only splits the path, so the file need not exist any more.
    const QFileInfo remembered(*suggestion);
    panel.folder = remembered.absolutePath();
    panel.proposedName = remembered.fileName();
  }
  return panel;
}

void openPackagePanel(const std::optional<QString>& suggestion) {
  // Without a choice nothing is opened.
  if (const std::optional<QString> chosen = talvenDialogs().chooseFileToOpen(packageOpenPanel(suggestion)))
    onOpenURL(*chosen);
}

void openRecentEntry(TALVENPrefs& prefs, const QString& path) {
  if (const std::optional<QString> file = prefs.openRecentProject(path))
    onOpenURL(*file);
  else
    openPackagePanel(path);
}
