#pragma once
// The lift hub window's page ("liftHub"): the header and one card per lift
// tool in an adaptive grid, on the theme's base colour in a vertical scroll
// view. A card sets the shared split mode and opens the lift split window,
// opens the distribution editor, or starts the tool-wish mail; the focused
// card wears the ring. Main thread only.
#include <QScrollArea>
#include <QString>

#include <functional>
#include <vector>

class HubCard;
class HubCardGrid;

class LiftHubView : public QScrollArea {
  Q_OBJECT

 public:
  // openWindow opens an auxiliary window by id.
  explicit LiftHubView(std::function<void(const QString& id)> openWindow, QWidget* parent = nullptr);
  ~LiftHubView() override;

  const std::vector<HubCard*>& cards() const { return cards_; }
  HubCardGrid& grid() const { return *grid_; }
  // The title key of the card with the keyboard focus; empty for none.
  const QString& focusedCard() const { return focusedCard_; }

  // A card's action: nothing for none; "liftSplit:<mode>" sets the shared
  // mode and opens "liftSplit"; "mailto:…" opens the mail program with the
  // wish's subject (nothing for a text that is no address); else the window of that id.
  void openCard(const QString& action);
  // The mail link of a "mailto:" action.
  static QString wishMailLink(const QString& action);

 private:
  void setFocusedCard(const QString& titleKey, bool focused);

  std::function<void(const QString& id)> openWindow_;
  HubCardGrid* grid_;
  std::vector<HubCard*> cards_;
  QString focusedCard_;
};
