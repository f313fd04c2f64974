/*
 * Derives what the pane shows and offers from the file and finding records, in plain passes that
 * change none of them. The verdict of a scan and the mark of a single file take the same route: a
 * tally in StemDocCounts, which stemDocVerdict turns into a word. One predicate, needsAligning,
 * stands behind both the yes-or-no answer and the list of candidates, so these agree, and it
 * shares its tolerance with the offset cell.
 */
#include "tools/delivery/stem_doc_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "core/number_text.h"

namespace {

constexpr int64_t kAlignedWithin = 2;  // samples either way that count as aligned

// The value met most often, the first met winning a tie; 0 for none.
template <class Value>
Value mostFrequent(const std::vector<Value>& values) {
  std::vector<std::pair<Value, int>> counts;  // in the order first met
  for (const Value value : values) {
    auto it = std::find_if(counts.begin(), counts.end(), [value](const auto& c) { return c.first == value; });
    if (it == counts.end())
      counts.emplace_back(value, 1);
    else
      ++it->second;
  }
  Value best{};
  int most = 0;
  // The comparison is strict, so an equal count met later doesn't replace the earlier one: 48000,
  // 44100, 44100, 48000 counts two of each and gives 48000.
  for (const auto& [value, count] : counts)
    if (count > most) {
      best = value;
      most = count;
    }
  return best;
}

}  // namespace

int severityRank(std::string_view severity) {
  if (severity == "fail") return 0;
  if (severity == "warn") return 1;
  if (severity == "ok") return 2;
  return 3;
}

std::vector<TLVDocFinding> sortedFindings(const std::vector<TLVDocFinding>& findings) {
  std::vector<TLVDocFinding> sorted = findings;
  // std::string compares bytes, which for UTF-8 is code-point order.
  std::stable_sort(sorted.begin(), sorted.end(), [](const TLVDocFinding& a, const TLVDocFinding& b) {
    // Names are compared only within one rank, so a failure in "z.wav" comes before a warning in
    // "a.wav".
    const int ra = severityRank(a.severity), rb = severityRank(b.severity);
    return ra != rb ? ra < rb : a.file < b.file;
  });
  return sorted;
}

StemDocCounts countFindings(const std::vector<TLVDocFinding>& findings) {
  StemDocCounts counts;
  for (const TLVDocFinding& f : findings) {
    if (f.severity == "fail") ++counts.fail;
    if (f.severity == "warn") ++counts.warn;
  }
  return counts;
}

std::string stemDocVerdict(const StemDocCounts& counts) {
  if (counts.fail > 0) return "fail";
  if (counts.warn > 0) return "warn";
  return "ok";
}

std::string fileSeverity(const std::vector<TLVDocFinding>& findings, const std::string& name) {
  StemDocCounts counts;
  for (const TLVDocFinding& f : findings)
    if (!f.file.empty() && f.file == name) {
      if (f.severity == "fail") ++counts.fail;
      if (f.severity == "warn") ++counts.warn;
    }
  return stemDocVerdict(counts);
}

bool needsAligning(const TLVDocFile& file) {
  // The absolute value treats early and late files alike: an offset of 2 or -2 passes as aligned,
  // 3 or -3 does not. A flipped file qualifies even at offset 0.
  return !file.isReference && (std::llabs(file.offsetSamples) > kAlignedWithin || file.polarityFlip);
}

bool needsAlignment(const std::vector<TLVDocFile>& files) {
  return std::any_of(files.begin(), files.end(), needsAligning);
}

std::vector<TLVDocFile> alignmentCandidates(const std::vector<TLVDocFile>& files) {
  std::vector<TLVDocFile> candidates;
  std::copy_if(files.begin(), files.end(), std::back_inserter(candidates), needsAligning);
  return candidates;
}

double effectiveExpectRate(const std::vector<TLVDocFile>& files, double expectRate) {
  if (expectRate != 0) return expectRate;
  std::vector<int64_t> rates;
  // Rates are cut to whole numbers before counting, so tiny fractions don't split one rate into
  // several entries.
  for (const TLVDocFile& f : files)
    if (f.rate > 0) rates.push_back(static_cast<int64_t>(f.rate));
  return static_cast<double>(mostFrequent(rates));
}

int effectiveExpectBits(const std::vector<TLVDocFile>& files, int expectBits) {
  if (expectBits != 0) return expectBits;
  std::vector<int> depths;
  for (const TLVDocFile& f : files)
    if (!f.isFloat && f.bits > 0) depths.push_back(f.bits);
  return mostFrequent(depths);
}

std::string stemDocRateCell(const TLVDocFile& file) {
  return file.rate > 0 ? std::to_string(static_cast<int64_t>(file.rate)) : "\u2014";
}

std::string stemDocBitsCell(const TLVDocFile& file) {
  if (file.isFloat) return "32f";
  return file.bits < 1 ? "\u2014" : std::to_string(file.bits);
}

std::string stemDocLevelCell(float value, float floor) {
  // A NaN fails this comparison too, so an undefined level shows the dash and never reaches the
  // formatting.
  return value > floor ? formatC("%.1f", static_cast<double>(value)) : "\u2014";
}

StemDocOffsetCell stemDocOffsetCell(const TLVDocFile& file) {
  if (file.isReference) return {StemDocOffsetCell::Kind::reference, {}};
  // Polarity plays no part here, so a flipped file within the tolerance reads as aligned while
  // needsAligning still picks it.
  if (std::llabs(file.offsetSamples) <= kAlignedWithin) return {StemDocOffsetCell::Kind::aligned, {}};
  // 441 samples at 44100 are 10 ms, shown as "+441 · +10.00 ms". The cast to long long below
  // matches %lld on platforms where int64_t is a plain long.
  const double ms = file.rate > 0 ? static_cast<double>(file.offsetSamples) / file.rate * 1000.0 : 0.0;
  return {StemDocOffsetCell::Kind::offset,
          formatC("%+lld \u00b7 %+.2f ms", static_cast<long long>(file.offsetSamples), ms)};
}
