// Baking the live paths into the tracks' position lanes.
#include "core/log.h"
#include "project/edit_project.h"
#include "project/live_paths.h"

#include <QMetaObject>
#include <QThread>

int64_t TALVENLivePaths::bakeIntoProject(EditProject& project) {
  if (QThread::currentThread() != project.thread()) {
    // The project and this store are touched on their own thread only.
    int64_t total = 0;
    QMetaObject::invokeMethod(
        &project, [&] { total = bakeIntoProject(project); }, Qt::BlockingQueuedConnection);
    return total;
  }
  int64_t total = 0;
  // A copy: the lane writes announce the tracks, and a listener may edit the paths.
  const Map paths = map_;
  for (const auto& [trackId, path] : paths) {
    const std::optional<size_t> index = project.trackIndex(trackId);
    if (!index || project.tracks()[*index].motionBy != "path") continue;
    const EditTrack& track = project.tracks()[*index];
    const std::string trackName = track.name;
    const std::vector<TALVENPathSample> samples =
        TALVENPath::sample(path.loop, path.nodes, project.stageBPM(), track.startOffset);
    project.clearTrackPositionLanes(trackId);
    project.setLanePoints(trackId, samples);
    const int64_t count = static_cast<int64_t>(samples.size());
    total += count;
    talvenLog(TALVENLogLevel::info, "Pfad '" + path.name + "' auf " + trackName + " gebacken: " +
                                        std::to_string(count) + " Punkte");
  }
  return total;
}
