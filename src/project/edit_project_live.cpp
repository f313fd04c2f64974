// The live push of the tracks' automation to the engine, and the small
// operations on the track list that every track operation uses.
#include "core/speaker_labels.h"
#include "project/edit_project.h"
#include "project/engine_movements.h"

#include <QDir>

namespace {

// A burst of edits gives one push once editing pauses this long.
constexpr double livePushDelay_s = 0.15;

// One folder named two ways ("a/b/", "a/./b") is the same folder.
bool sameFolder(const QString& a, const QString& b) {
  const auto standardised = [](const QString& path) { return QDir::cleanPath(QDir::current().absoluteFilePath(path)); };
  return standardised(a) == standardised(b);
}

}  // namespace

void EditProject::markDirty() {
  checkThread();
  dirty_ = true;
}

void EditProject::markDirtyAndPush() {
  markDirty();
  scheduleLivePush();
}

void EditProject::scheduleLivePush() {
  checkThread();
  if (!*context_.player.playerPrepared) return;
  // Replacing the pending push cancels it.
  livePushWork_ = context_.clock->start(livePushDelay_s, false, [this] { pushLive(); });
}

void EditProject::pushLive() {
  checkThread();
  // Handed over as data: text is made only for the files.
  if (std::optional<std::vector<TALVENMovement>> movements = engineMovements(tracks_))
    context_.engine.setMovements(std::move(*movements));
}

std::optional<size_t> EditProject::trackIndex(const std::string& trackId) const {
  for (size_t i = 0; i < tracks_.size(); ++i)
    if (tracks_[i].id == trackId) return i;
  return std::nullopt;
}

void EditProject::renumberObjects() {
  checkThread();
  int64_t next = 1;
  for (EditTrack& track : tracks_) track.number = track.type == "spatial_object" ? next++ : 0;
  Q_EMIT tracksChanged();
}

void EditProject::rebuildBedMap() {
  checkThread();
  std::map<std::string, std::string>& labels = *context_.player.bedMap;
  labels.clear();
  for (const EditTrack& track : tracks_) {
    if (track.type == "bed")
      labels[track.id] = track.bedLabel.empty() ? canonicalSpeakerLabel(track.name) : track.bedLabel;
    else if (!track.anchor.empty())
      labels[track.id] = track.anchor;
  }
  context_.engine.routeBeds();
}

bool EditProject::isSessionFolder() const { return sameFolder(projectDir_, context_.sessionFolder); }

bool EditProject::isHomeFolder() const { return sameFolder(projectDir_, homeFolder()); }
