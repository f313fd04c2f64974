/*
 * Looks for the number of audio objects whose slice can be read and decoded within a time budget.
 * feedLadder() chooses the counts, and for each one feedStep() writes a temporary slice file,
 * reads it back, parses it, decodes its blobs in parallel lanes and copies the samples into one
 * buffer. The steps of a ladder share envelopeMs, the longest step time so far, and it is this
 * value, not the single step's time, that is held against the budget. They also share the curve,
 * to which each completed step adds one entry.
 */
#include "syscheck/feed_test.h"

#include "analysis/opus_blob.h"
#include "core/log.h"
#include "platform/dispatch.h"
#include "syscheck/check_numbers.h"
#include "tlvd/delivery_reader.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>

using nlohmann::json;

namespace {

// Low byte first whatever the machine's own order: 0x1234 is stored as 34 12.
void putU16(std::string& out, uint16_t value) {
  out.push_back(char(value & 0xFF));
  out.push_back(char(value >> 8));
}

void putU32(std::string& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(char((value >> shift) & 0xFF));
}

std::string sliceHeaderJSON(int64_t objects, int64_t blobBytes, double seconds) {
  json blobs = json::array();
  // The blobs lie back to back, and "off" counts from the start of the payload, not of the file:
  // with 96,000 bytes each, blob 2 starts at 192,000. decodeBlobLane() adds the payload's own
  // start.
  for (int64_t i = 0; i < objects; ++i)
    blobs.push_back({{"in", 0.0}, {"l", 0}, {"len", blobBytes}, {"o", "chk/" + std::to_string(i)},
                     {"off", i * blobBytes}, {"out", seconds}});
  const json header = {{"auto", json::array()}, {"blobs", std::move(blobs)}, {"codec", std::string(tlvd::codecPCM16)},
                       {"d", seconds},          {"i", 0},                   {"layers", json::array({objects})},
                       {"snap", json::object()}, {"sr", feedSampleRate},     {"t", 0.0}};
  return header.dump();  // compact; nlohmann::json keeps its keys sorted
}

int64_t truncated(double value) { return int64_t(value); }

}  // namespace

// Writes a slice whose blobs all hold the same fill byte and returns the index entry needed to
// read it. On failure a partly written file may remain; removing it is the caller's task.
std::optional<TLVIndexEntry> writeCheckSlice(const std::string& path, int64_t objects, double seconds,
                                             const TALVENCheckFileIO& io) {
  const int64_t frames = truncated(seconds * double(feedSampleRate));
  // Two bytes per frame, as each object is one channel of 16-bit samples.
  const int64_t blobBytes = 2 * frames;
  const std::string jsonText = sliceHeaderJSON(objects, blobBytes, seconds);
  // The fixed part is 12 bytes: the four letters, two 16-bit numbers and the 32-bit length of the
  // JSON. The payload therefore starts at 12 plus that length.
  std::string header = "TLVS";
  putU16(header, 1);
  putU16(header, 0);
  putU32(header, uint32_t(jsonText.size()));
  header += jsonText;
  const int64_t payloadBytes = objects * blobBytes;
  // The path must contain a slash, as the folder is whatever stands before the last one.
  const std::string folder = path.substr(0, path.rfind('/'));
  if (!roomForCheckFile(io.freeBytes, folder, uint64_t(int64_t(header.size()) + payloadBytes))) return std::nullopt;

  UniqueFd fd(io.open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644));
  if (!fd.valid() || !writeAll(fd.get(), header.data(), header.size())) return std::nullopt;
  // One block is written over and over, so memory stays small for any payload. A payload of two
  // and a half blocks takes three writes, the last of them half a block.
  const std::vector<uint8_t> fill(size_t(std::min<int64_t>(payloadBytes, int64_t(feedWriteBytes))), checkFillByte);
  for (int64_t left = payloadBytes; left > 0;) {
    const size_t part = size_t(std::min<int64_t>(left, int64_t(fill.size())));
    if (!writeAll(fd.get(), fill.data(), part)) return std::nullopt;
    left -= int64_t(part);
  }
  // Written out first and then dropped from the cache, so that the timed read has to go to the
  // drive.
  if (::fsync(fd.get()) != 0) return std::nullopt;
  dropCachedPages(fd.get());
  if (!fd.close()) return std::nullopt;
  TLVIndexEntry entry;
  entry.len = entry.l0 = int64_t(header.size()) + payloadBytes;
  return entry;
}

