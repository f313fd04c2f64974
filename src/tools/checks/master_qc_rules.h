#pragma once
// The texts of the master QC pane that come from a target, a result or a
// batch: the target's one-line summary, a file's format, the overall verdict
// and the numbers of a result row. Looked up in the language current at the
// call. Main thread (the language lookup).
#include "tools/checks/qc_result.h"
#include "tools/checks/qc_target.h"

#include <QString>

// Its parts, each only when it applies, joined by "  ·  ": the lowest rate
// ("≥ 44100 Hz"), the lowest bit depth ("≥ 16 bit"), the loudness window
// ("-14 ± 2 LUFS", left out at a tolerance of 90 or more), the true-peak
// ceiling ("≤ -1.0 dBTP", always) and "qc_via" with the name of the codec
// preset the target names (left out when no preset has that id).
QString qcTargetSummary(const TLVQCTarget& target);

// "<rate> · <bits>b · <channels>ch", or "32f" for a float file: "48000 · 24b · 2ch".
QString qcFormatText(const TLVQCResult& result);
QString qcLoudnessText(float lufs);      // "-14.0 LUFS"
QString qcTruePeakText(float truePeak);  // "-1.20 dBTP"

// "qc_v_fail" with the failing checks, else "qc_v_warn" with the warnings, else "qc_v_ok".
QString qcVerdictText(const TLVQCBatchCounts& counts);
