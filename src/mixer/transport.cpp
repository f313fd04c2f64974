#include "mixer/transport.h"

#include "core/claim_playback.h"
#include "core/log.h"
#include "core/log_stats.h"
#include "core/number_text.h"
#include "core/player_state.h"
#include "core/prefs.h"
#include "core/rig_state.h"
#include "mixer/mixer_constants.h"
#include "mixer/output_engine.h"
#include "mixer/render_stats.h"
#include "mixer/voice_mixer.h"
#include "mixer/voice_pool.h"

#include <chrono>
#include <string>
#include <thread>

namespace {

constexpr auto probeWarmUpTime = std::chrono::milliseconds(300);

const char* text(bool value) { return value ? "true" : "false"; }

std::string oneDecimal(double value) { return formatC("%.1f", value); }

}  // namespace

void publishTimelineLoop(TALVENVoiceMixer& mixer) {
  if (currentTab == TALVENMainTab::create)
    mixer.setTimelineLoopFrames(mixerFramesOf(timelineLoopStart), timelineLoopEnd > 0 ? mixerFramesOf(timelineLoopEnd) : 0);
  else
    mixer.setTimelineLoopFrames(0, 0);
}

TALVENMixerTransport::TALVENMixerTransport(TALVENVoiceMixer& mixer, TALVENOutputEngine& engine,
                                           std::unique_ptr<TALVENTickTimer> timer, std::function<double()> clock)
    : mixer_(mixer), engine_(engine), timeDriver_(mixer, std::move(timer), std::move(clock)) {}

TALVENMixerTransport& TALVENMixerTransport::shared() {
  // Lives for the whole process, like the mixer it drives.
  static TALVENMixerTransport* transport =
      new TALVENMixerTransport(TALVENVoiceMixer::shared(), TALVENOutputEngine::shared());
  return *transport;
}

void TALVENMixerTransport::restartTimeDriverIfPlaying() {
  if (mixer_.isPlaying.load(std::memory_order_relaxed)) startTimeDriver();
}

void TALVENMixerTransport::play() {
  claimPlayback("vm", [this] { stop(); });
  // A device that cannot start gives way to the null device: playing always
  // means blocks, and the no-audio warning says that nothing is heard.
  if (!engine_.isRunning()) engine_.startEngineForPlay();
  publishTimelineLoop(mixer_);
  if (currentTab == TALVENMainTab::create && timelineLoopOn && timelineLoopEnd > 0) {
    const int64_t playhead = mixer_.masterPlayhead.load(std::memory_order_relaxed);
    const int64_t start = mixer_.loopStartFrame();
    if (playhead < start || playhead >= mixer_.contentEndFrame()) mixer_.seek(start);
  }
  // An end reached before this play is no news for the time driver.
  mixer_.stoppedAtEnd.store(false, std::memory_order_relaxed);
  mixer_.isPlaying.store(true, std::memory_order_relaxed);
  timeDriver_.start();
  transportPlayingHook(true);
}

void TALVENMixerTransport::pause() {
  mixer_.isPlaying.store(false, std::memory_order_relaxed);
  timeDriver_.stop();
  clearMeters();
  transportPlayingHook(false);
}

void TALVENMixerTransport::stop() {
  halt();
  standAt(mixer_.loopStartFrame());
}

void TALVENMixerTransport::stopAt(int64_t frame) {
  halt();
  standAt(frame);
}

void TALVENMixerTransport::halt() {
  mixer_.isPlaying.store(false, std::memory_order_relaxed);
  timeDriver_.stop();
  transportPlayingHook(false);
  clearMeters();
  resetLiveLoudnessHook();
  resetReactRuntimeHook();
  publishTimelineLoop(mixer_);
}

void TALVENMixerTransport::standAt(int64_t frame) {
  mixer_.seek(frame);
  // The views show the transport where it now stands: the time driver that
  // publishes it while playing has stopped.
  timeDriver_.publishTime(frame);
}

void TALVENMixerTransport::seek(int64_t frame) { mixer_.seek(frame); }

void TALVENMixerTransport::clearMeters() {
  mixer_.requestMeterClear(TALVENVoiceMixer::channelMeterSet | TALVENVoiceMixer::voiceMeterSet);
  onSpeakerLevels(std::vector<float>{});
}

bool TALVENMixerTransport::probeStart() {
  probeMuteWas = outputMuted.load(std::memory_order_relaxed);
  outputMuted.store(true, std::memory_order_relaxed);
  const std::string error = engine_.startEngine();
  if (!error.empty()) {
    outputMuted.store(probeMuteWas, std::memory_order_relaxed);
    talvenLog(TALVENLogLevel::info, "⚠️ Probe: Ausgabegeraet nicht verfuegbar — " + error);
    return false;
  }
  // The render thread owns the playhead: the reset travels as a seek.
  mixer_.seek(0);
  mixer_.blocksSeen.store(0, std::memory_order_relaxed);
  mixer_.isPlaying.store(true, std::memory_order_relaxed);
  return true;
}

void TALVENMixerTransport::probeWarmUp() {
  std::this_thread::sleep_for(probeWarmUpTime);
  talvenLog(TALVENLogLevel::info, "probeBegin: Engine laeuft, " + std::to_string(mixer_.numCh.load()) + " Kanaele, " +
                                      std::to_string(mixer_.blocksSeen.load(std::memory_order_relaxed)) +
                                      " Bloecke im Anlauf");
}

