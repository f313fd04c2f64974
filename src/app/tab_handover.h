#pragma once
// The one procedure that changes the main tab. It silences and unloads what the
// tab being left had running, brings the shared players, meters and gains back
// to neutral, and records the new tab in currentTab (its only writer). Main
// thread; called before the caller changes its own tab state.
#include "core/player_state.h"
#include "core/slots.h"

#include <string>

// The engines the hand-over stops, in the order it stops them. The composition
// root fills each from its owner; an engine not built yet leaves its step empty.
struct TALVENTabHandoverSteps {
  TALVENCommandSlot stopVoiceMixer;
  TALVENCommandSlot stopMediaPlayer;  // pauses it and removes its item
  TALVENSlot<void(const std::string& deck)> ejectDJDeck;
  TALVENCommandSlot clearDJDecks;         // the map of decks and the set being loaded
  TALVENCommandSlot stopDeliveryStream;   // the player's package streamer
  TALVENCommandSlot stopDiskStreamer;     // ends its thread and empties its sources
  TALVENCommandSlot stopLiveLift;
  TALVENCommandSlot stopReactAudition;    // the rehearsal of one object
  TALVENCommandSlot resetMixerObjects;    // every object and voice of the mixer
  TALVENCommandSlot clearSpaceMonitorBalls;  // no object balls, plain ball style
  TALVENCommandSlot resetLiveLoudness;
};

inline TALVENTabHandoverSteps tabHandoverSteps;

// The same tab does nothing at all.
void tabHandover(TALVENMainTab from, TALVENMainTab to);

// The tab's id: "welcome", "create", "convert", "play", "dj", "perform", "tools".
std::string mainTabId(TALVENMainTab tab);
