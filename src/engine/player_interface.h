#pragma once
// The global player interface: free functions that load a package into the
// shared engine, the play-queue steps that play through it, the status report,
// and the scan input of a loaded track. Failures come back as false, a log
// line and (for open and prepare) an onError call with a TALVENError.
// Main thread only.
#include "core/scan_track.h"

#include <string>

struct TALVENEngineAudioFile;

// Opens a .tlv package file in the shared engine; true on success.
bool talvenOpen(const std::string& packagePath);
// Opens an unpacked package folder; true on success. Reports no onError.
bool talvenOpenDirectory(const std::string& folderPath);
// Prepares the opened package; true on success.
bool talvenPrepare();

// The status report of the player: state, package, transport, queue and the
// stored track positions, one item per line.
std::string talvenDebugDump();

// Plays a queue entry: closes, opens and prepares it, feeds the mixer, makes it
// the current entry and starts playback. False when the index is outside the
// queue or the entry cannot be loaded.
bool talvenPlayQueueItem(int index);
// The entry after the current one; with repeat all, the first after the last.
bool talvenNext();
// Back to the start when more than 3 s have played, else the entry before the
// current one; with repeat all, the last before the first.
bool talvenPrevious();
// The end of the playing entry: plays it again (loop, repeat one), or stops and
// goes on with the next entry as the repeat mode says.
void talvenItemFinished();

// The loudness-scan input of a loaded track: its file with the track's clip
// start, trims, fades and volume (1.0 when none is stored).
TALVENScanTrack engineScanTrack(const std::string& trackId, const TALVENEngineAudioFile& file);
