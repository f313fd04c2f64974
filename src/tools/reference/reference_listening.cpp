/*
 * Builds playable stereo excerpts from a list of files. Each file passes through reading, the
 * optional codec, the fold to stereo and the rate conversion; the first file read fixes the rate
 * the later ones are converted to, so the order of the paths matters. The gain is only noted in
 * the slot; the samples keep their level.
 */
#include "tools/reference/reference_listening.h"

#include "analysis/analysis_routines.h"
#include "analysis/channel_layout.h"
#include "analysis/file_loudness.h"
#include "platform/sample_rate_converter.h"

namespace {

constexpr double kExcerptSeconds = 90;
constexpr float kListeningSilentLUFS = -70;

// Interleaved stereo of any channel count: mono doubled, three or more folded down.
std::vector<float> asStereo(std::vector<float> samples, int channels) {
  if (channels == 2) return samples;
  if (channels >= 3) return foldDownToStereo(samples, channels);
  std::vector<float> stereo(samples.size() * 2);
  // Samples a, b become a, a, b, b.
  for (size_t i = 0; i < samples.size(); ++i) stereo[2 * i] = stereo[2 * i + 1] = samples[i];
  return stereo;
}

// Interleaved stereo from one rate to another; nothing when the conversion fails.
std::optional<std::vector<float>> convertRate(const std::vector<float>& stereo, double from, double to) {
  if (from == to) return stereo;
  // The converter takes one plane per channel, so the stereo is split here and interleaved again
  // below.
  const std::vector<std::vector<float>> planes{extractChannel(stereo, 2, 0), extractChannel(stereo, 2, 1)};
  const auto converted = resampleChannels(planes, from, to);
  if (!converted) return std::nullopt;
  // Sized by the left plane; the right one must be as long.
  std::vector<float> out((*converted)[0].size() * 2);
  for (size_t i = 0; i < (*converted)[0].size(); ++i) {
    out[2 * i] = (*converted)[0][i];
    out[2 * i + 1] = (*converted)[1][i];
  }
  return out;
}

}  // namespace

TLVListeningSlots buildListeningSlots(const std::vector<std::string>& paths, const std::vector<QString>& names,
                                      const std::optional<TLVCodecPreset>& codec, float target) {
  TLVListeningSlots made;
  bool rateSet = false;
  for (size_t i = 0; i < paths.size() && i < names.size(); ++i) {
    std::optional<InterleavedPCM> read = readInterleavedPCM(paths[i], kExcerptSeconds);
    if (!read || read->channels < 1) continue;
    std::vector<float> samples = std::move(read->samples);
    if (codec) {
      CodecRoundTripResult coded = codecRoundTrip(samples, read->channels, *codec, read->sampleRate);
      if (coded.decoded) samples = std::move(*coded.decoded);
    }
    float gainDB = 0;
    if (target < 0) {
      // Measured on the stored file, not on the excerpt or the decoded samples: at -9 LUFS with a
      // target of -14 the gain is -5 dB.
      const float lufs = measureFileLoudness(paths[i]).lufs;
      if (lufs > kListeningSilentLUFS) gainDB = target - lufs;
    }
    // The first file read (the own master when it reads) sets the rate of all.
    if (!rateSet) {
      made.rate = read->sampleRate;
      rateSet = true;
    }
    std::optional<std::vector<float>> stereo = convertRate(asStereo(std::move(samples), read->channels), read->sampleRate, made.rate);
    // Cannot happen to the file that set the rate, as equal rates skip the converter.
    if (!stereo) continue;
    made.slots.push_back({names[i], std::move(*stereo), gainDB});
  }
  return made;
}
