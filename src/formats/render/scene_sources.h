#pragma once
// The audio of a scene, block by block, as every scene render reads it: one
// reader per distinct file and clip timing (so elements sharing one
// multichannel file read it once, not once per channel), each block read once
// for every channel it feeds, each channel with its element's fades. Channels
// follow the scene's channel map; a channel without a source, or whose source
// channel the file lacks, is silent. One instance belongs to one job thread.
#include "formats/render/channel_map.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AudioFileReader;

class TALVENSceneSources {
 public:
  // Opens the files of the map's channels at `sampleRate` (source frames are
  // output frames; no conversion). None when a file cannot be opened: *unopened
  // is then that file's path.
  static std::unique_ptr<TALVENSceneSources> open(const TALVENNeutralScene& scene,
                                                  const std::vector<TALVENADMChannelMap>& map, int sampleRate,
                                                  size_t maxBlockFrames, std::string* unopened = nullptr);
  ~TALVENSceneSources();
  TALVENSceneSources(const TALVENSceneSources&) = delete;
  TALVENSceneSources& operator=(const TALVENSceneSources&) = delete;

  // Reads output frames [pos, pos + frames) of every channel (frames at most
  // maxBlockFrames). False on a read error, or when a clip reaches frames its
  // WAVE file's header states but the file lacks (a file cut short);
  // failedFile() then names that file.
  bool read(int64_t pos, size_t frames);
  const std::string& failedFile() const { return failedFile_; }

  // What one map entry sounds in the block last read: `count` samples for the
  // block's frames [first, first + count); silence elsewhere.
  struct Span {
    size_t first = 0;
    size_t count = 0;
    const float* samples = nullptr;
  };
  Span channel(size_t mapEntry) const { return spans_[mapEntry]; }
  size_t channelCount() const { return spans_.size(); }

  // Samples decoded so far (frames × the file's channels), for benchmarks.
  uint64_t framesRead() const { return framesRead_; }

 private:
  struct Reader;
  struct Entry;
  TALVENSceneSources() = default;

  std::vector<std::unique_ptr<Reader>> readers_;
  std::vector<Entry> entries_;
  std::vector<Span> spans_;
  uint64_t framesRead_ = 0;
  int sampleRate_ = 0;
  std::string failedFile_;
};
