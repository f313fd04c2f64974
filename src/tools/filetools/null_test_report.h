#pragma once
// The null test's verdict and its JSON report. Pure; any thread.
#include "tools/filetools/null_test.h"

#include <string>

#include <nlohmann/json_fwd.hpp>

// "ok", "warn" or "fail": a failed run fails, a complete null is "ok",
// otherwise the depth (A's level over the residual's) decides: above 90 dB
// "ok", above 40 dB "warn".
std::string nullTestVerdict(const TLVNullResult& result);
// A's level over the residual's, dB.
float nullTestDepthDB(const TLVNullResult& result);

// The report of a result (18 keys), with the names of A and B (empty for a file not set).
nlohmann::json nullTestReport(const TLVNullResult& result, const std::string& nameA, const std::string& nameB);
