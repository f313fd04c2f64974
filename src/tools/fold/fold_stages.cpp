/*
 * Runs the signal stages of a fold on interleaved buffers: shared bass, raised height channels and
 * thinned low mids on the multichannel mix, a binaural rendering to stereo, and two peak limiters.
 * Most stages take the buffer by value and hand it back, so a caller can move it through;
 * limitPeaks works in the caller's memory. Band filtering goes block by block through per-channel
 * copies, while the filters live outside the block loop and so carry their state across block
 * borders. Both limiters end in limitInPlace, which turns peaks into one gain per frame for all
 * channels.
 */
#include "tools/fold/fold_stages.h"

#include <algorithm>
#include <cmath>

#include "analysis/analysis_routines.h"
#include "analysis/channel_layout.h"
#include "core/speaker_layout.h"
#include "engine/binaural.h"

namespace {

constexpr int64_t kBinauralBlockFrames = 4096;
// Frames the band stages filter at a time: the filters run on in place from
// block to block, so no channel is ever copied whole.
constexpr int64_t kFoldBlockFrames = 4096;

// Index of a sample in interleaved order: frame 2, channel 3 of a 6-channel buffer is 2 * 6 + 3 =
// 15.
size_t at(int64_t frame, int64_t channels, int64_t channel) {
  return static_cast<size_t>(frame * channels + channel);
}

// Frames [first, first + n) of one channel into `to`, and back.
void readBlock(std::span<const float> buffer, int64_t channels, int64_t channel, int64_t first, int64_t n,
               float* to) {
  for (int64_t t = 0; t < n; ++t) to[t] = buffer[at(first + t, channels, channel)];
}
void writeBlock(std::span<float> buffer, int64_t channels, int64_t channel, int64_t first, int64_t n,
                const float* from) {
  for (int64_t t = 0; t < n; ++t) buffer[at(first + t, channels, channel)] = from[t];
}

// Σ a·b in double precision, over four running sums so the additions overlap.
double dot(const float* a, const float* b, int64_t n) {
  // With n = 10 the main loop takes two groups of four and the tail loop adds the last two
  // products to s[0].
  double s[4] = {0, 0, 0, 0};
  int64_t t = 0;
  for (; t + 4 <= n; t += 4)
    for (int64_t k = 0; k < 4; ++k) s[k] += static_cast<double>(a[t + k]) * b[t + k];
  for (; t < n; ++t) s[0] += static_cast<double>(a[t]) * b[t];
  return (s[0] + s[1]) + (s[2] + s[3]);
}

// The length test comes first so that name[1] can be read; "Ltf" passes, while "LFE" fails on its
// second letter.
bool isHeightName(const std::string& name) { return name.size() >= 3 && name[1] == 't'; }

// Amplitude decibels, hence the divisor 20: -20 dB gives 0.1 and -2 dB about 0.794.
float dbToGain(double db) { return static_cast<float>(std::pow(10.0, db / 20.0)); }

// limitPeaks with the per-frame gains kept in `gain`, so that a caller limiting
// several buffers of one length allocates them once.
float limitInPlace(std::span<float> buffer, int64_t channels, double sampleRate, float ceiling,
                   std::vector<float>& gain);

}  // namespace

