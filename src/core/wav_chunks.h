#pragma once
// The chunk map of a RIFF, RF64 or BW64 WAVE file (format fields, where the
// audio lies, and the bext, chna and axml metadata chunks), and the rewrite
// that strips a WAVE file down to its fmt and data chunks. Plain file code;
// any thread except the render thread (both write log lines).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TALVENWavChunks {
  std::string url;      // the file scanned (a path)
  bool isRF64 = false;  // an RF64 or BW64 file: sizes above 4 GiB come from the ds64 chunk
  int64_t formatTag = 0;  // as stored: 1 PCM, 3 float, 65534 extensible, …
  int64_t channelCount = 0;
  int64_t sampleRate = 0;  // Hz
  int64_t bitDepth = 0;
  uint64_t dataOffset = 0;  // file offset of the first audio byte
  uint64_t dataLength = 0;  // audio bytes present in the file
  std::optional<std::vector<uint8_t>> bext;  // whole chunk bodies
  std::optional<std::vector<uint8_t>> chna;
  std::optional<std::vector<uint8_t>> axml;
};

// Scans the chunks without reading the audio. Nothing when the file cannot be
// opened, is shorter than 12 bytes or is no WAVE file. A chunk whose stated
// size runs past the end of the file ends the scan: the data chunk then
// reports the audio bytes that are there, a metadata chunk stays absent. The
// scan also ends at an id that is no printable ASCII, and after RF64 audio
// whose length no ds64 chunk stated before it.
std::optional<TALVENWavChunks> readWavChunks(const std::string& path);

// Rewrites a ".wav" file (any case) in place so that it keeps only its fmt and
// data chunks, and ds64 in RF64 and BW64 files; the audio bytes stay as they
// are. The new file is written beside the old one and renamed over it, so a
// failure leaves the old file whole. True when the file needed no change (or
// is no ".wav" file) or was rewritten; false when it is unreadable, no WAVE,
// lacks fmt or data, cannot be followed chunk by chunk (audio of unknown
// length, a chunk cut short), or the rewrite failed.
bool stripWavChunks(const std::string& path);
