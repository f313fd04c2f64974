/*
 * Decodes spatial documents from JSON text and checks the resulting model as well as the path that
 * an error names. One complete document serves as the base: it is decoded as it stands, or with a
 * change made at a chosen place, so a failure can be traced to that change. Further tests cover
 * text that is no usable document, a movement list without the document around it, and the mapping
 * from reverb preset names to rooms.
 */
#include "core/json_strict.h"
#include "core/spatial.h"

#include "strict_cases.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace spatial_test {

using nlohmann::json;

namespace {

// A document in the editing project's form: besides the model's keys it
// carries keys the model does not name at every level.
const json kDocument = json::parse(R"({
  "version": "1.5",
  "bpm": 124,
  "controls": [{"id": "c1", "label": "Go"}],
  "tracks": [
    {"id": "trk_a1b2c3d4", "filename": "tracks/lead.wav", "name": "Lead", "original_name": "lead",
     "type": "spatial_object", "initial_volume": 0.8, "initial_position": {"x": 0.5, "y": 0, "z": -1, "w": 9},
     "spatial_enabled": true, "rendering_algorithm": "HRTF", "base_bpm": 120, "spread": 0.25,
     "fold_mono": false, "bed_label": "", "start_offset": 1.5, "trim_start": 0, "clip_len": 7.5,
     "fade_in": 0, "fade_out": 0.5, "fade_in_curve": "linear", "fade_out_curve": "scurve",
     "muted": false, "enabled": true, "volume_range": [0, 1], "remixable": true,
     "motion": {"pattern": "circle", "params": {"radius": 0.7}}, "motion_on": true, "motion_by": "pattern",
     "triggers": {"kick": {"src": "bass"}}, "color": "#FFAA00", "locked": false},
    {"id": "trk_bed00001", "filename": "tracks/bed.wav", "name": "Bed", "type": "bed",
     "initial_volume": 1, "bed_label": "Lfe", "spatial_enabled": false, "channel": "LFE"}
  ],
  "movements": [
    {"track_id": "trk_a1b2c3d4", "extra": 1, "keyframes": [
      {"time": 0, "position": {"x": 0, "y": 0, "z": 1}, "interpolation": "smooth", "volume": 0.5},
      {"time": 2.5, "position": {"x": 1, "y": 0, "z": 1}, "interpolation": "step", "pitch_shift": -2,
       "bpm": 120, "spread": 0.1, "distance": 3, "occlusion": 0, "obstruction": 0, "reverb_blend": 0.2,
       "lane": "x"}
    ]}
  ],
  "environment": {"reverb_preset": "largeHall", "reverb_mix": 0.3, "fold_law": -3},
  "playback": {"fade_in": 1, "loop_enabled": true, "unknown": "x"},
  "crossfade": {"enabled": true, "fade_duration": 8},
  "remix": {"enabled": false, "genre": {"primary": "house", "energy_level": 3, "intensity_curve": [1, 2, 3]},
            "compatible_layers": {"pad": {"filename": "pad.wav", "position": "rear"}}},
  "sparse_segments": {"enabled": true, "segments": [
    {"track_id": "trk_a1b2c3d4", "segments": [
      {"id": "s1", "filename": "s1.wav", "start_sample": 48000, "length_samples": 96000,
       "start_time": 1.0, "duration": 2.0}]}]}
})");

// The decoder takes text, so the document is serialised first. The library writes object keys in
// sorted order, which means the key order seen in kDocument never reaches the decoder.
TALVENSpatial decodeJson(const json& document) { return decodeSpatial(document.dump()); }

}  // namespace

