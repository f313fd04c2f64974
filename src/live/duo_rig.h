#pragma once
// The duo rig: a microphone and another program's sound as one input device,
// the microphone's channels first, then the program's. One JACK graph clocks
// both, so they are sample-locked by construction; the device runs at the
// server's rate. A built rig owns its device and the program's mute until
// destroy. Main thread.
#include "live/process_tap.h"
#include "live/tap_mute.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class TALVENCaptureDevices;

struct TLVDuoSetup {
  uint32_t micDevice = 0;  // the microphone's capture device; 0 = none
  std::optional<TALVENTapProcess> process;
  std::string mute;  // "muted", "when_tapped": the program is taken from its outputs; anything else keeps them
  std::string mode;  // not read by the build
};

struct TLVDuoRig {
  uint32_t deviceID = 0;  // 0 when the build failed
  uint32_t tapID = 0;     // the tapped program's id; 0 when none
  int64_t micChannels = 0;
  int64_t tapChannels = 0;
  std::string micName;
  std::string appName;
  double rate = 48000.0;
  QString err;  // empty when the rig is usable
  // The program's links while it is tapped muted; shared by copies of the rig.
  std::shared_ptr<TALVENTapMute> mute;
  TALVENCaptureDevices* devices = nullptr;  // where the device was built

  // Failures in this order: "duo_err_noapp", "duo_err_nomic", "duo_err_micuid"
  // (the microphone is gone), "duo_err_tap" (no server), "duo_err_tapuid" (the
  // program has no outputs or is gone), "duo_err_aggregate" (its links could
  // not be taken). The device is built in `ids`, which outlives the rig.
  // A failed build leaves nothing behind.
  static TLVDuoRig build(TALVENCaptureDevices& ids, const TLVDuoSetup& setup);
  // Ends the device (its capture stops first) and gives the program's links back.
  void destroy();
  // "duo_ch_me", "duo_ch_me_n", "duo_ch_them" (L, R), "duo_ch_them_n" by channel index from 0.
  QString channelLabel(int64_t index) const;
};
