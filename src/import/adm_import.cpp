/*
 * Turns the elements of an ADM scene into import rows in two stages. First planBed and planObject
 * fill a Plan with row outlines and matching split targets, without touching the audio; then one
 * split cuts all the files, and only when it succeeds are the outlines made into finished rows.
 * The set of used file names is shared by all elements, so equal names in different beds or
 * objects are seen.
 */
#include "import/adm_import.h"

#include "core/log.h"
#include "formats/adm/adm_bwf_reader.h"
#include "import/adm_category.h"
#include "import/split_target.h"
#include "import/unique_track_file.h"
#include "project/ids.h"

#include <set>

namespace {

// One planned row before the audio is cut.
struct Skel {
  std::string name;
  std::string url;
  float x = 0, y = 0, z = 0;
  std::string kind;
  std::vector<TALVENNeutralKey> trajectory;
};

struct Plan {
  std::vector<Skel> rows;
  std::vector<TALVENSplitTarget> targets;  // one per row, same order
};

void planBed(const TALVENNeutralElement& bed, const std::string& folder, std::set<std::string>& used, Plan& plan) {
  const std::vector<int>& channels = bed.audio.channels;
  for (size_t j = 0; j < channels.size(); ++j) {
    Skel row;
    // Labels can be fewer than channels: a channel with source number 3 and no label is named
    // "ch3". Without a bed position it stays at 0, 0, 0.
    row.name = j < bed.speakerLabels.size() ? bed.speakerLabels[j] : "ch" + std::to_string(channels[j]);
    if (j < bed.bedPositions.size()) {
      const TALVENNeutralKey& at = bed.bedPositions[j];
      row.x = at.x, row.y = at.y, row.z = at.z;
    }
    row.url = uniqueTrackFileURL(row.name, used, folder);
    row.kind = "bed";
    // The target copies the URL, so it is added before the row is moved away.
    plan.targets.push_back({row.url, {channels[j]}});
    plan.rows.push_back(std::move(row));
  }
}

void planObject(const TALVENNeutralElement& object, const std::string& folder, std::set<std::string>& used,
                Plan& plan) {
  // Such an object has no audio to cut; failing the split for it would lose the whole import.
  if (object.audio.channels.empty()) {
    talvenLog(TALVENLogLevel::warning, "AIW: Objekt " + object.name + " ohne Kanäle übersprungen");
    return;
  }
  Skel row;
  row.name = object.name;
  // The row stands where its movement begins; an object without keys stays at 0, 0, 0.
  if (!object.trajectory.empty()) {
    const TALVENNeutralKey& first = object.trajectory.front();
    row.x = first.x, row.y = first.y, row.z = first.z;
  }
  row.url = uniqueTrackFileURL(row.name, used, folder);
  row.kind = "object";
  row.trajectory = object.trajectory;
  // All channels of the object go into a single target, so it gets one file and one row.
  plan.targets.push_back({row.url, object.audio.channels});
  plan.rows.push_back(std::move(row));
}

}  // namespace

void prepareADMImportRows(const std::string& source, const std::string& tracksFolder,
                          const std::function<void(double fraction)>& progress,
                          const std::function<void(std::vector<TLVADMClass> rows)>& completion) {
  const std::optional<TALVENNeutralScene> scene = readADMBWF(source);
  if (!scene) {
    talvenLog(TALVENLogLevel::error, "AIW: ADM nicht lesbar");
    completion({});
    return;
  }
  Plan plan;
  std::set<std::string> used;
  for (const TALVENNeutralElement& element : scene->elements) {
    if (element.kind == "bed")
      planBed(element, tracksFolder, used, plan);
    else
      planObject(element, tracksFolder, used, plan);
  }
  if (!splitToMonoFiles(source, plan.targets, progress, kImportSampleRate_hz)) {
    completion({});
    return;
  }
  std::vector<TLVADMClass> rows;
  rows.reserve(plan.rows.size());
  for (Skel& skel : plan.rows) {
    TLVADMClass row;
    row.id = newImportRowID();
    // Reads name and kind, so it has to run before both are moved out of the outline.
    row.category = admCategoryForName(skel.name, skel.kind);
    row.name = std::move(skel.name);
    row.url = std::move(skel.url);
    row.x = skel.x, row.y = skel.y, row.z = skel.z;
    row.trajectory = std::move(skel.trajectory);
    row.kind = std::move(skel.kind);
    rows.push_back(std::move(row));
  }
  talvenLog(TALVENLogLevel::info, "AIW prepared: " + std::to_string(rows.size()) + " rows");
  completion(std::move(rows));
}
