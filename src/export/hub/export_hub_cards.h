#pragma once
// The export hub's cards, one per target, in display order: a symbol, the
// title and description keys and the command the card hands to the hub's
// model (none for a format not there yet).
#include "app/hub_card_entry.h"

#include <vector>

const std::vector<HubCardEntry>& exportHubCards();