// Lanes take turns through the blobs: with 3 lanes and 7 blobs, lane 0 decodes 0, 3 and 6, lane 1
// takes 1 and 4, lane 2 takes 2 and 5. No two lanes write the same slot, so no lock is needed, but
// slots must not be resized meanwhile. A blob that cannot be decoded leaves its slot empty, which
// runFeedStep() treats as a failed step.
void decodeBlobLane(size_t lane, const std::vector<TLVSliceBlob>& blobs, std::span<const uint8_t> slice,
                    size_t payloadOffset, const std::string& codec, std::vector<std::vector<float>>& slots,
                    size_t laneCount) {
  // A lane count of 0 counts as 1; a step of 0 would never end the loop.
  for (size_t b = lane; b < blobs.size() && b < slots.size(); b += std::max<size_t>(laneCount, 1)) {
    const TLVSliceBlob& blob = blobs[b];
    if (blob.len <= 0 || blob.off < 0) continue;
    const size_t start = payloadOffset + size_t(blob.off);
    const size_t length = size_t(blob.len);
    // Compares with the space left instead of adding, which could overflow. In a slice of 120
    // bytes a blob at 100 has 20 left, so a length of 30 is skipped. The first test keeps the
    // subtraction from going below zero.
    if (start > slice.size() || length > slice.size() - start) continue;
    std::vector<float> samples;
    if (codec == tlvd::codecPCM16) {
      if (length != 1) {
        // A spare last byte is ignored: 5 bytes give 2 samples. A single byte holds no sample and
        // is left out above.
        samples.resize(length / 2);
        decodePCM16Blob(samples.data(), samples.size(), slice, start);
      }
    } else if (codec == tlvd::codecPCM24) {
      if (length > 2) {
        samples.resize(length / 3);
        decodePCM24Blob(samples.data(), samples.size(), slice, start);
      }
    } else if (codec == tlvd::codecOpus) {
      if (auto decoded = decodeOpusBlob(slice, start, length, double(feedSampleRate))) samples = std::move(*decoded);
    }
    if (!samples.empty()) slots[b] = std::move(samples);
  }
}

namespace {

TALVENFeedStep runFeedStep(int64_t objects, int64_t frames, double& envelopeMs, json& curve, double seconds,
                           double budgetMs, const TALVENFeedSetup& setup) {
  if (!setup.folder) return {};
  // Runs before the large allocation and inside feedStep()'s try, so a std::bad_alloc thrown here
  // counts as memory refused.
  if (setup.onAllocate) setup.onAllocate(objects);
  // One row of frames per object, allocated before the clock starts. 128 objects of 48,000 frames
  // take 24,576,000 bytes.
  std::vector<float> buffer(size_t(objects) * size_t(frames), 0.0f);
  const std::string path = checkFilePath(*setup.folder, "talven_feed_", ".tlvs");
  const RemoveFileOnExit removal(path);
  const auto entry = writeCheckSlice(path, objects, seconds, setup.io);
  if (!entry) return {};

  // Describes the file as a delivery with a single slice, so it goes through the same reader as a
  // real one.
  TLVDelivery delivery;
  delivery.duration = seconds;
  delivery.count = 1;
  delivery.container = std::string(tlvd::singleContainer);
  delivery.file = path.substr(path.rfind('/') + 1);
  delivery.entries = {*entry};
  delivery.dir = *setup.folder;

  // Writing is over by now: the time covers reading, parsing, decoding and copying.
  const double start = setup.clock();
  const auto bytes = readSliceBytes(delivery, 0, 0, entry->len, -1);
  if (!bytes) return {};
  const auto parsed = parseSliceHeader(bytes->span());
  if (!parsed) return {};
  const std::vector<TLVSliceBlob>& blobs = parsed->meta.blobs;
  std::vector<std::vector<float>> slots(blobs.size());
  const size_t lanes = size_t(std::max<int64_t>(setup.decodeLanes, 1));
  // The slots are read right afterwards, so this relies on the call returning only when all lanes
  // are done.
  concurrentPerform(lanes, [&](size_t lane) {
    decodeBlobLane(lane, blobs, bytes->span(), parsed->payloadStart, parsed->meta.codec, slots, lanes);
  });
  for (size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].empty()) return {};
    if (i >= size_t(objects)) continue;
    // A longer blob is cut to its row; a shorter one leaves the rest of the row at zero.
    const size_t count = std::min(slots[i].size(), size_t(frames));
    std::memcpy(buffer.data() + i * size_t(frames), slots[i].data(), count * sizeof(float));
  }
  const double stepMs = (setup.clock() - start) * 1000.0;
  // Only ever rises: after steps of 40 ms and 35 ms it is still 40.
  envelopeMs = std::max(envelopeMs, stepMs);

  talvenLog(TALVENLogLevel::info, "CHECK Feed " + std::to_string(objects) + ": " +
                                      std::to_string(truncated(stepMs)) + "ms (Huelle " +
                                      std::to_string(truncated(envelopeMs)) + "ms) von " +
                                      std::to_string(truncated(budgetMs)) + "ms Budget (" +
                                      std::to_string(truncated(envelopeMs / budgetMs * 100.0)) + "%)");
  // Steps over budget are recorded as well, failed ones are not. "load" is the share of the budget
  // used: 45 ms of 60 gives 0.75.
  curve.push_back({{"objects", objects},
                   {"ms", roundedHalfAway(stepMs, 1)},
                   {"env_ms", roundedHalfAway(envelopeMs, 1)},
                   {"load", roundedHalfAway(envelopeMs / budgetMs, 2)}});
  return {envelopeMs, false};
}

}  // namespace