std::vector<float> bassMono(std::vector<float> buffer, int64_t channels, double sampleRate, double crossoverHz) {
  // Written as a negated comparison so that a NaN crossover also leaves the buffer as it is.
  if (channels < 2 || !(crossoverHz > 20)) return buffer;
  const std::vector<std::string> names = channelNamesForCount(channels);
  const auto fullRange = std::count_if(names.begin(), names.end(), [](const std::string& n) { return n != "LFE"; });
  // The count is the divisor of the bass sum below, so zero has to leave here.
  if (fullRange == 0) return buffer;
  const int64_t frames = static_cast<int64_t>(buffer.size()) / channels;

  // Each full-range channel keeps its high band in place; the low bands add up
  // (in channel order) and come back to every full-range channel divided by
  // their count. All channels' filters run side by side, so their recurrences
  // overlap.
  std::vector<size_t> full;
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] != "LFE") full.push_back(i);
  const auto width = static_cast<size_t>(channels);
  // An edge of 0 leaves that side of the band open: these pass everything below the crossover, the
  // next ones everything above. Each channel gets its own copy because a filter remembers its past
  // samples.
  std::vector<TALVENBandPassLR4> lows(width, TALVENBandPassLR4(sampleRate, 0, crossoverHz));
  std::vector<TALVENBandPassLR4> highs(width, TALVENBandPassLR4(sampleRate, crossoverHz, 0));
  std::vector<std::vector<float>> low(width, std::vector<float>(kFoldBlockFrames)), high = low;
  std::vector<float> bassSum(kFoldBlockFrames);
  // With five full-range channels, a bass sample of 1.0 present in only one of them comes back as
  // 0.2 in each of the five, so the bass total over the channels stays the same.
  const auto k = static_cast<float>(fullRange);
  for (int64_t first = 0; first < frames; first += kFoldBlockFrames) {
    const int64_t n = std::min(kFoldBlockFrames, frames - first);
    for (const size_t i : full) readBlock(buffer, channels, static_cast<int64_t>(i), first, n, low[i].data());
    for (size_t t = 0; t < static_cast<size_t>(n); ++t) {
      for (const size_t i : full) {
        // low[i] holds the input on entry and the low band afterwards, so the sample is saved for
        // the high filter before it is overwritten.
        const float x = low[i][t];
        low[i][t] = lows[i].process(x);
        high[i][t] = highs[i].process(x);
      }
    }
    for (size_t t = 0; t < static_cast<size_t>(n); ++t) {
      float sum = 0;
      for (const size_t i : full) sum += low[i][t];
      bassSum[t] = sum;
    }
    for (const size_t i : full)
      for (int64_t t = 0; t < n; ++t)
        buffer[at(first + t, channels, static_cast<int64_t>(i))] =
            high[i][static_cast<size_t>(t)] + bassSum[static_cast<size_t>(t)] / k;
  }
  // Samples behind the last whole frame belong to no channel and were not filtered, so they are
  // cleared: 20 samples at 6 channels make 3 frames and 2 zeroed leftovers.
  std::fill(buffer.begin() + frames * channels, buffer.end(), 0.0f);
  return buffer;
}

std::vector<float> heightLift(std::vector<float> buffer, int64_t channels, float gainDB) {
  if (channels < 3 || !(std::fabs(gainDB) > 0.05f)) return buffer;
  const std::vector<std::string> names = channelNamesForCount(channels);
  const float gain = dbToGain(gainDB);
  const int64_t frames = static_cast<int64_t>(buffer.size()) / channels;
  for (int64_t i = 0; i < channels; ++i) {
    // Needs a name for each channel, since the list is indexed up to the channel count.
    if (!isHeightName(names[static_cast<size_t>(i)])) continue;
    for (int64_t t = 0; t < frames; ++t) buffer[at(t, channels, i)] *= gain;
  }
  return buffer;
}

