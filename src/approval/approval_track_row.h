#pragma once
// One row of the approval pane's track table: the label field (170, edited in
// place), the file name cut in the middle, the size, the status symbol (the
// job's error in "fail" with the error as tooltip, uploaded in "ok", else
// waiting) and the remove button. Children are named "label", "file", "size",
// "status" and "remove". Built for the row as it stands; the pane builds the
// rows anew when they come or go. Main thread only.
#include "approval/approval_records.h"

class ApprovalModel;
class QWidget;

// The table's column widths (0: the free width), their alignments and the header keys.
struct ApprovalColumn {
  const char* key;  // empty: no title
  int width;
  Qt::Alignment alignment;
};
inline constexpr ApprovalColumn approvalColumns[] = {{"ap_col_label", 170, Qt::AlignLeft | Qt::AlignVCenter},
                                                     {"ap_col_file", 0, Qt::AlignLeft | Qt::AlignVCenter},
                                                     {"ap_col_size", 80, Qt::AlignRight | Qt::AlignVCenter},
                                                     {"", 26, Qt::AlignCenter}};
inline constexpr int kApprovalRemoveWidth = 24;
inline constexpr int kApprovalCellInset = 3;

QWidget* approvalTrackRow(const TLVApprovalTrack& track, ApprovalModel& model, QWidget* parent = nullptr);
