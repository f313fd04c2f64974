#pragma once
// The judging of the master QC: a measured file against a delivery target, and
// the measured files of a batch against each other as one release. Labels,
// hints and value texts are looked up and formatted (C locale) at the call.
// Pure apart from the language lookup; any thread.
#include <vector>

#include "tools/checks/qc_result.h"
#include "tools/checks/qc_target.h"

// The file's checks in their fixed order; a check whose condition does not hold
// is left out, and "rate", "bits", "tp", "tp_codec", "lufs" and "lra" are listed
// as "ok" when they pass.
std::vector<TLVQCCheck> qcFileChecks(const TLVQCResult& result, const TLVQCTarget& target);

// Loudness spread, sample rates and integer bit depths across the files that
// were measured (no error, loudness above -70); only the checks that fire, and
// none with fewer than two such files.
std::vector<TLVQCCheck> qcReleaseChecks(const std::vector<TLVQCResult>& results);
