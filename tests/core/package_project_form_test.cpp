/*
 * Checks how a project's settings become manifest and environment JSON and come back. A value of a
 * type the field cannot use, or a number out of its range, counts as missing. readProjectManifest
 * fills an existing project object, where a missing key means a default for some fields and the
 * old value for others, so some tests preload the object to tell the two apart. Written values are
 * compared as JSON text where rounding matters, and one round trip passes through writer, strict
 * decoder, reader and jq.
 */
#include "core/json_input.h"
#include "core/json_lenient.h"
#include "core/manifest.h"
#include "core/package_project_form.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <QDir>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace package_project_form_test {

using nlohmann::json;

namespace {

// This type exists only here, so the version and duration functions that accept it have to be
// templates; it holds the fields the cases below vary.
struct Track {
  bool patternOn = false;
  std::string motionBy = "automation";
  bool reactive = false;
  double startOffset = 0, trimStart = 0, trimEnd = 0, duration = 0;
};

// Handed to readProjectManifest as its lookup from a preset name to switches. Only "music" differs
// from the defaults, so these values in a result show that the preset was consulted.
TALVENPhysicsSwitches presetSwitches(std::string_view preset) {
  if (preset == "music") return {true, true, false, false, 3.0};
  return {};
}

}  // namespace

// The lenient lookups convert between numbers and truth values where the meaning is clear: true
// reads as 1.0 and 1 as true, but 0.5 is no truth value. A number is not turned into text.
TEST(JsonLenient, WrongTypesCountAsMissing) {
  const json o = json::parse(R"({"n": 2.5, "b": true, "one": 1, "half": 0.5, "t": "x", "a": [], "o": {}})");
  EXPECT_EQ(lenientNumber(o, "n"), 2.5);
  EXPECT_EQ(lenientNumber(o, "b"), 1.0);
  EXPECT_EQ(lenientNumber(o, "t"), std::nullopt);
  EXPECT_EQ(lenientBool(o, "one"), true);
  EXPECT_EQ(lenientBool(o, "half"), std::nullopt);
  EXPECT_EQ(lenientText(o, "n"), std::nullopt);
  EXPECT_EQ(lenientText(o, "t"), "x");
  EXPECT_NE(lenientArray(o, "a"), nullptr);
  EXPECT_EQ(lenientObject(o, "a"), nullptr);
  // The container itself may have the wrong type; an array gives no value and raises nothing.
  EXPECT_EQ(lenientNumber(json::array({1}), "n"), std::nullopt);
  EXPECT_TRUE(parseLenientObject(R"({"k": 1})").has_value());
  // Even valid JSON is refused when its root is not an object, as with [] and 3.
  for (const char* bytes : {"", "[]", "{", "3"}) EXPECT_FALSE(parseLenientObject(bytes).has_value()) << bytes;
}

// Typed values take numbers only from numbers that fit the field, and truth values only from truth values.
TEST(JsonLenient, TypedValuesFitTheirField) {
  // 1e39 fits a double but exceeds float's maximum of about 3.4e38. "over" is one more than
  // INT64_MAX, and INT64_MAX converted to double rounds up to that same number, so a range check
  // done in double alone could not tell "max" from "over".
  const json o = json::parse(R"({"n": 2.5, "b": true, "one": 1, "big": 1e39, "whole": 7.0, "huge": 1e19,
                                 "max": 9223372036854775807, "over": 9223372036854775808, "neg": -9223372036854775808})");
  EXPECT_EQ(typedDouble(o, "n"), 2.5);
  EXPECT_EQ(typedDouble(o, "b"), std::nullopt);
  EXPECT_EQ(typedBool(o, "b"), true);
  EXPECT_EQ(typedBool(o, "one"), std::nullopt);
  EXPECT_EQ(typedDouble(o, "big"), 1e39);
  EXPECT_EQ(typedFloat(o, "big"), std::nullopt);
  EXPECT_EQ(typedFloat(o, "n"), 2.5f);
  EXPECT_EQ(typedWhole(o, "n"), std::nullopt);
  EXPECT_EQ(typedWhole(o, "whole"), 7);
  EXPECT_EQ(typedWhole(o, "huge"), std::nullopt);
  EXPECT_EQ(typedWhole(o, "max"), INT64_MAX);
  EXPECT_EQ(typedWhole(o, "over"), std::nullopt);
  EXPECT_EQ(typedWhole(o, "neg"), INT64_MIN);
  EXPECT_EQ(typedWhole(o, "missing"), std::nullopt);
}

