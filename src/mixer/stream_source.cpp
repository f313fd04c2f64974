#include "mixer/stream_source.h"

#include "mixer/ring_slots.h"
#include "platform/audio_file.h"
#include "platform/locked_pages.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <new>

namespace {

// A ring beyond this many frames (4 TiB of floats) is no ring any machine holds.
constexpr double maxRingFrames = 1e12;

// Ring memory of sources that are gone, kept for the next rings of the same
// length: a deck's rings are made at the first load of its slot, and every
// later load takes them back instead of mapping, populating and locking a
// hundred rings anew (130–570 ms for a deck of 128 on a loaded machine). Up
// to kKeptBytes are kept, about two decks of 128 rings of 4 s. Sources are
// freed on the main thread (the mixer's retire list); the lock keeps any
// other thread that drops the last share of one safe.
class RingStore {
 public:
  static constexpr size_t kKeptBytes = size_t{256} << 20;

  std::unique_ptr<LockedPages> take(size_t bytes) {
    const std::lock_guard lock(mutex_);
    const auto it = kept_.find(bytes);
    if (it == kept_.end()) return nullptr;
    std::unique_ptr<LockedPages> memory = std::move(it->second);
    kept_.erase(it);
    keptBytes_ -= memory->size();
    return memory;
  }

  void give(size_t bytes, std::unique_ptr<LockedPages> memory) {
    const std::lock_guard lock(mutex_);
    if (keptBytes_ + memory->size() > kKeptBytes) return;  // unmapped as it goes
    keptBytes_ += memory->size();
    kept_.emplace(bytes, std::move(memory));
  }

 private:
  std::mutex mutex_;
  std::multimap<size_t, std::unique_ptr<LockedPages>> kept_;  // by the bytes asked for
  size_t keptBytes_ = 0;                                      // mapped bytes kept
};

RingStore& ringStore() {
  static auto* store = new RingStore;  // lives for the whole process, past every source
  return *store;
}

}  // namespace

std::optional<TALVENChannelMode> channelModeFromRaw(int raw) {
  if (raw < 0 || raw > 3) return std::nullopt;
  return static_cast<TALVENChannelMode>(raw);
}

int64_t TALVENStreamSource::ringFramesFor(double sampleRate, double seconds) {
  const double product = std::floor(sampleRate * seconds);
  if (std::isnan(product) || product > maxRingFrames) return 0;
  return std::max(minRingFrames, product >= 1.0 ? static_cast<int64_t>(product) : int64_t{0});
}

std::shared_ptr<TALVENStreamSource> TALVENStreamSource::create(const std::string& url, TALVENChannelMode mode,
                                                                double sampleRate, double seconds, std::string* error) {
  const auto failed = [error](std::string why) -> std::shared_ptr<TALVENStreamSource> {
    if (error) *error = std::move(why);
    return nullptr;
  };
  std::string openError;
  auto file = AudioFileReader::open(url, &openError);
  if (!file || file->channelCount() < 1) return failed("Could not open " + url + ": " + openError);
  const int64_t frames = ringFramesFor(sampleRate, seconds);
  if (frames < 1) return failed("No stream ring of " + std::to_string(seconds) + " s");
  const size_t bytes = static_cast<size_t>(frames) * sizeof(float);
  auto memory = ringStore().take(bytes);
  if (!memory) memory = LockedPages::allocate(bytes);
  if (!memory) return failed("No memory for a stream ring of " + std::to_string(frames) + " frames");
  try {
    return std::shared_ptr<TALVENStreamSource>(
        new TALVENStreamSource(url, mode, std::move(file), std::move(memory), frames));
  } catch (const std::bad_alloc&) {
    return failed("No memory for the channels of " + url);  // the scratch buffer of a file with very many channels
  }
}

bool TALVENStreamSource::openFile(std::string* error) {
  if (file_) return true;
  std::string why;
  auto file = AudioFileReader::open(url, &why);
  // The file must still be the one the ring was made for.
  if (file && (file->channelCount() != static_cast<int>(scratchChannels_.size()) || file->length() != totalFrames)) {
    file.reset();
    why = "the file changed";
  }
  if (!file) {
    if (error) *error = "Could not open " + url + ": " + why;
    return false;
  }
  beginWrite();
  file_ = std::move(file);
  endWrite();
  return true;
}

void TALVENStreamSource::closeFile() {
  beginWrite();
  std::unique_ptr<AudioFileReader> closing = std::move(file_);
  endWrite();
}

TALVENStreamSource::TALVENStreamSource(std::string urlText, TALVENChannelMode channelMode,
                                       std::unique_ptr<AudioFileReader> file,
                                       std::unique_ptr<LockedPages> ringMemory, int64_t frames)
    : url(std::move(urlText)),
      mode(channelMode),
      totalFrames(file->length()),
      ringFrames(frames),
      file_(std::move(file)),
      ringMemory_(std::move(ringMemory)),
      ring_(static_cast<float*>(ringMemory_->data())) {
  const int channels = file_->channelCount();
  scratch_.resize(static_cast<size_t>(channels) * scratchFrames);
  scratchChannels_.resize(static_cast<size_t>(channels));
  for (int c = 0; c < channels; ++c)
    scratchChannels_[static_cast<size_t>(c)] = scratch_.data() + static_cast<size_t>(c) * scratchFrames;
}

TALVENStreamSource::~TALVENStreamSource() {
  ringStore().give(static_cast<size_t>(ringFrames) * sizeof(float), std::move(ringMemory_));
}