// Passes only while unknown keys are ignored: the "w" in the first track's position, for one, has
// no member to go to.
TEST(SpatialDecoding, ProjectFormDecodesIntoTheModel) {
  const TALVENSpatial s = decodeJson(kDocument);
  EXPECT_EQ(s.version, "1.5");
  // The count is asserted because the lines below index the list, and a failed ASSERT leaves
  // before they run.
  ASSERT_EQ(s.tracks.size(), 2u);
  const TALVENTrack& lead = s.tracks[0];
  EXPECT_EQ(lead.id, "trk_a1b2c3d4");
  EXPECT_EQ(lead.type, TALVENTrackType::spatialObject);
  // 0.8 has no exact binary form and is stored as a float here, so the comparison allows a few
  // units of rounding. Values such as 7.5 are exact and can be compared directly.
  EXPECT_FLOAT_EQ(lead.initialVolume, 0.8f);
  EXPECT_EQ(lead.initialPosition, (TALVENPosition{0.5f, 0, -1}));
  EXPECT_EQ(lead.clipLen, 7.5);
  EXPECT_EQ(lead.fadeOutCurve, "scurve");
  EXPECT_EQ(lead.volumeRange, (std::vector<float>{0, 1}));
  // Neither key is in this track, and absence has to stay visible as an empty optional instead of
  // turning into a default.
  EXPECT_FALSE(lead.channel.has_value());
  EXPECT_FALSE(lead.spatialBehavior.has_value());

  const TALVENTrack& bed = s.tracks[1];
  EXPECT_EQ(bed.type, TALVENTrackType::bed);
  // The same track has "Lfe" under bed_label, so a mix-up of the two keys would show here.
  EXPECT_EQ(bed.channel, "LFE");
  EXPECT_FALSE(bed.initialPosition.has_value());
  EXPECT_FALSE(bed.spread.has_value());
  EXPECT_FALSE(bed.startOffset.has_value());

  ASSERT_EQ(s.movements.size(), 1u);
  const auto& keys = s.movements[0].keyframes;
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].interpolation, TALVENInterpolation::smooth);
  EXPECT_EQ(keys[1].interpolation, TALVENInterpolation::step);
  EXPECT_FLOAT_EQ(*keys[1].pitchShift, -2.0f);
  EXPECT_FLOAT_EQ(*keys[1].reverbBlend, 0.2f);
  // This is the keyframe's own bpm, separate from the 124 at the top of the document.
  EXPECT_EQ(keys[1].bpm, 120.0);

  EXPECT_EQ(s.environment.reverbPreset, "largeHall");
  EXPECT_FLOAT_EQ(s.environment.reverbMix, 0.3f);
  EXPECT_FALSE(s.environment.distanceAttenuation.has_value());
  EXPECT_EQ(s.playback->loopEnabled, true);
  EXPECT_EQ(s.crossfade->fadeDuration, 8.0);
  EXPECT_EQ(s.remix->genre->intensityCurve, (std::vector<int64_t>{1, 2, 3}));
  EXPECT_EQ(s.remix->compatibleLayers->at("pad").position, "rear");
  // Two lists are nested here, the outer one by track and the inner one by piece of audio. at()
  // throws on a missing entry, so a list that is too short fails the test instead of being read
  // past its end.
  EXPECT_EQ(s.sparseSegments->segments->at(0).segments.at(0).lengthSamples, 96000);
}

