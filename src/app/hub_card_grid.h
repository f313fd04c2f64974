#pragma once
// The adaptive grid of a hub page: as many columns as fit at the least column
// width, each column as wide as the width allows, `spacing` points between
// columns and between rows, items in their order row by row. Main thread.
#include "app/hub_card_entry.h"

#include <QWidget>

#include <functional>
#include <vector>

class HubCard;
class QGridLayout;

class HubCardGrid : public QWidget {
  Q_OBJECT

 public:
  HubCardGrid(int minimumColumnWidth, int spacing, QWidget* parent = nullptr);

  // Takes the widget, after the ones added before.
  void addItem(QWidget* item);
  // Rows stand this far apart instead of `spacing`.
  void setRowSpacing(int spacing);
  int columnCount() const { return columns_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void arrange(int columns);

  int minimumColumnWidth_;
  int spacing_;
  int columns_ = 0;
  QGridLayout* grid_;
  std::vector<QWidget*> items_;
};

// The columns of that least width and spacing that fit in a width; at least one.
int hubGridColumns(int width, int minimumColumnWidth, int spacing);

// Adds one card per entry to the grid, in order; a card not available yet
// wears the "imp_soon" badge and the "imp_soon_hint" hint. Pressing a card
// calls pressed with its action; its keyboard focus coming or going calls
// focusChanged with its title key. Returns the cards in order.
std::vector<HubCard*> addHubCards(HubCardGrid& grid, const std::vector<HubCardEntry>& entries,
                                  const std::function<void(const QString& action)>& pressed,
                                  const std::function<void(const QString& titleKey, bool focused)>& focusChanged);
