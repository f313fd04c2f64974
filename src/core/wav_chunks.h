#pragma once
// The chunk map of a RIFF, RF64 or BW64 WAVE file (format fields, where the
// audio lies, and the bext, chna and axml metadata chunks), and the rewrite
// that strips a WAVE file down to its fmt and data chunks. Plain file code;
// any thread except the render thread (both write log lines).
#include <cstddef>
#include <cstdint>
#include <functional>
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
// opened, is shorter than 12 bytes or is no WAVE file. A chunk of an unknown
// id (printable or not) is skipped by its size; eight zero bytes where a
// header belongs end the scan. A chunk whose stated size runs
// past the end of the file ends the scan: the data chunk then reports the audio
// bytes that are there, a metadata chunk stays absent. The scan also ends after
// RF64 audio whose length no ds64 chunk stated before it. A bext, chna or axml
// chunk over 1 GiB stays absent, with a warning.
std::optional<TALVENWavChunks> readWavChunks(const std::string& path);

// One chunk as it lies in a WAVE file.
struct TALVENWavChunk {
  std::string id;     // the four bytes as stored
  uint64_t body = 0;  // file offset of the body
  uint64_t size = 0;  // body bytes (for RF64 and BW64 audio, the ds64 data size)
};

// Every chunk of a WAVE file in file order, followed from header to header. The
// walk ends at a chunk that runs past the end of the file (listed, cut short).
struct TALVENWavLayout {
  std::string formId;  // "RIFF", "RF64" or "BW64"
  uint64_t fileSize = 0;
  std::vector<TALVENWavChunk> chunks;
};

// The layout of the open file; nothing when it is no WAVE file, is unreadable,
// or holds RF64 audio whose length no ds64 chunk stated before it.
std::optional<TALVENWavLayout> readWavLayout(int fd);

// Whether a WAVE file's data chunk states more audio than the file holds. A
// reader then delivers only what is there, as if the source were shorter, and
// whatever is cut from it silently misses its end. A stated size of 0xFFFFFFFF
// marks a stream written without knowing its length (not cut short); a file
// that is no WAVE file is not cut short either.
bool wavDataCutShort(const std::string& path);

// Changes the audio bytes of a data chunk in place: `count` bytes, always whole
// frames; false stops the rewrite as failed.
using TALVENWavDataTransform = std::function<bool(uint8_t* bytes, size_t count)>;

// Rewrites a WAVE file through a copy beside it that is renamed over it: the
// chunks for which keep(id) holds, in file order and byte for byte, the data
// chunk passed through `transform` (when given) in blocks of whole frames of
// `dataAlignment` bytes, the form and its sizes as they were. False, with the
// file untouched, when it is no WAVE file, lacks kept fmt or data chunks, a
// kept chunk is cut short, or a read, write or transform fails; a failed
// rename is logged with `logName`.
bool rewriteWavFile(const std::string& path, const std::function<bool(const std::string& id)>& keep,
                    const TALVENWavDataTransform& transform, size_t dataAlignment, const char* logName);

// Rewrites a ".wav" file (any case) in place so that it keeps only its fmt and
// data chunks, and ds64 in RF64 and BW64 files; the audio bytes stay as they
// are. The new file is written beside the old one and renamed over it, so a
// failure leaves the old file whole. True when the file needed no change (or
// is no ".wav" file) or was rewritten; false when it is unreadable, no WAVE,
// lacks fmt or data, cannot be followed chunk by chunk (audio of unknown
// length, a chunk cut short), or the rewrite failed.
bool stripWavChunks(const std::string& path);