// A document nesting deeper than the limit counts as malformed; one at the limit is read.
TEST(JsonLenient, NestingLimit) {
  // The object is the first level and the arrays supply the rest, so levels = 3 gives {"k": [[]]}.
  // levels must be at least 1, or the unsigned count wraps to a huge size.
  const auto nested = [](int levels) {
    return "{\"k\": " + std::string(static_cast<size_t>(levels - 1), '[') + std::string(static_cast<size_t>(levels - 1), ']') + "}";
  };
  EXPECT_TRUE(parseLenientObject(nested(kMaxJsonDepth)).has_value());
  EXPECT_FALSE(parseLenientObject(nested(kMaxJsonDepth + 1)).has_value());
}

TEST(ProjectForm, FormatVersion) {
  Track patternTrack;
  patternTrack.patternOn = true;
  patternTrack.motionBy = "pattern";
  Track pathTrack = patternTrack;
  pathTrack.motionBy = "path";
  Track switchedOff = patternTrack;
  switchedOff.patternOn = false;
  Track reactive;
  reactive.reactive = true;
  struct Case {
    std::vector<Track> tracks;
    bool controls;
    const char* version;
  };
  // The rows rank the features: a track moved by its switched-on pattern gives 1.5 even beside
  // controls and a reactive track, controls come next with 1.3, and a reactive track without them
  // gives 1.2. A pattern that is off, or on while a path moves the track, does not raise the
  // version.
  const Case cases[] = {
      {{patternTrack, reactive}, true, "1.5"}, {{reactive}, true, "1.3"},    {{pathTrack, reactive}, false, "1.2"},
      {{switchedOff, pathTrack}, false, "1.0"}, {{}, false, "1.0"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(talvenFormatVersion(cases[i].tracks, cases[i].controls), cases[i].version);
  }
}

// The suffix is compared without regard to case. With no wav among the names the answer is aac,
// even for a name without a suffix, while an empty list counts as wav.
TEST(ProjectForm, AudioCodec) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(talvenAudioCodec(Names{"a.WAV", "b.wav"}), "wav");
  EXPECT_EQ(talvenAudioCodec(Names{"a.wav", "b.m4a"}), "mixed");
  EXPECT_EQ(talvenAudioCodec(Names{"b.flac"}), "aac");
  EXPECT_EQ(talvenAudioCodec(Names{"noextension"}), "aac");
  EXPECT_EQ(talvenAudioCodec(Names{}), "wav");
}

TEST(ProjectForm, DurationAndClipLength) {
  // A trim end of 0 means the clip runs to its full duration: 10 - 2.5 = 7.5. Otherwise it is a
  // position, not an amount cut off: 8.25 - 2.5 = 5.75. Lengths are rounded to three decimals.
  EXPECT_DOUBLE_EQ(talvenClipLength(2.5, 0, 10), 7.5);
  EXPECT_DOUBLE_EQ(talvenClipLength(2.5, 8.25, 10), 5.75);
  EXPECT_DOUBLE_EQ(talvenClipLength(0, 0, 1.23456), 1.235);
  Track a;
  a.startOffset = 4;
  a.duration = 10;
  a.trimStart = 1;  // ends at 13
  Track b;
  b.startOffset = 1.5;
  b.duration = 30;
  b.trimEnd = 12;  // ends at 13.5
  // The package lasts until the latest clip end, which is start offset plus clip length: 4 + (10 -
  // 1) = 13 against 1.5 + 12 = 13.5. Without tracks it is 0.
  EXPECT_DOUBLE_EQ(talvenPackageDuration(std::vector<Track>{a, b}), 13.5);
  EXPECT_DOUBLE_EQ(talvenPackageDuration(std::vector<Track>{}), 0);
}

TEST(ProjectForm, MasterGain) {
  EXPECT_EQ(talvenMasterGainDB(0.0f), -120.0f);
  // The formula 20 * log10(gain) would give -80 dB here, so very small gains go straight to the
  // -120 floor. Zero shares that floor, since its logarithm is not finite.
  EXPECT_EQ(talvenMasterGainDB(0.0001f), -120.0f);
  EXPECT_NEAR(talvenMasterGainDB(2.0f), 6.0206, 1e-4);
  EXPECT_EQ(talvenMixerVolumeFromDB(-120), 0.0f);
  // Reading back is coarser than writing: -60 dB, a gain of 0.001, is already silence.
  EXPECT_EQ(talvenMixerVolumeFromDB(-60), 0.0f);
  EXPECT_NEAR(talvenMixerVolumeFromDB(talvenMasterGainDB(2.0f)), 2.0f, 1e-6);

  TALVENProjectManifest project;
  readProjectManifest(json::object(), std::nullopt, presetSwitches, project);
  EXPECT_EQ(project.mixerVolume, 1.0f);  // missing means 0 dB
  // Zero is written as a finite -120, as JSON has no infinity, and reads back as 0.
  project.mixerVolume = 0;
  readProjectManifest(writeProjectManifest(project, "Untitled"), std::nullopt, presetSwitches, project);
  EXPECT_EQ(project.mixerVolume, 0.0f);
}

