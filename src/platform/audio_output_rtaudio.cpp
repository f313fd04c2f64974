#include "platform/audio_output_rtaudio.h"

#include "platform/audio_output_jack.h"

#include <alsa/asoundlib.h>
#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <map>

namespace {

// Streams take any buffer in this range; the largest is what one render call
// may produce, the smallest what a scheduler can still serve.
constexpr AudioBufferRange kOpenBufferRange{32, 4096};
// Real-time priority asked for the device thread; RtAudio runs it at normal
// priority when the system refuses.
constexpr int kStreamPriority = 70;

// alsa-lib reports every absent card on standard error; enumerating a machine
// without sound cards once a second would flood it.
void silentAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

class RtAudioStream final : public AudioBackendStream {
 public:
  RtAudioStream(std::unique_ptr<RtAudio> audio, AudioRenderCallback& render, uint32_t channels)
      : audio_(std::move(audio)), render_(render), planes_(channels) {}

  ~RtAudioStream() override {
    stop();
    try {
      if (audio_->isStreamOpen()) audio_->closeStream();
    } catch (const std::exception&) {
      // Closing a stream the system already tore down: nothing left to release.
    }
  }

  // Opens the stream; false with *error on failure.
  bool open(unsigned device, uint32_t sampleRate, uint32_t frames, const std::string& name, std::string& error) {
    RtAudio::StreamParameters params;
    params.deviceId = device;
    params.nChannels = uint32_t(planes_.size());
    RtAudio::StreamOptions options;
    options.flags = RTAUDIO_NONINTERLEAVED | RTAUDIO_SCHEDULE_REALTIME;
    options.priority = kStreamPriority;
    options.streamName = name;
    unsigned int bufferFrames = frames;
    try {
      audio_->openStream(&params, nullptr, RTAUDIO_FLOAT32, sampleRate, &bufferFrames, &RtAudioStream::callback,
                         this, &options);
    } catch (const std::exception& e) {
      error = e.what();
      return false;
    }
    if (!audio_->isStreamOpen()) {
      error = "the device refused the stream";
      return false;
    }
    bufferFrames_ = bufferFrames;
    return true;
  }

  std::string start() override {
    try {
      audio_->startStream();
    } catch (const std::exception& e) {
      return e.what();
    }
    return {};
  }

  void stop() override {
    try {
      if (audio_->isStreamOpen() && audio_->isStreamRunning()) audio_->stopStream();
    } catch (const std::exception&) {
      // A stream that cannot be stopped has already been stopped by the system.
    }
  }

  bool isAlive() override { return audio_->isStreamOpen(); }
  uint32_t bufferFrames() const override { return bufferFrames_; }

 private:
  static int callback(void* output, void*, unsigned int frames, double, RtAudioStreamStatus, void* user) {
    auto* self = static_cast<RtAudioStream*>(user);
    auto* samples = static_cast<float*>(output);
    for (size_t c = 0; c < self->planes_.size(); ++c) self->planes_[c] = samples + c * frames;
    self->render_.renderAudio(self->planes_.data(), uint32_t(self->planes_.size()), frames);
    return 0;
  }

  std::unique_ptr<RtAudio> audio_;
  AudioRenderCallback& render_;
  std::vector<float*> planes_;  // written and read by the render thread only
  uint32_t bufferFrames_ = 0;
};

class RtAudioBackend final : public AudioBackend {
 public:
  RtAudioBackend(RtAudio::Api api, std::string apiName, std::string clientName)
      : api_(api), apiName_(std::move(apiName)), clientName_(std::move(clientName)) {}

  std::string apiName() const override { return apiName_; }

  std::optional<std::vector<AudioBackendDevice>> devices() override {
    const auto listed = list();
    if (!listed) return std::nullopt;
    std::vector<AudioBackendDevice> result;
    for (const RtAudio::DeviceInfo& info : *listed) {
      AudioBackendDevice device{info.name, info.outputChannels, info.isDefaultOutput};
      // A device our own stream holds cannot be probed again (ALSA opens it to
      // ask); it keeps the channels it had, so the poll sees no change.
      if (info.probed)
        knownChannels_[info.name] = info.outputChannels;
      else if (const auto known = knownChannels_.find(info.name); known != knownChannels_.end())
        device.outputChannels = known->second;
      result.push_back(std::move(device));
    }
    return result;
  }

  std::optional<AudioBufferRange> bufferFrameRange(const std::string&) override { return kOpenBufferRange; }

  std::unique_ptr<AudioBackendStream> openStream(const std::string& device, uint32_t channels, uint32_t sampleRate,
                                                 uint32_t bufferFrames, AudioRenderCallback& render,
                                                 std::string& error) override {
    std::optional<unsigned> index;
    const auto listed = list();
    if (!listed) {
      error = "the device list cannot be read";
      return nullptr;
    }
    for (unsigned i = 0; i < listed->size() && !index; ++i)
      if ((*listed)[i].name == device) index = i;
    if (!index) {
      error = "no device named " + device;
      return nullptr;
    }
    std::unique_ptr<RtAudio> audio;
    try {
      audio = std::make_unique<RtAudio>(api_);
    } catch (const std::exception& e) {
      error = e.what();
      return nullptr;
    }
    audio->showWarnings(false);
    auto stream = std::make_unique<RtAudioStream>(std::move(audio), render, channels);
    if (!stream->open(*index, sampleRate, bufferFrames, clientName_, error))
      return nullptr;
    return stream;
  }

 private:
  // The API's devices in its order. RtAudio counts them and then asks each in turn,
  // so a device coming or going in between fails the pass: it is made again.
  std::optional<std::vector<RtAudio::DeviceInfo>> list() {
    for (int attempt = 0; attempt < 3; ++attempt) {
      try {
        RtAudio& audio = probe();
        std::vector<RtAudio::DeviceInfo> result;
        const unsigned count = audio.getDeviceCount();
        for (unsigned i = 0; i < count; ++i) result.push_back(audio.getDeviceInfo(i));
        return result;
      } catch (const std::exception&) {
        // Counted before the change, asked after it.
      }
    }
    return std::nullopt;
  }

  // One instance serves every enumeration; the streams have instances of their own.
  RtAudio& probe() {
    if (!probe_) {
      probe_ = std::make_unique<RtAudio>(api_);
      probe_->showWarnings(false);
    }
    return *probe_;
  }

  const RtAudio::Api api_;
  const std::string apiName_;
  const std::string clientName_;
  std::unique_ptr<RtAudio> probe_;
  std::map<std::string, uint32_t> knownChannels_;
};

}  // namespace

std::vector<std::unique_ptr<AudioBackend>> systemAudioBackends(const std::string& clientName) {
  snd_lib_error_set_handler(&silentAlsaErrors);
  std::vector<RtAudio::Api> compiled;
  RtAudio::getCompiledApi(compiled);
  const auto has = [&](RtAudio::Api api) { return std::find(compiled.begin(), compiled.end(), api) != compiled.end(); };

  std::vector<std::unique_ptr<AudioBackend>> backends;
  backends.push_back(makeJackAudioBackend(clientName));
  const std::pair<RtAudio::Api, const char*> others[] = {{RtAudio::LINUX_PULSE, "PulseAudio"},
                                                         {RtAudio::LINUX_ALSA, "ALSA"}};
  for (const auto& [api, name] : others)
    if (has(api)) backends.push_back(std::make_unique<RtAudioBackend>(api, name, clientName));
  return backends;
}