bool TALVENStreamSource::ringLocked() const { return ringMemory_->locked(); }

int64_t TALVENStreamSource::endFrame() const {
  const int64_t trimEnd = trimEndFrames.load(std::memory_order_relaxed);
  const int64_t effectiveEnd = trimEnd < 1 || trimEnd > totalFrames ? totalFrames : trimEnd;
  return offsetFrames.load(std::memory_order_relaxed) +
         std::max<int64_t>(0, effectiveEnd - trimStartFrames.load(std::memory_order_relaxed));
}

bool TALVENStreamSource::tryBeginWrite() noexcept {
  return !writing_.exchange(true, std::memory_order_acquire);
}

void TALVENStreamSource::beginWrite() noexcept {
  while (writing_.exchange(true, std::memory_order_acquire)) writing_.wait(true, std::memory_order_relaxed);
}

void TALVENStreamSource::endWrite() noexcept {
  writing_.store(false, std::memory_order_release);
  writing_.notify_all();
}

void TALVENStreamSource::fill(int64_t target) noexcept {
  beginWrite();
  fillLocked(target);
  endWrite();
}

void TALVENStreamSource::resetAndFill(int64_t frame, int64_t target) noexcept {
  beginWrite();
  resetLocked(frame);
  fillLocked(target);
  endWrite();
}

void TALVENStreamSource::resetLocked(int64_t frame) noexcept {
  // valid-to first: a reader that pairs the old valid-from with the new
  // valid-to sees an empty window when the jump goes backward. The slots
  // written from here on belong to the new window (see ring_slots.h).
  validTo_.store(frame, std::memory_order_release);
  validFrom_.store(frame, std::memory_order_release);
  beginOverwrite();
}

template <typename Sample>
void TALVENStreamSource::writeRun(int64_t frame, int64_t count, Sample sample) noexcept {
  // Slots that still hold frames of the window are given up before they change.
  const int64_t from = validFrom_.load(std::memory_order_relaxed);
  if (frame + count - ringFrames > from) {
    validFrom_.store(frame + count - ringFrames, std::memory_order_release);
    beginOverwrite();
  }
  // In runs up to the ring's end, so the loop stores without a test per slot.
  int64_t slot = frame % ringFrames;
  for (int64_t i = 0; i < count; slot = 0) {
    const int64_t run = std::min(count - i, ringFrames - slot);
    float* out = ring_ + slot;
    for (int64_t k = 0; k < run; ++k) storeRingSlot(out + k, sample(i + k));
    i += run;
  }
  validTo_.store(frame + count, std::memory_order_release);
}

void TALVENStreamSource::writeZeros(int64_t frame, int64_t count) noexcept {
  writeRun(frame, count, [](int64_t) { return 0.0f; });
}

void TALVENStreamSource::writeFileFrames(int64_t frame, int64_t count, const float* const* planes) noexcept {
  const auto channels = static_cast<int>(scratchChannels_.size());
  const float* c0 = planes[0];
  const float* c1 = channels > 1 ? planes[1] : c0;
  const float fold = foldGain.load(std::memory_order_relaxed);
  switch (mode) {
    case TALVENChannelMode::ch1:
      writeRun(frame, count, [&](int64_t i) { return c1[i]; });
      break;
    case TALVENChannelMode::foldSum:
      if (channels > 1)
        writeRun(frame, count, [&](int64_t i) { return (c0[i] + c1[i]) * fold; });
      else
        writeRun(frame, count, [&](int64_t i) { return c0[i]; });
      break;
    case TALVENChannelMode::ch0:
    case TALVENChannelMode::mono:
      writeRun(frame, count, [&](int64_t i) { return c0[i]; });
      break;
  }
}

bool TALVENStreamSource::sharesReadsWith(const TALVENStreamSource& other) const {
  return url == other.url && totalFrames == other.totalFrames && ringFrames == other.ringFrames &&
         scratchChannels_.size() == other.scratchChannels_.size() &&
         offsetFrames.load(std::memory_order_relaxed) == other.offsetFrames.load(std::memory_order_relaxed) &&
         trimStartFrames.load(std::memory_order_relaxed) == other.trimStartFrames.load(std::memory_order_relaxed) &&
         endFrame() == other.endFrame();
}

void TALVENStreamSource::fillLocked(int64_t target, std::span<TALVENStreamSource* const> followers) noexcept {
  for (;;) {
    const int64_t f = validTo_.load(std::memory_order_relaxed);
    if (f >= target) return;
    const int64_t offset = offsetFrames.load(std::memory_order_relaxed);
    const int64_t end = endFrame();
    int64_t count = std::min(target - f, scratchFrames);
    if (f < offset || f >= end) {
      if (f < offset) count = std::min(count, offset - f);
      writeZeros(f, count);
      for (TALVENStreamSource* follower : followers) follower->writeZeros(f, count);
    } else {
      count = std::min(count, end - f);
      const int64_t position = f - offset + trimStartFrames.load(std::memory_order_relaxed);
      // A closed file (the stream engine opens it again in time) ends the fill here.
      if (!file_ || !file_->seek(position)) return;
      const int64_t got = file_->read(scratchChannels_.data(), count);
      if (got <= 0) return;
      count = got;
      writeFileFrames(f, count, scratchChannels_.data());
      for (TALVENStreamSource* follower : followers) follower->writeFileFrames(f, count, scratchChannels_.data());
    }
  }
}
