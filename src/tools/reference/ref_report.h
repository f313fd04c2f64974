#pragma once
// The JSON report of a reference comparison ("talven_reference.json"): the codec
// and normalisation the tracks were measured with, every track with its measures
// and bands, and the master's difference from the chosen reference. Measures
// carry the decimals the comparison shows (two; width three; seconds one), band
// centres and the target all their digits. Built here, written by
// writeToolReport. Any thread.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tools/reference/ref_compare.h"
#include "tools/reference/ref_track.h"

// `codec` is the preset's id or "none"; `target` the normalisation target in
// LUFS (0 when off). Without a difference "difference" is an empty object.
nlohmann::json referenceReport(const std::vector<TLVRefTrack>& tracks, const std::optional<TLVRefDiff>& diff,
                               const std::string& codec, float target);
