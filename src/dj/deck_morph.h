#pragma once
// The deck morph's shapes as plain maths: where one object of a deck goes,
// from its base position, its index in the deck and the amount 0 … 1.
// Positions are scene units (y up); all arithmetic in single precision.
// Any thread.
#include "core/keyframe.h"

#include <cstdint>
#include <string>

// Each coordinate clamped to -1 … 1.
TALVENPosition clampToUnitCube(TALVENPosition p);

// The scatter shape's offset of an object, each component -1 … 1 in steps of
// 0.0001, from the low 32 bits of its index alone.
TALVENPosition scatterOffset(uint64_t index);

// The morphed position: the base unchanged (not clamped) for an amount of 0 or
// less or the shape "none"; otherwise the shape at min(amount, 1), clamped to
// the unit cube (an unknown shape gives the base, clamped). The shapes:
// "wide", "tight", "spin", "swirl", "lift", "flat", "dome", "ring", "explode",
// "collapse", "mirror", "flip", "front", "rear", "scatter".
TALVENPosition morphShape(const std::string& shape, uint64_t index, TALVENPosition base, float amount);
