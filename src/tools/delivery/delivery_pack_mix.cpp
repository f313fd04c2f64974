/*
 * Mixes the stems block by block, once to find the peak and once to write. Both passes drive a
 * BlockMixer of their own: open places every reader at the range's start, then each call of next
 * leaves the following block in the mixer's planes. The passes share no readers, so the second
 * starts over from the files. For an output gain derived from the measured peak to hold, both need
 * the same inputs and the same range.
 */
#include "tools/delivery/delivery_pack_mix.h"

#include "core/audio_read_failure.h"
#include "core/jobs.h"
#include "platform/audio_file.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Owns its reader, so it can be moved but not copied. The path is kept for the refusal text.
struct OpenInput {
  std::unique_ptr<AudioFileReader> reader;
  float gain = 1;
  std::string path;
};

// out[i] += in[i] · gain over n samples.
void addScaled(const float* in, float gain, float* out, int64_t n) noexcept {
  for (int64_t i = 0; i < n; ++i) out[i] += in[i] * gain;
}

float planePeak(const float* samples, int64_t n) noexcept {
  float peak = 0;
  for (int64_t i = 0; i < n; ++i) peak = std::max(peak, std::fabs(samples[i]));
  return peak;
}

// The mix of one block after another: every input opened and positioned at
// the range's start (or its end, when shorter), one plane per output channel.
class BlockMixer {
 public:
  BlockMixer(const DeliveryMixRange& range, std::string* refusal) : range_(range), refusal_(refusal) {}

  // To be called once, before next; on false the mixer is not ready for use.
  bool open(const std::vector<DeliveryMixInput>& inputs) {
    int widest = 1;
    for (const DeliveryMixInput& input : inputs) {
      OpenInput opened{AudioFileReader::open(input.path), input.gain, input.path};
      // An input without channels would make the channel choice in next index -1.
      if (!opened.reader || opened.reader->channelCount() < 1) return false;
      // A file of 1,000 frames in a range starting at 4,000 is placed at its end and adds silence
      // instead of failing.
      if (!opened.reader->seek(std::min(opened.reader->length(), range_.start))) return false;
      // read fills one plane for each channel of the file, so the scratch needs as many as the
      // widest input, even when the output has fewer.
      widest = std::max(widest, opened.reader->channelCount());
      inputs_.push_back(std::move(opened));
    }
    mix_.assign(size_t(range_.channels), std::vector<float>(size_t(kDeliveryMixBlock)));
    scratch_.assign(size_t(widest), std::vector<float>(size_t(kDeliveryMixBlock)));
    // These pointers lead into the planes' storage, so the planes must not be resized from here
    // on.
    for (auto& plane : mix_) mixPointers_.push_back(plane.data());
    for (auto& plane : scratch_) scratchPointers_.push_back(plane.data());
    return true;
  }

  // Mixes the next block (at most kDeliveryMixBlock frames); false when an input fails to read.
  bool next(int64_t frames) {
    // addScaled adds to what is there, so the last block must be cleared first. Samples past
    // `frames` keep old values and must not be used.
    for (auto& plane : mix_) std::fill_n(plane.begin(), frames, 0.0f);
    for (OpenInput& input : inputs_) {
      AudioFileReader& reader = *input.reader;
      // An input that has ended adds nothing; one that ends inside the block adds what it has.
      const int64_t wanted = std::min(frames, reader.length() - reader.position());
      if (wanted <= 0) continue;
      const int64_t got = reader.read(scratchPointers_.data(), wanted);
      if (got < 0 && refusal_ && reader.nonFiniteFrame() >= 0)
        *refusal_ = nonFiniteSampleText(input.path, reader.nonFiniteFrame());
      // wanted already stops at the file's end, so a short read is a failure and not the end of
      // the stem.
      if (got != wanted) return false;
      const int inputChannels = reader.channelCount();
      // With a stereo output a mono input feeds both sides, since min(1, 0) is 0. Input channels
      // beyond the output's count are left out, not folded in.
      for (int j = 0; j < range_.channels; ++j)
        addScaled(scratch_[size_t(std::min(j, inputChannels - 1))].data(), input.gain, mix_[size_t(j)].data(), got);
    }
    return true;
  }

