#pragma once
// The stem doctor pane's rules, apart from its widgets: the file extensions it
// gathers, the order and counts of findings, the verdict, a file's row
// severity, which files want an aligned copy, the expected rate and depth a
// scan compares against when a picker says automatic, and the texts of the
// file table's cells. Plain functions over the engine's records; any thread.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/doc_file.h"

// The extensions gathered from drops and the open panel, compared lower-cased.
inline constexpr std::array<std::string_view, 9> stemDocAudioExtensions{"wav",  "wave", "aif", "aiff", "aifc",
                                                                        "caf",  "flac", "bwf", "rf64"};

// "fail" 0, "warn" 1, "ok" 2, any other text 3.
int severityRank(std::string_view severity);
// The findings by rank, then by file name in code-point order (the set's own,
// with no file, first within a rank); equals keep the scan's order.
std::vector<TLVDocFinding> sortedFindings(const std::vector<TLVDocFinding>& findings);

struct StemDocCounts {
  int fail = 0;
  int warn = 0;
};
StemDocCounts countFindings(const std::vector<TLVDocFinding>& findings);
// "fail" with any failure, else "warn" with any warning, else "ok".
std::string stemDocVerdict(const StemDocCounts& counts);
// The worst severity among the findings about this file; the set's findings
// never count; a severity other than "fail" and "warn" reads as "ok".
std::string fileSeverity(const std::vector<TLVDocFinding>& findings, const std::string& name);

// A file other than the reference that lies more than 2 samples off or is flipped.
bool needsAligning(const TLVDocFile& file);
// True when any file needs aligning.
bool needsAlignment(const std::vector<TLVDocFile>& files);
// The files that need aligning, in order.
std::vector<TLVDocFile> alignmentCandidates(const std::vector<TLVDocFile>& files);

// The picker's value unless it is 0 (automatic): then the most frequent whole
// rate above 0 among the files (on a tie the one met first); 0 when none has a rate.
double effectiveExpectRate(const std::vector<TLVDocFile>& files, double expectRate);
// Likewise for the depth, counted over integer files with a depth above 0 only.
int effectiveExpectBits(const std::vector<TLVDocFile>& files, int expectBits);

// The file table's cells as shown: "48000" or "—"; "32f", "—" or "24"; a level
// "%.1f" above its floor, else "—".
std::string stemDocRateCell(const TLVDocFile& file);
std::string stemDocBitsCell(const TLVDocFile& file);
std::string stemDocLevelCell(float value, float floor);

// The offset cell: the reference, aligned within ±2 samples, or the offset
// "%+d · %+.2f ms" (milliseconds at the file's rate; 0 without a rate).
struct StemDocOffsetCell {
  enum class Kind { reference, aligned, offset } kind;
  std::string text;  // the offset's text; empty for the other two kinds
};
StemDocOffsetCell stemDocOffsetCell(const TLVDocFile& file);
