#pragma once
// Small value types shared by the package model, the player state, the log and
// the playback engine: enumerations with their raw values, TALVENError with its
// messages, and the rig speaker record. Plain values; any thread.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

enum class TALVENState { stopped, loading, playing, paused };
enum class TALVENTrackType { spatialObject, stage, bed };
enum class TALVENRepeatMode { off, one, all };
enum class TALVENLogLevel : int { none = 0, error = 1, warning = 2, info = 3, debug = 4, all = 5 };
enum class TALVENInterpolation { smooth, linear, step };

// Raw values, and the case of a raw value (exact, case-sensitive; none when no case matches).
std::string_view rawValue(TALVENState value);
std::string_view rawValue(TALVENTrackType value);
std::string_view rawValue(TALVENRepeatMode value);
std::string_view rawValue(TALVENInterpolation value);
constexpr int rawValue(TALVENLogLevel value) { return static_cast<int>(value); }

std::optional<TALVENState> talvenStateFromRaw(std::string_view raw);
std::optional<TALVENTrackType> talvenTrackTypeFromRaw(std::string_view raw);
std::optional<TALVENRepeatMode> talvenRepeatModeFromRaw(std::string_view raw);
std::optional<TALVENInterpolation> talvenInterpolationFromRaw(std::string_view raw);
std::optional<TALVENLogLevel> talvenLogLevelFromRaw(int64_t raw);

// The error of package handling and playback. what() is the user-visible message:
// the fixed prefix of the case followed directly by the detail.
class TALVENError : public std::exception {
 public:
  enum class Kind {
    fileNotFound, invalidFormat, unzipFailed, jsonParseFailed, audioLoadFailed,
    engineFailed, trackNotFound, unknown, notPrepared, alreadyPlaying
  };

  static TALVENError fileNotFound(std::string detail) { return {Kind::fileNotFound, std::move(detail)}; }
  static TALVENError invalidFormat(std::string detail) { return {Kind::invalidFormat, std::move(detail)}; }
  static TALVENError unzipFailed(std::string detail) { return {Kind::unzipFailed, std::move(detail)}; }
  static TALVENError jsonParseFailed(std::string detail) { return {Kind::jsonParseFailed, std::move(detail)}; }
  static TALVENError audioLoadFailed(std::string detail) { return {Kind::audioLoadFailed, std::move(detail)}; }
  static TALVENError engineFailed(std::string detail) { return {Kind::engineFailed, std::move(detail)}; }
  static TALVENError trackNotFound(std::string detail) { return {Kind::trackNotFound, std::move(detail)}; }
  static TALVENError unknown(std::string detail) { return {Kind::unknown, std::move(detail)}; }
  static TALVENError notPrepared() { return {Kind::notPrepared, {}}; }
  static TALVENError alreadyPlaying() { return {Kind::alreadyPlaying, {}}; }

  // Any other exception as the player interface reports it: unknown, with its description.
  static TALVENError from(const std::exception& error);

  Kind kind() const { return kind_; }
  const std::string& detail() const { return detail_; }
  const std::string& message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  TALVENError(Kind kind, std::string detail);
  Kind kind_;
  std::string detail_;
  std::string message_;
};

// One loudspeaker of a rig. Coordinates are scene units, y up.
struct TALVENRigSpeaker {
  std::string name;
  int64_t channel = 0;
  float x = 0, y = 0, z = 0;

  // Floating-point equality of the coordinates: 0 equals -0, NaN never matches.
  friend bool operator==(const TALVENRigSpeaker&, const TALVENRigSpeaker&) = default;
};