bool TALVENMixerTransport::probeBegin() {
  if (!probeStart()) return false;
  probeWarmUp();
  return true;
}

TALVENProbeMeasure TALVENMixerTransport::probeMeasure(double seconds) {
  slowBlockCount.store(0, std::memory_order_relaxed);
  slowBlockMaxMs.store(0, std::memory_order_relaxed);
  overBlockCount.store(0, std::memory_order_relaxed);
  renderGapCount.store(0, std::memory_order_relaxed);
  renderGapMaxMs.store(0, std::memory_order_relaxed);
  renderTotalMs.store(0.0, std::memory_order_relaxed);
  poolMixTotal.store(0, std::memory_order_relaxed);
  mixer_.blocksSeen.store(0, std::memory_order_relaxed);
  if (!mixer_.isPlaying.load(std::memory_order_relaxed)) {
    talvenLog(TALVENLogLevel::info, "⚠️ probeMeasure: Transport gestoppt — messe Stille");
    return {};
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  TALVENProbeMeasure result;
  result.slowBlocks = slowBlockCount.load(std::memory_order_relaxed);
  result.slowBlockMaxMs = slowBlockMaxMs.load(std::memory_order_relaxed);
  result.overBlocks = overBlockCount.load(std::memory_order_relaxed);
  result.voicesMixed = voicesMixed.load(std::memory_order_relaxed);
  result.blocks = mixer_.blocksSeen.load(std::memory_order_relaxed);
  result.meanBlockMs =
      result.blocks < 1 ? 0.0 : renderTotalMs.load(std::memory_order_relaxed) / double(result.blocks);
  const int64_t blockFrames = mixer_.lastBlockFrames.load(std::memory_order_relaxed);
  const TALVENVoicePool* pool = mixer_.voicePool.load(std::memory_order_relaxed);
  talvenLog(TALVENLogLevel::info,
            "probeMeasure: " + std::to_string(result.voicesMixed) + " Voices, " + std::to_string(result.blocks) +
                " Bloecke à " + std::to_string(blockFrames) + " Frames (" +
                oneDecimal(double(blockFrames) / double(mixerSampleRate) * 1000.0) + "ms), mittel " +
                oneDecimal(result.meanBlockMs) + "ms, max " + std::to_string(result.slowBlockMaxMs) + "ms, OVER " +
                std::to_string(result.overBlocks) + ", chN " + std::to_string(mixer_.numCh.load(std::memory_order_relaxed)) + ", MC " +
                text(poolUsed.load(std::memory_order_relaxed)) + ", Worker " +
                std::to_string(pool ? pool->workerCount() : 0));
  return result;
}

void TALVENMixerTransport::dump(const std::string& tag) {
  const auto voices = mixer_.voices();
  const auto owners = mixer_.voiceOwner();
  const int64_t scanLimit = mixer_.voiceScanLimit.load(std::memory_order_relaxed);
  int64_t active = 0, owned = 0, used = 0, audible = 0, voiced = 0;
  int64_t firstActive = -1;
  for (int64_t v = 0; v < mixerSlotCount; ++v) {
    if (voices[size_t(v)].active.load(std::memory_order_relaxed)) {
      ++active;
      if (firstActive < 0 && v < scanLimit) firstActive = v;
    }
    if (owners[size_t(v)] != -1) ++owned;
    const auto& object = mixer_.object(v);
    if (!object.used) continue;
    ++used;
    if (object.wantAudible) ++audible;
    if (object.voice >= 0) ++voiced;
  }
  std::string line = "DUMP " + tag + ": scanLimit " + std::to_string(scanLimit) + " · aktiv " +
                     std::to_string(active) + " · owner " + std::to_string(owned) + " · obj used " +
                     std::to_string(used) + "/aud " + std::to_string(audible) + "/voiced " + std::to_string(voiced) +
                     " · mp " + std::to_string(mixer_.masterPlayhead.load(std::memory_order_relaxed)) +
                     " · playing " + text(mixer_.isPlaying.load(std::memory_order_relaxed)) + " · pending " +
                     std::to_string(mixer_.pendingCommandCount()) + " · blocks " +
                     std::to_string(mixer_.blocksSeen.load(std::memory_order_relaxed));
  if (firstActive >= 0) {
    // The ring fields come from the owning object, which the main thread owns;
    // the voice got them from it when it started.
    const int32_t owner = owners[size_t(firstActive)];
    const TALVENVoicePlayback* object = owner >= 0 ? &mixer_.object(owner).playback : nullptr;
    const auto cell = [](const std::atomic<int64_t>* value) {
      return value ? std::to_string(value->load(std::memory_order_acquire)) : std::string("-1");
    };
    line += " || v" + std::to_string(firstActive) + ": ring " + text(object && object->streamRing) + " rf " +
            std::to_string(object ? object->streamRingFrames : 0) + " vf " +
            cell(object ? object->streamVF : nullptr) + " vt " + cell(object ? object->streamVT : nullptr);
  }
  talvenLog(TALVENLogLevel::info, line);
}
