#pragma once
// The JSON form of a stem's measured features: an object with the twelve keys
// "activity", "rmsDB", "peakDB", "crestDB", "centroidHz", "onsetRate", "width",
// "relLoud", "sampleRate", "bitDepth", "channels", "durationSec" in this order.
// Any thread.
#include "project/stem_features.h"

#include <nlohmann/json.hpp>

#include <optional>

nlohmann::ordered_json encodeStemFeatures(const TLVStemFeatures& features);
// Every key is required: numbers that fit their field, whole numbers for
// "bitDepth" and "channels"; anything else gives none.
std::optional<TLVStemFeatures> decodeStemFeatures(const nlohmann::json& value);
