#pragma once
// The DJ decks' wiring: their balls reach the space monitor, whose colour rules
// ask the decks' settings; the tab hand-over ejects and clears the DJ engine's
// decks; the main window's DJ tab is built over the program's DJ services.
// Called once by wireProgram. Main thread.
class ShellSpaceMonitor;
struct DJTabServices;

// The program's DJ objects, built here once on first use: the deck engine over
// the shared mixer, streams and transport (it lives as long as the process),
// the shared MIDI service and setlist store, the master section's meters and
// rig, and the DJ model. The model is kept here, not by the tab: each visit of
// the tab takes a fresh one in its initial state, and it outlives the view.
DJTabServices& djServices();

void wireDJ(ShellSpaceMonitor& hub);
