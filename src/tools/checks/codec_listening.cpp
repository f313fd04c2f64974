/*
 * Turns a source file and one codec preset into three versions to listen to. The source is read up
 * to the given length and sent through the codec and back; the difference and the level correction
 * are then computed from both copies. A failed memory check, read or round trip ends the work with
 * nullopt.
 */
#include "tools/checks/codec_listening.h"

#include "analysis/analysis_routines.h"
#include "core/localized_text.h"

#include <cstddef>

std::optional<TLVCodecListening> buildListeningSlots(const std::string& path, const TLVCodecPreset& preset,
                                                     const TLVCodecResult& result, double maxSeconds) {
  if (!wholeFileFitsInMemory(path, kCodecCheckCopies, "Codec Check", maxSeconds)) return std::nullopt;
  std::optional<InterleavedPCM> pcm = readInterleavedPCM(path, maxSeconds);
  if (!pcm) return std::nullopt;
  CodecRoundTripResult coded = codecRoundTrip(pcm->samples, pcm->channels, preset, pcm->sampleRate);
  if (!coded.decoded) return std::nullopt;
  std::vector<float>& decoded = *coded.decoded;
  // The difference is taken before the delay is cut from the decoded copy.
  std::vector<float> difference = alignedDifference(pcm->samples, decoded, pcm->channels, result.latency);
  // The latency counts frames and the samples are interleaved: 1000 frames in stereo are 2000
  // values. Cutting whole frames keeps the channels in place.
  const auto delay = size_t(result.latency) * size_t(pcm->channels);
  if (delay > 0 && delay < decoded.size()) decoded.erase(decoded.begin(), decoded.begin() + std::ptrdiff_t(delay));
  // Measured on the shortened copy, and before the moves below empty both buffers. The gain
  // travels with the slot; the samples stay unscaled.
  const float gain = rmsLevelDifferenceDB(pcm->samples, decoded);

  TLVCodecListening listening;
  listening.channels = pcm->channels;
  listening.rate = pcm->sampleRate;
  listening.slots.reserve(3);
  listening.slots.push_back({talvenLocalized(QStringLiteral("cc_slot_orig")), std::move(pcm->samples), 0});
  listening.slots.push_back({talvenLocalizedFormat(QStringLiteral("cc_slot_coded"), {QString::fromStdString(preset.name)}),
                             std::move(decoded), gain});
  listening.slots.push_back({talvenLocalizedFormat(QStringLiteral("cc_slot_delta"), {kCodecDeltaLiftDB}),
                             std::move(difference), float(kCodecDeltaLiftDB)});
  return listening;
}
