#pragma once
// The DJ mode's own six settings, kept apart from the application settings in
// <Application Support>/TALVEN/dj.json. The DJ views read the values directly;
// only the settings pane changes them. They hold their initial values until
// dj.json is first read. Main thread only.
#include "core/slots.h"

#include <QString>
#include <optional>

inline QString djCrate = QStringLiteral("library");  // "library": <Music>/talven/tracks; else a folder path
inline QString djCrateBookmark;                      // the crate folder's bookmark; empty: none
inline bool djLoadGuard = true;                      // ask before loading onto a playing deck
inline bool djAutoSlot = true;                       // the setlist bar chooses the deck
inline QString djDetentMode = QStringLiteral("glide");  // "snap" or "glide"
inline float djDetentSpeed = 0.8f;                   // glide speed in slider units per second

// The range the pane offers for the detent speed.
inline constexpr float kDJDetentSpeedMin = 0.1f;
inline constexpr float kDJDetentSpeedMax = 4.0f;

// dj.json, its folder created when missing.
QString djPrefsFileURL();
// Reads dj.json into the six values. A key missing or of the wrong type gives
// its default, except the speed, which then keeps its value. A file that is
// not a JSON object changes nothing; a missing one silently, anything else with
// an error line.
void loadDJPrefs();
// Writes the six values to dj.json (indented, keys sorted) through a temporary
// file; a failure leaves the older file and logs the reason.
void saveDJPrefs();

// The crate as shown: the library's name, else the folder's path (as stored when offline).
QString djCrateDisplayText();
// The crate folder, or none when it is offline.
std::optional<QString> djCrateFolder();
// A folder panel starting in the library's tracks folder; a chosen folder
// becomes the crate with its bookmark, and is saved. True when one was chosen.
bool chooseDJCrate();
// Back to the library, saved.
void resetDJCrate();
// Makes the library's folders, then shows the crate folder in the file manager when it is there.
void revealDJCrate();
