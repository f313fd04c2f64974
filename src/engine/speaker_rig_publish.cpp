// SpeakerRig: publishing the rig to the renderers and the binaural decision.
#include "engine/speaker_rig.h"

#include "core/log.h"
#include "core/player_state.h"
#include "core/rig_state.h"
#include "core/speaker_layout.h"
#include "engine/binaural.h"
#include "engine/channel_fx.h"
#include "mixer/mixer_constants.h"
#include "mixer/monitor_speakers.h"
#include "mixer/output_engine.h"
#include "mixer/voice_mixer.h"

#include <algorithm>
#include <memory>

namespace {

constexpr float publishedSampleRate_hz = static_cast<float>(mixerSampleRate);

// The renderer that folds the mixer's output to two ears: source i is speaker i
// of the list, which the mixer feeds from its output channel i + 1.
std::shared_ptr<TALVENBinaural> binauralFoldFor(const TALVENRigSpeakerList& speakers,
                                                const TALVENBinauralMonitor& head) {
  std::vector<TALVENPosition> positions;
  positions.reserve(speakers.size());
  for (const TALVENRigSpeaker& s : speakers) positions.push_back({s.x, s.y, s.z});
  auto fold = std::make_shared<TALVENBinaural>();
  fold->configure(positions, publishedSampleRate_hz, head.itdScale, head.shadowScale, head.headRadius_m);
  return fold;
}

}  // namespace

std::shared_ptr<TALVENChannelFX> rigChannelEQ(const TALVENRigSpeakerList& speakers, const TALVENRigFilters& filters) {
  auto eq = std::make_shared<TALVENChannelFX>();
  for (const TALVENRigSpeaker& s : speakers) {
    const auto it = filters.find(s.channel);
    const std::span<const TALVENFilterSpec> stages =
        it == filters.end() ? std::span<const TALVENFilterSpec>{} : std::span<const TALVENFilterSpec>(it->second);
    eq->setChannelFilters(s.channel - 1, stages, publishedSampleRate_hz);
  }
  return eq;
}

void publishChannelEQ(const std::shared_ptr<TALVENChannelFX>& eq) {
  const bool eqOn = eq->anyOn();
  TALVENVoiceMixer::shared().setChannelEQ(eq);
  channelFXOn.store(eqOn, std::memory_order_relaxed);
}

void SpeakerRig::apply() {
  TALVENVoiceMixer& mixer = TALVENVoiceMixer::shared();
  rigOutputMode = outputMode_.toStdString();
  publishBinauralFold();
  decideBinaural(static_cast<int64_t>(TALVENOutputEngine::shared().output().outputChannels()));
  TALVEN_RIG_SPEAKERS = speakers_;
  rigFocus.store(focus_, std::memory_order_relaxed);
  dimLevelDB.store(dimDB_, std::memory_order_relaxed);
  rigCutX.store(cutX_, std::memory_order_relaxed);
  rigCutY.store(cutY_, std::memory_order_relaxed);
  rigCutZ.store(cutZ_, std::memory_order_relaxed);
  routeBeds();
  publishChannelEQ(rigChannelEQ(speakers_, filters_));
  // The voices pan over the new rig at once, not from the next feed on.
  mixer.loadRig();
  mixer.refreshAllGains();
  Q_EMIT applied();
}

void SpeakerRig::publishBinauralFold() {
  // The monitor folds the binaural export's own layout with its head: the same
  // panning over the same virtual speakers, so the headphones hear what that
  // export writes. Without one the rig's speakers are folded.
  const std::optional<TALVENBinauralMonitor> monitor = binauralMonitorHook();
  binauralMonitorSpeakers = monitor ? layoutRigSpeakers(monitor->layout) : TALVENRigSpeakerList{};
  // The render thread keeps running the instance it has until it takes the new
  // one at its next block start; the mixer retires the old one after that.
  TALVENVoiceMixer::shared().setBinauralFold(
      binauralFoldFor(monitor ? binauralMonitorSpeakers : speakers_, monitor.value_or(TALVENBinauralMonitor{})));
}

void SpeakerRig::applyBinauralMonitor() {
  publishBinauralFold();
  if (binauralOn.load(std::memory_order_relaxed)) routeToRenderedSpeakers();
}

void SpeakerRig::routeToRenderedSpeakers() {
  TALVENVoiceMixer& mixer = TALVENVoiceMixer::shared();
  routeBeds();
  mixer.loadRig();
  mixer.refreshAllGains();
}

void SpeakerRig::updateBinaural() {
  updateBinaural(static_cast<int64_t>(TALVENOutputEngine::shared().output().outputChannels()));
}

void SpeakerRig::updateBinaural(int64_t deviceChannels) {
  // The fold and the rig pan over different speakers once the monitor has its own.
  if (decideBinaural(deviceChannels) && !binauralMonitorSpeakers.empty()) routeToRenderedSpeakers();
}

bool SpeakerRig::decideBinaural(int64_t deviceChannels) {
  // One or two speakers count as a stereo rig.
  const int64_t rigChannels = std::max<int64_t>(static_cast<int64_t>(speakers_.size()), 2);
  // "rig" plays the rig directly where the device can hold it and falls back
  // to binaural where it cannot, as "auto" does; "binaural" always folds.
  bool on = deviceChannels != 0 && rigChannels > deviceChannels;
  if (outputMode_ == QLatin1String("binaural")) on = true;
  if (on == binauralOn.load(std::memory_order_relaxed)) return false;
  binauralOn.store(on, std::memory_order_relaxed);
  talvenLog(TALVENLogLevel::info, on ? "Binaural AN (Gerät " + std::to_string(deviceChannels) + " ch < Rig " +
                                           std::to_string(rigChannels) + " ch)"
                                     : "Binaural AUS (Rig " + std::to_string(rigChannels) + " ch direkt)");
  return true;
}
