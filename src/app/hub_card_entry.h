#pragma once
// One row of a hub page's card table: the card's symbol, its title and
// description keys and what pressing it does (a command or a window id, as
// the page reads it). A card without an action is not available yet. The
// title key is the card's identity.
#include <QString>

struct HubCardEntry {
  QString symbol;
  QString titleKey;
  QString descriptionKey;
  QString action;  // empty: not available yet
  bool available() const { return !action.isEmpty(); }
};
