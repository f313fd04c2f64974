/*
 * Keeps the items in a list and derives each one's cell from its index and the column count. A
 * resize works out the count anew and lays everything out again only if it differs. Cards are
 * connected to the callbacks before they join the grid.
 */
#include "app/hub_card_grid.h"

#include "app/hub_card.h"

#include <QGridLayout>
#include <QResizeEvent>

#include <algorithm>

int hubGridColumns(int width, int minimumColumnWidth, int spacing) {
  // n columns need n widths and n - 1 gaps, so one gap is added to the width before dividing. With
  // columns of 240 and a spacing of 12, a width of 492 gives 504 / 252 = 2, and 491 gives 1.
  return std::max(1, (width + spacing) / (minimumColumnWidth + spacing));
}

HubCardGrid::HubCardGrid(int minimumColumnWidth, int spacing, QWidget* parent)
    : QWidget(parent), minimumColumnWidth_(minimumColumnWidth), spacing_(spacing), grid_(new QGridLayout(this)) {
  grid_->setContentsMargins(0, 0, 0, 0);
  grid_->setSpacing(spacing);
  setMinimumWidth(minimumColumnWidth);
  // Makes the column count 1 at once, because addItem divides by it before any resize has come.
  arrange(1);
}

void HubCardGrid::addItem(QWidget* item) {
  items_.push_back(item);
  // With three columns, the fifth item has index 4 and lands in row 1, column 1.
  const int at = static_cast<int>(items_.size()) - 1;
  grid_->addWidget(item, at / columns_, at % columns_);
}

void HubCardGrid::setRowSpacing(int spacing) { grid_->setVerticalSpacing(spacing); }

void HubCardGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int columns = hubGridColumns(event->size().width(), minimumColumnWidth_, spacing_);
  if (columns != columns_) arrange(columns);
}

void HubCardGrid::arrange(int columns) {
  for (QWidget* item : items_) grid_->removeWidget(item);
  // Runs before columns_ changes, to cover the old columns too: a dropped column that kept its
  // stretch would still take up width.
  for (int c = 0; c < std::max(columns, columns_); ++c) grid_->setColumnStretch(c, c < columns ? 1 : 0);
  columns_ = columns;
  for (size_t i = 0; i < items_.size(); ++i)
    grid_->addWidget(items_[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
}

std::vector<HubCard*> addHubCards(HubCardGrid& grid, const std::vector<HubCardEntry>& entries,
                                  const std::function<void(const QString& action)>& pressed,
                                  const std::function<void(const QString& titleKey, bool focused)>& focusChanged) {
  std::vector<HubCard*> cards;
  for (const HubCardEntry& entry : entries) {
    auto* card = new HubCard({entry.symbol, entry.titleKey, entry.descriptionKey, entry.available(),
                              QStringLiteral("imp_soon"), QStringLiteral("imp_soon_hint")});
    // The action and the callback are copied into the connection, which ends with the card or the
    // grid, whichever goes first.
    QObject::connect(card, &QAbstractButton::clicked, &grid, [pressed, action = entry.action] { pressed(action); });
    QObject::connect(card, &HubCard::focusChanged, &grid,
                     [focusChanged, key = entry.titleKey](bool focused) { focusChanged(key, focused); });
    grid.addItem(card);
    cards.push_back(card);
  }
  return cards;
}
