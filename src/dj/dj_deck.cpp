/*
 * Stores named parameters in a deck, limiting those with a fixed range, and supplies the deck
 * colours.
 */
#include "dj/dj_deck.h"

#include <algorithm>

void DJDeck::setParam(const std::string& name, float value) {
  if (name == "tempo")
    tempo = std::clamp(value, -1.0f, 1.0f);
  else if (name == "gain")
    gain = value;
  else if (name == "eqHi")
    eqHi = value;
  else if (name == "eqMid")
    eqMid = value;
  else if (name == "eqLo")
    eqLo = value;
  else if (name == "filter")
    filter = std::clamp(value, -1.0f, 1.0f);
  else if (name == "morphAmt")
    morphAmt = std::clamp(value, 0.0f, 1.0f);
}

const QColor& djDeckAColor() {
  static const QColor color = QColor::fromRgbF(0.086f, 0.776f, 0.851f, 1.0f);
  return color;
}

const QColor& djDeckBColor() {
  static const QColor color = QColor::fromRgbF(0.49f, 0.361f, 1.0f, 1.0f);
  return color;
}

// Raises the HSV value by 15 percent; deck B's blue is already full, so Qt lowers its saturation
// instead.
QColor djDeckTextColor(const QColor& deckColour) { return deckColour.lighter(115); }