// Works in two passes over the same band: the first measures how alike the channels are in it, the
// second subtracts part of it. The band is filtered twice instead of stored, which keeps the extra
// memory at one block per channel.
std::vector<float> lowMidTame(std::vector<float> buffer, int64_t channels, double sampleRate, float largestCutDB) {
  if (channels < 3 || !(largestCutDB > 0.05f)) return buffer;
  const int64_t frames = static_cast<int64_t>(buffer.size()) / channels;
  const auto width = static_cast<size_t>(channels);
  std::vector<std::vector<float>> bands(width, std::vector<float>(kFoldBlockFrames));
  // Runs every channel's 150-400 Hz band block by block from the start and hands
  // each block to `use`.
  const auto eachBandBlock = [&](const auto& use) {
    // Fresh filters for each pass make the second pass produce the same bands as the first. That
    // also needs the input of a block to be unchanged when it is read, which holds because the
    // second pass writes only to the block just filtered.
    std::vector<TALVENBandPassLR4> filters(width, TALVENBandPassLR4(sampleRate, 150, 400));
    for (int64_t first = 0; first < frames; first += kFoldBlockFrames) {
      const int64_t n = std::min(kFoldBlockFrames, frames - first);
      for (size_t i = 0; i < width; ++i) readBlock(buffer, channels, static_cast<int64_t>(i), first, n, bands[i].data());
      for (size_t t = 0; t < static_cast<size_t>(n); ++t)
        for (size_t i = 0; i < width; ++i) bands[i][t] = filters[i].process(bands[i][t]);
      // The bands are overwritten by the next block, so the callback has to finish with them
      // before it returns.
      use(first, n);
    }
  };

  // Σ band_i·band_j for every pair (the diagonal: each band's energy).
  std::vector<double> products(width * width, 0.0);
  // Only the upper triangle, j from i upwards, is filled; the loops below read no other entry.
  eachBandBlock([&](int64_t, int64_t n) {
    for (size_t i = 0; i < width; ++i)
      for (size_t j = i; j < width; ++j) products[i * width + j] += dot(bands[i].data(), bands[j].data(), n);
  });
  double sum = 0;
  int64_t pairs = 0;
  for (size_t i = 0; i < width; ++i) {
    for (size_t j = i + 1; j < width; ++j, ++pairs) {
      const double root = std::sqrt(products[i * width + i] * products[j * width + j]);
      // A pair with a silent channel adds nothing but still counts as a pair, which pulls the mean
      // down. Three channels, two identical and one silent, give 1 / 3 = 0.333.
      if (root > 1e-12) sum += std::fabs(products[i * width + j] / root);
    }
  }
  // Maps a mean of 0.3 to 0 and 0.8 to 1: at 0.55 the share is 0.5, so a largest cut of 2 dB
  // becomes 1 dB. At least three channels mean at least three pairs, so the divisor is not zero.
  const auto share = static_cast<float>((sum / static_cast<double>(pairs) - 0.3) * 2);
  // A NaN share fails both comparisons and ends as no cut.
  const float cut = share >= 1 ? largestCutDB : share > 0 ? largestCutDB * share : 0.0f;
  if (!(cut > 0.1f)) return buffer;

  // The bands once more from the start, each lowered by the cut in place.
  const float u = dbToGain(-cut);
  // A cut of 2 dB makes u about 0.794, so roughly a fifth of the band is taken out of each sample
  // and the rest of the spectrum is left in place.
  eachBandBlock([&](int64_t first, int64_t n) {
    for (size_t i = 0; i < width; ++i) {
      for (int64_t t = 0; t < n; ++t) {
        float& x = buffer[at(first + t, channels, static_cast<int64_t>(i))];
        const float b = bands[i][static_cast<size_t>(t)];
        x = x - b + u * b;
      }
    }
  });
  return buffer;
}

std::string binauralFoldLayoutKey(int64_t channels) {
  return channels == 8 ? std::string("7.1") : layoutForChannelCount(channels);
}

std::vector<float> binauralFold(std::vector<float> buffer, int64_t channels, std::string_view layoutKey,
                                double sampleRate, float itdScale, float shadowScale, float headRadius_m) {
  if (channels < 3) return buffer;
  if (!isSpeakerLayoutKey(layoutKey)) return foldDownToStereo(buffer, channels);

  // Positions are handed over in table order, and channel i is fed as input i, so the table has to
  // list its speakers in the channel order of the buffer.
  std::vector<TALVENPosition> positions;
  for (const TLVLayoutSpeaker& speaker : speakerLayout(layoutKey)) positions.push_back({speaker.x, speaker.y, speaker.z});
  TALVENBinaural renderer;
  renderer.configure(positions, static_cast<float>(sampleRate), itdScale, shadowScale, headRadius_m);

  const int64_t frames = static_cast<int64_t>(buffer.size()) / channels;
  // Sized by whole frames; an incomplete last frame of the input is dropped.
  std::vector<float> out(static_cast<size_t>(2 * frames), 0.0f);
  std::vector<std::vector<float>> blocks(static_cast<size_t>(channels),
                                         std::vector<float>(static_cast<size_t>(kBinauralBlockFrames)));
  std::vector<const float*> inputs;
  // The pointers are collected once and reused for every block, so the vectors in blocks must not
  // be resized from here on.
  for (const auto& block : blocks) inputs.push_back(block.data());
  std::vector<float> left(static_cast<size_t>(kBinauralBlockFrames)), right(left.size());
  for (int64_t first = 0; first < frames; first += kBinauralBlockFrames) {
    const int64_t n = std::min(kBinauralBlockFrames, frames - first);
    for (int64_t i = 0; i < channels; ++i) {
      float* block = blocks[static_cast<size_t>(i)].data();
      for (int64_t t = 0; t < n; ++t) block[t] = buffer[at(first + t, channels, i)];
    }
    // The last block passes its shorter length because the samples behind n are still those of the
    // block before.
    renderer.process(inputs.data(), static_cast<int>(channels), left.data(), right.data(), static_cast<int>(n));
    for (int64_t t = 0; t < n; ++t) {
      out[at(first + t, 2, 0)] = left[static_cast<size_t>(t)];
      out[at(first + t, 2, 1)] = right[static_cast<size_t>(t)];
    }
  }
  return out;
}

