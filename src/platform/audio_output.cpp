/*
 * Plays the renderer's audio on a device offered by one of several backends, or on a null stream
 * when following the default finds no device that opens. Devices are known to callers by small
 * numeric ids, with 0 meaning "follow the default", and are looked up again by API and name
 * whenever one is needed. Starting builds a chain from the renderer through the adapter and, if
 * the rates differ, a resampler, to the stream; stopping takes the stream down before the
 * resampler it pulls from. Polling compares the resolved device with the last one seen and reports
 * a dead stream once per start.
 */
#include "platform/audio_output.h"

#include "platform/audio_output_null.h"
#include "platform/thread_checks.h"

#include <algorithm>
#include <cstring>

namespace {
// Buffer size of a device whose stream has never been asked for another.
constexpr uint32_t kInitialBufferFrames = 512;
}  // namespace

// Sits between the device and the renderer: splits a device buffer into blocks the
// renderer accepts and hands a device with fewer channels the first ones.
class AudioOutput::Adapter final : public AudioRenderCallback {
 public:
  Adapter(AudioRenderCallback& renderer, uint32_t channels, uint32_t maxFrames)
      : renderer_(renderer),
        channels_(channels),
        maxFrames_(maxFrames),
        scratch_(size_t(channels) * maxFrames),
        planes_(channels) {}

  void renderAudio(float* const* device, uint32_t deviceChannels, uint32_t frames) noexcept override {
    TALVEN_ASSERT_RENDER_THREAD();
    // With 1000 frames asked for and a limit of 256, the renderer is called for 256, 256, 256 and
    // 232 frames.
    for (uint32_t done = 0; done < frames;) {
      const uint32_t chunk = std::min(frames - done, maxFrames_);
      if (deviceChannels == channels_) {
        // With equal channel counts the renderer writes straight into the device buffer at the
        // current offset, so nothing is copied.
        for (uint32_t c = 0; c < channels_; ++c) planes_[c] = device[c] + done;
        renderer_.renderAudio(planes_.data(), channels_, chunk);
      } else {
        // With unequal counts the renderer fills all its channels in scratch, each starting
        // maxFrames_ samples after the previous one. Device channels beyond the renderer's are
        // then silenced, and renderer channels beyond the device's are dropped.
        for (uint32_t c = 0; c < channels_; ++c) planes_[c] = scratch_.data() + size_t(c) * maxFrames_;
        renderer_.renderAudio(planes_.data(), channels_, chunk);
        for (uint32_t c = 0; c < deviceChannels; ++c) {
          if (c < channels_)
            std::memcpy(device[c] + done, planes_[c], sizeof(float) * chunk);
          else
            std::memset(device[c] + done, 0, sizeof(float) * chunk);
        }
      }
      done += chunk;
    }
  }

 private:
  AudioRenderCallback& renderer_;
  const uint32_t channels_;
  const uint32_t maxFrames_;
  // Sized once in the constructor, so that rendering does not allocate.
  std::vector<float> scratch_;
  std::vector<float*> planes_;
};

AudioOutput::AudioOutput(AudioRenderCallback& renderer, std::vector<std::unique_ptr<AudioBackend>> backends,
                         AudioOutputFormat format)
    : renderer_(renderer), format_(format), backends_(std::move(backends)) {}

// Goes through stop(), so destruction is bound to the main thread as well.
AudioOutput::~AudioOutput() { stop(); }

// Ids are positions in keysById_ plus one, which keeps 0 free for the default. Entries are only
// appended here, so a device that disappears and returns under the same API and name gets its old
// id back.
uint32_t AudioOutput::idFor(const std::string& api, const std::string& name) {
  // The separator keeps pairs such as "ab" + "c" and "a" + "bc" from sharing a key.
  const std::string key = api + '\n' + name;
  const auto found = idsByKey_.find(key);
  if (found != idsByKey_.end()) return found->second;
  keysById_.emplace_back(api, name);
  const auto id = uint32_t(keysById_.size());
  idsByKey_.emplace(key, id);
  return id;
}

AudioBackend* AudioOutput::backendNamed(const std::string& api) const {
  for (const auto& backend : backends_)
    if (backend->apiName() == api) return backend.get();
  return nullptr;
}

// The first backend with at least one output device supplies the whole list; later ones are not
// merged in. The result is nullopt only if there are backends and none could be read, while an
// empty list means that reading worked but found no outputs.
std::optional<std::vector<AudioDeviceInfo>> AudioOutput::devices() {
  bool anyRead = false;
  for (const auto& backend : backends_) {
    const auto listed = backend->devices();
    if (!listed) continue;
    anyRead = true;
    if (std::none_of(listed->begin(), listed->end(), [](const auto& d) { return d.outputChannels > 0; }))
      continue;
    std::vector<AudioDeviceInfo> result;
    const std::string api = backend->apiName();
    for (const auto& device : *listed)
      result.push_back({idFor(api, device.name), device.name, api, device.outputChannels, device.isDefaultOutput});
    return result;
  }
  if (!anyRead && !backends_.empty()) return std::nullopt;
  return std::vector<AudioDeviceInfo>{};
}

