#pragma once
// The in-process stand-ins for the IAMF tools when the application carries
// none: an ADM BWF bed encoded as IAMF 24-bit PCM, and an IAMF file of that
// kind decoded into a speaker layout (its own sample for sample, any other
// through the downfold). Same results and "IAMF: …" lines as the tool runs;
// the calling job's thread; a cancel stops between blocks without a line.
#include <string>
#include <string_view>

// The layout of an ADM bed: the pack its chna chunk names, else the default
// layout of its channel count, when that is one IAMF carries; empty otherwise.
std::string iamfLayoutOfADMBed(const std::string& admFile);

// Writes the bed as IAMF at the destination, with its integrated loudness and
// sample peak in the mix presentation. False after a line, or silently when cancelled.
bool encodeIAMFInProcess(const std::string& admFile, const std::string& destination);

// Decodes the file into a 24-bit WAV of the layout at the destination.
bool decodeIAMFInProcess(const std::string& source, std::string_view layoutKey, const std::string& destination);
