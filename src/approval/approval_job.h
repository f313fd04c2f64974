#pragma once
// One approval job: each listed version encoded to its review copy, uploaded
// with the metadata, and the answers merged into one link, access code and
// expiry; with downloads allowed each source goes too (a WAV with INFO tags).
// Runs on a job thread and blocks on each request; reports progress through
// the callback on that thread and reads the shared cancel flag before each row.
#include "approval/approval_records.h"
#include "approval/approval_service.h"
#include "app/tool_jobs.h"

#include <utility>
#include <vector>

// The bit rate of the review copies, in kbit/s.
inline constexpr int kApprovalStreamKbps = 256;
// The prefix of a job's temporary folder in the temporary base.
inline constexpr char kApprovalFolderPrefix[] = "talven_ap_";

// The result and the rows as the job left them (errors, uploads, encoded sizes).
std::pair<TLVApprovalResult, std::vector<TLVApprovalTrack>> runApprovalJob(
    std::vector<TLVApprovalTrack> tracks, const QString& title, const QString& note, int days, bool wantCode,
    const TLVApprovalMeta& meta, const ToolProgress& progress, const TLVApprovalService& service);
