#pragma once
// True peak of a whole file, and Peak-Safe: lowering a file in place so that its
// true peak stays under a ceiling. Synchronous, for a job's thread; callers must
// not read or write the same file meanwhile.
#include <string>

// True peak in dBTP over every channel; -144 for silence, for a file that
// cannot be opened or read to its end and for one of more channels than
// kMaxMeasuredChannels (refused before it is read, as measureFileLoudness does).
float fileTruePeak(const std::string& path);
// The largest absolute sample over every channel, linear; 0 for silence and
// for a file fileTruePeak cannot measure.
float fileSamplePeak(const std::string& path);

// When the file's true peak is above the ceiling (dBTP), rewrites it with the gain
// that brings the peak to the ceiling and returns that gain in dB; 0 when nothing
// was changed. A WAVE file (RIFF, RF64, BW64) keeps its form, its sample format and
// every other chunk in order; other files keep their container and sample format.
// A file that cannot be read to its end, or whose format cannot be written back
// (lossy formats, compressed WAVE), is left untouched, and the failure is logged.
float peakSafe(const std::string& path, float ceilingDB);
