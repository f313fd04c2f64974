#pragma once
// What the engine's mixer feed needs of a disk streamer: a table of stream
// sources keyed like mixer objects, each filling a mono ring from one file
// ahead of the playhead. The engine hands tracks to the mixer as streamed
// objects only while such a streamer is installed (_TALVENEngine::Services);
// without one every track is read into memory. Main thread.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

// How a stream source folds the file's channels into its mono ring.
enum class TALVENChannelMode { ch0, ch1, foldSum, mono };

struct TALVENStreamSourceRequest {
  std::string path;  // the audio file
  TALVENChannelMode mode = TALVENChannelMode::ch0;
  double sampleRate = 48'000;
  double ringSeconds = 4;
  int64_t offsetFrames = 0;
  int64_t trimStartFrames = 0;
  int64_t trimEndFrames = 0;
};

// The ring memory a mixer object borrows from its source; the source owns it
// and keeps it alive while it stays in the table.
struct TALVENStreamRingView {
  const float* ring = nullptr;
  int64_t ringFrames = 0;
  const std::atomic<int64_t>* validFrom = nullptr;
  const std::atomic<int64_t>* validTo = nullptr;
};

class TALVENStreamFeed {
 public:
  virtual ~TALVENStreamFeed() = default;
  // Empties the source table (memory a mixer object may still read is retired).
  virtual void clearSources() = 0;
  // Creates a source and stores it under the key, replacing one stored there;
  // false when the file cannot be opened as a source.
  virtual bool addSource(const std::string& key, const TALVENStreamSourceRequest& request) = 0;
  // The ring of the source stored under the key; none without one.
  virtual std::optional<TALVENStreamRingView> ring(const std::string& key) = 0;
  // Starts the disk thread (once).
  virtual void start() = 0;
  // Stops the disk thread and empties the source table.
  virtual void stop() = 0;
};
