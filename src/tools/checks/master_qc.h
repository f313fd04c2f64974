#pragma once
// The master QC run: each file is probed, measured in one pass, read whole for
// loudness, true peak, level range and correlation, sent through the target's
// streaming codec when it names one, and judged; then the files are judged
// together as one release. Synchronous on the caller's background thread, which
// also receives the progress; never throws: a file that cannot be measured
// comes back with `err` set and the batch goes on.
#include <string>
#include <utility>
#include <vector>

#include "tools/checks/qc_result.h"
#include "tools/checks/qc_target.h"
#include "app/tool_jobs.h"

// One file against the target. Progress: the probe at 0.1, the loudness at 0.35,
// the codec at 0.7 (only when it runs), the judging at 0.95 and ("", 1.0) at
// the end of a file that was measured.
TLVQCResult checkQCFile(const std::string& path, const TLVQCTarget& target, const ToolProgress& progress = {});

struct TLVMasterQCRun {
  std::vector<TLVQCResult> results;  // one per file, in input order
  std::vector<TLVQCCheck> release;
};

// Every file against the target of that id ("streaming" for an unknown id).
// A file's progress (text, f) arrives as ("<file name> · text", (i + f) / N);
// the last call is ("", 1.0).
TLVMasterQCRun runMasterQC(const std::vector<std::string>& paths, const std::string& targetID,
                           const ToolProgress& progress = {});
