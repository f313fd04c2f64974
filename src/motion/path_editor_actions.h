#pragma once
// What the path editor's action bar does with the working path: save it into
// the library, let the selected track follow it live, bake it into that
// track's position lanes and export it as an ADM BWF file. Each reports in the
// editor's status; failures in the warning colour. Main thread.
#include <QString>

class PathEditorModel;

// The ADM export's point rates, in the picker's order.
struct PathADMRate {
  const char* label;
  double hz;
};
inline constexpr PathADMRate kPathADMRates[] = {{"10 Hz", 10}, {"24 Hz", 24}, {"30 Hz", 30}, {"48 Hz", 48}};

// Saves under the path's library name. A failed write (or an empty name)
// keeps the unsaved mark and the open entry and shows the failure.
void saveToLibrary(PathEditorModel& model);
// Stops a running live preview, else starts one on the selected track.
void toggleLive(PathEditorModel& model);
// Writes the path, sampled every 0.1 s from the selected track's start
// offset, into its x, y and z lanes and stops the live preview.
void bakeToLanes(PathEditorModel& model);
// Asks for a file (proposing "<name>.wav") and writes the path's points at
// the model's rate there on a background job; the result shows in the status
// while the window's run is still the one that started it.
void exportADM(PathEditorModel& model);