TEST(ProjectForm, MarkersReadBackSorted) {
  const json manifest = json::parse(
      R"({"markers": [{"time": 3, "name": "b"}, {"time": 1, "name": "a"}, {"time": 2}, "x",
                      {"time": 1, "name": "a2"}, {"time": "4", "name": "c"}, {"time": 0.1, "name": "d"}]})");
  TALVENProjectManifest project;
  readProjectManifest(manifest, std::nullopt, presetSwitches, project);
  // Entries stay if they have a numeric time and a text name. The sort by time is stable, so "a"
  // remains before "a2" at time 1. Times pass through float, so 0.1 comes back as the widened
  // 0.1f, slightly above 0.1.
  const std::vector<TALVENManifestMarker> expected{
      {static_cast<double>(0.1f), "d"}, {1, "a"}, {1, "a2"}, {3, "b"}};
  EXPECT_EQ(project.markers, expected);

  project.markers = {};
  readProjectManifest(json{{"markers", "none"}}, std::nullopt, presetSwitches, project);
  EXPECT_TRUE(project.markers.empty());
}

TEST(ProjectForm, PackageFieldsReadBack) {
  struct Case {
    json package;
    std::optional<double> spatialBpm;
    float focus;
    double bpm;
  };
  // In the third row focus_exp wins over the older key, which would have given 9 / 3 = 3. A
  // focus_exp of type text counts as missing and leads to the default 2.
  const Case cases[] = {
      {json{{"focus", 6}}, std::nullopt, 2.0f, 99},          // older key, divided by 3
      {json::object(), std::nullopt, 2.0f, 99},              // neither key; the tempo stays
      {json{{"focus_exp", 1.5}, {"focus", 9}}, std::nullopt, 1.5f, 99},
      {json{{"focus_exp", "1.5"}, {"bpm", 128}}, std::nullopt, 2.0f, 128},
      {json{{"bpm", 128}}, 90.0, 2.0f, 90},  // spatial.json's tempo comes first
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    TALVENProjectManifest project;
    // None of the rows supplies this tempo, so 99 in a result means the reader left the field
    // alone.
    project.stageBPM = 99;
    readProjectManifest(json{{"package", cases[i].package}}, cases[i].spatialBpm, presetSwitches, project);
    EXPECT_FLOAT_EQ(project.dbapFocus, cases[i].focus);
    EXPECT_DOUBLE_EQ(project.stageBPM, cases[i].bpm);
  }

  // Typed reading: a wrong type counts as missing (numbers are no truth values
  // and truth values no numbers), and so does a number the field cannot hold.
  TALVENProjectManifest project;
  // 1e39 and 1e300 are too large for a float, so the focus falls back to 2 and the gain to 0 dB, a
  // volume of 1. downbeat_offset is a text field, so the number 0.5 gives way to "0.000".
  readProjectManifest(json::parse(R"({"package": {"title": 5, "dj_able": 1, "beatmatch_able": "yes",
                                      "fps": true, "scale_m": "2", "downbeat_offset": 0.5,
                                      "focus_exp": 1e39}, "master_gain_db": 1e300})"),
                      std::nullopt, presetSwitches, project);
  EXPECT_EQ(project.title, "");
  EXPECT_FALSE(project.djAble);
  EXPECT_FALSE(project.beatmatchAble);
  EXPECT_EQ(project.fps, 25.0);
  EXPECT_EQ(project.scaleM, 5.0);
  EXPECT_EQ(project.downbeatOffset, "0.000");
  EXPECT_EQ(project.dbapFocus, 2.0f);
  EXPECT_EQ(project.mixerVolume, 1.0f);
}

