#pragma once
// The process-wide values of other folders that the mixer reads or counts into:
// settings mirrors, player state, rig mutes, cut zones and panning, the fade
// curves, the loudness normalisation gain and the streaming statistics.
#include "core/log_stats.h"
#include "core/loudness_cache.h"
#include "core/player_queries.h"
#include "core/player_state.h"
#include "core/rig_gains.h"
#include "core/rig_state.h"
#include "core/settings_mirrors.h"
#include "core/shared_routines.h"
