#pragma once
// The panning settings a scene render uses, copied once on the main thread
// before the job starts, so that no job thread reads the tables the main
// thread rebuilds while it renders. Plain value; made on the main thread,
// read by one job thread.
#include <map>
#include <string>

struct TALVENPanSnapshot {
  std::map<std::string, std::string> bedMap;  // track id → bed label of an object routed to a speaker
  std::map<std::string, float> trackFocus;    // track id → focus; 0 or absent: globalFocus
  float globalFocus = 2.0f;
  bool skipCentreSpeaker = true;

  // The track's focus when above 0, else globalFocus.
  float focusOf(const std::string& trackId) const;

  // The program's current tables and values. Main thread.
  static TALVENPanSnapshot current();
  // Empty tables with the current focus and centre switches: for renders
  // given no snapshot. Any thread.
  static TALVENPanSnapshot withoutTables();
};