float limitPeaks(std::span<float> buffer, int64_t channels, double sampleRate, float ceiling) {
  std::vector<float> gain;
  return limitInPlace(buffer, channels, sampleRate, ceiling, gain);
}

namespace {

// Works in three sweeps: the gain each frame needs by itself, the smallest such gain in the window
// ahead, then a smoothed gain applied to the samples. The ceiling holds because the applied gain
// never exceeds the window minimum, which includes the frame's own gain.
float limitInPlace(std::span<float> buffer, int64_t channels, double sampleRate, float ceiling,
                   std::vector<float>& gain) {
  if (channels < 1) return 0;
  const int64_t frames = static_cast<int64_t>(buffer.size()) / channels;
  if (frames == 0) return 0;
  const auto lookAhead = static_cast<int64_t>(sampleRate * 0.005);
  const auto release = static_cast<int64_t>(sampleRate * 0.05);
  const int64_t window = std::max<int64_t>(lookAhead, 1);
  // At 48,000 Hz the window is 240 frames and the stride 30, so each frame looks at itself and
  // eight frames ahead. With fewer than 8 look-ahead frames each one is read, as the division
  // would give a stride of 0.
  const int64_t stride = lookAhead >= 8 ? window / 8 : 1;
  // Release factor per frame: after `release` frames the distance to the target has shrunk to 1/e,
  // about 37 %. At least 1 frame is used so that the exponent stays finite.
  const float k = std::exp(-1.0f / static_cast<float>(std::max<int64_t>(release, 1)));

  // Raw gain per frame, then (in place: a frame's raw gain is read only by the
  // frames before it) the smallest raw gain of the sampled look-ahead window.
  gain.resize(static_cast<size_t>(frames));
  for (int64_t t = 0; t < frames; ++t) {
    float p = 0;
    // The loudest channel sets the gain of the whole frame, which keeps the balance between the
    // channels.
    for (int64_t c = 0; c < channels; ++c) p = std::max(p, std::fabs(buffer[at(t, channels, c)]));
    // ceiling / p rounds up as often as down; one step less keeps p times the
    // gain at or below the ceiling.
    float r = 1.0f;
    if (p > ceiling) {
      r = ceiling / p;
      if (p * r > ceiling) r = std::nextafter(r, 0.0f);
    }
    gain[static_cast<size_t>(t)] = r;
  }
  for (int64_t t = 0; t < frames; ++t) {
    const int64_t last = std::min(t + window, frames - 1);
    float m = gain[static_cast<size_t>(t)];
    for (int64_t j = t + stride; j <= last; j += stride) m = std::min(m, gain[static_cast<size_t>(j)]);
    gain[static_cast<size_t>(t)] = m;
  }

  float u = 1;
  double reduction = 0;
  int64_t reduced = 0;
  for (int64_t t = 0; t < frames; ++t) {
    const float s = gain[static_cast<size_t>(t)];
    // A lower target is taken at once, a higher one approached slowly. Rising from 0.5 towards 1
    // with 2,400 release frames, the gain is 1 - 0.5 * 0.368 = 0.816 after those frames.
    u = s < u ? s : s + k * (u - s);
    for (int64_t c = 0; c < channels; ++c) buffer[at(t, channels, c)] *= u;
    // Frames with practically no reduction are left out, so the figure tells how deep the limiting
    // went, not how much of the buffer it touched. A frame at gain 0.5 adds 6.02 dB.
    if (u < 0.999f) {
      reduction += -20.0 * std::log10(static_cast<double>(u));
      ++reduced;
    }
  }
  return reduced > 0 ? static_cast<float>(reduction / static_cast<double>(reduced)) : 0.0f;
}

}  // namespace

