/*
 * Builds the hub page from the card table and turns a card's action text into a window, a mode
 * change or a mail link. Activation arrives in openCard and focus changes in setFocusedCard, both
 * through callbacks that capture the view.
 */
#include "lift/lift_hub_view.h"

#include "app/hub_card.h"
#include "app/hub_card_grid.h"
#include "app/hub_page.h"
#include "core/open_url.h"
#include "lift/lift_hub_cards.h"
#include "lift/lift_split_config.h"

#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kSplitPrefix = QStringLiteral("liftSplit:");
const QString kMailPrefix = QStringLiteral("mailto:");

}  // namespace

LiftHubView::LiftHubView(std::function<void(const QString& id)> openWindow, QWidget* parent)
    : QScrollArea(parent), openWindow_(std::move(openWindow)) {
  QVBoxLayout* column = makeHubPage(*this, QStringLiteral("liftHubPage"));
  setMinimumSize(540, 360);
  column->addWidget(hubHeader(QStringLiteral("lift_title"), QStringLiteral("lift_sub"), QStringLiteral("accent2"), 16));
  grid_ = new HubCardGrid(240, 12);
  cards_ = addHubCards(
      *grid_, liftHubCards(), [this](const QString& action) { openCard(action); },
      [this](const QString& key, bool focused) { setFocusedCard(key, focused); });
  column->addWidget(grid_);
  column->addStretch(1);
}

// The cards go before the state their actions reach.
LiftHubView::~LiftHubView() { delete takeWidget(); }

// The subject is already percent-encoded, as the strict parse in openCard requires.
QString LiftHubView::wishMailLink(const QString& action) { return action + QStringLiteral("?subject=talven%20lift%20wish"); }

void LiftHubView::openCard(const QString& action) {
  if (action.isEmpty()) return;
  if (action.startsWith(kSplitPrefix)) {
    // The mode is set before the window is requested, so it is in place when the window opens;
    // "liftSplit:ms" sets "ms".
    LiftSplitConfig::shared().setMode(action.mid(kSplitPrefix.size()));
    if (openWindow_) openWindow_(QStringLiteral("liftSplit"));
  } else if (action.startsWith(kMailPrefix)) {
    const QUrl link(wishMailLink(action), QUrl::StrictMode);
    if (link.isValid()) openURLHook(link);
  } else if (openWindow_) {
    openWindow_(action);
  }
}

// A loss of focus clears the key just when that card still holds it. If the new card's gain
// arrives before the old card's loss, the late loss leaves the new ring alone.
void LiftHubView::setFocusedCard(const QString& titleKey, bool focused) {
  if (focused)
    focusedCard_ = titleKey;
  else if (focusedCard_ == titleKey)
    focusedCard_.clear();
  for (HubCard* card : cards_) card->setRingShown(card->content().titleKey == focusedCard_);
}
