/*
 * Pairs own segments with reference segments and writes notes on where they differ. matchSegments
 * gives the pairing, which structureNotes takes back as a map to compare the band levels of each
 * pair. At most one note per own segment comes out, in segment order, followed by one on the whole
 * structure if the mix has fewer distinct states than the reference.
 */
#include "tools/reference/refplus_notes.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>

#include "core/localized_text.h"
#include "core/shared_routines.h"
#include "tools/reference/ref_compare.h"

namespace {

// A step in state outweighs both flags together: a reference of equal rank with bass and drums
// both differing scores 6 and beats one a rank away with matching flags, which scores 10.
constexpr int kStateStepScore = 10, kBassFlagScore = 3, kDrumsFlagScore = 3;
// A deviation of 2.5 dB is already noted, as "ok"; from 5 dB the note is a "warn".
constexpr float kBandFindingDB = 2.5f, kNoteBandWarnDB = 5;
constexpr size_t kFlatMinReferenceStates = 3;

int pairingScore(const TLVRefSegment& a, const TLVRefSegment& b) {
  return std::abs(stateRank(a.state) - stateRank(b.state)) * kStateStepScore +
         (a.hasBass != b.hasBass ? kBassFlagScore : 0) + (a.hasDrums != b.hasDrums ? kDrumsFlagScore : 0);
}

QString key(const std::string& text) { return QString::fromStdString(text); }

QString timeText(double seconds) { return QString::fromStdString(formatMinutesSeconds(seconds)); }

bool anyMeasured(const std::vector<float>& bands) {
  for (const float b : bands)
    if (b > kStructureMeanFloorDB) return true;
  return false;
}

struct Deviation {
  size_t band;
  float db;
};

// The band that departs most once the overall level difference is taken out;
// ties keep the lower band. None when either side has no measured band.
std::optional<Deviation> largestDeviation(const TLVRefSegment& a, const TLVRefSegment& b) {
  if (!anyMeasured(a.bands) || !anyMeasured(b.bands)) return std::nullopt;
  // Removes plain loudness from the comparison. With means of -20 and -23 the offset is 3, so a
  // band at -14 against -23 differs by 9 but deviates by only 6.
  const float offset = meanBandLevel(a.bands) - meanBandLevel(b.bands);
  std::optional<Deviation> largest;
  // Only a's size is checked, so both segments need equally many bands; structureNotes skips pairs
  // where they differ. The second bound keeps k valid for the name lookup in bandNote.
  for (size_t k = 0; k < a.bands.size() && k < structureBands.size(); ++k) {
    // A band at or below the floor on either side counts as unmeasured and would otherwise show up
    // as a huge deviation.
    if (a.bands[k] <= kStructureMeanFloorDB || b.bands[k] <= kStructureMeanFloorDB) continue;
    const float deviation = (a.bands[k] - b.bands[k]) - offset;
    if (std::fabs(deviation) > (largest ? std::fabs(largest->db) : 0.0f)) largest = Deviation{k, deviation};
  }
  return largest;
}

TLVRefNote bandNote(const TLVRefSegment& a, int64_t index, const Deviation& d) {
  const std::string band = structureBands[d.band].name;
  const float size = std::fabs(d.db);
  TLVRefNote note;
  note.severity = size < kNoteBandWarnDB ? "ok" : "warn";
  note.segment = index;
  note.start = a.start;
  note.end = a.end;
  note.headline = talvenLocalizedFormat(key("rp_h_" + a.state), {timeText(a.start), timeText(a.end)}).toStdString();
  note.body = talvenLocalizedFormat(d.db > 0 ? QStringLiteral("rp_b_more") : QStringLiteral("rp_b_less"),
                                    {double(size), talvenLocalized(key("rp_band_" + band))})
                  .toStdString();
  note.suggestion = bandSuggestion(band, d.db);
  return note;
}

// States that share a rank count once, however many segments have them.
std::set<int> distinctRanks(const std::vector<TLVRefSegment>& segments) {
  std::set<int> ranks;
  for (const TLVRefSegment& s : segments) ranks.insert(stateRank(s.state));
  return ranks;
}

}  // namespace

// Every own segment gets the reference with the lowest score, the earliest on a tie. Several may
// share one reference, and some references may stay unused. Without references the map is empty.
std::map<int64_t, int64_t> matchSegments(const std::vector<TLVRefSegment>& mine,
                                         const std::vector<TLVRefSegment>& refs) {
  std::map<int64_t, int64_t> match;
  if (refs.empty()) return match;
  for (size_t i = 0; i < mine.size(); ++i) {
    size_t best = 0;
    int bestScore = pairingScore(mine[i], refs[0]);
    for (size_t j = 1; j < refs.size(); ++j)
      if (const int score = pairingScore(mine[i], refs[j]); score < bestScore) {
        best = j;
        bestScore = score;
      }
    match[int64_t(i)] = int64_t(best);
  }
  return match;
}

std::vector<TLVRefNote> structureNotes(const std::vector<TLVRefSegment>& mine, const std::vector<TLVRefSegment>& refs,
                                       const std::map<int64_t, int64_t>& match) {
  std::vector<TLVRefNote> notes;
  for (size_t i = 0; i < mine.size(); ++i) {
    const auto paired = match.find(int64_t(i));
    // The map comes from the caller, so a missing or out-of-range partner is skipped rather than
    // used as an index.
    if (paired == match.end() || paired->second < 0 || size_t(paired->second) >= refs.size()) continue;
    const TLVRefSegment& a = mine[i];
    const TLVRefSegment& b = refs[size_t(paired->second)];
    if (a.bands.size() != b.bands.size()) continue;
    const std::optional<Deviation> largest = largestDeviation(a, b);
    if (largest && std::fabs(largest->db) >= kBandFindingDB) notes.push_back(bandNote(a, int64_t(i), *largest));
  }

  const size_t own = distinctRanks(mine).size(), theirs = distinctRanks(refs).size();
  // A reference with only two states is too plain to judge by: 2 own against 3 gives the note, 1
  // against 2 does not.
  if (own < theirs && theirs >= kFlatMinReferenceStates) {
    TLVRefNote flat;
    flat.severity = "warn";
    flat.headline = talvenLocalized(QStringLiteral("rp_h_flat")).toStdString();
    flat.body = talvenLocalizedFormat(QStringLiteral("rp_b_flat"), {qlonglong(own), qlonglong(theirs)}).toStdString();
    flat.suggestion = talvenLocalized(QStringLiteral("rp_s_flat")).toStdString();
    notes.push_back(flat);
  }
  return notes;
}

std::string bandSuggestion(const std::string& band, float deviation) {
  const QString bandKey = key((deviation > 0 ? "rp_s_cut_" : "rp_s_boost_") + band);
  const QString text = talvenLocalized(bandKey);
  // Getting the key itself back means there is no text for this band, so the general suggestion
  // with the size of the deviation is used.
  if (text != bandKey) return text.toStdString();
  return talvenLocalizedFormat(QStringLiteral("rp_s_generic"), {double(std::fabs(deviation))}).toStdString();
}
