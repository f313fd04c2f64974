#pragma once
// The files of one take and the thread that fills them: one 24-bit mono file
// per recorded channel, "<prefix>_<NN>.wav", fed from that channel's ring.
// The writer thread drains the rings in blocks of at most 4,096 frames,
// converts each channel to the file rate with libsoxr when the capture rate
// differs, and writes it; at most every 0.25 s it rewrites the headers, so a
// program killed mid-take leaves files that read whole up to the last rewrite.
// The files are RF64 that stay plain WAV below 4 GiB. Write failures and the
// capture's dropped pieces are counted, never hidden. Made and finished on the
// main thread; the rings are filled on the capture thread.
#include "live/rip_ring.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

class AudioFileWriter;
class SampleRateConverter;

// What a take met, counted for the pane. Writers: the capture thread
// (overruns, non-finite samples), JACK's notification thread (late cycles)
// and the take writer (the rest); reader: main.
struct RipTakeCounters {
  std::atomic<uint64_t> overruns{0};      // pieces dropped because a ring was full
  std::atomic<uint64_t> nonFinite{0};     // NaN or infinite samples recorded as 0
  std::atomic<uint64_t> lateCycles{0};    // cycles the server reported late: a period may be lost there
  std::atomic<uint64_t> writeErrors{0};   // blocks, header rewrites or closes that did not reach the disk
  std::atomic<uint64_t> flushes{0};       // header rewrites of the whole take
  std::atomic<int64_t> flushedFrames{0};  // file frames per channel stated by the last rewrite
  void reset();
};

// "<prefix>_<NN>.wav" for channel index c (counted from 0): two digits, three from 100.
QString ripFileName(const QString& prefix, int64_t channel);
// A prefix that would put files elsewhere or hide them: "/", "\", NUL, ".." or a leading ".".
bool ripPrefixRefused(const QString& prefix);

class RipTakeWriter {
 public:
  static constexpr int64_t blockFrames = 4096;

  // Makes the folder, sends each channel's old file out of the way
  // (removeOrTrash) and creates the new one; a channel whose file cannot be
  // made is left out. Nothing when no file could be made. Rings hold at least
  // 2 s at the capture rate.
  static std::unique_ptr<RipTakeWriter> create(const std::vector<int64_t>& armed, const QString& folder,
                                               const QString& prefix, double captureRate, double fileRate,
                                               RipTakeCounters& counters);
  ~RipTakeWriter();  // finishes
  RipTakeWriter(const RipTakeWriter&) = delete;
  RipTakeWriter& operator=(const RipTakeWriter&) = delete;

  // The ring of a device channel; nullptr for a channel not recorded.
  RipChannelRing* ring(int64_t channel) const;
  // Starts the writer thread.
  void begin();
  // Writes what the rings still hold and the converters' tails, then closes
  // the files. Call after the capture stopped.
  void finish();

 private:
  struct Track;
  RipTakeWriter(double captureRate, double fileRate, RipTakeCounters& counters);
  void run();
  // Writes every whole block the rings hold (the rings are read together, so
  // the files stay aligned); true when something was written.
  bool drain();
  void writeBlock(Track& track, const float* samples, int64_t frames);
  void rewriteHeaders();

  const double captureRate_, fileRate_;
  RipTakeCounters& counters_;
  std::vector<std::unique_ptr<Track>> tracks_;
  std::vector<float> in_, out_;  // writer thread: one block, and its conversion
  std::atomic<bool> stop_{false};  // writer: main; reader: writer thread
  std::thread thread_;
};
