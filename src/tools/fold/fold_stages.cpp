#include "tools/fold/fold_stages.h"

#include <algorithm>
#include <cmath>

#include "analysis/analysis_routines.h"
#include "analysis/channel_layout.h"
#include "core/speaker_layout.h"
#include "engine/binaural.h"

namespace {

constexpr int64_t kBinauralBlockFrames = 4096;

size_t at(int64_t frame, int64_t channels, int64_t channel) {
  return static_cast<size_t>(frame * channels + channel);
}

std::vector<float> column(std::span<const float> buffer, int64_t channels, int64_t channel, int64_t frames) {
  std::vector<float> out(static_cast<size_t>(frames));
  for (int64_t t = 0; t < frames; ++t) out[static_cast<size_t>(t)] = buffer[at(t, channels, channel)];
  return out;
}

void putColumn(std::span<float> buffer, int64_t channels, int64_t channel, const std::vector<float>& values) {
  for (size_t t = 0; t < values.size(); ++t) buffer[at(static_cast<int64_t>(t), channels, channel)] = values[t];
}

bool isHeightName(const std::string& name) { return name.size() >= 3 && name[1] == 't'; }

float dbToGain(double db) { return static_cast<float>(std::pow(10.0, db / 20.0)); }

}  // namespace

std::vector<float> bassMono(std::vector<float> buffer, int64_t channels, double sampleRate, double crossoverHz) {
  if (channels < 2 || !(crossoverHz > 20)) return buffer;
  const std::vector<std::string> names = channelNamesForCount(channels);
  const auto fullRange = std::count_if(names.begin(), names.end(), [](const std::string& n) { return n != "LFE"; });
  if (fullRange == 0) return buffer;
  const int64_t frames = static_cast<int64_t>(buffer.size()) / channels;

  // Each full-range channel keeps its high band in place; the low bands add up.
  std::vector<float> bassSum(static_cast<size_t>(frames), 0.0f);
  for (int64_t i = 0; i < channels; ++i) {
    if (names[static_cast<size_t>(i)] == "LFE") continue;
    const std::vector<float> x = column(buffer, channels, i, frames);
    const std::vector<float> low = bandPassLR4(x, sampleRate, 0, crossoverHz);
    for (size_t t = 0; t < low.size(); ++t) bassSum[t] += low[t];
    putColumn(buffer, channels, i, bandPassLR4(x, sampleRate, crossoverHz, 0));
  }
  const auto k = static_cast<float>(fullRange);
  for (int64_t i = 0; i < channels; ++i) {
    if (names[static_cast<size_t>(i)] == "LFE") continue;
    for (int64_t t = 0; t < frames; ++t) buffer[at(t, channels, i)] += bassSum[static_cast<size_t>(t)] / k;
  }
  std::fill(buffer.begin() + frames * channels, buffer.end(), 0.0f);
  return buffer;
}

std::vector<float> heightLift(std::vector<float> buffer, int64_t channels, float gainDB) {
  if (channels < 3 || !(std::fabs(gainDB) > 0.05f)) return buffer;
  const std::vector<std::string> names = channelNamesForCount(channels);
  const float gain = dbToGain(gainDB);
  const int64_t frames = static_cast<int64_t>(buffer.size()) / channels;
  for (int64_t i = 0; i < channels; ++i) {
    if (!isHeightName(names[static_cast<size_t>(i)])) continue;
    for (int64_t t = 0; t < frames; ++t) buffer[at(t, channels, i)] *= gain;
  }
  return buffer;
}

std::vector<float> lowMidTame(std::vector<float> buffer, int64_t channels, double sampleRate, float largestCutDB) {
  if (channels < 3 || !(largestCutDB > 0.05f)) return buffer;
  const int64_t frames = static_cast<int64_t>(buffer.size()) / channels;
  std::vector<std::vector<float>> bands;
  for (int64_t i = 0; i < channels; ++i)
    bands.push_back(bandPassLR4(column(buffer, channels, i, frames), sampleRate, 150, 400));

  std::vector<double> energy;
  for (const auto& band : bands) {
    double e = 0;
    for (const float v : band) e += static_cast<double>(v) * v;
    energy.push_back(e);
  }
  double sum = 0;
  int64_t pairs = 0;
  for (size_t i = 0; i < bands.size(); ++i) {
    for (size_t j = i + 1; j < bands.size(); ++j, ++pairs) {
      const double root = std::sqrt(energy[i] * energy[j]);
      if (!(root > 1e-12)) continue;
      double cross = 0;
      for (size_t t = 0; t < bands[i].size(); ++t) cross += static_cast<double>(bands[i][t]) * bands[j][t];
      sum += std::fabs(cross / root);
    }
  }
  const auto share = static_cast<float>((sum / static_cast<double>(pairs) - 0.3) * 2);
  const float cut = share >= 1 ? largestCutDB : share > 0 ? largestCutDB * share : 0.0f;
  if (!(cut > 0.1f)) return buffer;

  const float u = dbToGain(-cut);
  for (int64_t i = 0; i < channels; ++i) {
    const std::vector<float>& band = bands[static_cast<size_t>(i)];
    for (int64_t t = 0; t < frames; ++t) {
      float& x = buffer[at(t, channels, i)];
      const float b = band[static_cast<size_t>(t)];
      x = x - b + u * b;
    }
  }
  return buffer;
}

