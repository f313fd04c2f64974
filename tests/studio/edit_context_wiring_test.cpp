// The shared edit context's calls: the root fills every one, and they reach the
// objects it was handed, not whichever shared object exists.
#include "engine/speaker_rig.h"
#include "mixer/voice_mixer.h"
#include "project/edit_context.h"
#include "studio/wiring.h"
#include "support/voice_mixer_tables.h"

#include <gtest/gtest.h>

#include <memory>

namespace edit_context_wiring_test {

TEST(EditContextWiring, FillsEveryCallAndReachesTheGivenMixer) {
  EditProjectContext context = makeDetachedEditContext();
  const auto mixer = std::make_unique<TALVENVoiceMixer>();
  SpeakerRig rig;
  wireEditContext(context, {}, *mixer, rig);

  const EditEngine& e = context.engine;
  const EditMixer& m = context.mixer;
  const EditWorld& w = context.world;
  const EditCallbacks& c = context.callbacks;
  const bool filled[] = {
      e.setPosition.isFilled(),       e.setVolume.isFilled(),       e.setMuted.isFilled(),
      e.setSolo.isFilled(),           e.reloadTrackAudio.isFilled(), e.setMovements.isFilled(),
      e.setSpread.isFilled(),         e.setTrackFocus.isFilled(),   e.setMixerVolume.isFilled(),
      e.routeBeds.isFilled(),         m.setGain.isFilled(),         m.setMuted.isFilled(),
      m.setSolo.isFilled(),           m.setEnabled.isFilled(),      m.setFades.isFilled(),
      m.pushFades.isFilled(),         m.level.isFilled(),           m.isPlaying.isFilled(),
      m.pushAllObjectPositions.isFilled(), w.setPhysics.isFilled(), w.autoReverbFromRoom.isFilled(),
      w.setReverb.isFilled(),         w.isOutside.isFilled(),       c.selectionChanged.isFilled(),
      c.transportReset.isFilled(),    c.beforeProjectReplace.isFilled(), c.projectChanged.isFilled(),
      c.trackMotionReleased.isFilled(), c.objectUpdate.isFilled(), c.pickCoverImage.isFilled(),
  };
  for (size_t i = 0; i < std::size(filled); ++i) EXPECT_TRUE(filled[i]) << "call " << i;

  // A gain reaches the object of the key and its partner in the given mixer.
  for (const char* key : {"edit", "edit#R"}) {
    const auto slot = mixer->allocateObject();
    ASSERT_TRUE(slot.has_value());
    VoiceMixerTables::objects(*mixer)[*slot].used = true;
    VoiceMixerTables::keyToObject(*mixer)[key] = *slot;
  }
  context.mixer.setGain("edit", 5.0f);
  for (const char* key : {"edit", "edit#R"})
    EXPECT_EQ(mixer->object(mixer->objectSlots().at(key)).gain, 4.0f) << key;
  // An engine that is gone is not called.
  context.engine.reloadTrackAudio("edit", false);
}

}  // namespace edit_context_wiring_test
