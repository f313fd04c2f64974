#pragma once
// The live path store: the motion path each track follows, by track id. The
// project fills it when it is read, the path editor edits it, the spatial.json
// writer stores each entry back, and the motion driver reads it on every tick.
// The store the user's project edits is one instance owned on the main thread
// and reached through the project's context; a detached project owns one of its
// own, so its paths never reach the edited one. Main thread only.
#include "project/path.h"

#include <QObject>

#include <cstdint>
#include <map>
#include <string>

class EditProject;

class TALVENLivePaths : public QObject {
  Q_OBJECT

 public:
  using Map = std::map<std::string, TALVENPath>;

  explicit TALVENLivePaths(QObject* parent = nullptr) : QObject(parent) {}

  const Map& map() const { return map_; }
  // Replaces every entry (a project was read).
  void setMap(Map map);
  // Stores the path under the track id, replacing an earlier one.
  void setPath(const std::string& trackId, TALVENPath path);
  // Drops the track's path; announces a change only when there was one.
  void removePath(const std::string& trackId);
  // Writes every path of a track moved by "path" into that track's x, y and z
  // lanes (emptied first), one point per 0.1 s sample from the clip's start,
  // and returns the number of samples written. The export jobs bake before
  // they write a package. Called from another thread, it runs on the
  // project's thread and waits for it.
  int64_t bakeIntoProject(EditProject& project);

 Q_SIGNALS:
  void mapChanged();

 private:
  Map map_;
};
