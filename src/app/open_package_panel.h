#pragma once
// The application's own open panel for project packages, and what an entry of
// the recent-projects menu does. A chosen package goes to onOpenURL; while that
// slot is empty (the main view is not up yet) the choice is dropped.
// Main thread only.
#include "core/dialogs.h"

#include <QString>
#include <optional>

class TALVENPrefs;

// The open panel for one ".tlv" package; with a suggestion (a package path) it
// starts in its folder with its file name and says that the recent project
// must be found again.
TALVENFilePanel packageOpenPanel(const std::optional<QString>& suggestion = std::nullopt);

// Asks for one ".tlv" package through packageOpenPanel.
void openPackagePanel(const std::optional<QString>& suggestion = std::nullopt);

// Opens the recent project at path through its bookmark; when the bookmark no
// longer leads to a file, the open panel is shown on the remembered place.
void openRecentEntry(TALVENPrefs& prefs, const QString& path);
