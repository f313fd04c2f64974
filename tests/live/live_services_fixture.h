#pragma once
// The live input's objects as the program hands them to its windows and
// panes: the process's one instance of each.
#include "live/capture_devices.h"
#include "live/live_in.h"
#include "live/live_lift.h"
#include "live/live_services.h"
#include "live/process_tap.h"
#include "live/rip_consent.h"
#include "live/ripper_engine.h"

namespace livetest {

inline LiveServices programLiveServices() {
  return {TALVENCaptureDevices::shared(), TALVENLiveIn::shared(),  TALVENLiveLift::shared(),
          TALVENProcessTap::shared(),     RipperEngine::shared(), TALVENRipConsent::shared()};
}

}  // namespace livetest
