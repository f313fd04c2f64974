#pragma once
// A scripted audio API for device tests: the test sets the devices it lists, the
// streams it refuses and kills, and pulls blocks from the open stream by hand.
// Header only; the including test links talven_platform.
#include "platform/audio_output_backend.h"
#include "platform/thread_checks.h"

#include <set>
#include <string>
#include <vector>

class ScriptedAudioBackend final : public AudioBackend {
 public:
  class Stream final : public AudioBackendStream {
   public:
    Stream(ScriptedAudioBackend& owner, std::string device, uint32_t channels, uint32_t sampleRate, uint32_t frames,
           AudioRenderCallback& render)
        : owner_(owner),
          device_(std::move(device)),
          channels_(channels),
          sampleRate_(sampleRate),
          frames_(frames),
          render_(render) {
      owner_.stream_ = this;
    }
    ~Stream() override {
      if (owner_.stream_ == this) owner_.stream_ = nullptr;
    }
    std::string start() override {
      started_ = true;
      return owner_.startError;
    }
    void stop() override { started_ = false; }
    bool isAlive() override { return alive; }
    uint32_t bufferFrames() const override { return owner_.forcedFrames ? owner_.forcedFrames : frames_; }

    // Renders one device buffer of `frames` (the stream's own size when 0);
    // plane c of the result holds the device's channel c.
    std::vector<std::vector<float>> pull(uint32_t frames = 0) {
      if (frames == 0) frames = bufferFrames();
      std::vector<std::vector<float>> planes(channels_, std::vector<float>(frames, -99.0f));
      std::vector<float*> pointers;
      for (auto& plane : planes) pointers.push_back(plane.data());
      // The test thread plays the device's render thread.
      const TalvenRenderThreadScope rendering;
      render_.renderAudio(pointers.data(), channels_, frames);
      return planes;
    }
    // The same into planes the caller holds, allocating nothing.
    void pullInto(float* const* planes, uint32_t frames) {
      const TalvenRenderThreadScope rendering;
      render_.renderAudio(planes, channels_, frames);
    }

    const std::string& device() const { return device_; }
    uint32_t channels() const { return channels_; }
    uint32_t sampleRate() const { return sampleRate_; }  // the rate the stream was opened at
    uint32_t requestedFrames() const { return frames_; }
    bool started() const { return started_; }
    bool alive = true;

   private:
    ScriptedAudioBackend& owner_;
    std::string device_;
    uint32_t channels_;
    uint32_t sampleRate_;
    uint32_t frames_;
    AudioRenderCallback& render_;
    bool started_ = false;
  };

  explicit ScriptedAudioBackend(std::string api) : api_(std::move(api)) {}

  std::string apiName() const override { return api_; }
  std::optional<std::vector<AudioBackendDevice>> devices() override { return listed; }
  std::optional<AudioBufferRange> bufferFrameRange(const std::string&) override { return range; }
  std::unique_ptr<AudioBackendStream> openStream(const std::string& device, uint32_t channels, uint32_t sampleRate,
                                                 uint32_t bufferFrames, AudioRenderCallback& render,
                                                 std::string& error) override {
    ++opens;
    if (refused.count(device)) {
      error = "refused by script";
      return nullptr;
    }
    return std::make_unique<Stream>(*this, device, channels, sampleRate, bufferFrames, render);
  }

  // The open stream, or nullptr.
  Stream* stream() const { return stream_; }

  std::optional<std::vector<AudioBackendDevice>> listed = std::vector<AudioBackendDevice>{};
  std::optional<AudioBufferRange> range;
  std::set<std::string> refused;
  std::string startError;
  uint32_t forcedFrames = 0;  // a device that fixes its buffer size, like a JACK server
  int opens = 0;

 private:
  std::string api_;
  Stream* stream_ = nullptr;
};

// Lends a scripted API that the test keeps to an output that owns its backends,
// so that the script and its counters outlive every output built over it.
class LentAudioBackend final : public AudioBackend {
 public:
  explicit LentAudioBackend(ScriptedAudioBackend& api) : api_(api) {}
  std::string apiName() const override { return api_.apiName(); }
  std::optional<std::vector<AudioBackendDevice>> devices() override { return api_.devices(); }
  std::optional<AudioBufferRange> bufferFrameRange(const std::string& device) override {
    return api_.bufferFrameRange(device);
  }
  std::unique_ptr<AudioBackendStream> openStream(const std::string& device, uint32_t channels, uint32_t sampleRate,
                                                 uint32_t bufferFrames, AudioRenderCallback& render,
                                                 std::string& error) override {
    return api_.openStream(device, channels, sampleRate, bufferFrames, render, error);
  }

 private:
  ScriptedAudioBackend& api_;
};