// Each row gives a JSON pointer, the value to put there and the error path expected, where nullptr
// means the document must still decode. Rows are independent and start from the full document: an
// early one removes the tracks that later ones address.
TEST(SpatialDecoding, StrictRules) {
  // A JSON null placed at the path, unlike nullopt, which removes the key. For a required key both
  // are errors, for an optional key both are accepted.
  const json kNull = nullptr;
  // Numbers are refused rather than bent to fit: 1e300 is beyond a float, 1e20 is beyond 64 bits,
  // and 2.5 is no integer, though 3.0 is accepted as one. A boolean is not a number, nor is 1 a
  // boolean. Inside lists the path names the element, so a bad second entry of volume_range is
  // reported as volume_range[1].
  const StrictCase cases[] = {
      // Required keys missing or null.
      {"/version", std::nullopt, "spatial.json: version"},
      {"/tracks", std::nullopt, "spatial.json: tracks"},
      {"/movements", std::nullopt, "spatial.json: movements"},
      {"/environment", std::nullopt, "spatial.json: environment"},
      {"/environment/reverb_preset", std::nullopt, "spatial.json: environment.reverb_preset"},
      {"/environment/reverb_mix", kNull, "spatial.json: environment.reverb_mix"},
      {"/tracks/0/initial_volume", std::nullopt, "spatial.json: tracks[0].initial_volume"},
      {"/tracks/1/name", std::nullopt, "spatial.json: tracks[1].name"},
      {"/tracks/0/initial_position/z", std::nullopt, "spatial.json: tracks[0].initial_position.z"},
      {"/movements/0/keyframes", std::nullopt, "spatial.json: movements[0].keyframes"},
      {"/movements/0/track_id", std::nullopt, "spatial.json: movements[0].track_id"},
      {"/movements/0/keyframes/1/time", std::nullopt, "spatial.json: movements[0].keyframes[1].time"},
      // Wrong JSON types, optional keys included.
      {"/version", json(1.5), "spatial.json: version"},
      {"/tracks", json::object(), "spatial.json: tracks"},
      {"/tracks/0", json::array(), "spatial.json: tracks[0]"},
      {"/tracks/0/spread", json("0.5"), "spatial.json: tracks[0].spread"},
      {"/tracks/0/muted", json(1), "spatial.json: tracks[0].muted"},
      {"/tracks/0/initial_volume", json(true), "spatial.json: tracks[0].initial_volume"},
      {"/tracks/0/initial_volume", json(1e300), "spatial.json: tracks[0].initial_volume"},
      {"/tracks/0/volume_range", json::array({0, "1"}), "spatial.json: tracks[0].volume_range[1]"},
      {"/tracks/1/channel", json(3), "spatial.json: tracks[1].channel"},
      {"/movements/0/keyframes/0/position", json("front"), "spatial.json: movements[0].keyframes[0].position"},
      // Enumeration texts are exact.
      {"/tracks/0/type", json("object"), "spatial.json: tracks[0].type"},
      {"/tracks/0/type", json("Stage"), "spatial.json: tracks[0].type"},
      {"/tracks/0/type", json("spatialObject"), "spatial.json: tracks[0].type"},
      {"/movements/0/keyframes/0/interpolation", json("Smooth"), "spatial.json: movements[0].keyframes[0].interpolation"},
      {"/movements/0/keyframes/0/interpolation", json("cubic"), "spatial.json: movements[0].keyframes[0].interpolation"},
      // Optional sections keep their own required keys and types.
      {"/crossfade", json::object(), "spatial.json: crossfade.enabled"},
      {"/remix/genre/primary", std::nullopt, "spatial.json: remix.genre.primary"},
      {"/remix/genre/energy_level", json(2.5), "spatial.json: remix.genre.energy_level"},
      {"/sparse_segments/segments/0/segments/0/start_sample", std::nullopt,
       "spatial.json: sparse_segments.segments[0].segments[0].start_sample"},
      {"/sparse_segments/segments/0/segments/0/start_sample", json(1e20),
       "spatial.json: sparse_segments.segments[0].segments[0].start_sample"},
      {"/environment/distance_attenuation", json{{"model", "linear"}, {"reference_distance", 1}},
       "spatial.json: environment.distance_attenuation.maximum_distance"},
      {"/environment/air_absorption", json{{"coefficient", 0.1}}, "spatial.json: environment.air_absorption.enabled"},
      // Still valid: null or absent optional keys, empty lists and sections, whole floats.
      {"/tracks/0/spread", kNull, nullptr},
      {"/tracks/0/initial_position", std::nullopt, nullptr},
      {"/tracks", json::array(), nullptr},
      {"/movements", json::array(), nullptr},
      {"/movements/0/keyframes", json::array(), nullptr},
      {"/playback", json::object(), nullptr},
      {"/crossfade", kNull, nullptr},
      {"/remix/compatible_layers", json::object(), nullptr},
      {"/remix/genre/energy_level", json(3.0), nullptr},
      {"/version", json("2.0"), nullptr},
      {"/environment/distance_attenuation",
       json{{"model", "linear"}, {"reference_distance", 1}, {"maximum_distance", 50}, {"rolloff_factor", 1.5}},
       nullptr},
      {"/tracks/0/spatial_behavior", json("orbit"), nullptr},
  };
  // The unchanged parts of kDocument have to decode, otherwise the rows that expect success would
  // fail for a reason outside their own change.
  runStrictCases(kDocument, cases, [](const std::string& bytes) { return decodeSpatial(bytes); });
}

