#pragma once
// Which export results the peak-safe pass may lower: WAVE files that carry no
// ADM description. An ADM file's levels are part of its metadata and stay as
// written. Job threads.
#include <QString>

// The true-peak ceiling of the pass, dBTP.
inline constexpr float kExportPeakCeilingDB = -1.0f;

// True when the first 65,536 bytes of the file hold "axml" or "chna" anywhere;
// false when they hold neither or the file cannot be read (the pass then runs).
bool holdsADMChunks(const QString& path);

// Whether a written result goes to the pass: its extension, in lower case, is
// "wav" and the job's name detail is not "ADM". The ADM test comes after.
bool takesPeakSafePass(const QString& path, const QString& nameDetail);
