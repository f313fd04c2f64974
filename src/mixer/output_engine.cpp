#include "mixer/output_engine.h"

#include "core/dialogs.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "core/prefs.h"
#include "core/rig_state.h"
#include "core/settings_mirrors.h"
#include "mixer/mixer_constants.h"
#include "mixer/voice_mixer.h"
#include "mixer/voice_pool.h"
#include "platform/audio_output_rtaudio.h"
#include "platform/dispatch.h"

#include <algorithm>

namespace {

constexpr int pollIntervalMs = 1000;
// The switch itself reconfigures the output; what follows within this time is its echo.
constexpr int switchSettleMs = 500;

void info(const std::string& message) { talvenLog(TALVENLogLevel::info, message); }

}  // namespace

class TALVENOutputEngine::Source final : public AudioRenderCallback {
 public:
  explicit Source(TALVENVoiceMixer& mixer) : mixer_(mixer) {}
  void renderAudio(float* const* planes, uint32_t planeCount, uint32_t frames) noexcept override {
    mixer_.renderBlock(planes, int(planeCount), int(frames));
  }

 private:
  TALVENVoiceMixer& mixer_;
};

TALVENOutputEngine::TALVENOutputEngine(TALVENVoiceMixer& mixer, TALVENVoicePool& pool,
                                       std::vector<std::unique_ptr<AudioBackend>> backends,
                                       AudioOutputFormat format)
    : mixer_(mixer),
      pool_(pool),
      source_(std::make_unique<Source>(mixer)),
      output_(*source_, std::move(backends), format) {
  installSourceNode();
}

TALVENOutputEngine::~TALVENOutputEngine() {
  *alive_ = false;
  output_.stop();
}

TALVENOutputEngine& TALVENOutputEngine::shared() {
  // Lives for the whole process, like the mixer whose blocks it runs.
  static TALVENOutputEngine* engine = new TALVENOutputEngine(
      TALVENVoiceMixer::shared(), TALVENVoicePool::shared(), systemAudioBackends("talven Studio"));
  return *engine;
}

void TALVENOutputEngine::installSourceNode() {
  mixer_.numCh.store(mixerChannelCount, std::memory_order_relaxed);
  setMaxFramesToRender();
  pollTimer_.setInterval(pollIntervalMs);
  QObject::connect(&pollTimer_, &QTimer::timeout, [this] { pollConfiguration(); });
  pollTimer_.start();
}

void TALVENOutputEngine::setMaxFramesToRender() { output_.setMaxFramesPerRender(mixerMaxBlock); }

void TALVENOutputEngine::afterStart() {
  // Linux has no audio workgroups: the pool learns there is none.
  pool_.setWorkgroup(nullptr);
  if (!output_.isOnNullDevice()) {
    nullDeviceLogged_ = false;
  } else if (!nullDeviceLogged_) {
    nullDeviceLogged_ = true;
    talvenLog(TALVENLogLevel::warning,
              "No audio output device: the mixer runs on the null device, nothing is heard");
  }
  noteOutput();
}

void TALVENOutputEngine::noteOutput() {
  noted_ = true;
  noAudioServer_ = output_.isRunning() ? output_.isOnNullDevice() : outputDevices().empty();
  deviceChannels_ = noAudioServer_ ? 0 : static_cast<int64_t>(output_.outputChannels());
}

TALVENOutputCondition TALVENOutputEngine::condition() const {
  return {noAudioServer_, deviceChannels_, static_cast<int64_t>(TALVEN_RIG_SPEAKERS.size())};
}

std::optional<uint32_t> TALVENOutputEngine::devicePeriod() {
  const uint32_t device = selectedOutputDevice != 0 ? selectedOutputDevice : output_.defaultOutputDevice();
  if (device == 0) return std::nullopt;
  // A stream that is not open yet gets what it asks for within the device's
  // range; a server with one period (JACK) gets that period whatever is asked.
  std::optional<uint32_t> frames = output_.bufferFrames(device);
  if (frames)
    if (const auto range = output_.bufferFrameRange(device))
      frames = std::clamp(*frames, range->minimum, range->maximum);
  return frames;
}

std::string TALVENOutputEngine::startEngine() {
  const QString named = TALVENPrefs::shared().outputDevice();
  if (!named.isEmpty()) selectOutputDeviceNamed(named.toStdString());
  setPlaybackBuffer(playbackBufferFrames.load(std::memory_order_relaxed));
  setMaxFramesToRender();
  const std::string error = output_.start();
  if (!error.empty()) return error;
  afterStart();
  return {};
}

void TALVENOutputEngine::startEngineForPlay() {
  if (startEngine().empty()) return;
  if (output_.startOnNullDevice().empty()) afterStart();
}

std::string TALVENOutputEngine::startOnDeviceOrNull() {
  const std::string error = output_.start();
  if (error.empty() || output_.startOnNullDevice().empty()) afterStart();
  return error;
}

void TALVENOutputEngine::stopEngine() {
  output_.stop();
  // The render thread's last block is over: what it had finished with goes now.
  mixer_.collectRetired();
}

std::vector<TALVENOutputDevice> TALVENOutputEngine::outputDevices() {
  std::vector<TALVENOutputDevice> result;
  const auto listed = output_.devices();
  if (!listed) return result;
  for (const auto& device : *listed)
    if (device.outputChannels > 0 && !device.name.empty()) result.push_back({device.id, device.name});
  return result;
}