TEST(SpatialDecoding, SectionValues) {
  // kDocument is constant and shared by the tests, so the edits go into a copy.
  json document = kDocument;
  document["remix"]["compatible_layers"] = json::object();
  document["playback"] = json::object();
  document["environment"]["distance_attenuation"] =
      json{{"model", "linear"}, {"reference_distance", 1}, {"maximum_distance", 50}, {"rolloff_factor", 1.5}};
  const TALVENSpatial s = decodeJson(document);
  // An empty object has to arrive as a present but empty map, which differs from an absent key.
  // Presence is asserted first because the next line looks inside.
  ASSERT_TRUE(s.remix->compatibleLayers.has_value());
  EXPECT_TRUE(s.remix->compatibleLayers->empty());
  // A section without keys equals a default-built one, so being present adds no values of its own.
  EXPECT_EQ(*s.playback, TALVENPlayback{});
  EXPECT_EQ(s.environment.distanceAttenuation, (TALVENDistanceAttenuation{"linear", 1, 50, 1.5f}));
}

TEST(SpatialDecoding, BrokenDocuments) {
  // Malformed text and well-formed JSON with the wrong root end in the same exception type: "[]"
  // and "null" parse but are not objects, while a comma before the closing brace is a syntax
  // error. The last text begins with a UTF-8 byte order mark, which the JSON library skips,
  // leaving an array as the root.
  for (const char* bytes : {"", "{", "[]", "null", "{\"version\": \"1.5\",}", "\xEF\xBB\xBF[1]"}) {
    SCOPED_TRACE(bytes);
    EXPECT_THROW(decodeSpatial(bytes), TALVENDecodingError);
  }
  // A plain try block, because the exception itself is inspected below; FAIL covers the case where
  // nothing is thrown.
  try {
    decodeSpatial("{\"tracks\": [}");
    FAIL();
  } catch (const TALVENDecodingError& e) {
    // Text that does not parse has no keys to point at, so the path is the document name alone.
    EXPECT_EQ(e.path(), "spatial.json");
    // Only the start of the message is compared; the full text is printed when the check fails.
    EXPECT_TRUE(std::string(e.what()).starts_with("spatial.json: not valid JSON (")) << e.what();
  }
}

TEST(SpatialDecoding, MovementsOnTheirOwn) {
  // Takes the bare list found under "movements". An empty list is valid, whereas an object in its
  // place is an error.
  const auto list = decodeMovements(kDocument["movements"].dump());
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].trackId, "trk_a1b2c3d4");
  EXPECT_EQ(list[0].keyframes.size(), 2u);
  EXPECT_TRUE(decodeMovements("[]").empty());
  EXPECT_THROW(decodeMovements("{}"), TALVENDecodingError);
  // The time is a string here and is not converted, so the types are as strict as inside a full
  // document.
  EXPECT_THROW(decodeMovements(R"([{"track_id": "a", "keyframes": [{"time": "0"}]}])"), TALVENDecodingError);
}

TEST(SpatialSections, ReverbRoomsIgnoreLetterCase) {
  struct Case {
    const char* name;
    TALVENReverbRoom room;
  };
  // Unknown and empty names fall back to mediumRoom, while "none" is a known name with a room of
  // its own, smallRoom.
  const Case cases[] = {{"largehall", TALVENReverbRoom::largeHall}, {"largeHall", TALVENReverbRoom::largeHall},
                        {"none", TALVENReverbRoom::smallRoom},      {"CHAMBER", TALVENReverbRoom::mediumChamber},
                        {"plate", TALVENReverbRoom::plate},         {"hangar", TALVENReverbRoom::mediumRoom},
                        {"", TALVENReverbRoom::mediumRoom}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(talvenReverbRoomForPreset(c.name), c.room);
  }
  // The size is asserted first, since front() and back() need a list that is not empty.
  ASSERT_EQ(talvenReverbPresetNames().size(), 9u);
  EXPECT_EQ(talvenReverbPresetNames().front(), "none");
  EXPECT_EQ(talvenReverbPresetNames().back(), "chamber");
}

}  // namespace spatial_test
