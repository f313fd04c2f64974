#include "platform/audio_output_rtaudio.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <map>

namespace {

// ALSA and PulseAudio streams take any buffer in this range; the largest is what
// one render call may produce, the smallest what a scheduler can still serve.
constexpr AudioBufferRange kOpenBufferRange{32, 4096};
// Real-time priority asked for the device thread of ALSA and PulseAudio streams;
// RtAudio runs it at normal priority when the system refuses. JACK runs its own.
constexpr int kStreamPriority = 70;

// alsa-lib and libjack report every absent card or server on standard error;
// enumerating a machine without audio once a second would flood it.
void silentAlsaErrors(const char*, int, const char*, int, const char*, ...) {}
void silentJackErrors(const char*) {}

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
  bool open(unsigned device, uint32_t sampleRate, uint32_t frames, const std::string& name, bool realtime,
            std::string& error) {
    RtAudio::StreamParameters params;
    params.deviceId = device;
    params.nChannels = uint32_t(planes_.size());
    RtAudio::StreamOptions options;
    options.flags = RTAUDIO_NONINTERLEAVED | (realtime ? RTAUDIO_SCHEDULE_REALTIME : 0);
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
    std::vector<AudioBackendDevice> result;
    try {
      RtAudio& audio = probe();
      const unsigned count = audio.getDeviceCount();
      for (unsigned i = 0; i < count; ++i) {
        const RtAudio::DeviceInfo info = audio.getDeviceInfo(i);
        AudioBackendDevice device{info.name, info.outputChannels, info.isDefaultOutput};
        // A device our own stream holds cannot be probed again (ALSA opens it to
        // ask); it keeps the channels it had, so the poll sees no change.
        if (info.probed)
          knownChannels_[info.name] = info.outputChannels;
        else if (const auto known = knownChannels_.find(info.name); known != knownChannels_.end())
          device.outputChannels = known->second;
        result.push_back(std::move(device));
      }
    } catch (const std::exception&) {
      return std::nullopt;
    }
    return result;
  }

  std::optional<AudioBufferRange> bufferFrameRange(const std::string&) override {
    if (api_ != RtAudio::UNIX_JACK) return kOpenBufferRange;
    // Every JACK client runs at the server's period.
    jack_status_t status{};
    jack_client_t* client = jack_client_open("talven-probe", JackNoStartServer, &status);
    if (!client) return std::nullopt;
    const uint32_t period = jack_get_buffer_size(client);
    jack_client_close(client);
    if (period == 0) return std::nullopt;
    return AudioBufferRange{period, period};
  }

  std::unique_ptr<AudioBackendStream> openStream(const std::string& device, uint32_t channels, uint32_t sampleRate,
                                                 uint32_t bufferFrames, AudioRenderCallback& render,
                                                 std::string& error) override {
    std::optional<unsigned> index;
    try {
      RtAudio& audio = probe();
      const unsigned count = audio.getDeviceCount();
      for (unsigned i = 0; i < count && !index; ++i)
        if (audio.getDeviceInfo(i).name == device) index = i;
    } catch (const std::exception& e) {
      error = e.what();
      return nullptr;
    }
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
    if (!stream->open(*index, sampleRate, bufferFrames, clientName_, api_ != RtAudio::UNIX_JACK, error))
      return nullptr;
    return stream;
  }

 private:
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
  jack_set_error_function(&silentJackErrors);
  std::vector<RtAudio::Api> compiled;
  RtAudio::getCompiledApi(compiled);
  const auto has = [&](RtAudio::Api api) { return std::find(compiled.begin(), compiled.end(), api) != compiled.end(); };

  std::vector<std::unique_ptr<AudioBackend>> backends;
  const std::pair<RtAudio::Api, const char*> preferred[] = {
      {RtAudio::UNIX_JACK, "JACK"}, {RtAudio::LINUX_PULSE, "PulseAudio"}, {RtAudio::LINUX_ALSA, "ALSA"}};
  for (const auto& [api, name] : preferred)
    if (has(api)) backends.push_back(std::make_unique<RtAudioBackend>(api, name, clientName));
  return backends;
}
