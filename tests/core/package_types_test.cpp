/*
 * Pins down the package value types: exact raw names, the range of the log levels, the texts of
 * errors and the way speakers compare.
 */
#include "core/package_types.h"

#include <gtest/gtest.h>

#include <cmath>

namespace package_types_test {

TEST(PackageTypes, RawValuesMatchExactly) {
  EXPECT_EQ(talvenTrackTypeFromRaw("spatial_object"), TALVENTrackType::spatialObject);
  // Near misses: the enumerator's own name, a capital letter, an empty text and a shortened form.
  // None may be mapped to some default.
  for (const char* bad : {"spatialObject", "Stage", "", "object"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(talvenTrackTypeFromRaw(bad).has_value());
  }
  EXPECT_EQ(talvenInterpolationFromRaw("step"), TALVENInterpolation::step);
  EXPECT_FALSE(talvenInterpolationFromRaw("Smooth").has_value());
  EXPECT_EQ(rawValue(TALVENState::paused), "paused");
  EXPECT_EQ(talvenRepeatModeFromRaw("all"), TALVENRepeatMode::all);
}

TEST(PackageTypes, LogLevelRange) {
  EXPECT_EQ(talvenLogLevelFromRaw(0), TALVENLogLevel::none);
  EXPECT_EQ(talvenLogLevelFromRaw(5), TALVENLogLevel::all);
  EXPECT_FALSE(talvenLogLevelFromRaw(6).has_value());
  EXPECT_FALSE(talvenLogLevelFromRaw(-1).has_value());
}

TEST(PackageTypes, ErrorMessages) {
  EXPECT_STREQ(TALVENError::unzipFailed("").what(), "Unzip failed: ");
  EXPECT_STREQ(TALVENError::fileNotFound("/x/y.tlv").what(), "File not found: /x/y.tlv");
  EXPECT_STREQ(TALVENError::notPrepared().what(), "Not prepared - call talvenPrepare() first");
  EXPECT_STREQ(TALVENError::alreadyPlaying().what(), "Already playing");
  // from() keeps an error that is already of this type, so its kind survives; the other exception
  // below is wrapped, its text following "Unknown error: ".
  const TALVENError passed = TALVENError::from(TALVENError::trackNotFound("t1"));
  EXPECT_EQ(passed.kind(), TALVENError::Kind::trackNotFound);
  const TALVENError wrapped = TALVENError::from(std::runtime_error("bad key"));
  EXPECT_EQ(wrapped.message(), "Unknown error: bad key");
}

TEST(PackageTypes, SpeakerEquality) {
  const TALVENRigSpeaker a{"L", 1, 0.0f, 0.0f, 1.0f};
  TALVENRigSpeaker b = a;
  // Coordinates compare as floats, not byte by byte: -0 equals 0, and a NaN makes a speaker
  // unequal even to itself.
  b.x = -0.0f;
  EXPECT_EQ(a, b);
  b.x = std::nanf("");
  EXPECT_NE(b, b);
  // Starts from a again, as the NaN left in b would make the last check pass whatever the channel.
  b = a;
  b.channel = 2;
  EXPECT_NE(a, b);
}

}  // namespace package_types_test
