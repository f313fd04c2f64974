#pragma once
// One disk-streamed file: an open audio file and a ring of mono 32-bit float
// frames indexed by timeline frame (frame t lives in slot t mod ringFrames),
// with two cells, valid-from and valid-to, that announce which timeline frames
// the ring holds: exactly those in [valid-from, valid-to).
//
// Threads. The creator (main thread) builds the source and sets its offset and
// trims before registering it with the stream engine. One writer at a time
// fills the ring (the disk thread, a prefill task, or an offline renderer),
// enforced by a writer guard inside the source. The reader is one mixer voice
// on the render thread or a pool worker: it loads valid-from and valid-to
// (acquire) once per block and plays the block only when it lies wholly inside
// the window, and drops a block whose window moved while it copied it. The
// writer moves valid-from past slots before it overwrites them and announces
// new slots by storing valid-to after them (the protocol of ring_slots.h).
//
// Frames of the timeline before the offset, and from the end of the trimmed
// file on, are held as zeros, so a block that runs past the end of the file
// plays its last frames exactly as a voice playing the file from memory does.
//
// The file is open only while the source may need its audio: the stream engine
// closes it when the playhead is far from the source's audio and opens it again
// in time (a package may have more tracks than the process may open files). A
// fill that needs audio while the file is closed stops where it is.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class AudioFileReader;
class LockedPages;

// How a file's channels become the mono ring sample of frame i.
enum class TALVENChannelMode : int {
  ch0 = 0,      // channel 0
  ch1 = 1,      // channel 1; channel 0 when the file is mono
  foldSum = 2,  // (channel 0 + channel 1) × the source's fold gain; channel 0 unscaled when the file is mono
  mono = 3,     // channel 0
};

// The mode of a raw value; none outside 0 ... 3.
std::optional<TALVENChannelMode> channelModeFromRaw(int raw);

class TALVENStreamSource {
 public:
  static constexpr int64_t scratchFrames = 16'384;  // the most frames read per file access
  static constexpr int64_t minRingFrames = 4'096;

  // Opens the file and builds a ring of max(4096, whole part of sampleRate ×
  // seconds) frames, locked in memory when the system allows it: the memory of
  // a ring of that length whose source is gone where one is kept, else a new
  // zeroed one (the cells announce no frame until the ring is filled, so what
  // a kept ring still holds is never read). Nothing when the file cannot be
  // opened as audio or the ring cannot be had (then *error, when given, says
  // why). Main thread.
  static std::shared_ptr<TALVENStreamSource> create(const std::string& url, TALVENChannelMode mode,
                                                     double sampleRate, double seconds, std::string* error = nullptr);
  ~TALVENStreamSource();  // keeps the ring's memory for a later source (see create)
  TALVENStreamSource(const TALVENStreamSource&) = delete;
  TALVENStreamSource& operator=(const TALVENStreamSource&) = delete;

  // Ring length for a rate and a length in seconds: max(4096, whole part of the
  // product); 0 when the product is not a number or too large to allocate.
  static int64_t ringFramesFor(double sampleRate, double seconds);

  const std::string url;
  const TALVENChannelMode mode;
  const int64_t totalFrames;  // length of the file in frames
  const int64_t ringFrames;

  // Placement on the timeline, in frames. Written by the creator (main thread),
  // read by the filling thread at every step.
  std::atomic<int64_t> offsetFrames{0};     // timeline frame of the first played file frame
  std::atomic<int64_t> trimStartFrames{0};  // first file frame played
  std::atomic<int64_t> trimEndFrames{0};    // file frame where playing stops; < 1 or > totalFrames: the end
  // The factor of a fold of two channels (foldSum): 0.5, their mean, unless the
  // creator folds by its own law.
  std::atomic<float> foldGain{0.5f};

  // What a mixer object borrows: the ring and its cells. They stay valid for
  // the life of the source (retire the source, never free it directly, while
  // a voice may read them).
  const float* ring() const { return ring_; }
  const std::atomic<int64_t>* validFromBox() const { return &validFrom_; }
  const std::atomic<int64_t>* validToBox() const { return &validTo_; }
  bool ringLocked() const;

  // One past the last timeline frame that holds file audio:
  // offset + max(0, effective trim end − trim start).
  int64_t endFrame() const;

  // The file, opened and closed on the main thread; a writer filling the ring
  // is waited for. openFile is true when the file is open (*error says why not).
  bool fileOpen() const { return file_ != nullptr; }
  bool openFile(std::string* error);
  void closeFile();

  // Fills the ring until valid-to reaches `target` (file frames where the
  // timeline has them, zeros elsewhere). Waits while another writer holds the
  // ring. A read error or an early end of the data ends the call quietly,
  // leaving the cells as far as they got; the next fill tries again.
  void fill(int64_t target) noexcept;
  // Places both cells at `frame` (empty window) and fills to `target`, as one
  // writer. The start of playback at a new position.
  void resetAndFill(int64_t frame, int64_t target) noexcept;

 private:
  friend class TALVENStreamEngine;
  TALVENStreamSource(std::string url, TALVENChannelMode mode, std::unique_ptr<AudioFileReader> file,
                     std::unique_ptr<LockedPages> ringMemory, int64_t ringFrames);

  // The writer guard: one thread fills the ring at a time.
  bool tryBeginWrite() noexcept;
  void beginWrite() noexcept;
  void endWrite() noexcept;
  // Whether the other source streams the same file at the same place into a
  // ring of the same length, so that one read of the file fills both.
  bool sharesReadsWith(const TALVENStreamSource& other) const;

  // Writer only (guard held). The followers of a fill (each with its guard
  // held and its cells where this source's are) share its reads: they take
  // the same frames, each its own channel of them.
  void resetLocked(int64_t frame) noexcept;
  void fillLocked(int64_t target, std::span<TALVENStreamSource* const> followers = {}) noexcept;
  // Writes `count` samples slot by slot from timeline frame `frame` (wrapping
  // as often as the ring needs) and moves the window over them.
  template <typename Sample>
  void writeRun(int64_t frame, int64_t count, Sample sample) noexcept;
  void writeZeros(int64_t frame, int64_t count) noexcept;
  // The ring's channel of `count` frames read into `planes` (the file's channels).
  void writeFileFrames(int64_t frame, int64_t count, const float* const* planes) noexcept;

  // The writer reads it; the main thread replaces it while it holds the writer guard.
  std::unique_ptr<AudioFileReader> file_;
  std::unique_ptr<LockedPages> ringMemory_;
  float* ring_;
  std::vector<float> scratch_;                 // writer only: scratchFrames per channel
  std::vector<float*> scratchChannels_;        // writer only
  alignas(64) std::atomic<int64_t> validFrom_{0};  // writer stores (release), reader loads (acquire)
  alignas(64) std::atomic<int64_t> validTo_{0};    // writer stores (release), reader loads (acquire)
  alignas(64) std::atomic<bool> writing_{false};   // the writer guard
};
