/*
 * Counts a file's checks by severity word and turns the counts into a verdict in which a single
 * fail outweighs any number of warns. Files and batches go through the same two helpers.
 */
#include "tools/checks/qc_result.h"

#include <algorithm>

namespace {

int64_t countOf(const std::vector<TLVQCCheck>& checks, const char* severity) {
  return std::ranges::count_if(checks, [severity](const TLVQCCheck& c) { return c.severity == severity; });
}

std::string verdictOf(int64_t fails, int64_t warns) { return fails > 0 ? kQCFail : warns > 0 ? kQCWarn : kQCOk; }

}  // namespace

int64_t TLVQCResult::failCount() const { return countOf(checks, kQCFail); }

int64_t TLVQCResult::warnCount() const { return countOf(checks, kQCWarn); }

// An error decides alone: a file with an error and no checks is "fail" although its failCount() is
// 0.
std::string TLVQCResult::verdict() const { return err.empty() ? verdictOf(failCount(), warnCount()) : kQCFail; }

std::string TLVQCBatchCounts::verdict() const { return verdictOf(fails, warns); }

TLVQCBatchCounts qcBatchCounts(const std::vector<TLVQCResult>& results, const std::vector<TLVQCCheck>& release) {
  TLVQCBatchCounts counts{countOf(release, kQCFail), countOf(release, kQCWarn)};
  for (const TLVQCResult& r : results) {
    counts.fails += r.failCount();
    counts.warns += r.warnCount();
  }
  return counts;
}
