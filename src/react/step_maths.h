#pragma once
// Pure maths over the steps of an action's sequence, shared by the step runner
// and the reaction editor: a group's length on the sample clock, the seven
// ease curves, a gain fade in decibels, the deterministic jitter of a move,
// pattern parameters by name, and a sequence's length in beats. No state, no
// clock; the same input always gives the same output. Ease, gain and jitter
// arithmetic is single precision. Any thread (actionDurationText: main, as it
// looks up a text).
#include "core/keyframe.h"
#include "project/pattern_params.h"
#include "project/reaction_records.h"

#include <QString>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

// Samples of the group's longest step at the tempo (bpm) and rate: a step's
// time (ms) when above 0, else its beats at its own tempo (when above 0) or the
// given one; fade, dur, fadeIn and fadeOut do not count. 0 for an empty group.
int64_t groupLengthSamples(const std::vector<ActionStep>& group, double bpm, double sampleRate);

// The ease curve names, in the order the step editor offers them.
inline constexpr std::array<std::string_view, 7> easeNames{"lin", "in", "out", "inout", "snap", "bounce", "elastic"};
// The pattern parameter names a step reads and writes, in the step editor's order.
inline constexpr std::array<std::string_view, 7> patternParamNames{"radius", "height", "dir", "offX",
                                                                   "offZ",   "a",      "b"};

// The curve at progress t, clamped to 0 … 1 first: "lin", "in", "out",
// "inout", "snap", "bounce", "elastic"; any other name is linear.
float easeValue(std::string_view curve, float t);

// The gain at progress t of a fade from `from` to `to` (linear) that runs in
// decibels along the curve, -100 dB counting as silence: 0 at or below
// -100 dB, at most 4.
float gainInterpDB(std::string_view curve, float t, float from, float to);

// 32-bit FNV-1a over the UTF-8 bytes, continuing from `hash`.
uint32_t fnv1a32(std::string_view text, uint32_t hash = 2166136261u);
// The offset (metres) a move with this jitter amount adds to its goal, the
// same for the same seed in every run: per axis ((h >> 8) / 2^24 × 2 − 1) ×
// amount, h the hash of the seed followed by "|x", "|y" or "|z"; in
// [−amount, amount). (0, 0, 0) for an amount of 0 or less, without hashing.
TALVENPosition stepJitter(std::string_view seed, float amount);
// The same from the hash of the seed (fnv1a32), for a caller that hashes the
// seed's parts in turn instead of joining them.
TALVENPosition stepJitterOfHash(uint32_t seedHash, float amount);

// The pattern parameter of a name: "radius", "height", "dir", "a", "b",
// "offX", "offZ"; any other name reads 0.
float patternParamValue(const PatternParams& params, std::string_view name);
// Sets it, held to its range (radius 0.05 … 1, height −1 … 1, offX and offZ
// −5 … 5, dir ±1 by sign; a and b as given); any other name, or a value that
// is no number, changes nothing.
void setPatternParamValue(PatternParams& params, std::string_view name, float value);

// The sequence's length in beats at the tempo: each group counts with its
// longest step, a step's time (ms) at max(bpm, 1), its beats at its own tempo
// scaled to the given one.
double sequenceBeats(const ActionSequence& sequence, double bpm);
// "react_dur_instant" when that length is 0, else "react_dur_beats" with the
// length as a whole number or with one decimal.
QString actionDurationText(const ActionSequence& sequence, double bpm);
