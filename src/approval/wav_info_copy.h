#pragma once
// A copy of an audio file to send as a downloadable source: a RIFF WAVE file
// gets a LIST chunk of type INFO with the given tags appended behind its last
// chunk; every other file is copied byte for byte. The source is never
// changed. Plain C++; any thread.
#include <map>
#include <string>

// RIFF INFO id (four ASCII characters, "IART") → UTF-8 text.
using TLVWavInfoTags = std::map<std::string, std::string>;

// The LIST chunk of the tags, in ascending order of their ids; ids that are
// not four bytes and empty texts are left out. Empty when no tag remains.
std::string wavInfoChunk(const TLVWavInfoTags& tags);

// Writes the copy; false (and a log line) when the source cannot be read, holds
// fewer than 13 bytes, would outgrow the 32-bit RIFF size once tagged, or the
// tagged copy cannot be written.
bool writeWavInfoCopy(const std::string& source, const std::string& destination, const TLVWavInfoTags& tags);
