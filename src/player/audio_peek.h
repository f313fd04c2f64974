#pragma once
// The few facts the player needs about a file before it decides how to play it
// (channels, ADM or not, rate, depth, the BWF description and originator),
// gathered without decoding the audio and kept per path for the life of the
// process. Plain file code; any thread but the render thread.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TALVENAudioPeek {
  int channels = 0;       // 0 when the probe finds none
  bool isADM = false;     // a "wav"/"bwf" file with an "axml" chunk
  int sampleRate = 0;     // Hz; 0 for movies and unreadable files
  int bitDepth = 0;       // from the fmt chunk of a scanned "wav"/"bwf" file; 0 for every other file
  std::string originator; // the bext Originator field, cleaned; empty without a bext chunk
  std::string descr;      // the bext Description field, cleaned; empty without a bext chunk

  bool operator==(const TALVENAudioPeek&) const = default;
};

// The peek stored for the path, without ever opening the file.
std::optional<TALVENAudioPeek> cachedAudioPeek(const std::string& path);

// The stored peek, or a new probe that is then stored. A file changed on disk
// keeps its first peek. Movies are probed through FFmpeg; a file that does not
// open peeks as 0 channels at 0 Hz.
TALVENAudioPeek peekAudio(const std::string& path);

// One text field of a bext chunk: `length` bytes from `offset`, read as UTF-8
// (Latin-1 when they are not), NULs removed and white space trimmed at both
// ends; empty when the chunk is shorter than offset + length.
std::string bextText(const std::vector<uint8_t>& bext, size_t offset, size_t length);
