/*
 * Binds the hub's page to its model. Card presses and focus changes go into the model; its change
 * signals come back to the apply methods, which read the model's current state instead of the
 * signals' arguments. Two signals raise something over the page: a sheet kind that is not empty
 * shows the settings sheet, and a parked object-limit question runs an alert whose answer goes
 * back to the model.
 */
#include "export/hub/export_hub_view.h"

#include "app/hub_card.h"
#include "app/hub_card_grid.h"
#include "app/hub_page.h"
#include "app/fail_color.h"
#include "app/job_bar.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/dialogs.h"
#include "export/hub/export_hub_cards.h"
#include "export/hub/export_hub_model.h"
#include "export/hub/export_hub_rules.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

ExportHubView::ExportHubView(std::unique_ptr<ExportHubModel> model, ExportSettingsSheetPresenter presentSheet,
                             QWidget* parent)
    : QScrollArea(parent), model_(std::move(model)), presentSheet_(std::move(presentSheet)) {
  QVBoxLayout* column = makeHubPage(*this, QStringLiteral("exportHubPage"));
  column->addWidget(hubHeader(QStringLiteral("export_title"), QStringLiteral("export_sub"), QStringLiteral("accent2"), 16));
  jobBar_ = new TALVENJobBar;
  column->addWidget(jobBar_);
  failure_ = new QLabel;
  failure_->setObjectName(QStringLiteral("exportFailure"));
  failure_->setWordWrap(true);
  failure_->setFont(pointFont(12));
  failure_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  keepStyled(*failure_, [this] { setTextColour(failure_, failColor()); });
  column->addWidget(failure_);
  grid_ = new HubCardGrid(240, 12);
  cards_ = addHubCards(
      *grid_, exportHubCards(), [this](const QString& command) { model_->runCommand(command); },
      [this](const QString& key, bool focused) {
        // Losing focus clears the model's card only while it is still this one. If focus moves
        // from A to B and B's gain is reported first, A's late loss must not wipe B.
        if (focused)
          model_->setFocusedCard(key);
        else if (model_->focusedCard() == key)
          model_->setFocusedCard(std::nullopt);
      });
  column->addWidget(grid_);
  column->addStretch(1);

  connect(model_.get(), &ExportHubModel::busyChanged, this, &ExportHubView::applyJob);
  connect(model_.get(), &ExportHubModel::progChanged, this, &ExportHubView::applyJob);
  connect(model_.get(), &ExportHubModel::etaChanged, this, &ExportHubView::applyJob);
  connect(model_.get(), &ExportHubModel::failureChanged, this, &ExportHubView::applyFailure);
  connect(model_.get(), &ExportHubModel::focusedCardChanged, this, &ExportHubView::applyFocus);
  connect(model_.get(), &ExportHubModel::sheetKindChanged, this, [this](const QString& kind) {
    if (!kind.isEmpty()) showSettingsSheet();
  });
  connect(model_.get(), &ExportHubModel::reduceInfoChanged, this, &ExportHubView::askObjectLimit);
  // The signals tell only of later changes, so the starting state is applied by hand.
  applyJob();
  applyFailure();
  applyFocus();
}

// The cards go before the model their actions reach.
ExportHubView::~ExportHubView() { delete takeWidget(); }

void ExportHubView::applyJob() { jobBar_->setJob(model_->busy(), model_->prog(), model_->eta()); }

void ExportHubView::applyFailure() {
  failure_->setText(model_->failure());
  // A hidden label takes no room in the column, so the grid moves up when there is no failure.
  failure_->setVisible(!model_->failure().isEmpty());
}

void ExportHubView::applyFocus() {
  // Without a focused card the optional is empty and equals no key, so every ring goes off.
  for (HubCard* card : cards_) card->setRingShown(card->content().titleKey == model_->focusedCard());
}

void ExportHubView::showSettingsSheet() {
  if (presentSheet_) presentSheet_(*model_, *this);
}

void ExportHubView::askObjectLimit() {
  const std::optional<TALVENReduceInfo>& info = model_->reduceInfo();
  // The signal may also tell that the question is gone, which leaves nothing to ask. asking_ stops
  // a second alert from opening while the first is still up.
  if (!info || asking_) return;
  asking_ = true;
  const QPointer<ExportHubView> self(this);
  const int answer = talvenDialogs().runAlert(reduceAlert(*info));
  // The window may have gone while the alert was up; its model went with it.
  if (!self) return;
  // Cleared before the answer is passed on, so that a question raised during that call can open
  // its own alert.
  asking_ = false;
  // Go takes the parked start; every other end of the alert drops it.
  if (answer == kReduceGoButton)
    model_->acceptReduction();
  else
    model_->cancelReduction();
}
