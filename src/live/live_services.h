#pragma once
// What the live capture window and the recorder pane reach of the live input:
// the capture devices' ids, the live input, the live lift, the process tap, the
// recorder and the recorder's consents. The composition root builds it once
// and hands it to each window and pane it makes. Main thread.
class RipperEngine;
class TALVENCaptureDevices;
class TALVENLiveIn;
class TALVENLiveLift;
class TALVENProcessTap;
class TALVENRipConsent;

struct LiveServices {
  TALVENCaptureDevices& devices;
  TALVENLiveIn& in;
  TALVENLiveLift& lift;
  TALVENProcessTap& tap;
  RipperEngine& ripper;
  TALVENRipConsent& consent;
};
