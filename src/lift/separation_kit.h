#pragma once
// The source separation kit behind the separation bridge: a model read from a
// model file, which splits a stereo mix into 4 or 6 sources on a number of
// worker threads, and the process-wide hook its workers report progress to.
// The kit the program uses is the DSP split (dsp_split_kit.h); no trained
// separation model ships.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The rate of every mix handed to a kit and of the sources it gives: the
// system's own.
inline constexpr double kSeparationSampleRate_hz = 48000;

class SeparationKit {
 public:
  virtual ~SeparationKit() = default;
  // Reads the model file; false when it is no model this kit can run.
  virtual bool load(const std::string& path) = 0;
  // Set for a model of 4 sources, clear for one of 6.
  virtual bool fourSources() const = 0;
  // Separates `frames` stereo frames (mix holds each frame's left and right
  // sample together) on `workers` threads of the kit's own; gives sources × 2 ×
  // frames samples with the source index varying fastest, then the channel,
  // then the frame; empty when it cannot (memory). Blocks until done; workers
  // report through reportSeparationProgress, their messages prefixed by prefix.
  virtual std::vector<float> infer(std::span<const float> mix, int64_t frames, int workers,
                                   std::string_view prefix) = 0;
};

// Worker w's progress (0 … 1) and a message of the kit's own.
using SeparationProgressHook = std::function<void(int worker, float fraction, std::string_view message)>;
// Fills (or, with an empty hook, empties) the process-wide slot. Any thread;
// the bridge fills it only while no worker runs.
void setSeparationProgressHook(SeparationProgressHook hook);
// Calls the hook in the slot, if any; kits call it from their workers.
void reportSeparationProgress(int worker, float fraction, std::string_view message);

// The kit model the bridge loads model files into: the DSP split unless a
// factory is set (the tests set kits of their own there).
std::unique_ptr<SeparationKit> makeSeparationKit();
inline std::function<std::unique_ptr<SeparationKit>()> separationKitFactory;

// The machine's hardware threads as the platform reports them (0 when it does
// not know); tests set the answer of another machine.
unsigned separationHardwareThreads();
inline std::function<unsigned()> separationHardwareThreadsOverride;
