#pragma once
// The arithmetic of a voice's panning, distance and propagation delay, apart
// from the mixer's state: the position and the object's and scene's settings
// in, the target gain per output channel and the delay out. The mixer's
// computeVoiceGains gathers the inputs and applies the results to the voice.
// Plain functions, any thread.
#include "core/package_types.h"
#include "mixer/mixer_constants.h"
#include "mixer/speaker_gains.h"

#include <array>
#include <span>

struct TALVENVoiceGainInputs {
  float x = 0, y = 0, z = 0;     // scene units relative to the listener, already turned by its yaw
  float spread = 0;              // 0..1
  float gain = 1.0f;             // the object's linear gain
  float focus = 2.0f;            // panning exponent in effect (the object's or the global one)
  int bedChannel = 0;            // 1-based output channel of a bed object, 0 for a panned one
  float distanceRolloff = 0;     // 0: no distance attenuation
  bool physicsBypass = false;    // no distance attenuation and no delay
  bool delayApplies = false;     // the view shown plays physics (the create tab)
  bool dopplerOn = false;        // Doppler switch and the world both on
  bool delayOn = false;          // plain propagation delay switch
  double worldScale_m = 5.0;     // metres per scene unit
};

// The speakers gains go to: the loaded rig sorted by channel, or, without one,
// the mixer's own speaker list panned with the cut zones.
struct TALVENPanLayout {
  std::span<const TALVENRigSpeaker> rig;
  std::span<const TALVENPosition> speakers;
  CutZones cuts;
};

// How a voice is delayed: not at all, by a whole number of frames fixed while
// it plays, or by a fractional delay that follows every move (Doppler).
enum class TALVENDelayMode { none, fixed, doppler };
struct TALVENVoiceDelay {
  TALVENDelayMode mode = TALVENDelayMode::none;
  double frames = 0;  // distance / speed of sound at the mixer's rate (0 for none)
};

// (x, z) turned by the listener's yaw (radians) about the vertical axis.
void turnByListenerYaw(float& x, float& z, float yaw) noexcept;

// The propagation delay of a panned object while physics applies; bed objects
// and a bypass get none.
TALVENVoiceDelay voicePropagationDelay(const TALVENVoiceGainInputs& in) noexcept;

// Target gains: the pan set (a bed object all on its channel when the layout
// has it), times the distance attenuation 1 / ((max(h, 1) − 1) × rolloff + 1)
// of a panned object, times the object's gain; 0 beyond the layout.
std::array<float, mixerChannelCount> voiceTargetGains(const TALVENVoiceGainInputs& in,
                                                      const TALVENPanLayout& layout);
