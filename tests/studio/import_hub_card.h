#pragma once
// Opens the import hub and clicks the card of one title key, the way a user
// reaches the import windows from it.
#include "app/hub_card.h"
#include "app/window_registry.h"
#include "import/hub/import_hub_view.h"

#include <gtest/gtest.h>

#include <QTest>

inline void clickImportHubCard(TALVENWindowRegistry& windows, const char* titleKey) {
  auto* hub = qobject_cast<ImportHubView*>(windows.open(QStringLiteral("importHub"))->content());
  ASSERT_NE(hub, nullptr);
  HubCard* card = nullptr;
  for (HubCard* c : hub->cards())
    if (c->content().titleKey == QLatin1String(titleKey)) card = c;
  ASSERT_NE(card, nullptr) << titleKey;
  QTest::mouseClick(card, Qt::LeftButton);
}