TLVLimitedBuffer limitThreeBand(std::vector<float> buffer, int64_t channels, double sampleRate, float ceiling,
                                double lowHz, double highHz, float lowFactor, float midFactor, float highFactor,
                                TLVThreeBandScratch* scratch) {
  // Less than one whole frame comes back untouched, with a figure of 0.
  if (channels < 1 || static_cast<int64_t>(buffer.size()) < channels) return {std::move(buffer), 0};
  const int64_t frames = static_cast<int64_t>(buffer.size()) / channels;
  const auto width = static_cast<size_t>(channels);
  TLVThreeBandScratch own;
  TLVThreeBandScratch& use = scratch ? *scratch : own;
  // The low band takes the input's place; the mid and high bands get their own.
  std::vector<float>& mid = use.mid;
  std::vector<float>& high = use.high;
  // Resizing keeps old samples when a scratch is reused. None survive: whole frames are
  // overwritten in the loop and the tail is zeroed after it.
  mid.resize(buffer.size());
  high.resize(buffer.size());
  std::vector<TALVENBandPassLR4> lowPass(width, TALVENBandPassLR4(sampleRate, 0, lowHz));
  std::vector<TALVENBandPassLR4> bandPass(width, TALVENBandPassLR4(sampleRate, lowHz, highHz));
  std::vector<TALVENBandPassLR4> highPass(width, TALVENBandPassLR4(sampleRate, highHz, 0));
  std::vector<std::vector<float>> block(width, std::vector<float>(kFoldBlockFrames)), midBlock = block,
                                                                                      highBlock = block;
  for (int64_t first = 0; first < frames; first += kFoldBlockFrames) {
    const int64_t n = std::min(kFoldBlockFrames, frames - first);
    for (size_t i = 0; i < width; ++i) readBlock(buffer, channels, static_cast<int64_t>(i), first, n, block[i].data());
    for (size_t t = 0; t < static_cast<size_t>(n); ++t) {
      for (size_t i = 0; i < width; ++i) {
        // All three filters need the original sample, and the first result replaces it in block.
        const float x = block[i][t];
        block[i][t] = lowPass[i].process(x);
        midBlock[i][t] = bandPass[i].process(x);
        highBlock[i][t] = highPass[i].process(x);
      }
    }
    for (size_t i = 0; i < width; ++i) {
      // Overwriting the input is possible here because these frames have already been read for all
      // three bands.
      writeBlock(buffer, channels, static_cast<int64_t>(i), first, n, block[i].data());
      writeBlock(mid, channels, static_cast<int64_t>(i), first, n, midBlock[i].data());
      writeBlock(high, channels, static_cast<int64_t>(i), first, n, highBlock[i].data());
    }
  }
  // The sum below runs over the full buffer size, so the samples behind the last whole frame have
  // to be zero in each band.
  for (std::vector<float>* band : {&buffer, &mid, &high}) std::fill(band->begin() + frames * channels, band->end(), 0.0f);

  // The three calls can share one gain buffer in whatever order they run, since each call fills it
  // anew before reading it.
  const float bands = limitInPlace(buffer, channels, sampleRate, ceiling * lowFactor, use.gain) +
                      limitInPlace(mid, channels, sampleRate, ceiling * midFactor, use.gain) +
                      limitInPlace(high, channels, sampleRate, ceiling * highFactor, use.gain);
  for (size_t s = 0; s < buffer.size(); ++s) buffer[s] = buffer[s] + mid[s] + high[s];
  // Limited bands can still add up past the ceiling: at 0.891 with factors 0.72, 0.85 and 0.85
  // they may reach 0.642 + 0.757 + 0.757 = 2.156.
  const float sum = limitInPlace(buffer, channels, sampleRate, ceiling, use.gain);
  // Band figures of 3, 0 and 0 dB with 1 dB on the sum give 3 / 3 + 1 = 2 dB.
  return {std::move(buffer), bands / 3 + sum};
}
