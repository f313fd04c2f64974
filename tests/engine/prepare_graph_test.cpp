// Preparing a package: track keys, buffers, node chains, the rig decision, the
// speaker matrix and the reverb.
#include "engine/player_interface.h"
#include "engine_fixture.h"

#include <tuple>

namespace enginetest::prepare_graph_test {
namespace {

using Kind = TALVENGraphNode::Kind;

// Prepares folder packages and inspects the resulting engine from inside: its keys, buffers, node
// connections and output units. A stereo object becomes two mono keys, the second ending in #R,
// while stage, bed and non-spatial tracks keep their channels under one key. The output mode, the
// number of speakers and the channels of the device decide whether the keys end in the binaural
// environment or in the speaker matrix. These globals therefore have to be set before
// talvenPrepare; later changes reach the matrix through applySpeakerMatrix or the setters.
// openTracks writes and opens the package, and each test then prepares it itself.
class PrepareGraphTest : public EngineTest {
 protected:
  // Opens a folder package of 0.1 s tracks: each entry gives a track's JSON
  // and the tones of its file.
  void openTracks(const std::vector<std::pair<json, std::vector<Tone>>>& tracks, json environment = nullptr) {
    const fs::path folder = packageFolder("graph");
    json list = json::array();
    // The file name comes from the track's own JSON, so document and file cannot disagree. The
    // number of tones sets the number of channels.
    for (const auto& [t, tones] : tracks) {
      writeWav(folder / t["filename"].get<std::string>(), tones, 4800);
      list.push_back(t);
    }
    json spatial = spatialJson(list);
    // Without an environment the key is left out altogether and not written as null, which is the
    // case the last part of the reverb test needs.
    if (!environment.is_null()) spatial["environment"] = environment;
    writeJsonFiles(folder, manifestJson("Graph", 0.1, static_cast<int64_t>(tracks.size())), spatial);
    // A failing ASSERT returns from this helper and not from the test, which is why the callers
    // check talvenPrepare with an ASSERT of their own.
    ASSERT_TRUE(talvenOpenDirectory(folder.string()));
  }

  // Reduces the chain behind a node to the kinds of its nodes, so a whole route can be compared in
  // one line, including its order and its end.
  static std::vector<Kind> pathKinds(const TALVENGraphNode& from) {
    std::vector<Kind> kinds;
    for (const TALVENGraphNode* n : engine().engine->pathFrom(from)) kinds.push_back(n->kind);
    return kinds;
  }

