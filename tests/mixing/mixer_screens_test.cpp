// Renders the mixing desks into scripts/screens.sh's folder in English and
// German: the main mixer over a 7.1.4 rig (one speaker muted, master dimmed)
// and in binaural mode, the object mixer with a stereo track and its info
// line, and the object mixer of an empty project.
#include "app/dark_appearance.h"
#include "app/lang.h"
#include "core/player_state.h"
#include "core/rig_state.h"
#include "engine/speaker_rig.h"
#include "mixing/main_mixer_view.h"
#include "mixing/object_mixer_view.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "scene3d/space_monitor_hub.h"
#include "support/screens.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

namespace mixer_screens_test {
namespace {
// The suffix ends the picture's name: main-mixer-rig in English, main-mixer-rig-de in German.
const struct {
  const char* language;
  const char* suffix;
} kLanguages[] = {{"en", ""}, {"de", "-de"}};

// An ASSERT returns from its function without a value, so this has to be void. If the window does
// not appear, no picture is saved and the calling test goes on to the next shot.
void shoot(QWidget& view, const QString& name) {
  applyDarkAppearance(&view);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  testenv::saveScreen(view, name);
}
}  // namespace

TEST(MixerScreens, MainMixerWithARigAndInBinauralMode) {
  for (const auto& l : kLanguages) {
    TALVENLang::shared().setLanguage(QString::fromLatin1(l.language));
    const struct {
      const char* name;
      const char* mode;
    } shots[] = {{"main-mixer-rig", "rig"}, {"main-mixer-binaural", "binaural"}};
    for (const auto& shot : shots) {
      SpeakerRig rig;
      rig.setSpeakers(SpeakerRig::builtinRig714());
      rig.setOutputMode(QString::fromLatin1(shot.mode));
      rig.apply();
      SpaceMonitorHub hub;
      std::vector<float> levels(12);
      // Falling steps make the meters easy to tell apart: 0.9, 0.45, 0.3 and so on down to 0.9 /
      // 12 = 0.075.
      for (size_t i = 0; i < levels.size(); ++i) levels[i] = 0.9f / float(i + 1);
      hub.setLevels(levels);
      std::array<std::atomic<float>, 16> meters{};
      mixerVolume = 0.5f;
      MainMixerView view(hub, rig, meters);
      // The mute and the dim are changed in the player state and not by clicks on the desk, so
      // mirrorToHub has to carry them into the hub before the picture is taken.
      talvenToggleSpeakerMute(3);
      toggleOutputDim();
      view.mirrorToHub();
      view.refreshLevels();
      shoot(view, QString::fromLatin1(shot.name) + QString::fromLatin1(l.suffix));
      // The player state is global and the dim is a toggle: left on, it would be switched off by
      // the next shot's toggle instead of on.
      talvenUnmuteAllSpeakers();
      toggleOutputDim();
      mixerVolume = 1.0f;
    }
  }
  // The language is shared by the whole process, so it goes back to English for the tests that
  // follow.
  TALVENLang::shared().setLanguage(QStringLiteral("en"));
}

TEST(MixerScreens, ObjectMixerWithTracksAndEmpty) {
  for (const auto& l : kLanguages) {
    TALVENLang::shared().setLanguage(QString::fromLatin1(l.language));
    for (bool empty : {false, true}) {
      EditProjectContext context = makeDetachedEditContext();
      EditProject edit(context);
      if (!empty) {
        EditTracks tracks;
        const char* names[] = {"Kick", "Snare", "Pad stereo", "Vox lead", "Crowd"};
        for (int i = 0; i < 5; ++i) {
          EditTrack t;
          t.id = "t" + std::to_string(i);
          // The last track is the stage: it has the type "stage" and number 0, while the four
          // objects count from 1.
          t.number = i == 4 ? 0 : i + 1;
          t.name = names[i];
          t.type = i == 4 ? "stage" : "spatial_object";
          t.volume = 0.3f + 0.15f * float(i);
          t.duration = 65.4 + i;
          t.x = 0.5f * float(i);
          t.sourceChannels = i == 2 ? 2 : 1;
          t.muted = i == 3;
          t.solo = i == 1;
          tracks.push_back(t);
        }
        edit.setTracks(tracks);
      }
      // Levels come from the key's length instead of a mixer, so the picture is the same on every
      // run: t2 has two characters and reads 0.2.
      ObjectMixerView view(edit, [](const std::string& key) { return key.size() % 2 ? 0.6f : 0.2f; });
      view.resize(480, 420);
      // Selects the stereo track, which brings up the info line; the empty project has nothing to
      // select.
      if (!empty) view.selectTrack(edit.tracks()[2]);
      applyDarkAppearance(&view);
      // The view is shown here already, ahead of shoot(), so that the wait below covers the fade
      // of the info line.
      view.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
      QTest::qWait(ObjectMixerView::kInfoFadeMs + 200);  // the info line faded in
      shoot(view, QStringLiteral("object-mixer") + (empty ? QStringLiteral("-empty") : QString()) +
                      QString::fromLatin1(l.suffix));
    }
  }
  TALVENLang::shared().setLanguage(QStringLiteral("en"));
}

}  // namespace mixer_screens_test
