#pragma once
// The voice mixer's object tables, writable, for tests that set up a state by
// hand (a ring, a bed channel, a trim the setters would convert, a slot taken
// without addObject) or look over every slot. The program reads them through
// the mixer's public queries and writes them through its setters. Main thread.
#include "mixer/voice_mixer.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>

struct VoiceMixerTables {
  static std::span<TALVENVoiceMixer::SoundObject> objects(TALVENVoiceMixer& mixer) {
    return {mixer.objects_.get(), mixerSlotCount};
  }
  static std::unordered_map<std::string, int32_t>& keyToObject(TALVENVoiceMixer& mixer) { return mixer.keyToObject_; }
};
