/*
 * Builds a second, detached project from the open one, changes the volumes there and lets it write
 * the package. The open project's documents are taken first; its track files and cover are then
 * placed in the detached project's folder, and only after that are the documents restored into it.
 * Each failure is logged and ends the work before a package is written.
 */
#include "lift/scaled_package.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "core/log.h"
#include "core/package_file.h"
#include "core/slots.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "project/project_documents.h"
#include "project/project_spatial.h"
#include "tlvd/cover_image.h"

namespace fs = std::filesystem;

namespace {

// A hard link shares its data with the project's own file, so nothing may write into the linked
// file in place. The copy is the fallback, for instance when the two folders lie on different file
// systems.
bool linkOrCopy(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::create_hard_link(from, to, error);
  if (!error) return true;
  error.clear();
  return fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
}

// The user's project files as a write would make them: a view that changes the
// tracks for a while (a search filter) takes that back before and puts it back after.
std::optional<EditProjectDocuments> currentDocuments(const EditProject& project) {
  onBeforeProjectWrite();
  // The destructor runs on every return below, the early ones included.
  struct PutBack {
    ~PutBack() { onAfterProjectWrite(); }
  } putBack;
  const std::optional<std::string> spatial = project.spatialText(SpatialForm::project);
  if (!spatial) return std::nullopt;
  // Parsing is told not to throw: bad text gives a discarded value, which is no object and is
  // turned away below.
  EditProjectDocuments documents{project.buildManifest(), nlohmann::json::parse(*spatial, nullptr, false)};
  if (!documents.spatial.is_object()) return std::nullopt;
  return documents;
}

}  // namespace

bool writeScaledPackageCopy(const EditProject& project, const QString& target, float volumeFactor) {
  const std::optional<EditProjectDocuments> documents = currentDocuments(project);
  if (!documents) {
    talvenLog(TALVENLogLevel::error, "Lift: Projektdateien für " + target.toStdString() + " nicht lesbar");
    return false;
  }

  EditProject copy(makeDetachedEditContext());
  const std::string home = project.projectDir().toStdString();
  const fs::path to = fs::path(copy.projectDir().toStdString());
  // Only the files the project names, and only inside its own folders.
  for (const EditTrack& track : project.tracks()) {
    const std::optional<std::string> from = packageFilePath(home + "/tracks", track.filename);
    if (!from || !linkOrCopy(*from, to / "tracks" / track.filename)) {
      talvenLog(TALVENLogLevel::error, "Lift: Spur " + track.filename + " nicht übernommen");
      return false;
    }
  }
  // A project without a cover is no failure; one whose cover cannot be taken over is.
  if (const std::optional<std::string> cover = findCoverImage(home)) {
    const std::string name = fs::path(*cover).filename().string();
    const std::optional<std::string> from = packageFilePath(home, name);
    if (!from || !linkOrCopy(*from, to / name)) {
      talvenLog(TALVENLogLevel::error, "Lift: Titelbild " + name + " nicht übernommen");
      return false;
    }
  }
  // Has to come before the scaling, which works on the tracks restored here.
  copy.restoreDocuments(*documents);
  EditTracks tracks = copy.tracks();
  // A volume of 0.8 with a factor of 0.5 becomes 0.4; the product is not limited here.
  for (EditTrack& track : tracks) track.volume *= volumeFactor;
  copy.setTracks(std::move(tracks));
  return copy.writePackageCopy(target);
}
