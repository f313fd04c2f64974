#pragma once
// The JSON report of an upmix run: tool, time, file, layout, model and its
// settings, the measured levels (2 decimals) and shares (1 decimal), rounded
// halves away from zero, and the error text. Any thread.
#include <nlohmann/json.hpp>

#include <string>

#include "lift/upmix_model.h"

nlohmann::json upmixReport(const TLVUpmixResult& result, const TLVUpmixModel& model, const std::string& fileName);
