/*
 * Walks the groups file by file, asks for a reason against moving each file not kept, and hands
 * those without one to the Trash; a refusal and a failed move end in the same count and log line.
 * The comparison decodes both files block by block and stops at the first difference. The report
 * is built from the records alone and touches no file.
 */
#include "tools/filetools/dupe_trash.h"

#include "analysis/tool_report.h"
#include "core/log.h"
#include "core/number_text.h"
#include "platform/audio_file.h"
#include "platform/folders.h"
#include "tools/filetools/dupe_scan.h"

#include <nlohmann/json.hpp>


#include <algorithm>
#include <cstring>

namespace {

constexpr int64_t kCompareBlockFrames = 65'536;

// One block of planar samples: channel c starts at float c × 65,536, so the second channel begins
// at 65,536. The pointers lead into this object's own buffer; a copy's pointers would still lead
// into the original's.
struct ComparePlanes {
  explicit ComparePlanes(size_t channels) : buffer(channels * size_t(kCompareBlockFrames)), pointers(channels) {
    for (size_t c = 0; c < channels; ++c) pointers[c] = buffer.data() + c * size_t(kCompareBlockFrames);
  }
  std::vector<float> buffer;
  std::vector<float*> pointers;
};

// Why a file may not go: empty when it may.
std::string refusal(const TLVDupeFile& file, const TLVDupeFile* keeper) {
  // The checks run from cheap to costly: file data is decoded only once size and time match the
  // scan. A file gone since then has no stamp and is refused too.
  if (!keeper) return "keine behaltene Datei in der Gruppe";
  const auto stamp = dupeFileStamp(file.url);
  if (!stamp || stamp->bytes != file.bytes || stamp->modified != file.modified) return "seit dem Scan veraendert";
  if (!sameDecodedAudio(keeper->url, file.url)) return "Audio weicht von der behaltenen Datei ab";
  return {};
}

}  // namespace

bool sameDecodedAudio(const std::string& first, const std::string& second) {
  const auto a = AudioFileReader::open(first);
  const auto b = AudioFileReader::open(second);
  if (!a || !b || a->channelCount() != b->channelCount() || a->length() != b->length() || a->channelCount() < 1)
    return false;
  const auto channels = size_t(a->channelCount());
  ComparePlanes left(channels), right(channels);
  int64_t total = 0;
  while (total < a->length()) {
    // The last block asks only for what is left, so any short read means failure: 100,000 frames
    // are read as 65,536 and then 34,464.
    const int64_t want = std::min(kCompareBlockFrames, a->length() - total);
    if (a->read(left.pointers.data(), want) != want || b->read(right.pointers.data(), want) != want) return false;
    // Bit patterns, as the hash sees them (-0 is not 0, a NaN equals itself).
    for (size_t c = 0; c < channels; ++c)
      if (std::memcmp(left.pointers[c], right.pointers[c], size_t(want) * sizeof(float)) != 0) return false;
    total += want;
  }
  return true;
}

TLVDupeTrashResult trashDuplicates(const std::vector<TLVDupeGroup>& groups) {
  TLVDupeTrashResult result;
  for (const TLVDupeGroup& group : groups) {
    // With several files marked as kept, the first one serves as the comparison for the whole
    // group.
    const auto kept = std::ranges::find_if(group.files, &TLVDupeFile::keep);
    const TLVDupeFile* keeper = kept == group.files.end() ? nullptr : &*kept;
    for (const TLVDupeFile& file : group.files) {
      if (file.keep) continue;
      std::string why = refusal(file, keeper);
      // The path's own bytes: a name that is no UTF-8 would not survive a QString.
      if (why.empty()) {
        if (platformfolders::moveToTrash(file.url, &why)) {
          ++result.moved;
          result.freedBytes += file.bytes;
          result.movedIDs.push_back(file.id);
          continue;
        }
      }
      ++result.failed;
      talvenLog(TALVENLogLevel::error, "Dupes: " + file.name + " nicht verschiebbar — " + why);
    }
  }
  // Whole megabytes, rounded down: 1,500,000 freed bytes are logged as 1 MB.
  talvenLog(TALVENLogLevel::info, "Dupes: " + std::to_string(result.moved) + " Dateien in den Papierkorb · " +
                                      std::to_string(result.freedBytes / 1'048'576) + " MB frei");
  return result;
}

nlohmann::json duplicatesReport(const std::vector<TLVDupeGroup>& groups, const std::vector<std::string>& roots) {
  nlohmann::json list = nlohmann::json::array();
  int64_t wasted = 0;
  for (const TLVDupeGroup& group : groups) {
    nlohmann::json files = nlohmann::json::array();
    for (const TLVDupeFile& file : group.files)
      files.push_back({{"path", file.url}, {"name", file.name}, {"bytes", file.bytes}, {"keep", file.keep}});
    // Counted by size, whatever the keep marks say: two files of 5,000 bytes waste 5,000 even if
    // both are kept.
    wasted += wastedBytes(group);
    list.push_back({{"audio_hash", group.audioHash},
                    {"count", group.files.size()},
                    {"seconds", numberAsShown(group.seconds, "%.2f")},
                    {"wasted_bytes", wastedBytes(group)},
                    {"files", std::move(files)}});
  }
  return {{"tool", toolReportTitle("Duplicate Finder")},
          {"created", toolReportCreated()},
          {"roots", roots},
          {"group_count", groups.size()},
          {"wasted_bytes", wasted},
          {"groups", std::move(list)}};
}
