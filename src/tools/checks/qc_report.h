#pragma once
// The JSON report of a master QC run ("talven_masterqc.json"): the target and
// its requirements, the batch's counts and verdict, one object per file and the
// release's issues. Measured values are rounded (halves away from zero), the
// target's float values widened as they are. Built here, written by
// writeToolReport. Any thread.
#include <nlohmann/json.hpp>
#include <vector>

#include "tools/checks/qc_result.h"
#include "tools/checks/qc_target.h"

nlohmann::json masterQCReport(const std::vector<TLVQCResult>& results, const std::vector<TLVQCCheck>& release,
                              const TLVQCTarget& target);

// One object per check that is not "ok", in order: code, severity, check,
// measured, required, hint.
nlohmann::json qcIssues(const std::vector<TLVQCCheck>& checks);