// envelopeMs and curve carry over from step to step, so a caller must pass the same two throughout
// one ladder.
TALVENFeedStep feedStep(int64_t objects, int64_t frames, double& envelopeMs, json& curve, double seconds,
                        double budgetMs, const TALVENFeedSetup& setup) {
  // A step at a large count takes a good share of the memory; where there is
  // not enough, the step fails instead of the program.
  try {
    return runFeedStep(objects, frames, envelopeMs, curve, seconds, budgetMs, setup);
  } catch (const std::bad_alloc&) {
    return {};
  }
}

TALVENFeedLadder feedLadder(int64_t cap, const std::function<void(int64_t objects, double fraction)>& progress,
                            double seconds, const TALVENFeedSetup& setup) {
  // A cap below one step is raised to it, so at least one count is measured.
  const int64_t upper = std::max(cap, feedStepObjects);
  // An estimate for the progress display, with 4 extra for narrowing; it does not limit the loop.
  const int64_t steps = upper / feedStepObjects + 4;
  const double budgetMs = seconds * 1000.0 * feedBudgetShare;
  const int64_t frames = truncated(seconds * double(feedSampleRate));

  TALVENFeedLadder ladder;
  ladder.reason = "ladder_maxed";
  // lo is the largest count that passed, or 0 before any has; hi is the smallest one over budget
  // and stays empty until that happens.
  int64_t lo = 0;
  std::optional<int64_t> hi;
  int64_t done = 0;
  double envelopeMs = 0;
  // The next count between the last pass and the first failure (or the upper
  // limit), on a grid of 128; none when the gap is closed.
  const auto narrow = [&]() -> std::optional<int64_t> {
    const int64_t top = hi.value_or(upper);
    if (top - lo < feedGranularity) return std::nullopt;
    // Half the gap, rounded down to the grid but at least one grid step. From 512 with a top of
    // 1,024, half is 256 and the next count is 768.
    int64_t half = (top - lo) / 2 / feedGranularity * feedGranularity;
    if (half == 0) half = feedGranularity;
    const int64_t mid = lo + half;
    if (mid < top) return mid;
    // The step reached the top. If that is hi, it has already been measured and the search ends;
    // if it is the upper limit, it is still untested and gets its turn.
    if (hi) return std::nullopt;
    return upper;
  };

  std::optional<int64_t> count = feedStepObjects;
  while (count) {
    const int64_t n = *count;
    // Reported before the step runs, so the first call says 0. done is held to steps, which keeps
    // the fraction from passing 1 if the estimate is too low.
    if (progress) progress(n, double(std::min(done, steps)) / double(steps));
    const TALVENFeedStep step = feedStep(n, frames, envelopeMs, ladder.curve, seconds, budgetMs, setup);
    ++done;
    // A failure says nothing about speed, so the ladder stops here without narrowing and keeps the
    // best count so far.
    if (step.failed) {
      ladder.reason = "feed_failed_at_" + std::to_string(n);
      break;
    }
    // Exactly on budget still passes.
    if (step.envelopeMs > budgetMs) {
      ladder.reason = "budget_at_" + std::to_string(n);
      hi = n;
      count = narrow();
      continue;
    }
    ladder.best = n;
    ladder.bestMs = step.envelopeMs;
    lo = n;
    // Full steps go on only while nothing has been over budget and the next one stays within the
    // limit; otherwise narrow() picks the count or ends the loop.
    if (hi || lo + feedStepObjects > upper)
      count = narrow();
    else
      count = lo + feedStepObjects;
  }
  talvenLog(TALVENLogLevel::info,
            "CHECK Feed Ergebnis: " + std::to_string(ladder.best) + " Objekte · " + ladder.reason);
  return ladder;
}
