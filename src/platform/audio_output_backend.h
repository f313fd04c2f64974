#pragma once
// What one audio API offers an output: its devices, the buffer sizes a device
// allows, and an output stream on a device. RtAudio serves the system's APIs
// (audio_output_rtaudio.h); tests script their own. Main thread only, except
// AudioRenderCallback::renderAudio, which runs on the stream's render thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Fills `planeCount` non-interleaved float planes of `frames` samples each.
class AudioRenderCallback {
 public:
  virtual void renderAudio(float* const* planes, uint32_t planeCount, uint32_t frames) noexcept = 0;

 protected:
  ~AudioRenderCallback() = default;
};

struct AudioBackendDevice {
  std::string name;             // the API's name, unique within the API; empty when unreadable
  uint32_t outputChannels = 0;  // 0 when none or unknown
  bool isDefaultOutput = false;
  // The one rate the device runs at (a JACK server's); 0 when it takes the rate
  // a stream asks for.
  uint32_t sampleRate = 0;
};

// Buffer sizes in frames, both ends allowed.
struct AudioBufferRange {
  uint32_t minimum = 0;
  uint32_t maximum = 0;
};

class AudioBackendStream {
 public:
  virtual ~AudioBackendStream() = default;  // stops and closes the stream
  // Empty on success, else the API's error text.
  virtual std::string start() = 0;
  virtual void stop() = 0;
  // False once the system closed the stream under us (server gone, device unplugged).
  virtual bool isAlive() = 0;
  // The buffer size the device really uses.
  virtual uint32_t bufferFrames() const = 0;
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // "JACK", "PulseAudio", "ALSA", …
  virtual std::string apiName() const = 0;
  // Every device of the API in its own order; nullopt when the list cannot be read.
  virtual std::optional<std::vector<AudioBackendDevice>> devices() = 0;
  // The buffer sizes a stream on the device may use; nullopt when the API cannot tell.
  virtual std::optional<AudioBufferRange> bufferFrameRange(const std::string& device) = 0;
  // Opens an output stream of `channels` planes on the named device; nullptr and
  // *error on failure.
  virtual std::unique_ptr<AudioBackendStream> openStream(const std::string& device, uint32_t channels,
                                                         uint32_t sampleRate, uint32_t bufferFrames,
                                                         AudioRenderCallback& render, std::string& error) = 0;
};
