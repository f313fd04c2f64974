#pragma once
// Which export results the peak-safe pass may lower: WAVE files that carry no
// ADM description. An ADM file's levels are part of its metadata and stay as
// written. Job threads.
#include <QString>

#include <functional>
#include <string>

// The true-peak ceiling of the pass, dBTP.
inline constexpr float kExportPeakCeilingDB = -1.0f;

// True when the first 65,536 bytes of the file hold "axml" or "chna" anywhere;
// false when they hold neither or the file cannot be read (the pass then runs).
bool holdsADMChunks(const QString& path);

// Whether a written result goes to the pass: its extension, in lower case, is
// "wav" and the job's name detail is not "ADM". The ADM test comes after.
bool takesPeakSafePass(const QString& path, const QString& nameDetail);

// A render of an export's scene into a WAVE file with a gain (dB) added to
// every element; true when the file was written.
using TALVENGainedRender = std::function<bool(const std::string& path, float gainDB)>;

// The render the pass lowers, never clipped before it: at 0 dB first; when
// that reached full scale (its mix went past it and the writer clipped it),
// once more lowered into a temporary file to read the mix's true peak, then
// again at the gain that brings that peak to the ceiling. True when the last
// render of the destination was written; a mix too loud to measure keeps its
// first render for the pass.
bool renderWithoutClipping(const std::string& destination, const TALVENGainedRender& render, float ceilingDB);