// Prefers an output marked as default, then the first with any output channels. An unreadable list
// and a list without outputs both give 0.
uint32_t AudioOutput::defaultOutputDevice() {
  const auto listed = devices();
  if (!listed) return 0;
  for (const auto& device : *listed)
    if (device.isDefaultOutput && device.outputChannels > 0) return device.id;
  for (const auto& device : *listed)
    if (device.outputChannels > 0) return device.id;
  return 0;
}

// Lists the backend's devices afresh, so an id handed out earlier gives nullopt once its device is
// gone. A Target without a backend stands for the null device and arises only from id 0.
std::optional<AudioOutput::Target> AudioOutput::resolve(uint32_t id) {
  if (id == 0) {
    const uint32_t fallback = defaultOutputDevice();
    if (fallback == 0) return Target{};  // nothing plays: the null device
    id = fallback;
  }
  if (id > keysById_.size()) return std::nullopt;
  const auto& [api, name] = keysById_[id - 1];
  AudioBackend* backend = backendNamed(api);
  if (!backend) return std::nullopt;
  const auto listed = backend->devices();
  if (!listed) return std::nullopt;
  for (const auto& device : *listed)
    if (device.name == name) return Target{backend, name, device.outputChannels, device.sampleRate};
  return std::nullopt;
}

uint32_t AudioOutput::requestedFrames(uint32_t id) const {
  const auto found = requestedFrames_.find(id);
  return found == requestedFrames_.end() ? kInitialBufferFrames : found->second;
}

std::optional<uint32_t> AudioOutput::bufferFrames(uint32_t id) {
  if (id == 0 || id > keysById_.size()) return std::nullopt;
  // An open stream tells the size it really runs with, which may differ from the one requested.
  if (stream_ && streamDevice_ == id) return stream_->bufferFrames();
  return requestedFrames(id);
}

std::optional<AudioBufferRange> AudioOutput::bufferFrameRange(uint32_t id) {
  if (id == 0 || id > keysById_.size()) return std::nullopt;
  AudioBackend* backend = backendNamed(keysById_[id - 1].first);
  if (!backend) return std::nullopt;
  return backend->bufferFrameRange(keysById_[id - 1].second);
}

// Returns 0 on success, -1 for an unknown id or zero frames, and -2 if the restart failed, in
// which case output stays stopped. The request is remembered even for a device that is not playing
// and takes effect when that device is next opened.
int AudioOutput::setBufferFrames(uint32_t id, uint32_t frames) {
  TALVEN_ASSERT_MAIN_THREAD();
  if (id == 0 || id > keysById_.size() || frames == 0) return -1;
  requestedFrames_[id] = frames;
  if (!running_ || streamDevice_ != id) return 0;
  stop();
  return start().empty() ? 0 : -2;
}

// Builds the chain from the renderer outwards and returns an empty string on success. Callers set
// running_ and streamDevice_ themselves, and only after that success.
std::string AudioOutput::openOn(const Target& target, uint32_t frames) {
  resampler_.reset();
  adapter_ = std::make_unique<Adapter>(renderer_, format_.channels, format_.maxFramesPerRender);
  if (!target.backend) {
    stream_ = std::make_unique<NullAudioStream>(*adapter_, format_.channels, format_.sampleRate,
                                                format_.nullDeviceBufferFrames, format_.nullDevicePace);
    streamDeviceChannels_ = format_.channels;
    streamRate_ = format_.sampleRate;
    return stream_->start();
  }
  // A device that does not tell its channels gets all of ours; the API refuses
  // the stream when that is too many.
  const uint32_t channels =
      target.outputChannels > 0 ? std::min(target.outputChannels, format_.channels) : format_.channels;
  // A device fixed at another rate plays at its own, resampled from ours.
  const uint32_t rate = target.sampleRate > 0 ? target.sampleRate : format_.sampleRate;
  std::string error;
  AudioRenderCallback* render = adapter_.get();
  // For example, a 44100 Hz format on a device at 48000 Hz opens the stream at 48000 and has the
  // resampler pull from the adapter at 44100.
  if (rate != format_.sampleRate) {
    resampler_ = ResampledRender::create(*adapter_, channels, format_.sampleRate, rate, format_.maxFramesPerRender,
                                         &error);
    if (!resampler_) return "cannot resample to " + std::to_string(rate) + " Hz: " + error;
    render = resampler_.get();
  }
  stream_ = target.backend->openStream(target.device, channels, rate, frames, *render, error);
  if (!stream_) return error.empty() ? std::string("the device refused the stream") : error;
  // The stream's buffer size is known only after opening, and the resampler must be prepared for
  // it before start() lets the device ask for audio.
  if (resampler_) resampler_->prepare(stream_->bufferFrames());
  error = stream_->start();
  if (!error.empty()) stream_.reset();
  streamDeviceChannels_ = target.outputChannels;
  streamRate_ = rate;
  return error;
}