TEST(ProjectForm, WorldReadBack) {
  // A filled room, copied into project before reading, so that kept values can be told from reset
  // ones.
  TALVENProjectManifest boxed;
  boxed.world.shape = "box";
  boxed.world.sizeW = 10;
  boxed.world.sizeD = 8;
  boxed.world.sizeH = 4;
  boxed.world.material = "wood";
  boxed.world.physics = "realistic";
  boxed.world.switches = {true, true, true, true, 6.0};
  boxed.world.listenerX = 1;

  // No "world": shape and physics reset, the rest of the room stays.
  TALVENProjectManifest project = boxed;
  readProjectManifest(json::object(), std::nullopt, presetSwitches, project);
  EXPECT_EQ(project.world.shape, "");
  EXPECT_EQ(project.world.physics, "off");
  EXPECT_EQ(project.world.switches, TALVENPhysicsSwitches{});
  EXPECT_EQ(project.world.material, "wood");
  EXPECT_EQ(project.world.sizeW, 10);
  EXPECT_EQ(project.world.listenerX, 1);

  // A preset without explicit switches takes the preset's switches; "legacy" means off.
  project = boxed;
  // With a world present, absence means different things: the missing width stays at 10, while the
  // missing material goes back to "room" instead of staying "wood".
  readProjectManifest(json::parse(R"({"world": {"shape": "dome", "physics": "music", "size_m": {"h": 6},
                                      "listener": {"x": 2}}})"),
                      std::nullopt, presetSwitches, project);
  EXPECT_EQ(project.world.switches, (TALVENPhysicsSwitches{true, true, false, false, 3.0}));
  EXPECT_EQ(project.world.sizeW, 10);
  EXPECT_EQ(project.world.sizeH, 6);
  EXPECT_EQ(project.world.material, "room");
  EXPECT_EQ(project.world.listenerX, 2);
  EXPECT_EQ(project.world.listenerY, 0);
  EXPECT_EQ(project.world.floorOpacity, 0.6);
  // This reads onto the previous result, yet the music switches are gone: the given delay is set
  // and the others take their defaults, with 6 for the distance.
  readProjectManifest(json::parse(R"({"world": {"shape": "box", "physics": "legacy", "physics_detail": {"delay": true}}})"),
                      std::nullopt, presetSwitches, project);
  EXPECT_EQ(project.world.physics, "off");
  EXPECT_EQ(project.world.switches, (TALVENPhysicsSwitches{false, false, true, false, 6.0}));
}

