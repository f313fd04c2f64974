/*
 * Lays out the import hub's page and ties it to its model. Card clicks and focus changes go into
 * the model; its changed signal comes back through applyModel, which sets the job bar and the
 * focus rings from the model's state.
 */
#include "import/hub/import_hub_view.h"

#include "app/hub_card.h"
#include "app/hub_card_grid.h"
#include "app/hub_page.h"
#include "app/job_bar.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "import/hub/import_hub_cards.h"
#include "import/hub/import_hub_model.h"

#include <QVBoxLayout>

ImportHubView::ImportHubView(std::unique_ptr<ImportHubModel> model, QWidget* parent)
    : QScrollArea(parent), model_(std::move(model)) {
  QVBoxLayout* column = makeHubPage(*this, QStringLiteral("importHubPage"));
  column->addWidget(hubHeader(QStringLiteral("import_title"), QStringLiteral("import_sub"), QStringLiteral("accent2"), 16));
  jobBar_ = new TALVENJobBar;
  column->addWidget(jobBar_);
  grid_ = new HubCardGrid(240, 12);
  // A card losing focus clears the key only while it is still its own, so a card that gained focus
  // first keeps it.
  cards_ = addHubCards(
      *grid_, importHubCards(), [this](const QString& target) { model_->openCard(target); },
      [this](const QString& key, bool focused) {
        if (focused)
          model_->setFocusedCard(key);
        else if (model_->focusedCard() == key)
          model_->setFocusedCard({});
      });
  column->addWidget(grid_);
  column->addStretch(1);
  // Comes after jobBar_ and cards_ are set, since applyModel uses both.
  keepStyled(*this, [this] { applyModel(); });
  connect(model_.get(), &ImportHubModel::changed, this, &ImportHubView::applyModel);
}

// The cards go before the model their actions reach.
ImportHubView::~ImportHubView() { delete takeWidget(); }

void ImportHubView::applyModel() {
  // An idle hub passes an empty title.
  jobBar_->setJob(model_->busyIAB() ? talvenLocalized(QStringLiteral("imp_iab_job")) : QString(), model_->iabProg(), {});
  for (HubCard* card : cards_) card->setRingShown(card->content().titleKey == model_->focusedCard());
}
