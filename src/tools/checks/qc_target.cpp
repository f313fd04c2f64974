/*
 * Turns a constant table of rows into target values, looking up the display name and note of each
 * row again on every call. byID() searches such a fresh list, so a lookup by id also costs the
 * text lookups of the whole table.
 */
#include "tools/checks/qc_target.h"

#include "core/localized_text.h"

namespace {

// The text of a key put together from the target's id.
std::string textOfKey(const std::string& key) {
  return talvenLocalized(QString::fromStdString(key)).toStdString();
}

struct Row {
  const char* id;
  double wantRate, minRate;
  int64_t minBits;
  float lufs, lufsTol, maxTruePeak;
  const char* codecID;
  double maxLead, maxTail;
  float minLRA;
  int64_t wantChannels;
};

// Every target accepts no float files, carries a hard maximum of 0 and wants a
// correlation of at least -0.2.
constexpr Row kRows[] = {
    {"streaming", 44100, 44100, 16, -14, 2, -1, "spotify_vh", 2, 2, 3, 2},
    {"apple", 0, 44100, 16, -16, 2, -1, "apple", 2, 2, 3, 2},
    {"club", 44100, 44100, 16, -8, 3, -0.5f, "", 1, 2, 0, 2},
    {"cd", 44100, 44100, 16, 0, 99, -0.3f, "", 0.5, 3, 0, 2},
    {"ebu", 48000, 48000, 24, -23, 0.5f, -1, "", 2, 2, 5, 2},
    {"atmos", 48000, 48000, 24, -18, 1, -1, "", 2, 2, 4, 0},
};

}  // namespace

std::vector<TLVQCTarget> TLVQCTarget::builtIn() {
  std::vector<TLVQCTarget> targets;
  for (const Row& row : kRows) {
    TLVQCTarget t;
    t.id = row.id;
    // Needs t.id to be set first: for "cd" the two keys are "qc_t_cd" and "qc_t_cd_note".
    t.name = textOfKey("qc_t_" + t.id);
    t.note = textOfKey("qc_t_" + t.id + "_note");
    t.wantRate = row.wantRate;
    t.minRate = row.minRate;
    t.minBits = row.minBits;
    t.allowFloat = false;
    t.lufs = row.lufs;
    t.lufsTol = row.lufsTol;
    t.lufsHardMax = 0;
    t.maxTruePeak = row.maxTruePeak;
    t.codecID = row.codecID;
    t.maxLeadSilence = row.maxLead;
    t.maxTailSilence = row.maxTail;
    t.minLRA = row.minLRA;
    t.minCorrelation = -0.2f;
    t.wantChannels = row.wantChannels;
    targets.push_back(std::move(t));
  }
  return targets;
}

TLVQCTarget TLVQCTarget::byID(const std::string& id) {
  // The list is a temporary that lives until the loop ends; a match is returned as a copy, so
  // nothing refers into it afterwards.
  for (TLVQCTarget& t : builtIn())
    if (t.id == id) return t;
  // The fallback is simply the first row, so "streaming" has to stay at the top of kRows. "CD"
  // ends here too, as the comparison is exact.
  return builtIn().front();
}