std::string binauralFoldLayoutKey(int64_t channels) {
  return channels == 8 ? std::string("7.1") : layoutForChannelCount(channels);
}

std::vector<float> binauralFold(std::vector<float> buffer, int64_t channels, std::string_view layoutKey,
                                double sampleRate, float itdScale, float shadowScale, float headRadius_m) {
  if (channels < 3) return buffer;
  if (!isSpeakerLayoutKey(layoutKey)) return foldDownToStereo(buffer, channels);

  std::vector<TALVENPosition> positions;
  for (const TLVLayoutSpeaker& speaker : speakerLayout(layoutKey)) positions.push_back({speaker.x, speaker.y, speaker.z});
  TALVENBinaural renderer;
  renderer.configure(positions, static_cast<float>(sampleRate), itdScale, shadowScale, headRadius_m);

  const int64_t frames = static_cast<int64_t>(buffer.size()) / channels;
  std::vector<float> out(static_cast<size_t>(2 * frames), 0.0f);
  std::vector<std::vector<float>> blocks(static_cast<size_t>(channels),
                                         std::vector<float>(static_cast<size_t>(kBinauralBlockFrames)));
  std::vector<const float*> inputs;
  for (const auto& block : blocks) inputs.push_back(block.data());
  std::vector<float> left(static_cast<size_t>(kBinauralBlockFrames)), right(left.size());
  for (int64_t first = 0; first < frames; first += kBinauralBlockFrames) {
    const int64_t n = std::min(kBinauralBlockFrames, frames - first);
    for (int64_t i = 0; i < channels; ++i) {
      float* block = blocks[static_cast<size_t>(i)].data();
      for (int64_t t = 0; t < n; ++t) block[t] = buffer[at(first + t, channels, i)];
    }
    renderer.process(inputs.data(), static_cast<int>(channels), left.data(), right.data(), static_cast<int>(n));
    for (int64_t t = 0; t < n; ++t) {
      out[at(first + t, 2, 0)] = left[static_cast<size_t>(t)];
      out[at(first + t, 2, 1)] = right[static_cast<size_t>(t)];
    }
  }
  return out;
}

float limitPeaks(std::span<float> buffer, int64_t channels, double sampleRate, float ceiling) {
  if (channels < 1) return 0;
  const int64_t frames = static_cast<int64_t>(buffer.size()) / channels;
  if (frames == 0) return 0;
  const auto lookAhead = static_cast<int64_t>(sampleRate * 0.005);
  const auto release = static_cast<int64_t>(sampleRate * 0.05);
  const int64_t window = std::max<int64_t>(lookAhead, 1);
  const int64_t stride = lookAhead >= 8 ? window / 8 : 1;
  const float k = std::exp(-1.0f / static_cast<float>(std::max<int64_t>(release, 1)));

  // Raw gain per frame, then (in place: a frame's raw gain is read only by the
  // frames before it) the smallest raw gain of the sampled look-ahead window.
  std::vector<float> gain(static_cast<size_t>(frames));
  for (int64_t t = 0; t < frames; ++t) {
    float p = 0;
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
    u = s < u ? s : s + k * (u - s);
    for (int64_t c = 0; c < channels; ++c) buffer[at(t, channels, c)] *= u;
    if (u < 0.999f) {
      reduction += -20.0 * std::log10(static_cast<double>(u));
      ++reduced;
    }
  }
  return reduced > 0 ? static_cast<float>(reduction / static_cast<double>(reduced)) : 0.0f;
}

TLVLimitedBuffer limitThreeBand(std::vector<float> buffer, int64_t channels, double sampleRate, float ceiling,
                                double lowHz, double highHz, float lowFactor, float midFactor, float highFactor) {
  if (channels < 1 || static_cast<int64_t>(buffer.size()) < channels) return {std::move(buffer), 0};
  const int64_t frames = static_cast<int64_t>(buffer.size()) / channels;
  std::vector<float> low(buffer.size(), 0.0f), mid(buffer.size(), 0.0f), high(buffer.size(), 0.0f);
  for (int64_t i = 0; i < channels; ++i) {
    const std::vector<float> x = column(buffer, channels, i, frames);
    putColumn(low, channels, i, bandPassLR4(x, sampleRate, 0, lowHz));
    putColumn(mid, channels, i, bandPassLR4(x, sampleRate, lowHz, highHz));
    putColumn(high, channels, i, bandPassLR4(x, sampleRate, highHz, 0));
  }
  buffer = {};
  const float bands = limitPeaks(low, channels, sampleRate, ceiling * lowFactor) +
                      limitPeaks(mid, channels, sampleRate, ceiling * midFactor) +
                      limitPeaks(high, channels, sampleRate, ceiling * highFactor);
  for (size_t s = 0; s < low.size(); ++s) low[s] = low[s] + mid[s] + high[s];
  const float sum = limitPeaks(low, channels, sampleRate, ceiling);
  return {std::move(low), bands / 3 + sum};
}
