#pragma once
// The working state of the path editor and every operation on it, without
// widgets: one path edited node by node, the node selection, the unsaved mark,
// the library names and the live preview that feeds the path to a track while
// the user edits. The project is read at each use (the selected track is looked
// up again every time); the live store and the move target are the shared ones
// the window is handed. Main thread only.
#include "project/path.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class EditProject;
struct EditTrack;
class TALVENLivePaths;
class TALVENMoveTarget;

class PathEditorModel : public QObject {
  Q_OBJECT
 public:
  using OpenWindow = std::function<void(const QString& id)>;

  // The path starts as "Path" with a fresh id, no loop and no nodes.
  PathEditorModel(EditProject& edit, TALVENLivePaths& livePaths, TALVENMoveTarget& moveTarget,
                  OpenWindow openWindow, QObject* parent = nullptr);

  const TALVENPath& path() const { return path_; }
  const std::optional<std::string>& selected() const { return selected_; }
  bool liveOn() const { return liveOn_; }
  const QString& status() const { return status_; }
  // A failure shows in the warning colour, any other text as an outcome.
  bool statusFailed() const { return statusFailed_; }
  void setStatus(const QString& status, bool failed = false);
  const QStringList& library() const { return library_; }
  // Reads the library's names from disk again.
  void reloadLibrary();
  // The library name of the path last loaded; empty for a new or imported one.
  const QString& openName() const { return openName_; }
  bool dirty() const { return dirty_; }
  double admHz() const { return admHz_; }
  void setAdmHz(double hz) { admHz_ = hz; }
  EditProject& edit() const { return edit_; }

  // The run token of background work started from the window: a result is
  // shown only while its token is still the current one, so an older export
  // never reports over a newer one or into a closed window.
  uint64_t beginRun() { return ++run_; }
  bool isCurrentRun(uint64_t token) const { return token == run_; }

  // The first track whose id is the project's selected id, at this moment, or
  // null: the project's own, good until its tracks next change.
  const EditTrack* selectedTrack() const;
  // One pass of the path at the project's stage tempo, in seconds.
  double pathDuration() const;

  // The window was shown: the library is read again, and an empty path gets
  // its first node.
  void shown();
  // The window went away: the live preview stops and running work loses its say.
  void closed();

  // The live preview: starting it stores the path for the selected track and
  // remembers that track, so later pushes and the stop address it even when
  // the selection has moved on. Nothing starts without a selected track.
  void startLivePreview();
  // Stores the path again for the previewed track while the preview runs.
  void pushLivePath();
  // Removes the previewed track's entry and ends the preview.
  void stopLivePreview();
  // Puts another path in place of the working one without asking (new, load,
  // import): the preview stops first, the first node (if any) is selected;
  // `dirty` and `openName` as the caller says.
  void replacePath(TALVENPath path, const QString& openName, bool dirty);
  // The working path was saved.
  void markSaved();
  // The library entry the working path belongs to; empty when its entry is
  // gone (the path itself stays).
  void setOpenName(const QString& name);

  void setName(const QString& name);  // unsaved, not pushed
  void setLoop(bool loop);
  void selectNode(const std::string& id);

  // Node operations by index; an index outside the nodes changes nothing.
  // Every change marks the path unsaved and pushes it.
  void addNode();
  void setNodeX(int index, float value);
  void setNodeY(int index, float value);
  void setNodeZ(int index, float value);
  void setNodeHold(int index, double value);  // below 0 or not a number: 0
  void setNodeUnit(int index, const QString& unit);
  void moveNode(int index, int offset);
  void removeNode(int index);  // the last remaining node stays
  void takeNodeFromObject(int index);
  // Starts a pick in the room for the node and opens the space monitor. The
  // accepted position goes to the same node wherever it then stands in the
  // list, and to no node when it was removed meanwhile.
  void setNodeInSpace(int index);

  // The leg and the corner of a node, each value put through its limit.
  void setNodeTravel(int index, double value);      // below 0 or not a number: 0
  void setNodeWay(int index, const QString& way);   // "line" or "arc"
  void setNodeEase(int index, const QString& ease);
  void setNodeArcRadius(int index, float value);    // at least 0.01; not a number: 0.01
  void setNodeArcAxis(int index, const QString& axis);
  void setNodeArcAngle(int index, float value);     // kept as entered
  void toggleNodeArcFlip(int index);
  void setNodeCorner(int index, const QString& corner);
  void setNodeCornerRadius(int index, float value);  // at least 0.01; not a number: 0.01
  void setNodeCornerAmount(int index, float value);  // 0 to 0.5; not a number: 0.5

 Q_SIGNALS:
  void pathChanged();
  void selectedChanged();
  void dirtyChanged();
  void liveOnChanged();
  void statusChanged();
  void libraryChanged();
  void openNameChanged();

 private:
  // The one rule of every node change: the index is checked, the node
  // changed, the path marked unsaved and pushed.
  void updateNode(int index, const std::function<void(TALVENPathNode&)>& change);
  void pathEdited();
  void setDirty(bool dirty);
  void setLiveOn(bool on);
  bool trackExists(const std::string& id) const;

  EditProject& edit_;
  TALVENLivePaths& livePaths_;
  TALVENMoveTarget& moveTarget_;
  OpenWindow openWindow_;

  TALVENPath path_;
  std::optional<std::string> selected_;
  bool liveOn_ = false;
  std::optional<std::string> liveTrack_;  // the track the preview started on
  QString status_;
  bool statusFailed_ = false;
  QStringList library_;
  QString openName_;
  bool dirty_ = false;
  double admHz_ = 24;
  uint64_t run_ = 0;
};
