#pragma once
// The audio of a folder's tracks read into memory while a package of that
// folder is written. A package this process has just packed from a folder that
// has not changed since is opened from the folder in place, so reading its
// tracks need not wait until the last byte of the package is written: the
// read-ahead reads them beside the packing, and the open takes what it read.
#include "core/packed_folder.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>

struct TALVENFloatBuffer;

// A track file's whole audio, by the file's path.
using TALVENReadAheadAudio = std::map<std::string, std::shared_ptr<const TALVENFloatBuffer>>;

// Starts reading, on a thread of its own, the audio of every track the folder's
// scene names, side by side as a load reads them (readTracksAudio), and only
// when all of them fit in memory together. stamp: the folder as it was when
// the packing began. Waits out and frees a read-ahead started before.
void startTrackReadAhead(const std::filesystem::path& folder, TALVENFolderStamp stamp);

// Waits for the read-ahead to end and gives the audio it read when it read
// this folder and the folder is still as stamped; otherwise nothing. Either
// way the read-ahead is gone afterwards.
TALVENReadAheadAudio takeTrackReadAhead(const std::filesystem::path& folder);

// Waits for the read-ahead to end and frees what it read: the package it was
// read for will not be opened.
void dropTrackReadAhead();
