#pragma once
// The object mixer's own audio engine: one stream of the mixer's 16 channels at
// 48 kHz whose render callback is the mixer's render block, on the output device
// chosen by the user (or the system default), with the device list, the device
// buffer size, and the reaction to configuration changes, which are found by
// polling: the device followed goes away, changes its channel count, or the
// system closes the stream. A device with fewer channels than the mixer plays
// the first ones, and the user is warned once per new reduced channel count.
// Main thread only; the render block runs on the device's render thread.
#include "core/slots.h"
#include "platform/audio_output.h"

#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TALVENVoiceMixer;
class TALVENVoicePool;

struct TALVENOutputDevice {
  uint32_t id = 0;  // 0 is never a device: it means "the system default"
  std::string name;
  bool operator==(const TALVENOutputDevice&) const = default;
};

// Process-wide device state. Main thread only.
inline std::vector<TALVENOutputDevice> outputDeviceList;  // devices with outputs, as last refreshed
inline uint32_t selectedOutputDevice = 0;                 // chosen here; 0 = the system default
inline int64_t lastOutputChannels = 16;                   // output channels at the last configuration change

// Asks the speaker rig to decide binaural output again after the output changed,
// with the output device's channel count. Answered by the speaker rig. Main thread.
inline TALVENSlot<void(int64_t deviceChannels)> decideBinauralOutputHook;

// What the user must know about the output: whether no audio server answers
// (the stream plays, or would play, on the silent null device), and whether the
// active rig has more speakers than the device has channels (it is then heard
// as a binaural fold).
struct TALVENOutputCondition {
  bool noAudioServer = false;
  int64_t deviceChannels = 0;  // of the device the stream plays or will play on; 0 without a server
  int64_t rigSpeakers = 0;
  bool rigWiderThanDevice() const { return !noAudioServer && deviceChannels > 0 && rigSpeakers > deviceChannels; }
  bool operator==(const TALVENOutputCondition&) const = default;
};

class TALVENOutputEngine {
 public:
  // The engine of `mixer` on the given audio APIs (in order of preference);
  // `pool` gets the output's workgroup after every start. Installs the source.
  TALVENOutputEngine(TALVENVoiceMixer& mixer, TALVENVoicePool& pool,
                     std::vector<std::unique_ptr<AudioBackend>> backends, AudioOutputFormat format = {});
  ~TALVENOutputEngine();
  TALVENOutputEngine(const TALVENOutputEngine&) = delete;
  TALVENOutputEngine& operator=(const TALVENOutputEngine&) = delete;

  // The engine of the shared mixer on the system's audio APIs, created on first use;
  // it answers the settings' output-device changes.
  static TALVENOutputEngine& shared();

  // Connects the mixer's render block as the source of the output and starts
  // watching for configuration changes (once a second).
  void installSourceNode();
  // Renders at most 4,096 frames per call of the render block.
  void setMaxFramesToRender();
  // Selects the "output_device" setting's device when one is named, sets the
  // playback buffer, and starts the output. Empty on success, else the reason.
  std::string startEngine();
  // The start of a play: startEngine(), or, where the device cannot start (the
  // chosen device is gone), the null device, as a start without an audio server
  // plays: the transport moves, the no-audio warning shows, and the next
  // configuration change that brings the device back plays on it again.
  void startEngineForPlay();
  bool isRunning() const { return output_.isRunning(); }
  // Stops the output and frees the mixer's retired memory its last block left.
  void stopEngine();

  // (id, name) of every device with outputs and a name, in the system's order;
  // empty when the list cannot be read.
  std::vector<TALVENOutputDevice> outputDevices();
  void refreshOutputDevices();
  // One line per device of the system, those without outputs too.
  void logOutputDevices();
  // The first device of that name; nothing for an empty or unknown name.
  void selectOutputDeviceNamed(const std::string& name);
  // Switches the output to the device (0: the system default), restarting it
  // when it ran or the transport played; configuration changes are ignored for
  // half a second.
  void setOutputDevice(uint32_t id);
  // The buffer size of the selected (or default) device, within its range.
  void setPlaybackBuffer(uint32_t frames);

  // Polls the output once; handles a change unless a device switch is in progress.
  void pollConfiguration();
  // Stops the periodic poll (tests drive pollConfiguration themselves).
  void stopWatching() { pollTimer_.stop(); }
  void handleConfigurationChange();
  // Logs the warning and shows the alert (on the main queue).
  void checkOutputChannels(int64_t channels);
  // The modal alert: "dev_warn_title", "dev_warn_body" with both counts.
  void showChannelWarning(int64_t deviceChannels, int64_t mixerChannels);

  // The output as it was at the first poll or the last start, device switch or
  // configuration change, with the active rig's speakers of the moment. Cheap: it
  // asks no device.
  TALVENOutputCondition condition() const;
  // Frames of one period of the device the stream plays or will play on (the
  // open stream's own, else what the next one will get); nullopt without a device.
  std::optional<uint32_t> devicePeriod();

  bool switchingDevice() const { return switchingDevice_; }
  // The output itself (tests and the system check read it).
  AudioOutput& output() { return output_; }

 private:
  class Source;

  void afterStart();
  // Starts the output on the current device, else on the null device (as
  // startEngineForPlay); the device's start error, empty when it started.
  std::string startOnDeviceOrNull();
  // Takes note of whether a server answers and of the device's channels.
  void noteOutput();

  TALVENVoiceMixer& mixer_;
  TALVENVoicePool& pool_;
  std::unique_ptr<Source> source_;
  AudioOutput output_;
  QTimer pollTimer_;
  bool switchingDevice_ = false;
  bool nullDeviceLogged_ = false;
  bool noted_ = false;  // noteOutput ran
  bool noAudioServer_ = false;
  int64_t deviceChannels_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for delayed work
};