TEST(ProjectForm, WorldWriting) {
  // sizes means that size_m holds width, depth and height; heightOnly means that it holds h alone,
  // as for the dome, which has a radius beside it.
  struct Case {
    const char* shape;
    bool sizes, heightOnly, radius;
  };
  const Case cases[] = {{"box", true, false, false},
                        {"rect", true, false, false},
                        {"sphere", false, false, true},
                        {"dome", false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    TALVENProjectManifest project;
    project.world.shape = c.shape;
    // The distance keeps one decimal and the opacity two: 6.27 becomes 6.3 and 0.347 becomes 0.35.
    project.world.switches.distanceDB = 6.27;
    project.world.floorFile = "floor.png";
    project.world.floorOpacity = 0.347;
    const json world = writeProjectManifest(project, "Untitled")["world"];
    EXPECT_EQ(world.contains("radius_m"), c.radius);
    EXPECT_EQ(world.contains("size_m"), c.sizes || c.heightOnly);
    if (c.sizes) {
      EXPECT_EQ(world["size_m"].size(), 3u);
    }
    if (c.heightOnly) {
      // The height was not set on this project; it is written as 0.0, not left out.
      EXPECT_EQ(world["size_m"], (json{{"h", 0.0}}));
    }
    // The rounded decimals as they are written: 6.3, not 6.300000000000001.
    EXPECT_EQ(world["physics_detail"]["distance_db"].dump(), "6.3");
    EXPECT_EQ(world["floor"]["opacity"].dump(), "0.35");
  }
  EXPECT_FALSE(writeProjectManifest(TALVENProjectManifest{}, "Untitled").contains("world"));
}

// The written manifest reads back into the same fields, decodes in the strict
// package model, and its keys are sorted as jq sorts them.
TEST(ProjectForm, ManifestRoundTrip) {
  TALVENProjectManifest project;
  project.minTlvVersion = "1.3";
  // A fixed instant counted from the Unix epoch keeps the expected text constant; the stamp is in
  // UTC, so the machine's time zone plays no part.
  project.created = talvenManifestTimestamp(std::chrono::system_clock::time_point{} + std::chrono::seconds(1740837909));
  project.author = "Ann";
  project.desc = "Demo";
  project.duration = 42.5;
  project.stageBPM = 124;
  project.djAble = true;
  project.fps = 30;
  project.scaleM = 3.5;
  project.dbapFocus = 0.8f;
  project.codec = "mixed";
  project.totalTracks = 3;
  project.meta = {{"composer", "A; B"}, {"track", "7"}};
  project.mixerVolume = 0.5f;
  project.markers = {{1.5, "verse"}, {3.0, "chorus"}};
  project.world.shape = "sphere";
  project.world.radiusM = 12;

  const json manifest = writeProjectManifest(project, "Untitled");
  EXPECT_EQ(manifest["created"], "2025-03-01T14:05:09Z");
  // The project's own title was left empty, so the fallback given as second argument is written,
  // and it later reads back as the title.
  EXPECT_EQ(manifest["package"]["title"], "Untitled");
  // 0.8f widened to double would be dumped as 0.800000011920929, so the writer has to store the
  // short decimal.
  EXPECT_EQ(manifest["package"]["focus_exp"].dump(), "0.8");
  EXPECT_FALSE(manifest["package"].contains("category"));
  EXPECT_EQ(manifest["compatibility"], (json{{"min_tlv_version", "1.3"}, {"stage_fallback", false}}));
  EXPECT_EQ(manifest["delivery"], (json{{"mode", "packed"}}));

  const TALVENManifest model = decodeManifest(*talvenProjectJsonText(manifest));
  EXPECT_EQ(model.package.title, "Untitled");
  EXPECT_EQ(model.audio.totalTracks, 3);
  EXPECT_FALSE(model.compatibility->minTalvenVersion.has_value());

  TALVENProjectManifest back;
  readProjectManifest(manifest, std::nullopt, presetSwitches, back);
  EXPECT_EQ(back.title, "Untitled");
  EXPECT_EQ(back.author, project.author);
  EXPECT_EQ(back.desc, project.desc);
  EXPECT_EQ(back.stageBPM, project.stageBPM);
  EXPECT_EQ(back.djAble, project.djAble);
  EXPECT_EQ(back.fps, project.fps);
  EXPECT_EQ(back.scaleM, project.scaleM);
  EXPECT_EQ(back.dbapFocus, project.dbapFocus);
  EXPECT_EQ(back.meta, project.meta);
  // The volume goes through decibels and back, about -6.02 dB here, so it needs a tolerance; the
  // focus is stored directly and compares exactly.
  EXPECT_NEAR(back.mixerVolume, 0.5f, 1e-6);
  EXPECT_EQ(back.markers, project.markers);
  EXPECT_EQ(back.world, project.world);

  ASSERT_TRUE(testenv::toolInstalled("jq"));
  const std::string path = QDir(testenv::scratchRoot()).filePath("manifest.json").toStdString();
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before jq opens it.
  std::ofstream(path) << *talvenProjectJsonText(manifest);
  // With -e, jq's exit status follows the result. This has to pass first: if jq could not read the
  // file, both outputs compared below would be empty and equal.
  ASSERT_EQ(testenv::run("jq -e '.package.title == \"Untitled\"' '" + path + "' >/dev/null"), 0);
  // jq -S sorts the keys at every level, so equal outputs mean that the file was already in that
  // order.
  EXPECT_EQ(testenv::run("[ \"$(jq -S . '" + path + "')\" = \"$(jq . '" + path + "')\" ]"), 0);
}

TEST(ProjectForm, Environment) {
  EXPECT_EQ(readProjectEnvironment(json::object()), TALVENProjectEnvironment{});
  EXPECT_EQ(readProjectEnvironment(json{{"environment", "hall"}}), TALVENProjectEnvironment{});
  const TALVENProjectEnvironment e =
      readProjectEnvironment(json{{"environment", {{"reverb_preset", "plate"}, {"reverb_mix", "0.5"}, {"fold_law", -6}}}});
  // The text "0.5" is not converted to a number, so the mix takes its default of 0.3.
  EXPECT_EQ(e, (TALVENProjectEnvironment{"plate", 0.3f, -6}));
  EXPECT_EQ(writeProjectEnvironment(e), (json{{"reverb_preset", "plate"}, {"reverb_mix", 0.3}, {"fold_law", -6.0}}));
  // 0.1f is written as 0.1, without the extra digits of a widened float. The keys come out
  // alphabetical because the JSON type keeps them sorted.
  EXPECT_EQ(writeProjectEnvironment({"hall", 0.1f, -4.5f}).dump(), R"({"fold_law":-4.5,"reverb_mix":0.1,"reverb_preset":"hall"})");
}

TEST(ProjectForm, NewerSpatialVersionIsLogged) {
  LogCapture log(TALVENLogLevel::warning);
  talvenCheckSpatialVersion(json{{"version", "1.5"}});
  talvenCheckSpatialVersion(json::object());
  talvenCheckSpatialVersion(json{{"version", "2.0"}});
  const auto lines = log.lines();
  // Three calls give one line: neither 1.5 nor a missing version is reported.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("[❌ TALVEN ERROR] ⚠️ spatial.json ist Version 2.0 — neuer als dieses Studio"),
            std::string::npos)
      << lines[0];
}

}  // namespace package_project_form_test
