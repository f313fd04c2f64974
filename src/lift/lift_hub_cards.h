#pragma once
// The lift hub's cards in display order: the three split modes
// ("liftSplit:<mode>"), the stem separation not there yet, the distribution
// editor ("distEditor") and the tool-wish mail ("mailto:" and the maker's
// address). The title key is the card's identity.
#include "app/hub_card_entry.h"

#include <vector>

const std::vector<HubCardEntry>& liftHubCards();
