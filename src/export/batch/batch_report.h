#pragma once
// The report of a batch run: its rows as one JSON object ("tool", "total",
// "ok", "failed" and the rows under "results"), pretty-printed with the keys
// of every object sorted, the seconds of each row cut to whole seconds. The
// tool name is the report's own ("talven Studio") and it carries no creation
// time, unlike the other tools' reports. Any thread but saveBatchReport's.
#include "export/batch/batch_run.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

// The UTF-8 JSON text, ending with a line break; none when it cannot be encoded.
std::optional<std::string> buildBatchReport(const std::vector<TALVENBatchResult>& rows);

// Writes the report to path in one piece (an older file stays whole when the
// write fails). Logs "Batch-Report → " and the file name after a good write, an
// error line otherwise; true when written. Any thread.
bool writeBatchReport(const std::vector<TALVENBatchResult>& rows, const QString& path);

// The report button: a save panel offering "talven_batch.json" (JSON only),
// then writeBatchReport; nothing when the panel is cancelled. Main thread.
void saveBatchReport(const std::vector<TALVENBatchResult>& rows);
