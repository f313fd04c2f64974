/*
 * Checks that manifest JSON decodes into the typed model, that wrong content is refused with the
 * exact place named, and that such an error keeps its text on the way to the player interface. Two
 * shared constant documents feed the tests: a minimal one and a full one from the editing project.
 * Tests that need a faulty document alter a copy.
 */
#include "core/json_strict.h"
#include "core/manifest.h"

#include "strict_cases.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace manifest_test {

using nlohmann::json;

namespace {

// Zero is a valid duration and track count, so this document must decode.
const json kMinimal = json::parse(R"({"package": {"title": "x", "duration": 0},
                                      "audio": {"codec": "wav", "total_tracks": 0}})");

// A manifest as the editing project writes it, with the keys only it reads.
const json kProjectManifest = json::parse(R"({
  "tlv_version": "1.5", "created": "2025-03-01T14:05:09Z", "generator": "TALVEN Studio",
  "package": {"title": "Night Drive", "author": "", "duration": 183.25, "bpm": 124, "fps": 25,
              "downbeat_offset": "0.000", "dj_able": false, "cover_image": "cover.png", "focus_exp": 2},
  "audio": {"codec": "mixed", "sample_rate": 48000, "channels_per_track": 1, "total_tracks": 7},
  "compatibility": {"min_tlv_version": "1.5", "stage_fallback": true},
  "meta": {"composer": ["A", "B"], "track": 7},
  "delivery": {"mode": "packed"}, "protection": {"encrypted": false, "watermark": true},
  "master_gain_db": -120, "markers": [{"time": 1, "name": "a"}],
  "world": {"shape": "box", "size_m": {"w": 10, "d": 8, "h": 4}}
})");

}  // namespace

// The full document also carries keys the model has no field for, such as markers and world, and
// they must not disturb decoding.
TEST(ManifestDecoding, ProjectManifestDecodes) {
  const TALVENManifest m = decodeManifest(kProjectManifest.dump());
  EXPECT_EQ(m.talvenVersion, "1.5");
  EXPECT_EQ(m.package.title, "Night Drive");
  EXPECT_EQ(m.package.author, "");
  EXPECT_DOUBLE_EQ(m.package.duration, 183.25);
  EXPECT_EQ(m.package.coverImage, "cover.png");
  EXPECT_FALSE(m.package.description.has_value());
  EXPECT_EQ(m.audio.codec, "mixed");
  EXPECT_EQ(m.audio.sampleRate, 48000);
  EXPECT_EQ(m.audio.totalTracks, 7);
  // The project's minimum version sits under a key the model does not read.
  ASSERT_TRUE(m.compatibility.has_value());
  // The section exists here but its field stays empty, because the document says min_tlv_version
  // while the decoder reads min_talven_version. In the minimal document below the whole section is
  // absent.
  EXPECT_FALSE(m.compatibility->minTalvenVersion.has_value());
  EXPECT_FALSE(m.checksum.has_value());

  const TALVENManifest minimal = decodeManifest(kMinimal.dump());
  EXPECT_EQ(minimal.package.title, "x");
  EXPECT_FALSE(minimal.talvenVersion.has_value());
  EXPECT_FALSE(minimal.compatibility.has_value());
}

TEST(ManifestDecoding, StrictRules) {
  // A JSON null stays in the document under its key, unlike std::nullopt in the table, which
  // stands for a key taken out. Null is an error for the required title but counts as absent for
  // the optional author.
  const json kNull = nullptr;
  // Each row gives a place in the project manifest, the value put there and the start of the
  // expected error, or nullptr if the document must still decode. An optional key may be missing,
  // yet a wrong type in it is an error. For integers 2.0 passes, while 2.5 and the string "2"
  // fail. Keys the model does not read may hold anything, so master_gain_db as "loud" passes.
  // Errors inside an array name the index, as in package.tags[1].
  const StrictCase cases[] = {
      {"/package", std::nullopt, "manifest.json: package"},
      {"/audio", std::nullopt, "manifest.json: audio"},
      {"/package/duration", std::nullopt, "manifest.json: package.duration"},
      {"/package/duration", json("0"), "manifest.json: package.duration"},
      {"/package/title", kNull, "manifest.json: package.title"},
      {"/audio/codec", std::nullopt, "manifest.json: audio.codec"},
      {"/audio/total_tracks", json(2.5), "manifest.json: audio.total_tracks"},
      {"/audio/total_tracks", json("2"), "manifest.json: audio.total_tracks"},
      {"/audio/sample_rate", json(true), "manifest.json: audio.sample_rate"},
      {"/audio/sparse_segments", json(0), "manifest.json: audio.sparse_segments"},
      {"/package/tags", json::array({"a", 1}), "manifest.json: package.tags[1]"},
      {"/tlv_version", json(1.5), "manifest.json: tlv_version"},
      {"/compatibility", json("none"), "manifest.json: compatibility"},
      {"/compatibility/min_talven_version", json(2), "manifest.json: compatibility.min_talven_version"},
      {"/checksum", json{{"tracks", {{"a.wav", 12}}}}, "manifest.json: checksum.tracks.a.wav"},
      // Optional keys absent or null, whole floats for integers, keys of the project form.
      {"/package/author", kNull, nullptr},
      {"/audio/total_tracks", json(2.0), nullptr},
      {"/audio/bitrate_kbps", json(256), nullptr},
      {"/package/tags", json::array({"ambient", "live"}), nullptr},
      {"/checksum", json{{"algorithm", "sha256"}, {"tracks", {{"a.wav", "ff"}}}}, nullptr},
      {"/compatibility/min_talven_version", json("2.0"), nullptr},
      {"/master_gain_db", json("loud"), nullptr},
      {"/world", json(7), nullptr},
  };
  // Decoding starts from bytes, so every case goes through the parser as well as the key checks.
  runStrictCases(kProjectManifest, cases, [](const std::string& bytes) { return decodeManifest(bytes); });
}

// The player interface reports a manifest that holds the wrong thing as of an
// invalid format, with the document, the key and the reason.
TEST(ManifestDecoding, ErrorReachesThePlayerAsAnInvalidFormat) {
  // A copy, since the shared document is constant and other tests rely on it.
  json document = kMinimal;
  document["package"].erase("duration");
  try {
    decodeManifest(document.dump());
    // Reached only if the manifest is accepted without its required duration.
    FAIL();
  } catch (const std::exception& e) {
    const TALVENError reported = TALVENError::from(e);
    EXPECT_EQ(reported.kind(), TALVENError::Kind::invalidFormat);
    // The prefix comes from the error kind and the rest is the decoder's own text, so rewording
    // either one breaks this comparison.
    EXPECT_EQ(reported.message(), "Invalid format: manifest.json: package.duration: required key is missing");
  }
}

}  // namespace manifest_test
