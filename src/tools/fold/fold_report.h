#pragma once
// The JSON report of a fold run ("talven_fold.json"): the levels before and after,
// the bass and limiter figures, the setup and the run's error. Measured values
// carry two decimals (the correlation three), settings their float values as
// they are. Built here, written by writeToolReport. Any thread.
#include <nlohmann/json.hpp>
#include <string>

#include "tools/fold/fold_result.h"
#include "tools/fold/fold_setup.h"

nlohmann::json foldReport(const TLVFoldResult& result, const TLVFoldSetup& setup, const std::string& fileName);
