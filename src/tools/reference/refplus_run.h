#pragma once
// One run of the reference-plus comparison: reads the own mix and the
// reference whole, checks the fold-down of a multichannel own mix, cuts both
// into segments (a multichannel file on its stereo fold), pairs them and
// collects the findings. Blocking, on the caller's background thread; never
// throws: a file that cannot be read (or would not fit in memory) comes back as
// `err` with what was done before it.
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/reference/refplus_fold.h"
#include "tools/reference/refplus_segments.h"

struct TLVRefPlusResult {
  std::vector<TLVRefSegment> mine;  // own segments, in time order
  std::vector<TLVRefSegment> refs;  // reference segments, in time order
  std::map<int64_t, int64_t> match; // own segment index → reference segment index
  std::vector<TLVRefNote> notes;    // band findings, the flat finding, then the fold findings
  std::optional<TLVRefFold> fold;   // only for an own mix of 3 or more channels
  std::string mineName;             // file names without extension
  std::string refName;
  double mineSeconds = 0;           // whole frames / rate
  int64_t channels = 2;             // of the own mix as read
  double rate = 48000;              // of the own mix, Hz
  std::string err;                  // the localised failure; empty when the run succeeded
};

// Called with a localised step text or a file name and the fraction done (0 to
// 1), on the run's thread.
using TLVRefPlusProgress = std::function<void(const QString& text, double fraction)>;

TLVRefPlusResult runReferencePlus(const std::string& minePath, const std::string& refPath,
                                  const TLVRefPlusProgress& progress = {});
