#pragma once
// The system check's feed test: how many objects the package reader can feed
// in real time. One step writes a synthetic slice (one 16-bit PCM blob per
// object), then times reading it back through the package reader, decoding
// every blob in parallel lanes and copying the samples into one object buffer;
// the time must stay within 75 % of the slice's duration. A ladder of object
// counts finds the largest count within that budget. Runs on the check's
// worker thread, synchronously; only the decode runs in parallel.
#include "syscheck/check_io.h"

#include "platform/cpu_cores.h"
#include "tlvd/delivery_format.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

inline constexpr int64_t feedSampleRate = 48'000;
inline constexpr double feedBudgetShare = 0.75;  // of the slice's duration
inline constexpr int64_t feedStepObjects = 1024;   // the first count and the step
inline constexpr int64_t feedGranularity = 128;    // narrowing stops below this
inline constexpr size_t feedWriteBytes = 33'554'432;  // payload writes of at most 32 MiB

// Decode lanes: half the processors from four processors on, else 2.
inline int64_t feedDecodeLanes(int64_t processors) { return processors >= 4 ? processors / 2 : 2; }

// Where and how the feed test runs: the runner takes the defaults, tests
// shorten the slices, time the steps and put in failures.
struct TALVENFeedSetup {
  std::optional<std::string> folder = systemCheckFolder();
  std::function<double()> clock = monotonicSeconds;  // seconds; steps are timed with it
  TALVENCheckFileIO io;
  int64_t decodeLanes = feedDecodeLanes(activeProcessorCount());
  // Called where a step takes its memory, with the step's object count; tests
  // throw std::bad_alloc from it.
  std::function<void(int64_t objects)> onAllocate;
};

struct TALVENFeedStep {
  double envelopeMs = 0;  // the ladder's running maximum of step times, this step's included
  bool failed = true;
};

struct TALVENFeedLadder {
  int64_t best = 0;       // the last count that passed; 0 when none did
  double bestMs = 0;      // the envelope that step returned, ms
  std::string reason;     // "ladder_maxed", "budget_at_<N>" or "feed_failed_at_<N>"
  nlohmann::json curve = nlohmann::json::array();  // one point per completed step, in order
};

// Writes the slice of `objects` blobs of ⌊seconds × 48,000⌋ frames each:
// "TLVS", u16 1, u16 0, u32 header length, the compact JSON header with sorted
// keys, then the payload of 0x5A. The file is synced and its cached pages
// dropped, so that the timed read comes from the disk (the header's odd length
// rules out direct I/O for the write). The slice's index entry; none when the
// folder lacks the size and a tenth to spare or a write fails.
std::optional<TLVIndexEntry> writeCheckSlice(const std::string& path, int64_t objects, double seconds,
                                             const TALVENCheckFileIO& io);

// One step for `objects` objects of `frames` frames: writes the slice
// "talven_feed_<UUID>.tlvs" (untimed), then times its read, parse, decode and
// copy. Raises `envelopeMs` to the step's time, logs the step and appends its
// curve point. Fails, appending nothing, when the slice cannot be written,
// read or parsed, a blob decodes to nothing, or memory runs out. The slice is
// removed on every path.
TALVENFeedStep feedStep(int64_t objects, int64_t frames, double& envelopeMs, nlohmann::json& curve, double seconds,
                        double budgetMs, const TALVENFeedSetup& setup);

// Decodes the blobs lane, lane + laneCount, … of a slice into their slots
// (each slot written by one lane only). A blob with no bytes or reaching past
// the slice is skipped; "pcm16" and "pcm24" become floats, "opus" is decoded
// at 48 kHz, any other codec gives nothing. A slot stays empty when nothing decodes.
void decodeBlobLane(size_t lane, const std::vector<TLVSliceBlob>& blobs, std::span<const uint8_t> slice,
                    size_t payloadOffset, const std::string& codec, std::vector<std::vector<float>>& slots,
                    size_t laneCount);

// The ladder: 1024 objects, then steps of 1024 up to max(cap, 1024), then
// halving between the last passing and the first failing count down to 128.
// `progress` hears each step's count and min(steps done, step estimate) / estimate.
TALVENFeedLadder feedLadder(int64_t cap, const std::function<void(int64_t objects, double fraction)>& progress,
                            double seconds, const TALVENFeedSetup& setup);
