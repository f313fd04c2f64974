#pragma once
// The output of a renderer: a stream of `channels` float planes on one device of
// the first audio API that has output devices (JACK, then PulseAudio, then ALSA),
// or on the null device when none can play. The renderer always fills all its
// channels at `sampleRate`, in blocks of at most `maxFramesPerRender` frames; a
// device with fewer channels gets the first ones, and a device that runs at
// another rate gets the stream at its own rate, resampled. Device ids are our own and stable for the life
// of the process; 0 means "follow the system default". Configuration changes
// (the device followed goes away, its channel count changes, the stream dies)
// are found by polling. Main thread only; the renderer runs on the render thread.
#include "platform/audio_output_backend.h"
#include "platform/resampled_render.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// How the null device calls its renderer: at the pace of a real device, or
// block after block as fast as possible (offline work, benchmarks).
enum class NullDevicePace { realTime, asFastAsPossible };

struct AudioDeviceInfo {
  uint32_t id = 0;  // never 0
  std::string name;
  std::string api;  // the API's name ("JACK", "PulseAudio", "ALSA")
  uint32_t outputChannels = 0;
  bool isDefaultOutput = false;
};

struct AudioOutputFormat {
  uint32_t channels = 16;
  uint32_t sampleRate = 48000;
  uint32_t maxFramesPerRender = 4096;
  uint32_t nullDeviceBufferFrames = 512;
  NullDevicePace nullDevicePace = NullDevicePace::realTime;
};

class AudioOutput {
 public:
  // Backends in order of preference; an empty list plays on the null device only.
  AudioOutput(AudioRenderCallback& renderer, std::vector<std::unique_ptr<AudioBackend>> backends,
              AudioOutputFormat format = {});
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // The devices of the first API that has an output device (all of its devices,
  // those without outputs too); empty when no API has one; nullopt when no API
  // could be read at all.
  std::optional<std::vector<AudioDeviceInfo>> devices();
  // The system's default output device; 0 when there is none.
  uint32_t defaultOutputDevice();

  // The device the stream plays on from the next start; 0 follows the system default.
  void setCurrentDevice(uint32_t id) { currentDevice_ = id; }
  uint32_t currentDevice() const { return currentDevice_; }

  // Buffer size of a device: the frames its open stream uses, else the frames its
  // next stream will ask for. nullopt for an unknown device.
  std::optional<uint32_t> bufferFrames(uint32_t id);
  std::optional<AudioBufferRange> bufferFrameRange(uint32_t id);
  // Sets the frames a device's stream asks for; a running stream on it is reopened.
  // 0 on success, else a negative status.
  int setBufferFrames(uint32_t id, uint32_t frames);

  void setMaxFramesPerRender(uint32_t frames) { format_.maxFramesPerRender = frames; }

  // Opens and starts the stream on the current device. Following the system
  // default, an API that fails gives way to the next and, when none plays, to the
  // null device. Empty on success, else the reason.
  std::string start();
  // Starts the null device whatever device is current; the current device stays
  // the one the next start() opens. Empty on success, else the reason.
  std::string startOnNullDevice();
  void stop();
  // Started and not stopped since (also when the system closed the stream under us).
  bool isRunning() const { return running_; }
  bool isOnNullDevice() const { return running_ && onNullDevice_; }
  // The rate the running stream plays at on its device; 0 when stopped.
  uint32_t deviceSampleRate() const { return running_ ? streamRate_ : 0; }

  // Output channels of the device the stream plays on (the current device when
  // stopped): the device's own count, not the renderer's. The null device has
  // the renderer's count.
  uint32_t outputChannels();

  // True when the configuration changed since the previous poll: the device
  // followed changed or went away, its channel count changed, or the system
  // closed the stream. The first poll only takes note; a poll during which an
  // API's list cannot be read changes nothing.
  bool pollConfigurationChange();

 private:
  struct Target {
    AudioBackend* backend = nullptr;  // none: the null device
    std::string device;
    uint32_t outputChannels = 0;
    uint32_t sampleRate = 0;  // the device's own; 0: it takes ours
  };
  struct Snapshot {
    std::string api;
    std::string device;
    uint32_t outputChannels = 0;
    bool operator==(const Snapshot&) const = default;
  };
  class Adapter;

  uint32_t idFor(const std::string& api, const std::string& name);
  AudioBackend* backendNamed(const std::string& api) const;
  std::optional<Target> resolve(uint32_t id);
  std::string openOn(const Target& target, uint32_t requestedFrames);
  uint32_t requestedFrames(uint32_t id) const;
  Snapshot snapshot();

  AudioRenderCallback& renderer_;
  AudioOutputFormat format_;
  std::vector<std::unique_ptr<AudioBackend>> backends_;
  std::unique_ptr<Adapter> adapter_;
  std::unique_ptr<ResampledRender> resampler_;  // between device and adapter at another rate
  std::unique_ptr<AudioBackendStream> stream_;
  uint32_t currentDevice_ = 0;
  bool running_ = false;
  bool onNullDevice_ = false;
  uint32_t streamDevice_ = 0;          // id the open stream plays on; 0 for the null device
  uint32_t streamDeviceChannels_ = 0;  // that device's own channel count
  uint32_t streamRate_ = 0;            // the rate the stream opened at
  std::map<std::string, uint32_t> idsByKey_;
  std::vector<std::pair<std::string, std::string>> keysById_;  // (api, name), index id - 1
  std::map<uint32_t, uint32_t> requestedFrames_;
  std::optional<Snapshot> lastSnapshot_;
  bool reportedDeadStream_ = false;
};
