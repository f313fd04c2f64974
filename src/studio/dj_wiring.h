#pragma once
// The DJ decks' wiring: their balls reach the space monitor, whose colour rules
// ask the decks' settings; the tab hand-over ejects and clears the DJ engine's
// decks. Called once by wireProgram. Main thread.
class ShellSpaceMonitor;

void wireDJ(ShellSpaceMonitor& hub);
