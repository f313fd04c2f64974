// The start-up wiring: no shared object fills a hook by being created, so the
// program's wiring is the same whatever order they come up in.
#include "analysis/loudness.h"
#include "analysis/loudness_hooks.h"
#include "app/tab_handover.h"
#include "app/lang.h"
#include "app/theme_manager.h"
#include "core/localized_text.h"
#include "core/player_queries.h"
#include "core/player_state.h"
#include "core/open_url.h"
#include "core/prefs.h"
#include "core/reveal.h"
#include "core/rig_state.h"
#include "core/scan_track.h"
#include "core/session_report.h"
#include "dj/deck_drop_target.h"
#include "dj/setlist_codec.h"
#include "dj/setlists.h"
#include "engine/engine.h"
#include "engine/speaker_rig.h"
#include "mixer/output_engine.h"
#include "mixer/physics.h"
#include "mixer/time_driver.h"
#include "mixer/transport.h"
#include "mixer/voice_mixer.h"
#include "scene3d/ball_colors.h"
#include "player/player_library.h"
#include "support/test_signals.h"
#include "tlvd/delivery_stream.h"
#include "studio/wiring.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace wiring_test {

namespace {

// Every hook the start-up wiring fills.
std::vector<std::pair<const char*, std::function<bool()>>> wiredHooks() {
  return {
      {"mixerSetFocusHook", [] { return mixerSetFocusHook.isFilled(); }},
      {"pushAllObjectPositionsHook", [] { return pushAllObjectPositionsHook.isFilled(); }},
      {"sessionReportMixerFacts", [] { return sessionReportMixerFacts.isFilled(); }},
      {"switchOutputDeviceHook", [] { return switchOutputDeviceHook.isFilled(); }},
      {"restartTimeDriverIfPlayingHook", [] { return restartTimeDriverIfPlayingHook.isFilled(); }},
      {"decideBinauralOutputHook", [] { return decideBinauralOutputHook.isFilled(); }},
      {"onEngineTick", [] { return onEngineTick.isFilled(); }},
      {"engineSetPositionHook", [] { return engineSetPositionHook.isFilled(); }},
      {"engineSetVolumeHook", [] { return engineSetVolumeHook.isFilled(); }},
      {"engineSetMutedHook", [] { return engineSetMutedHook.isFilled(); }},
      {"engineSetSoloHook", [] { return engineSetSoloHook.isFilled(); }},
      {"engineSetMovementsHook", [] { return engineSetMovementsHook.isFilled(); }},
      {"applySpeakerMatrixHook", [] { return applySpeakerMatrixHook.isFilled(); }},
      {"engineLoadedScanTracks", [] { return engineLoadedScanTracks.isFilled(); }},
      {"resetLiveLoudnessHook", [] { return resetLiveLoudnessHook.isFilled(); }},
      {"updateLiveLUFSHook", [] { return updateLiveLUFSHook.isFilled(); }},
      {"scanProjectLoudness", [] { return scanProjectLoudness.isFilled(); }},
      {"languageLookup", [] { return languageLookup.isFilled(); }},
      {"selectLanguageHook", [] { return selectLanguageHook.isFilled(); }},
      {"selectThemeHook", [] { return selectThemeHook.isFilled(); }},
      {"onStreamTime", [] { return onStreamTime.isFilled(); }},
      {"spaceMonitorLevelsHook", [] { return spaceMonitorLevelsHook.isFilled(); }},
      {"spaceMonitorPhysBypassHook", [] { return spaceMonitorPhysBypassHook.isFilled(); }},
      {"spaceMonitorMoveObjectHook", [] { return spaceMonitorMoveObjectHook.isFilled(); }},
      {"refreshSpaceBallStyleHook", [] { return refreshSpaceBallStyleHook.isFilled(); }},
      {"applySpaceBallSizeHook", [] { return applySpaceBallSizeHook.isFilled(); }},
      {"resetReactRuntimeHook", [] { return resetReactRuntimeHook.isFilled(); }},
      {"revealInFinder", [] { return revealInFinder.isFilled(); }},
      {"openURLHook", [] { return openURLHook.isFilled(); }},
      {"engine services", [] { return static_cast<bool>(_TALVENEngine::shared().services.routeBeds); }},
      {"deckBallRules", [] { return deckBallRules.owns.isFilled() && deckBallRules.colorKey.isFilled(); }},
      {"ejectDJDeck", [] { return tabHandoverSteps.ejectDJDeck.isFilled(); }},
      {"clearDJDecks", [] { return tabHandoverSteps.clearDJDecks.isFilled(); }},
      {"djDropBeep", [] { return djDropBeep.isFilled(); }},
  };
}

using Creation = std::function<void()>;
const std::array<std::pair<const char*, Creation>, 8> creations = {{
    {"mixer", [] { TALVENVoiceMixer::shared(); }},
    {"output", [] { TALVENOutputEngine::shared(); }},
    {"transport", [] { TALVENMixerTransport::shared(); }},
    {"rig", [] { SpeakerRig::shared(); }},
    {"engine", [] { _TALVENEngine::shared(); }},
    {"meter", [] { TALVENLoudness::shared(); }},
    {"settings", [] { TALVENPrefs::shared(); }},
    {"stream", [] { TALVENDeliveryStream::shared(); }},
}};

// In a fresh process: creates the shared objects in the given order, then
// wires the program. Exits 0 when nothing was filled by creation and every
// hook is filled by the wiring, else names the first hook that differs.
[[noreturn]] void createInOrderThenWire(const std::vector<int>& order) {
  for (const int i : order) creations[static_cast<size_t>(i)].second();
  for (const auto& [name, filled] : wiredHooks())
    if (filled()) {
      std::fprintf(stderr, "filled by creation: %s\n", name);
      std::exit(1);
    }
  wireProgram();
  for (const auto& [name, filled] : wiredHooks())
    if (!filled()) {
      std::fprintf(stderr, "not wired: %s\n", name);
      std::exit(1);
    }
  // The hooks reach the shared objects: the report sees the shared mixer.
  if (sessionReportMixerFacts()->lastBlockFrames != TALVENVoiceMixer::shared().lastBlockFrames.load()) std::exit(1);
  std::exit(0);
}

class CreationOrder : public ::testing::TestWithParam<std::vector<int>> {};

TEST_P(CreationOrder, GivesTheSameWiring) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(createInOrderThenWire(GetParam()), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Orders, CreationOrder,
                         ::testing::Values(std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7},
                                           std::vector<int>{7, 6, 5, 4, 3, 2, 1, 0},
                                           std::vector<int>{4, 7, 3, 6, 1, 5, 0, 2}, std::vector<int>{}));

