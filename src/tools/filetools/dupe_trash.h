#pragma once
// What the duplicate finder does with its groups: moves every file not kept to
// the Trash, each only after it is found unchanged since the scan and sample
// for sample equal to its group's kept file; and builds the tool's report.
// Synchronous; trashDuplicates runs off the main thread. No state.
#include "tools/filetools/dupe_records.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <vector>

struct TLVDupeTrashResult {
  int64_t moved = 0;
  int64_t failed = 0;  // not moved: changed, unequal to the kept file, or refused by the Trash
  int64_t freedBytes = 0;
  std::vector<std::string> movedIDs;  // the ids of the files moved
};

// Whether two files decode to the same channel count, length and sample bit
// patterns (their rates aside). False when either cannot be read whole.
bool sameDecodedAudio(const std::string& first, const std::string& second);

// Moves the files whose keep is false to the Trash (directly, wherever they
// lie), group by group, file by file; the records are not changed. A group
// without a kept file has nothing to be compared with: its files stay, failed.
TLVDupeTrashResult trashDuplicates(const std::vector<TLVDupeGroup>& groups);

// The report of the groups as they stand and the roots scanned.
nlohmann::json duplicatesReport(const std::vector<TLVDupeGroup>& groups, const std::vector<std::string>& roots);
