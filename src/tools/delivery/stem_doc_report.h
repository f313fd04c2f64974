#pragma once
// The stem doctor's JSON report ("talven_stemdoc.json"): the expectations, the
// counts and verdict of all findings, one object of 25 keys per file and every
// finding that is not "ok". Measured values carry a fixed count of decimals.
// Built here, written by writeToolReport. Any thread.
#include <nlohmann/json.hpp>
#include <vector>

#include "analysis/doc_file.h"

nlohmann::json stemDocReport(const std::vector<TLVDocFile>& files, const std::vector<TLVDocFinding>& findings,
                             int expectBits, double expectRate);

// The report's default file name.
inline constexpr const char* kStemDocReportName = "talven_stemdoc.json";