  // Writable, so that the render pass can scale the block in place; pointers leads to the same
  // samples.
  std::vector<std::vector<float>>& planes() { return mix_; }
  const float* const* pointers() const { return mixPointers_.data(); }

 private:
  DeliveryMixRange range_;
  std::string* refusal_;
  std::vector<OpenInput> inputs_;
  std::vector<std::vector<float>> mix_;
  std::vector<std::vector<float>> scratch_;
  std::vector<float*> mixPointers_;
  std::vector<float*> scratchPointers_;
};

bool mixCancelled() { return jobCancelRequested.load(std::memory_order_relaxed); }

}  // namespace

DeliveryMixOutcome measureDeliveryMixPeak(const std::vector<DeliveryMixInput>& inputs, const DeliveryMixRange& range,
                                          float& peak, std::string* refusal) {
  // Holds the largest value so far, so after any outcome but done it covers just part of the
  // range.
  peak = 0;
  BlockMixer mixer(range, refusal);
  if (!mixer.open(inputs)) return DeliveryMixOutcome::unreadable;
  for (int64_t done = 0; done < range.end - range.start;) {
    if (mixCancelled()) return DeliveryMixOutcome::cancelled;
    // The last block takes the rest: 70,000 frames run as 32,768, 32,768 and 4,464. An empty range
    // opens the inputs and returns done with a peak of 0.
    const int64_t n = std::min(kDeliveryMixBlock, range.end - range.start - done);
    if (!mixer.next(n)) return DeliveryMixOutcome::unreadable;
    for (const auto& plane : mixer.planes()) peak = std::max(peak, planePeak(plane.data(), n));
    done += n;
  }
  return DeliveryMixOutcome::done;
}

DeliveryMixOutcome renderDeliveryMix(const std::vector<DeliveryMixInput>& inputs, const DeliveryMixRange& range,
                                     float outputGain, int64_t fadeInFrames, int64_t fadeOutFrames,
                                     AudioFileWriter& writer, std::string* refusal) {
  BlockMixer mixer(range, refusal);
  if (!mixer.open(inputs)) return DeliveryMixOutcome::unreadable;
  const int64_t length = range.end - range.start;
  // One factor per frame, worked out once and applied to every channel.
  std::vector<float> factors(static_cast<size_t>(kDeliveryMixBlock));
  for (int64_t done = 0; done < length;) {
    if (mixCancelled()) return DeliveryMixOutcome::cancelled;
    const int64_t n = std::min(kDeliveryMixBlock, length - done);
    if (!mixer.next(n)) return DeliveryMixOutcome::unreadable;
    // Frame p of the range: the output gain, then p / Fi inside the fade-in
    // and (length - p) / Fo inside the fade-out; both may meet on one frame.
    for (int64_t i = 0; i < n; ++i) {
      // Counted from the range's start and not the block's, so a fade continues across block
      // borders.
      const int64_t p = done + i;
      double factor = outputGain;
      // Starts at silence: a fade-in of 4 frames gives 0, 0.25, 0.5 and 0.75, then full level.
      if (fadeInFrames > 0 && p < fadeInFrames) factor *= double(p) / double(fadeInFrames);
      // Ends one step above silence: with a length of 10 and a fade-out of 4, frames 7, 8 and 9
      // get 0.75, 0.5 and 0.25. Frame 6 would get 1 and is left to the strict comparison.
      if (fadeOutFrames > 0 && p > length - fadeOutFrames) factor *= double(length - p) / double(fadeOutFrames);
      factors[size_t(i)] = float(factor);
    }
    for (auto& plane : mixer.planes())
      for (int64_t i = 0; i < n; ++i) plane[size_t(i)] *= factors[size_t(i)];
    if (!writer.write(mixer.pointers(), n)) return DeliveryMixOutcome::unwritable;
    done += n;
  }
  return DeliveryMixOutcome::done;
}
