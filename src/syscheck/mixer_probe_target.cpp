/*
 * Turns the render probe's calls into work on the transport, mixer and output engine. Whatever
 * changes the object table, the voices or the engine's running state is handed to the main thread
 * while the worker blocks; counters are read as relaxed atomics, and sleeping and measuring stay
 * on the caller. Each ladder step goes through define, play and measure, and finish ends the run.
 */
#include "syscheck/mixer_probe_target.h"

#include "mixer/output_engine.h"
#include "mixer/render_stats.h"
#include "mixer/transport.h"
#include "mixer/voice_mixer.h"
#include "platform/main_thread_wait.h"

#include <chrono>
#include <thread>

MixerProbeTarget::MixerProbeTarget(TALVENMixerTransport& transport, TALVENVoiceMixer& mixer,
                                   TALVENOutputEngine& engine)
    : transport_(transport), mixer_(mixer), engine_(engine) {}

bool MixerProbeTarget::start() {
  bool started = false;
  // Capturing started by reference works because this call returns only once the lambda has run.
  waitForMainThread([&] { started = transport_.probeStart(); });
  return started;
}

void MixerProbeTarget::warmUp() { transport_.probeWarmUp(); }

int MixerProbeTarget::channelCount() { return mixer_.numCh.load(std::memory_order_relaxed); }

int64_t MixerProbeTarget::blocksSeen() { return mixer_.blocksSeen.load(std::memory_order_relaxed); }

void MixerProbeTarget::define(const std::vector<TALVENProbeObject>& objects, std::shared_ptr<TALVENProbeTone> tone) {
  waitForMainThread([&] {
    mixer_.resetObjects();
    for (const TALVENProbeObject& object : objects) {
      TALVENVoiceMixer::ObjectDescription description;
      description.playback.frameCount = probeObjectFrames;
      description.playback.loop = true;
      description.playback.streamRing = tone->samples.data();
      // The ring is one second long, so at 48 kHz its 48,000 samples serve the object's
      // 172,800,000 frames 3600 times over.
      description.playback.streamRingFrames = int64_t(tone->samples.size());
      description.playback.streamVF = &tone->validFrom;
      description.playback.streamVT = &tone->validTo;
      description.x = object.x;
      description.y = object.y;
      description.z = object.z;
      description.gain = probeObjectGain;
      // Every object keeps the one tone alive until the mixer retires it.
      description.keepAlive = tone;
      // Objects left out raise no error here; renderProbe notices them only as a measured voice
      // count that falls short.
      if (!mixer_.addObject(object.key, std::move(description))) break;  // every slot taken
    }
  });
}

void MixerProbeTarget::play() {
  waitForMainThread([&] {
    mixer_.reallocVoices();
    mixer_.seek(0);
    mixer_.isPlaying.store(true, std::memory_order_relaxed);
  });
}

void MixerProbeTarget::dump(const std::string& label) {
  waitForMainThread([&] { transport_.dump(label); });
}

void MixerProbeTarget::wait(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

TALVENProbeMeasure MixerProbeTarget::measure(double seconds) { return transport_.probeMeasure(seconds); }

int64_t MixerProbeTarget::mixCount() { return poolMixTotal.load(std::memory_order_relaxed); }

int64_t MixerProbeTarget::lastBlockFrames() { return mixer_.lastBlockFrames.load(std::memory_order_relaxed); }

void MixerProbeTarget::finish() {
  // The flag drops first, and the pause gives the render thread time to notice it before the
  // engine is stopped.
  mixer_.isPlaying.store(false, std::memory_order_relaxed);
  wait(probeStopWaitSeconds);
  // The probe's objects go with the engine: left in the tables they would
  // sound at the next play.
  waitForMainThread([&] {
    engine_.stopEngine();
    mixer_.resetObjects();
  });
}

bool MixerProbeTarget::muteBefore() { return transport_.probeMuteWas; }