// Does nothing if already running. An explicitly chosen device that fails gives an error, with no
// fallback to another; only the default setting moves on to further backends and the null device.
std::string AudioOutput::start() {
  TALVEN_ASSERT_MAIN_THREAD();
  if (running_) return {};
  reportedDeadStream_ = false;
  if (currentDevice_ != 0) {
    const auto target = resolve(currentDevice_);
    if (!target || !target->backend) return "output device not available";
    const std::string error = openOn(*target, requestedFrames(currentDevice_));
    if (!error.empty()) return error;
    streamDevice_ = currentDevice_;
    onNullDevice_ = false;
    running_ = true;
    return {};
  }
  // Following the system default: each API's default in order of preference,
  // then the null device, so that the studio keeps working without any server.
  for (const auto& backend : backends_) {
    const auto listed = backend->devices();
    if (!listed) continue;
    const AudioBackendDevice* chosen = nullptr;
    // Takes the first output device and replaces it only with the first one marked as default.
    // Given A unmarked, B marked and C marked, the choice goes from A to B and stays there.
    for (const auto& device : *listed)
      if (device.outputChannels > 0 && (!chosen || (device.isDefaultOutput && !chosen->isDefaultOutput)))
        chosen = &device;
    if (!chosen) continue;
    const uint32_t id = idFor(backend->apiName(), chosen->name);
    // A device that fails to open passes the turn to the next backend, and its error text is
    // discarded.
    if (!openOn(Target{backend.get(), chosen->name, chosen->outputChannels, chosen->sampleRate}, requestedFrames(id))
             .empty())
      continue;
    streamDevice_ = id;
    onNullDevice_ = false;
    running_ = true;
    return {};
  }
  return startOnNullDevice();
}

std::string AudioOutput::startOnNullDevice() {
  TALVEN_ASSERT_MAIN_THREAD();
  if (running_) return {};
  reportedDeadStream_ = false;
  const std::string error = openOn(Target{}, format_.nullDeviceBufferFrames);
  if (!error.empty()) return error;
  streamDevice_ = 0;
  onNullDevice_ = true;
  running_ = true;
  return {};
}

void AudioOutput::stop() {
  TALVEN_ASSERT_MAIN_THREAD();
  if (stream_) stream_->stop();
  // The stream was opened with a reference to the resampler or the adapter, so it has to go before
  // the resampler does.
  stream_.reset();
  resampler_.reset();
  running_ = false;
  onNullDevice_ = false;
  streamDevice_ = 0;
}

// While running, answers from the open stream without listing devices; otherwise resolves the
// current choice, giving 0 if it is unavailable.
uint32_t AudioOutput::outputChannels() {
  if (running_ && stream_) return streamDeviceChannels_;
  const auto target = resolve(currentDevice_);
  if (!target) return 0;
  return target->backend ? target->outputChannels : format_.channels;
}

// An unavailable device yields 0 channels, which sets it apart from the null device, also nameless
// but with the format's channel count.
AudioOutput::Snapshot AudioOutput::snapshot() {
  const auto target = resolve(currentDevice_);
  if (!target) return {"", "", 0};
  if (!target->backend) return {"", "", format_.channels};
  return {target->backend->apiName(), target->device, target->outputChannels};
}

bool AudioOutput::pollConfigurationChange() {
  bool changed = false;
  // A list that cannot be read this once (a client leaving while it is read)
  // says nothing about the device followed.
  const bool readable = std::all_of(backends_.begin(), backends_.end(),
                                    [](const auto& backend) { return backend->devices().has_value(); });
  if (readable) {
    const Snapshot now = snapshot();
    // The first readable poll only records a baseline and reports no change from it. When a list
    // is unreadable the old snapshot stays, so the next readable poll still compares against it.
    changed = lastSnapshot_.has_value() && !(*lastSnapshot_ == now);
    lastSnapshot_ = now;
  }
  // The flag keeps a dead stream from being reported on every poll; starting again clears it.
  if (running_ && stream_ && !stream_->isAlive() && !reportedDeadStream_) {
    reportedDeadStream_ = true;
    changed = true;
  }
  return changed;
}