void TALVENOutputEngine::refreshOutputDevices() {
  outputDeviceList = outputDevices();
  logOutputDevices();
}

void TALVENOutputEngine::logOutputDevices() {
  const auto listed = output_.devices();
  if (!listed) return;
  for (const auto& device : *listed)
    info("🔊 [" + std::to_string(device.id) + "] " + (device.name.empty() ? "?" : device.name) + " — " +
         device.api + ", " + std::to_string(device.outputChannels) + " out");
}

void TALVENOutputEngine::selectOutputDeviceNamed(const std::string& name) {
  if (name.empty()) return;
  for (const auto& device : outputDevices())
    if (device.name == name) {
      setOutputDevice(device.id);
      return;
    }
}

void TALVENOutputEngine::setOutputDevice(uint32_t id) {
  switchingDevice_ = true;
  const bool wasRunning = output_.isRunning() || mixer_.isPlaying.load(std::memory_order_relaxed);
  if (output_.isRunning()) stopEngine();
  output_.setCurrentDevice(id);
  setMaxFramesToRender();
  selectedOutputDevice = id;
  decideBinauralOutputHook(int64_t(output_.outputChannels()));
  if (wasRunning) {
    setPlaybackBuffer(playbackBufferFrames.load(std::memory_order_relaxed));
    setMaxFramesToRender();
    startOnDeviceOrNull();
  }
  // What the switch itself changed is not a configuration change of its own.
  output_.pollConfigurationChange();
  noteOutput();
  info("Output-Gerät gesetzt: " + std::to_string(id));
  QTimer::singleShot(switchSettleMs, [this, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.lock()) switchingDevice_ = false;
  });
}

void TALVENOutputEngine::setPlaybackBuffer(uint32_t frames) {
  const uint32_t device = selectedOutputDevice != 0 ? selectedOutputDevice : output_.defaultOutputDevice();
  if (device == 0) return;
  const auto current = output_.bufferFrames(device);
  if (!current) return;
  if (*current == frames) {
    info("Playback-Buffer bleibt bei " + std::to_string(*current) + " Frames");
    return;
  }
  if (const auto range = output_.bufferFrameRange(device))
    frames = std::min(std::max(frames, range->minimum), range->maximum);
  const int status = output_.setBufferFrames(device, frames);
  info("Playback-Buffer: " + std::to_string(*current) + " -> " + std::to_string(frames) + " Frames (status " +
       std::to_string(status) + ")");
}

void TALVENOutputEngine::pollConfiguration() {
  // The first poll takes note of the output as it stands before any start
  // (listing the devices here, not at construction, keeps their ids in the
  // order the first listing gives them).
  if (!noted_) noteOutput();
  if (output_.pollConfigurationChange() && !switchingDevice_) handleConfigurationChange();
}

void TALVENOutputEngine::handleConfigurationChange() {
  if (switchingDevice_) return;
  outputDeviceList = outputDevices();
  logOutputDevices();
  const bool wasRunning = output_.isRunning() || mixer_.isPlaying.load(std::memory_order_relaxed);
  if (output_.isRunning()) stopEngine();
  mixer_.requestMeterClear(TALVENVoiceMixer::channelMeterSet);
  const auto n = int64_t(output_.outputChannels());
  // A device that is gone has no channels to warn about: the output falls back
  // to the null device, whose warning chip says that nothing is heard.
  const bool warn = n > 0 && n < mixer_.numCh.load(std::memory_order_relaxed) && n != lastOutputChannels;
  lastOutputChannels = n;
  decideBinauralOutputHook(n);
  if (wasRunning) {
    setPlaybackBuffer(playbackBufferFrames.load(std::memory_order_relaxed));
    const std::string error = startOnDeviceOrNull();
    if (!error.empty())
      talvenLog(TALVENLogLevel::error, "Engine-Neustart nach Gerätewechsel fehlgeschlagen: " + error);
    else
      info("Audio-Gerät gewechselt -> " + std::to_string(n) + " Kanäle, Engine neu verbunden");
  } else {
    info("Audio-Gerät gewechselt (war gestoppt) -> " + std::to_string(n) + " Kanäle");
  }
  // The restart above may itself look like a change to the next poll.
  output_.pollConfigurationChange();
  noteOutput();
  if (warn) checkOutputChannels(n);
}

void TALVENOutputEngine::checkOutputChannels(int64_t channels) {
  info("⚠️ Output hat nur " + std::to_string(channels) + " Kanäle (Rig braucht " + std::to_string(mixer_.numCh.load(std::memory_order_relaxed)) +
       ") — räumliches Monitoring wird gedownmixt");
  const int64_t mixerChannels = mixer_.numCh.load(std::memory_order_relaxed);
  dispatchMain([this, channels, mixerChannels, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.lock()) showChannelWarning(channels, mixerChannels);
  });
}

void TALVENOutputEngine::showChannelWarning(int64_t deviceChannels, int64_t mixerChannels) {
  TALVENAlert alert;
  alert.style = TALVENAlert::Style::warning;
  alert.message = talvenLocalized(QStringLiteral("dev_warn_title"));
  alert.informativeText = talvenLocalizedFormat(QStringLiteral("dev_warn_body"),
                                                {qlonglong(deviceChannels), qlonglong(mixerChannels)});
  talvenDialogs().runAlert(alert);
}
