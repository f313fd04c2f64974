#pragma once
// An IAMF file put into an MPEG-4 movie by the system itself, since FFmpeg can
// neither read nor mux IAMF: ftyp, then moov, then mdat, written by our own box
// writer. The sound track holds the file's descriptor units in its "iamf"
// sample entry and one temporal unit per sample; the picture track holds the
// movie's H.264 packets copied as they are (a picture in another codec is
// re-encoded as H.264 first, in a working folder). Runs on the calling job's thread;
// stops between samples on a cancel.
#include <optional>
#include <string>

// True when the file begins with an IAMF sequence header.
bool isIAMFFile(const std::string& path);

// Writes the IAMF sound, delayed by `delayMs` (an empty edit before it when
// positive, its beginning skipped when negative), with the picture of `movie`
// when given, into `destination`. True when the destination holds the new
// file; false after an "MP4Box: …" line, or silently when cancelled. The file
// appears under its name only when complete.
bool writeIAMFMovie(const std::string& iamf, const std::optional<std::string>& movie, const std::string& destination,
                    long long delayMs);