TEST(Wiring, PlayerStateFocusReachesTheSharedMixerForTheKeyAndItsPartner) {
  TALVENVoiceMixer& mixer = TALVENVoiceMixer::shared();
  wireMixer(mixer);
  std::vector<int32_t> slots;
  for (const char* key : {"focus-key", "focus-key#R"}) {
    const auto slot = mixer.addObject(key, {});
    ASSERT_TRUE(slot.has_value());
    slots.push_back(*slot);
  }
  talvenSetTrackFocus("focus-key", 3.0f);
  for (const int32_t slot : slots) EXPECT_EQ(mixer.object(slot).focus, 3.0f);
  mixer.resetObjects();
  mixerSetFocusHook.clear();
  pushAllObjectPositionsHook.clear();
  sessionReportMixerFacts.clear();
}

TEST(Wiring, LoudnessHooksReachTheSharedMeter) {
  wireLoudness(TALVENVoiceMixer::shared());
  TALVENLoudness::shared().reset();
  const std::vector<float> tone = testsignals::sine(1000, 0.5, 1, 48000);
  const float* ch[] = {tone.data(), tone.data()};
  for (int i = 0; i < 10; ++i) feedLiveLoudness(ch, 2, 4800, 48000);
  EXPECT_NEAR(TALVENLoudness::shared().integratedLUFS(), -6.0f, 0.1);
  // The time driver's loudness step publishes the shared meter's value.
  updateLiveLUFSHook();
  EXPECT_NEAR(liveIntegratedLUFS.load(), -6.0f, 0.1);
  // Switching live metering off in the settings empties the shared meter.
  resetLiveLoudnessHook();
  EXPECT_EQ(TALVENLoudness::shared().integratedLUFS(), -70.0f);
  EXPECT_EQ(liveMomentaryLUFS.load(), -70.0f);
  EXPECT_TRUE(scanProjectLoudness.isFilled());
  resetLiveLoudnessHook.clear();
  scanProjectLoudness.clear();
  updateLiveLUFSHook.clear();
}

TEST(Wiring, LanguageAndThemeChoicesReachTheSharedLookupAndManager) {
  wireLanguageAndTheme();
  const TLVTheme first = ThemeManager::shared().theme();
  selectLanguageHook(QStringLiteral("de"));
  EXPECT_EQ(talvenLocalized(QStringLiteral("cancel")), QStringLiteral("Abbrechen"));
  selectLanguageHook(QStringLiteral("en"));
  EXPECT_EQ(talvenLocalized(QStringLiteral("cancel")), QStringLiteral("Cancel"));
  selectThemeHook(QStringLiteral("neon_noir"));
  EXPECT_EQ(ThemeManager::shared().theme().id, QStringLiteral("neon_noir"));
  ThemeManager::shared().setTheme(first);
  TALVENLang::shared().setLanguage(QStringLiteral("system"));
  languageLookup.clear();
  selectLanguageHook.clear();
  selectThemeHook.clear();
}

TEST(Wiring, ASavedSetlistShowsInThePlayersPlaylistsAfterOneEventLoopTurn) {
  wireSetlists();
  const QString tracks = musicLibraryRoot() + QStringLiteral("/tracks");
  QDir().mkpath(tracks);
  QFile track(tracks + QStringLiteral("/wired.wav"));
  ASSERT_TRUE(track.open(QIODevice::WriteOnly));
  track.close();
  TLVSetlist setlist{newSetlistID(), QStringLiteral("Wired"), defaultSetlistRoots(), {}, {}, {}};
  TLVSetItem item;
  item.ref = QStringLiteral("wired.wav");
  setlist.items << item;
  ASSERT_TRUE(TALVENSetlists::shared().save(setlist));
  QCoreApplication::processEvents();
  const QList<PlayerPlaylist>& playlists = PlayerLibrary::shared().playlists();
  ASSERT_FALSE(playlists.isEmpty());
  EXPECT_EQ(playlists.first().id, QStringLiteral("library"));
  EXPECT_EQ(playlists.last(), (PlayerPlaylist{setlist.id, setlist.name, {track.fileName()}}));
}

}  // namespace

}  // namespace wiring_test