  // A missing connection is recorded as a failure and answered with an empty one, so the callers
  // can read the format without a null check. The empty one is static because a reference to it is
  // returned.
  static const TALVENAudioGraph::Connection& out(const TALVENGraphNode& node) {
    const auto* c = engine().engine->connectionFrom(node);
    EXPECT_NE(c, nullptr);
    static const TALVENAudioGraph::Connection none{};
    return c ? *c : none;
  }
};

TEST_F(PrepareGraphTest, TracksBecomeKeysBuffersAndChains) {
  json folded = track("fold", "spatial_object", "tracks/fold.wav");
  folded["fold_mono"] = true;
  json flat = track("flat", "spatial_object", "tracks/flat.wav");
  flat["spatial_enabled"] = false;
  json mono = track("mono", "spatial_object", "tracks/mono.wav");
  mono["rendering_algorithm"] = "sphericalHead";
  mono["initial_position"] = {{"x", 1}, {"y", 2}, {"z", 3}};
  mono["spread"] = 0.25;
  // One track for each way of routing: a split pair, a fold to mono, a stereo stage track, a bed
  // with six channels, an object with spatial rendering off and a mono object.
  openTracks({{track("pair", "spatial_object", "tracks/pair.wav"), {{0, 0.25f}, {0, 0.5f}}},
              {folded, {{0, 0.25f}, {0, 0.5f}}},
              {track("stage", "stage", "tracks/stage.wav"), {{0, 0.1f}, {0, 0.2f}}},
              {track("bed", "bed", "tracks/bed.wav"), std::vector<Tone>(6, {0, 0.1f})},
              {flat, {{0, 0.1f}, {0, 0.2f}}},
              {mono, {{0, 0.1f}}}});
  ASSERT_TRUE(talvenPrepare());
  _TALVENEngine& e = engine();

  // Six tracks give seven keys, because just the pair is split. The list is sorted, matching the
  // order in which playerNodes is walked.
  const std::vector<std::string> keys = {"bed", "flat", "fold", "mono", "pair", "pair#R", "stage"};
  std::vector<std::string> names;
  for (const auto& [k, v] : e.playerNodes) names.push_back(k);
  EXPECT_EQ(names, keys);
  EXPECT_EQ(e.timePitchNodes.size(), keys.size());
  EXPECT_EQ(e.audioBuffers.size(), keys.size());
  // Both halves point to the same file object although each has its own buffer, so the file is
  // opened once for the two.
  EXPECT_EQ(e.audioFiles.at("pair#R"), e.audioFiles.at("pair"));
  EXPECT_EQ(e.audioFiles.size(), 7u);

  // Channels each key keeps, and the samples: the split halves, and the fold
  // law of -3 dB over the sum of both channels.
  const std::map<std::string, size_t> channels = {{"bed", 6}, {"flat", 2}, {"fold", 1}, {"mono", 1},
                                                  {"pair", 1}, {"pair#R", 1}, {"stage", 2}};
  for (const auto& [key, count] : channels) EXPECT_EQ(e.audioBuffers.at(key)->channels.size(), count) << key;
  EXPECT_FLOAT_EQ(e.audioBuffers.at("pair")->channels[0][100], 0.25f);
  EXPECT_FLOAT_EQ(e.audioBuffers.at("pair#R")->channels[0][100], 0.5f);
  // 10^(-3/20) is about 0.708, and times 0.25 + 0.5 = 0.75 that gives about 0.531. A plain average
  // would be 0.375.
  EXPECT_NEAR(e.audioBuffers.at("fold")->channels[0][100], std::pow(10.0, -3.0 / 20) * 0.75, 1e-6);
  EXPECT_EQ(e.audioBuffers.at("fold")->frameLength, 4800);

  // Spatial keys run player -> time-pitch -> mixer -> environment in mono; the
  // others end in the main mixer with all their channels.
  for (const std::string key : {"pair", "pair#R", "fold", "mono"}) {
    EXPECT_EQ(pathKinds(*e.playerNodes.at(key)),
              (std::vector<Kind>{Kind::player, Kind::timePitch, Kind::mixer, Kind::environment, Kind::reverb,
                                 Kind::mainMixer, Kind::output}))
        << key;
    // The position is applied to a single channel, so the link out of the mixer has to be mono,
    // also for the folded track whose file has two channels.
    EXPECT_EQ(out(*e.mixerNodes.at(key)).format.channelCount, 1u);
  }
  for (const std::string key : {"stage", "bed", "flat"}) {
    EXPECT_EQ(pathKinds(*e.playerNodes.at(key)),
              (std::vector<Kind>{Kind::player, Kind::timePitch, Kind::mixer, Kind::mainMixer, Kind::output}))
        << key;
    // The flat track keeps both channels under one key although its type is spatial_object,
    // because spatial rendering is switched off for it.
    EXPECT_EQ(out(*e.mixerNodes.at(key)).format.channelCount, channels.at(key));
  }
  EXPECT_EQ(e.mixerNodes.at("mono")->renderingAlgorithm, TALVENRenderingAlgorithm::sphericalHead);
  EXPECT_EQ(e.mixerNodes.at("pair")->renderingAlgorithm, TALVENRenderingAlgorithm::platformDefault);
  EXPECT_TRUE(e.engine->isPrepared());
  EXPECT_TRUE(playerPrepared);
  EXPECT_TRUE(spatialActive);

  // Starting state, and the stored position sent through the setters (z toward the back).
  EXPECT_EQ(trackPositions.at("pair"), (TALVENPosition{0, 0, 1}));
  EXPECT_EQ(trackSpreads.at("pair"), 0.0f);
  EXPECT_EQ(trackPositions.at("mono"), (TALVENPosition{1, 2, 3}));
  EXPECT_EQ(trackSpreads.at("mono"), 0.25f);
  // The document's z = 3 arrives at the node as -3, while trackPositions above keeps the value of
  // the document. Code that reads a position has to know on which side of this sign change it
  // stands.
  EXPECT_EQ(e.mixerNodes.at("mono")->position, (TALVENPosition{1, 2, -3}));
  // Names of tracks in document order, without the #R key, in contrast to the sorted keys of the
  // nodes.
  EXPECT_EQ(playerActiveTracks, (std::vector<std::string>{"pair", "fold", "stage", "bed", "flat", "mono"}));
  EXPECT_FALSE(logLinesWith("Engine prepared with 7 tracks").empty());
  // Loading is logged per track and not per key: six lines, while the line above speaks of seven.
  EXPECT_EQ(logLinesWith("⏱ loadTrack").size(), 6u);
  EXPECT_FALSE(logLinesWith("s  streaming=false").empty());

  // Close has to empty the node maps, the buffers and the global track state together. A leftover
  // key would otherwise meet the tracks of the next package.
  e.close();
  EXPECT_TRUE(e.playerNodes.empty() && e.mixerNodes.empty() && e.timePitchNodes.empty() && e.audioBuffers.empty() &&
              e.audioFiles.empty() && e.matrixChannelOffset.empty());
  EXPECT_TRUE(trackPositions.empty() && trackVolumes.empty() && trackTypes.empty() && playerActiveTracks.empty());
  EXPECT_FALSE(playerPrepared || e.rigLive || e.extractedIsTemp);
  EXPECT_EQ(e.matrixNextBus + e.matrixNextChannel, 0);
}

// The matrix needs both the mode "rig" and a device with enough channels. The modes auto and
// binaural stay with the environment even on 16 channels.
TEST_F(PrepareGraphTest, RigDecision) {
  struct Case {
    std::string mode;
    int speakers;
    uint32_t device;
    bool matrix;
  };
  // 16 speakers on 2 channels fall back, 12 on 12 is the exact fit, and 12 on 16 shows that spare
  // channels do no harm.
  for (const Case& c : {Case{"rig", 16, 2, false}, Case{"rig", 12, 12, true}, Case{"rig", 12, 16, true},
                       Case{"auto", 12, 16, false}, Case{"binaural", 12, 16, false}}) {
    SCOPED_TRACE(c.mode + " " + std::to_string(c.speakers) + " on " + std::to_string(c.device));
    log.clear();
    rigOutputMode = c.mode;
    // The speaker list is global and still holds the speakers of the round before, so it is
    // emptied first.
    TALVEN_RIG_SPEAKERS.clear();
    for (int i = 1; i <= c.speakers; ++i)
      TALVEN_RIG_SPEAKERS.push_back({"S" + std::to_string(i), i, static_cast<float>(i), 0, 1});
    deviceChannels = c.device;
    std::vector<std::string> errors;
    onError.fill([&](const TALVENError& e) { errors.push_back(e.message()); });
    openTracks({{track("a", "spatial_object", "tracks/a.wav"), {{0, 0.1f}}}});
    ASSERT_TRUE(talvenPrepare());
    _TALVENEngine& e = engine();
    EXPECT_EQ(e.rigLive, c.matrix);
    EXPECT_EQ(e.matrixUnit != nullptr, c.matrix);
    if (c.matrix) {
      EXPECT_EQ(pathKinds(*e.playerNodes.at("a")),
                (std::vector<Kind>{Kind::player, Kind::timePitch, Kind::mixer, Kind::matrix, Kind::output}));
      const auto& format = out(*e.matrixUnit).format;
      // Follows the speakers and not the device: it stays 12 when the device offers 16.
      EXPECT_EQ(format.channelCount, 12u);
      // The lower 16 bits of the tag carry the same channel count of 12 as the line above; the two
      // have to change together.
      EXPECT_EQ(format.layoutTag, (147u << 16) | 12u);
      EXPECT_EQ(format.sampleRate, 48000.0);
      EXPECT_EQ(logLinesWith("Speaker rig active: 12 speakers, 12 channels").size(), 1u);
      EXPECT_TRUE(errors.empty());
    } else {
      EXPECT_EQ(pathKinds(*e.environment),
                (std::vector<Kind>{Kind::environment, Kind::reverb, Kind::mainMixer, Kind::output}));
    }
    // The fallback is reported as an error although prepare has succeeded, so a message through
    // onError does not mean that nothing can be played.
    if (c.mode == "rig" && !c.matrix) {
      EXPECT_EQ(logLinesWith("Rig needs 16 channels, device has 2 - falling back to binaural").size(), 1u);
      EXPECT_EQ(errors, (std::vector<std::string>{"Engine failed: Rig needs 16 output channels, device has 2"}));
    }
    e.close();
  }
}

TEST_F(PrepareGraphTest, SpeakerMatrixInputsOutputsAndStageRouting) {
  rigOutputMode = "rig";
  TALVEN_RIG_SPEAKERS = rig71();
  openTracks({{track("stage", "stage", "tracks/stage.wav", 0.5f), {{0, 0.1f}, {0, 0.2f}}},
              {track("obj", "spatial_object", "tracks/obj.wav"), {{0, 0.1f}, {0, 0.2f}}},
              {track("voice", "stage", "tracks/voice.wav", 0.8f), {{0, 0.1f}}}});
  mutedSpeakers = 1u << 2;  // channel 3
  ASSERT_TRUE(talvenPrepare());
  _TALVENEngine& e = engine();
  TALVENMatrixMixerUnit& m = *e.matrixUnit->unit;
  using Scope = TALVENMatrixMixerUnit::Scope;

  // The stereo stage track takes 2 inputs, each half of the split object 1.
  EXPECT_EQ(e.matrixChannelOffset, (std::map<std::string, int>{{"stage", 0}, {"obj", 2}, {"obj#R", 3}, {"voice", 4}}));
  EXPECT_EQ(e.matrixNextBus, 4);
  EXPECT_EQ(e.matrixNextChannel, 5);
  EXPECT_EQ(m.volume(Scope::input, 4), 1.0f);
  EXPECT_EQ(m.volume(Scope::output, 1), 1.0f);
  // Bit 2 of the mask silences the output with index 2, while its neighbour at index 1 stays at
  // full level.
  EXPECT_EQ(m.volume(Scope::output, 2), 0.0f);

  // Stage tracks sit on L and R at their effective volume; a mono one feeds
  // both from its one input and leaves the next key's input alone.
  const auto cross = [&](uint32_t in, uint32_t outCh) {
    return m.volume(Scope::global, TALVENMatrixMixerUnit::crosspointElement(in, outCh));
  };
  EXPECT_EQ(cross(0, 0), 0.5f);
  EXPECT_EQ(cross(1, 1), 0.5f);
  EXPECT_EQ(cross(4, 0), 0.8f);
  EXPECT_EQ(cross(4, 1), 0.8f);
  // Input 5 belongs to no key. A mono track routed like a stereo one would have set a level here.
  EXPECT_EQ(cross(5, 1), 0.0f);

  // The object's halves are panned from the spread pair of its position.
  const TALVENSpreadPair pair = spreadPositions(0, 0, 1, 0);
  const auto gains = speakerDistanceGains(TALVEN_RIG_SPEAKERS, pair.left.x, pair.left.y, pair.left.z, 2.0f);
  for (uint32_t k = 0; k < 8; ++k) EXPECT_FLOAT_EQ(cross(2, k), gains[k]) << k;

  // Dimming sets the outputs to 0.316228, which is 10^(-10/20) or -10 dB. The mask is cleared at
  // the same time, so the channel muted before must return at this level too.
  outputDimmed = true;
  mutedSpeakers = 0;
  // The flags are plain values, and this call carries them into the matrix outputs.
  e.applySpeakerMatrix();
  for (uint32_t k = 0; k < 8; ++k) EXPECT_NEAR(m.volume(Scope::output, k), 0.316228, 1e-6);
  // Dimming is still on here, so the 0 shows that muting wins over it.
  outputMuted = true;
  e.applySpeakerMatrix();
  EXPECT_EQ(m.volume(Scope::output, 0), 0.0f);

  // With the rig live, a stage track's volume re-routes its crosspoints.
  e.setVolume("stage", 0.25f);
  EXPECT_EQ(cross(0, 0), 0.25f);
  EXPECT_EQ(trackPositions.at("stage"), (TALVENPosition{0, 0, 1}));
}

TEST_F(PrepareGraphTest, ReverbPresetAndMix) {
  struct Case {
    std::string name;
    std::optional<std::string> override;
    TALVENReverbRoom preset;
  };
  // Names match regardless of upper and lower case, an unknown one such as "hall" falls back to
  // mediumRoom, and "none" gives smallRoom. In the last two entries the override wins over the
  // document, also when it says "None".
  const std::vector<Case> cases = {
      {"smallRoom", {}, TALVENReverbRoom::smallRoom},  {"MediumRoom", {}, TALVENReverbRoom::mediumRoom},
      {"largeroom", {}, TALVENReverbRoom::largeRoom},  {"mediumHall", {}, TALVENReverbRoom::mediumHall},
      {"largeHall", {}, TALVENReverbRoom::largeHall},  {"plate", {}, TALVENReverbRoom::plate},
      {"Chamber", {}, TALVENReverbRoom::mediumChamber}, {"cathedral", {}, TALVENReverbRoom::cathedral},
      {"hall", {}, TALVENReverbRoom::mediumRoom},      {"none", {}, TALVENReverbRoom::smallRoom},
      {"plate", "None", TALVENReverbRoom::smallRoom},  {"plate", "cathedral", TALVENReverbRoom::cathedral},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reverbPresetOverride = c.override;
    openTracks({{track("a", "spatial_object", "tracks/a.wav"), {{0, 0.1f}}}},
               {{"reverb_preset", c.name},
                {"reverb_mix", 0.2},
                {"distance_attenuation",
                 {{"model", "linear"}, {"reference_distance", 2}, {"maximum_distance", 50}, {"rolloff_factor", 1.5}}}});
    ASSERT_TRUE(talvenPrepare());
    EXPECT_EQ(engine().reverbNode->factoryPreset, c.preset);
    // The document gives the mix as a fraction and the node takes percent, so 0.2 becomes 20. This
    // also holds for the preset "none", whose silence is replaced by the scene's mix.
    EXPECT_FLOAT_EQ(engine().reverbNode->wetDryMix, 20);
    EXPECT_EQ(engine().environment->distanceAttenuation, (TALVENDistanceAttenuationSettings{2, 50, 1.5f}));
    // The model text is recorded as the document names it, with the three numbers.
    EXPECT_EQ(std::tie(appliedDistanceModel, appliedReferenceDistance, appliedMaximumDistance, appliedRolloffFactor),
              std::make_tuple(std::string("linear"), 2.0f, 50.0f, 1.5f));
    // "none" silences the reverb only until prepare sets the scene's mix.
    reverbPresetOverride.reset();
    engine().setReverbPreset("none");
    EXPECT_EQ(engine().reverbNode->wetDryMix, 0.0f);
    engine().close();
  }
  // With the scene's blend switched off the override counts: 0.5 becomes 50 percent. This package
  // has no environment, so no distance settings may remain from the cases before.
  useSceneReverbBlend = false;
  reverbBlendOverride = 0.5f;
  openTracks({{track("a", "spatial_object", "tracks/a.wav"), {{0, 0.1f}}}});
  ASSERT_TRUE(talvenPrepare());
  EXPECT_FLOAT_EQ(engine().reverbNode->wetDryMix, 50);
  EXPECT_FALSE(engine().environment->distanceAttenuation.has_value());
}

}  // namespace
}  // namespace enginetest::prepare_graph_test
