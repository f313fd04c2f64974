#include "core/package_types.h"

#include "core/json_strict.h"

#include <array>
#include <utility>

namespace {

template <typename Enum, size_t N>
using RawTable = std::array<std::pair<Enum, std::string_view>, N>;

constexpr RawTable<TALVENState, 4> kStates{{{TALVENState::stopped, "stopped"},
                                            {TALVENState::loading, "loading"},
                                            {TALVENState::playing, "playing"},
                                            {TALVENState::paused, "paused"}}};
constexpr RawTable<TALVENTrackType, 3> kTrackTypes{{{TALVENTrackType::spatialObject, "spatial_object"},
                                                    {TALVENTrackType::stage, "stage"},
                                                    {TALVENTrackType::bed, "bed"}}};
constexpr RawTable<TALVENRepeatMode, 3> kRepeatModes{{{TALVENRepeatMode::off, "off"},
                                                      {TALVENRepeatMode::one, "one"},
                                                      {TALVENRepeatMode::all, "all"}}};
constexpr RawTable<TALVENInterpolation, 3> kInterpolations{{{TALVENInterpolation::smooth, "smooth"},
                                                            {TALVENInterpolation::linear, "linear"},
                                                            {TALVENInterpolation::step, "step"}}};

template <typename Enum, size_t N>
std::string_view rawOf(const RawTable<Enum, N>& table, Enum value) {
  for (const auto& [e, raw] : table)
    if (e == value) return raw;
  return {};
}

template <typename Enum, size_t N>
std::optional<Enum> caseOf(const RawTable<Enum, N>& table, std::string_view raw) {
  for (const auto& [e, text] : table)
    if (text == raw) return e;
  return std::nullopt;
}

std::string prefixOf(TALVENError::Kind kind) {
  using K = TALVENError::Kind;
  switch (kind) {
    case K::fileNotFound: return "File not found: ";
    case K::invalidFormat: return "Invalid format: ";
    case K::unzipFailed: return "Unzip failed: ";
    case K::jsonParseFailed: return "JSON parse failed: ";
    case K::audioLoadFailed: return "Audio load failed: ";
    case K::engineFailed: return "Engine failed: ";
    case K::trackNotFound: return "Track not found: ";
    case K::unknown: return "Unknown error: ";
    case K::notPrepared: return "Not prepared - call talvenPrepare() first";
    case K::alreadyPlaying: return "Already playing";
  }
  return {};
}

}  // namespace

std::string_view rawValue(TALVENState value) { return rawOf(kStates, value); }
std::string_view rawValue(TALVENTrackType value) { return rawOf(kTrackTypes, value); }
std::string_view rawValue(TALVENRepeatMode value) { return rawOf(kRepeatModes, value); }
std::string_view rawValue(TALVENInterpolation value) { return rawOf(kInterpolations, value); }

std::optional<TALVENState> talvenStateFromRaw(std::string_view raw) { return caseOf(kStates, raw); }
std::optional<TALVENTrackType> talvenTrackTypeFromRaw(std::string_view raw) { return caseOf(kTrackTypes, raw); }
std::optional<TALVENRepeatMode> talvenRepeatModeFromRaw(std::string_view raw) { return caseOf(kRepeatModes, raw); }
std::optional<TALVENInterpolation> talvenInterpolationFromRaw(std::string_view raw) {
  return caseOf(kInterpolations, raw);
}
std::optional<TALVENLogLevel> talvenLogLevelFromRaw(int64_t raw) {
  if (raw < 0 || raw > 5) return std::nullopt;
  return static_cast<TALVENLogLevel>(raw);
}

TALVENError::TALVENError(Kind kind, std::string detail)
    : kind_(kind), detail_(std::move(detail)), message_(prefixOf(kind) + detail_) {}

TALVENError TALVENError::from(const std::exception& error) {
  if (auto* own = dynamic_cast<const TALVENError*>(&error)) return *own;
  // A document refused by its reader says what kind of refusal it was: text
  // that is not JSON did not parse; JSON that holds the wrong thing is of an
  // invalid format. Either way the user reads which document and why.
  if (auto* document = dynamic_cast<const TALVENDecodingError*>(&error)) {
    if (document->reason().starts_with("not valid JSON")) return jsonParseFailed(document->what());
    return invalidFormat(document->what());
  }
  return unknown(error.what());
}
