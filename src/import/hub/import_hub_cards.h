#pragma once
// The import hub's cards, one per way of bringing material in, in display
// order: a symbol, the title and description keys, and the target the card
// opens (a window id, "IAB" for the bitstream import the hub runs itself,
// "MAIL" for the import-wish mail, or nothing for an importer not there yet).
// The title key is the card's identity.
#include "app/hub_card_entry.h"

#include <QString>

#include <vector>

inline const QString kImportHubIABTarget = QStringLiteral("IAB");
inline const QString kImportHubMailTarget = QStringLiteral("MAIL");

const std::vector<HubCardEntry>& importHubCards();
