#pragma once
// The process-wide values of other folders that the mixer reads or counts into:
// settings mirrors, player state, rig mutes and panning, streaming statistics.
#include "mixer/temp_shim.h"
