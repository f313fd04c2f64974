#include "import/hub/import_hub_view.h"

#include "app/hub_card.h"
#include "app/hub_card_grid.h"
#include "app/job_bar.h"
#include "app/theme_manager.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "import/hub/import_hub_cards.h"
#include "import/hub/import_hub_model.h"

#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

ImportHubView::ImportHubView(std::unique_ptr<ImportHubModel> model, QWidget* parent)
    : QScrollArea(parent), model_(std::move(model)) {
  setMinimumSize(540, 420);
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The scroll bar always shows and stands in the page's right inset, so the
  // grid's width, and with it the number of columns, never jumps with it.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("importHubPage"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(20, 20, std::max(0, 20 - verticalScrollBar()->sizeHint().width()), 20);
  column->setSpacing(16);
  column->addWidget(hubHeader(QStringLiteral("import_title"), QStringLiteral("import_sub"), QStringLiteral("accent2"), 16));
  jobBar_ = new TALVENJobBar;
  column->addWidget(jobBar_);
  grid_ = new HubCardGrid(240, 12);
  for (const TALVENImportHubCard& entry : importHubCards()) {
    auto* card = new HubCard({entry.symbol, entry.titleKey, entry.descriptionKey, entry.available(),
                              QStringLiteral("imp_soon"), QStringLiteral("imp_soon_hint")});
    connect(card, &QAbstractButton::clicked, this, [this, target = entry.target] { model_->openCard(target); });
    connect(card, &HubCard::focusChanged, this, [this, key = entry.titleKey](bool focused) {
      if (focused)
        model_->setFocusedCard(key);
      else if (model_->focusedCard() == key)
        model_->setFocusedCard({});
    });
    grid_->addItem(card);
    cards_.push_back(card);
  }
  column->addWidget(grid_);
  column->addStretch(1);
  setWidget(page);
  keepStyled(*this, [this, page] {
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, themeColor(QStringLiteral("base")));
    page->setPalette(palette);
    page->setAutoFillBackground(true);
    palette = viewport()->palette();
    palette.setColor(QPalette::Window, themeColor(QStringLiteral("base")));
    viewport()->setPalette(palette);
    applyModel();
  });
  connect(model_.get(), &ImportHubModel::changed, this, &ImportHubView::applyModel);
}

// The cards go before the model their actions reach.
ImportHubView::~ImportHubView() { delete takeWidget(); }

void ImportHubView::applyModel() {
  jobBar_->setJob(model_->busyIAB() ? talvenLocalized(QStringLiteral("imp_iab_job")) : QString(), model_->iabProg(), {});
  for (HubCard* card : cards_) card->setRingShown(card->content().titleKey == model_->focusedCard());
}
