/*
 * A background thread decodes an audio file from a start frame, reduces it to two planes, converts
 * the rate when it differs from the output rate and feeds a ring in playing order. The constructor
 * starts that thread in run(), which calls readAll(); that hands its blocks to push(), which waits
 * while the ring is full. Two atomics link the threads: stop_ asks the reader to leave, and
 * finished_ tells the consumer that no more frames will come.
 */
#include "stems/stem_segment.h"

#include "core/log.h"
#include "platform/audio_file.h"
#include "platform/sample_rate_converter.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int64_t kSegmentBlockFrames = 4096;
constexpr auto kPoll = std::chrono::milliseconds(2);

}  // namespace

// thread_ is the last member, so the path, the ring and the flags are built before run() can touch
// them; a member declared after it would not be.
StemSegment::StemSegment(std::string path, int64_t startFrame, bool fold)
    : path_(std::move(path)), start_(startFrame), fold_(fold), thread_([this] { run(); }) {}

StemSegment::~StemSegment() {
  // The flag has to be set before the join: a reader waiting in push() for room in a full ring
  // would otherwise keep waiting.
  stop();
  thread_.join();
}

bool StemSegment::waitForFrames(int64_t frames, int limitMs) const {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  // A run shorter than `frames` ends the wait through finished(), so true does not promise that
  // many frames.
  while (ring_.available() < frames && !finished()) {
    if (std::chrono::steady_clock::now() >= limit) return false;
    std::this_thread::sleep_for(kPoll);
  }
  return true;
}

void StemSegment::run() noexcept {
  try {
    readAll();
  } catch (const std::exception& e) {
    talvenLog(TALVENLogLevel::error, std::string("Stem-Player: Lesen abgebrochen — ") + e.what());
  }
  // Reached after an early return of readAll() and after a caught exception too, so a file that
  // fails to open also ends waitForFrames(). The release pairs with the acquire in finished():
  // whoever sees true also sees the frames written before it.
  finished_.store(true, std::memory_order_release);
}

bool StemSegment::push(const float* left, const float* right, int64_t frames) {
  while (frames > 0) {
    if (stop_.load(std::memory_order_relaxed)) return false;
    // The ring may take only part: if 1000 of 4096 frames fit, both pointers move on by 1000 and
    // the other 3096 are tried after the sleep.
    const int64_t n = ring_.write(left, right, frames);
    left += n;
    right += n;
    frames -= n;
    if (frames > 0) std::this_thread::sleep_for(kPoll);  // the render step makes room
  }
  return !stop_.load(std::memory_order_relaxed);
}

void StemSegment::readAll() {
  std::unique_ptr<AudioFileReader> reader = AudioFileReader::open(path_);
  if (!reader || !reader->seek(start_)) return;
  const int channels = reader->channelCount();
  std::vector<std::vector<float>> planes(static_cast<size_t>(channels), std::vector<float>(kSegmentBlockFrames));
  std::vector<float*> into;
  for (auto& plane : planes) into.push_back(plane.data());
  // The two planes the output plays: left and right, or the fold twice.
  std::vector<float> left(kSegmentBlockFrames), right(kSegmentBlockFrames);

  std::unique_ptr<SampleRateConverter> converter;
  if (reader->sampleRate() != outputRate) {
    std::string error;
    converter = SampleRateConverter::create(reader->sampleRate(), outputRate, 2, &error);
    if (!converter) {
      talvenLog(TALVENLogLevel::error, "Stem-Player: keine Ratenwandlung — " + error);
      return;
    }
  }
  // A conversion that makes more than this takes less input per call; the loop below hands it the rest.
  const int64_t outCapacity = kSegmentBlockFrames * 2 + 64;
  std::vector<float> outLeft(static_cast<size_t>(outCapacity)), outRight(static_cast<size_t>(outCapacity));
  float* const out[2] = {outLeft.data(), outRight.data()};

  for (;;) {
    const int64_t got = reader->read(into.data(), kSegmentBlockFrames);
    if (got <= 0) break;  // the end, or a read error: what was read plays
    for (int64_t i = 0; i < got; ++i) {
      const float l = planes[0][size_t(i)];
      const float r = channels > 1 ? planes[1][size_t(i)] : l;
      // Folding averages: 0.8 and 0.4 give 0.6 on both sides, never louder than the louder input.
      left[size_t(i)] = fold_ ? 0.5f * (l + r) : l;
      right[size_t(i)] = fold_ ? left[size_t(i)] : r;
    }
    if (!converter) {
      if (!push(left.data(), right.data(), got)) return;
      continue;
    }
    const float* const in[2] = {left.data(), right.data()};
    int64_t taken = 0;
    while (taken < got) {
      int64_t consumed = 0;
      const float* const rest[2] = {in[0] + taken, in[1] + taken};
      const int64_t made = converter->process(rest, got - taken, &consumed, out, outCapacity);
      if (made < 0) return;
      if (!push(out[0], out[1], made)) return;
      taken += consumed;
      // No input taken and no output made means no progress; without this exit the loop would spin
      // forever.
      if (consumed == 0 && made == 0) break;
    }
  }
  // The converter can still hold the last frames when the input ends; without draining, the run
  // would end early.
  if (converter)
    for (int64_t made; (made = converter->drain(out, outCapacity)) > 0;)
      if (!push(out[0], out[1], made)) return;
}
