#include "mixer/stream_source.h"

#include "mixer/ring_slots.h"
#include "platform/audio_file.h"
#include "platform/locked_pages.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// A ring beyond this many frames (4 TiB of floats) is no ring any machine holds.
constexpr double maxRingFrames = 1e12;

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
  auto memory = LockedPages::allocate(static_cast<size_t>(frames) * sizeof(float));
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

TALVENStreamSource::~TALVENStreamSource() = default;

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
  int64_t slot = frame % ringFrames;
  for (int64_t i = 0; i < count; ++i) {
    storeRingSlot(ring_ + slot, sample(i));
    if (++slot == ringFrames) slot = 0;
  }
  validTo_.store(frame + count, std::memory_order_release);
}

void TALVENStreamSource::writeZeros(int64_t frame, int64_t count) noexcept {
  writeRun(frame, count, [](int64_t) { return 0.0f; });
}

void TALVENStreamSource::writeFileFrames(int64_t frame, int64_t count) noexcept {
  const auto channels = static_cast<int>(scratchChannels_.size());
  const float* c0 = scratchChannels_[0];
  const float* c1 = channels > 1 ? scratchChannels_[1] : c0;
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

void TALVENStreamSource::fillLocked(int64_t target) noexcept {
  for (;;) {
    const int64_t f = validTo_.load(std::memory_order_relaxed);
    if (f >= target) return;
    const int64_t offset = offsetFrames.load(std::memory_order_relaxed);
    const int64_t end = endFrame();
    int64_t count = std::min(target - f, scratchFrames);
    if (f < offset) {
      count = std::min(count, offset - f);
      writeZeros(f, count);
    } else if (f >= end) {
      writeZeros(f, count);
    } else {
      count = std::min(count, end - f);
      const int64_t position = f - offset + trimStartFrames.load(std::memory_order_relaxed);
      // A closed file (the stream engine opens it again in time) ends the fill here.
      if (!file_ || !file_->seek(position)) return;
      const int64_t got = file_->read(scratchChannels_.data(), count);
      if (got <= 0) return;
      count = got;
      writeFileFrames(f, count);
    }
  }
}
