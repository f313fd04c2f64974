#pragma once
// The tap on another program's sound: the programs that play through JACK (a
// non-hardware client with audio outputs, PipeWire's JACK layer included), and
// the tap on one of them, whose outputs become one input device that the live
// input or the recorder captures like a microphone. Muted, the program's
// outputs are taken from everything they played into while the tap lasts:
// stopping, a quit, the tap going away and, after a crash, the next start of
// the tap service give them back.
// Replacing or stopping the tap first ends the device, so whoever captured it
// stops and tells its owner. One instance per process. Main thread.
#include "core/slots.h"
#include "live/audio_input_manager.h"
#include "live/tap_mute.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TALVENTapProcess {
  uint32_t id = 0;  // the client's capture device id
  int32_t pid = 0;  // 0 when the server cannot tell
  std::string name;      // the client's name
  std::string bundleID;  // the process's command name (/proc/<pid>/comm); empty when unknown
  bool operator==(const TALVENTapProcess&) const = default;
};

// Programs by name, in the user's language's order, without regard to case.
void sortTapProcessesByName(std::vector<TALVENTapProcess>& processes);

class TALVENCaptureDevices;

class TALVENProcessTap {
 public:
  static TALVENProcessTap& shared();
  // Names programs and builds the tap's device in `devices`.
  explicit TALVENProcessTap(TALVENCaptureDevices& devices) : devices_(devices) {}

  // The programs that can be tapped, never this one; onlyPlaying keeps those
  // whose outputs are connected.
  std::vector<TALVENTapProcess> listProcesses(bool onlyPlaying) const;
  // The program's format as "%.0f Hz, %d ch, %d bit, flags 0x%X", or why it cannot be read.
  std::string probe(uint32_t id) const;
  // Stops any tap, then taps the program: empty on success, else the text of
  // "tap_err_create" (no server), "tap_err_uid" (no outputs, or the program is
  // gone) or "tap_err_aggregate" (the server refused to take its links).
  // `mute` "unmuted" keeps its links; any other text takes them while tapped.
  QString start(uint32_t id, const std::string& name, const std::string& mute);
  // Ends the device (its capture stops first), gives the program's links back.
  void stop();
  // The tap's device; none while no tap runs.
  std::optional<AudioInputDevice> inputDevice() const;

  uint32_t tapID = 0;
  uint32_t deviceID = 0;
  double rate = 0.0;
  int64_t channels = 0;
  std::string processName;
  float mixdownComp = 1.0f;

  // The output engine's channel count, for the log. Filled by the program.
  TALVENSlot<int64_t()> outputChannelCount;

 private:
  TALVENCaptureDevices& devices_;
  TALVENTapMute mute_;
};
