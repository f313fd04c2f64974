#pragma once
// The import hub's cards, one per way of bringing material in, in display
// order: a symbol, the title and description keys, and the target the card
// opens (a window id, "IAB" for the bitstream import the hub runs itself,
// "MAIL" for the import-wish mail, or nothing for an importer not there yet).
// The title key is the card's identity.
#include <QString>

#include <vector>

struct TALVENImportHubCard {
  QString symbol;
  QString titleKey;
  QString descriptionKey;
  QString target;  // empty: not available yet
  bool available() const { return !target.isEmpty(); }
};

inline const QString kImportHubIABTarget = QStringLiteral("IAB");
inline const QString kImportHubMailTarget = QStringLiteral("MAIL");

const std::vector<TALVENImportHubCard>& importHubCards();
