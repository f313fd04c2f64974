/*
 * Reads a stereo file and derives four further versions from it, each paired with the gain in dB
 * it is to be played at. The versions and gains are all computed from the untouched samples first;
 * only then are the buffers moved into the slots, which saves copying them.
 */
#include "tools/checks/club_listening.h"

#include "analysis/analysis_routines.h"
#include "core/localized_text.h"
#include "tools/checks/club_check.h"
#include "tools/checks/club_transforms.h"

namespace {

// Both channels low-passed at `hz`, interleaved as they were.
std::vector<float> stereoBelow(std::span<const float> stereo, double rate, double hz) {
  // Each channel needs its own filter, since a filter carries its state from sample to sample.
  TALVENBandPassLR4 left(rate, 0, hz), right(rate, 0, hz);
  // Rounds down to whole frames: 7 samples give 6, so stereo[i + 1] stays within the input.
  std::vector<float> out(stereo.size() / 2 * 2);
  for (size_t i = 0; i < out.size(); i += 2) {
    out[i] = left.process(stereo[i]);
    out[i + 1] = right.process(stereo[i + 1]);
  }
  return out;
}

}  // namespace

std::optional<TLVClubListening> buildListeningSlots(const std::string& path, double maxSeconds, double crossoverHz) {
  // Asked before reading, so a file too large is turned away before its samples take up memory.
  if (!wholeFileFitsInMemory(path, kClubCheckCopies, "Club Check", maxSeconds)) return std::nullopt;
  std::optional<InterleavedPCM> pcm = readInterleavedPCM(path, maxSeconds);
  if (!pcm || pcm->channels != 2) return std::nullopt;
  const double rate = pcm->sampleRate;
  std::vector<float> mono = monoSumStereo(pcm->samples, 2);
  std::vector<float> side = sideOnlyStereo(pcm->samples, 2);
  std::vector<float> sub = stereoBelow(pcm->samples, rate, kClubSubListenHz);
  std::vector<float> fix = monoBelowStereo(pcm->samples, 2, rate, crossoverHz);
  const float monoGain = rmsLevelDifferenceDB(pcm->samples, mono);
  const float fixGain = rmsLevelDifferenceDB(pcm->samples, fix);

  TLVClubListening listening;
  listening.rate = rate;
  listening.slots.reserve(5);
  // The original samples are gone from pcm after this move, so anything computed from them has to
  // stand above.
  listening.slots.push_back({talvenLocalized(QStringLiteral("club_s_stereo")), std::move(pcm->samples), 0});
  listening.slots.push_back({talvenLocalized(QStringLiteral("club_s_mono")), std::move(mono), monoGain});
  listening.slots.push_back({talvenLocalized(QStringLiteral("club_s_side")), std::move(side), kClubLiftDB});
  listening.slots.push_back(
      {talvenLocalizedFormat(QStringLiteral("club_s_sub"), {kClubSubListenHz}), std::move(sub), kClubLiftDB});
  // Only the label loses the fraction: 87.5 shows as 87, while the filter above used the full
  // value.
  listening.slots.push_back({talvenLocalizedFormat(QStringLiteral("club_s_fix"), {qlonglong(crossoverHz)}),
                             std::move(fix), fixGain});
  return listening;
}
