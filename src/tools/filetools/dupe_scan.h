#pragma once
// The duplicate finder's scan: the audio files below folders, their sizes
// compared first, then the decoded audio of every file that shares its size
// with another hashed whole (64-bit FNV-1a over the float samples), and the
// files of equal hash and channel count gathered into groups. Synchronous and
// long-running (every candidate is decoded, several at once on the shared
// pool): run it off the main thread; the progress function is called off the
// main thread, one call at a time, in the order of the steps. No state.
#include "app/tool_jobs.h"
#include "tools/filetools/dupe_records.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The audio files below root (in name order, depth first): regular files only,
// hidden entries and everything behind a symbolic link left out, extensions
// compared in lower case. counted gets this root's count at every 200th file.
std::vector<std::string> collectAudioFiles(const std::string& root, const std::function<void(int64_t count)>& counted);

struct TLVAudioHash {
  std::string hash;  // "%016llx"
  double seconds = 0;
  double rate = 0;
  int64_t channels = 0;
};

// The hash of a file's decoded samples at its own rate and channel count:
// frame by frame, channel by channel, each float's four bytes least
// significant first. Nothing when the file does not open as audio, holds no
// frames, or cannot be read to the length it states.
std::optional<TLVAudioHash> audioContentHash(const std::string& path);
// The same for several files, hashed side by side; one result per path, in order.
std::vector<std::optional<TLVAudioHash>> audioContentHashes(const std::vector<std::string>& paths);

// The size and modification time a file has now; nothing when it has none.
struct TLVFileStamp {
  int64_t bytes = 0;
  std::chrono::system_clock::time_point modified;
};
std::optional<TLVFileStamp> dupeFileStamp(const std::string& path);

// The groups of files below the roots (walked in order) with the same audio,
// largest waste first; minSeconds > 0 leaves out shorter files.
std::vector<TLVDupeGroup> scanDuplicates(const std::vector<std::string>& roots, double minSeconds,
                                         const ToolProgress& progress = {});
