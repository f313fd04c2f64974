/*
 * Holds the path being edited and turns each user operation into a change of state followed by
 * signals. Most node setters go through updateNode, which checks the index, and then pathEdited,
 * which announces the change, marks the path unsaved and feeds a running preview. Replacing the
 * whole path takes a separate route that ends the preview first. Selection and preview remember
 * ids rather than positions or pointers, so they hold while nodes move and tracks change.
 */
#include "motion/path_editor_model.h"

#include "motion/move_target.h"
#include "project/edit_project.h"
#include "project/live_paths.h"
#include "project/path_library.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <utility>

PathEditorModel::PathEditorModel(EditProject& edit, TALVENLivePaths& livePaths, TALVENMoveTarget& moveTarget,
                                 OpenWindow openWindow, QObject* parent)
    : QObject(parent),
      edit_(edit),
      livePaths_(livePaths),
      moveTarget_(moveTarget),
      openWindow_(std::move(openWindow)) {
  path_.name = "Path";
}

void PathEditorModel::setStatus(const QString& status, bool failed) {
  // Text and failure mark are both set before the signal, so a listener never sees one without the
  // other.
  status_ = status;
  statusFailed_ = failed;
  Q_EMIT statusChanged();
}

const EditTrack* PathEditorModel::selectedTrack() const {
  const auto& id = edit_.selectedID();
  // No selection and an empty id both count as nothing selected, so a track with an empty id is
  // never matched.
  if (!id || id->empty()) return nullptr;
  for (const EditTrack& track : edit_.tracks())
    if (track.id == *id) return &track;
  return nullptr;
}

double PathEditorModel::pathDuration() const {
  // Worked out at each call from the current nodes and tempo, so a tempo change counts without any
  // notice to this model.
  return TALVENPath::duration(path_.loop, path_.nodes, edit_.stageBPM());
}

void PathEditorModel::reloadLibrary() {
  library_ = listPaths();
  Q_EMIT libraryChanged();
}

void PathEditorModel::shown() {
  reloadLibrary();
  // Goes through addNode, so the first node starts at the selected track, if there is one, and the
  // path counts as unsaved.
  if (path_.nodes.empty()) addNode();
}

void PathEditorModel::closed() {
  // Outdates the tokens handed out before: work begun with token 3 is no longer current once the
  // counter stands at 4.
  ++run_;
  stopLivePreview();
}

bool PathEditorModel::trackExists(const std::string& id) const {
  return std::ranges::any_of(edit_.tracks(), [&id](const EditTrack& track) { return track.id == id; });
}

void PathEditorModel::startLivePreview() {
  const EditTrack* track = selectedTrack();
  if (!track) return;
  // Only one track id is remembered, so the old track's entry must go before the new id is stored;
  // afterwards nothing here could remove it. Starting again on the same track just stores the path
  // anew.
  if (liveTrack_ && *liveTrack_ != track->id) stopLivePreview();
  liveTrack_ = track->id;
  livePaths_.setPath(track->id, path_);
  setLiveOn(true);
}

void PathEditorModel::pushLivePath() {
  // A track removed from the project since the preview started gets no entry back.
  if (liveOn_ && liveTrack_ && trackExists(*liveTrack_)) livePaths_.setPath(*liveTrack_, path_);
}

// May be called with no preview running: then there is no entry to remove, and setLiveOn sends no
// signal.
void PathEditorModel::stopLivePreview() {
  if (liveTrack_) {
    livePaths_.removePath(*liveTrack_);
    liveTrack_.reset();
  }
  setLiveOn(false);
}

void PathEditorModel::replacePath(TALVENPath path, const QString& openName, bool dirty) {
  // Ended before the path changes; otherwise the next edit would push the new path to the track
  // that was previewing the old one.
  stopLivePreview();
  path_ = std::move(path);
  // Read from path_, since the argument was moved from on the line above.
  selected_ = path_.nodes.empty() ? std::nullopt : std::optional(path_.nodes.front().id);
  openName_ = openName;
  // Path, selection and open name are all in place before the first signal, so a listener to any
  // of them reads a matching set. The unsaved mark follows last.
  Q_EMIT pathChanged();
  Q_EMIT selectedChanged();
  Q_EMIT openNameChanged();
  setDirty(dirty);
}

void PathEditorModel::markSaved() { setDirty(false); }

void PathEditorModel::setOpenName(const QString& name) {
  if (openName_ == name) return;
  openName_ = name;
  Q_EMIT openNameChanged();
}

void PathEditorModel::setName(const QString& name) {
  path_.name = name.toStdString();
  Q_EMIT pathChanged();
  setDirty(true);
}

// Looping changes the motion, so unlike a new name it also reaches a running preview.
void PathEditorModel::setLoop(bool loop) {
  path_.loop = loop;
  pathEdited();
}

void PathEditorModel::selectNode(const std::string& id) {
  // Choosing the selected node again sends no signal. The id is not checked against the nodes.
  if (selected_ == id) return;
  selected_ = id;
  Q_EMIT selectedChanged();
}

void PathEditorModel::addNode() {
  TALVENPathNode node;
  // A further node starts where the last one stands and keeps its unit; its other fields keep
  // their defaults. The selected track's position serves only the first node.
  if (!path_.nodes.empty()) {
    const TALVENPathNode& last = path_.nodes.back();
    node.x = last.x;
    node.y = last.y;
    node.z = last.z;
    node.unit = last.unit;
  } else if (const EditTrack* track = selectedTrack()) {
    node.x = track->x;
    node.y = track->y;
    node.z = track->z;
  }
  // The id is taken before the node is moved into the list, and the signal waits until the node
  // can be found there.
  selected_ = node.id;
  path_.nodes.push_back(std::move(node));
  Q_EMIT selectedChanged();
  pathEdited();
}

void PathEditorModel::setNodeX(int index, float value) {
  updateNode(index, [value](TALVENPathNode& node) { node.x = value; });
}

void PathEditorModel::setNodeY(int index, float value) {
  updateNode(index, [value](TALVENPathNode& node) { node.y = value; });
}

void PathEditorModel::setNodeZ(int index, float value) {
  updateNode(index, [value](TALVENPathNode& node) { node.z = value; });
}

namespace {

// Times are never negative; a value that is not a number counts as none.
double timeAtLeastZero(double value) { return value >= 0 ? value : 0; }

// A length the motion can still bend around.
float atLeastOneCentimetre(float value) { return value >= 0.01f ? value : 0.01f; }

}  // namespace

void PathEditorModel::setNodeHold(int index, double value) {
  // The limit asks whether the value is at least 0. Not-a-number fails that test like a negative
  // does, so −1.5 and NaN both give 0.
  updateNode(index, [value](TALVENPathNode& node) { node.hold = timeAtLeastZero(value); });
}

void PathEditorModel::setNodeUnit(int index, const QString& unit) {
  updateNode(index, [unit = unit.toStdString()](TALVENPathNode& node) { node.unit = unit; });
}

void PathEditorModel::moveNode(int index, int offset) {
  const int other = index + offset;
  const int count = int(path_.nodes.size());
  if (index < 0 || other < 0 || index >= count || other >= count) return;
  // Trades two places instead of shifting the nodes between: moving the first of A, B, C by 2
  // gives C, B, A. An offset that leads outside the list was turned away above, so the first node
  // cannot move up.
  std::swap(path_.nodes[size_t(index)], path_.nodes[size_t(other)]);
  pathEdited();
}

void PathEditorModel::removeNode(int index) {
  if (path_.nodes.size() < 2 || index < 0 || index >= int(path_.nodes.size())) return;
  path_.nodes.erase(path_.nodes.begin() + index);
  pathEdited();
}

void PathEditorModel::takeNodeFromObject(int index) {
  const EditTrack* track = selectedTrack();
  if (!track) return;
  // updateNode runs the change before it returns, so the track pointer is still good when it is
  // read.
  updateNode(index, [track](TALVENPathNode& node) {
    node.x = track->x;
    node.y = track->y;
    node.z = track->z;
  });
}

void PathEditorModel::setNodeInSpace(int index) {
  if (index < 0 || index >= int(path_.nodes.size())) return;
  const TALVENPathNode& node = path_.nodes[size_t(index)];
  // Nodes are counted from 1 for the reader: index 0 of "Path" is titled "Path · 1".
  const QString title = QString::fromStdString(path_.name) + QStringLiteral(" · ") + QString::number(index + 1);
  // The node is found again by its id when the position comes back: the list
  // may have been reordered or shortened while the handle was out, and the
  // window may have been closed.
  moveTarget_.begin(title, node.position(),
                    [model = QPointer<PathEditorModel>(this), id = node.id](TALVENPosition position) {
                      if (!model) return;
                      const auto& nodes = model->path_.nodes;
                      const auto at = std::ranges::find(nodes, id, &TALVENPathNode::id);
                      if (at == nodes.end()) return;
                      // Takes the same way as a typed value, so the accepted position also marks
                      // the path unsaved and reaches a running preview.
                      model->updateNode(int(at - nodes.begin()), [position](TALVENPathNode& target) {
                        target.x = position.x;
                        target.y = position.y;
                        target.z = position.z;
                      });
                    });
  // The callback may be left empty, and calling an empty std::function throws.
  if (openWindow_) openWindow_(QStringLiteral("spaceMonitor"));
}

void PathEditorModel::setNodeTravel(int index, double value) {
  updateNode(index, [value](TALVENPathNode& node) { node.travel = timeAtLeastZero(value); });
}

void PathEditorModel::setNodeWay(int index, const QString& way) {
  updateNode(index, [way = way.toStdString()](TALVENPathNode& node) { node.way = way; });
}

void PathEditorModel::setNodeEase(int index, const QString& ease) {
  updateNode(index, [ease = ease.toStdString()](TALVENPathNode& node) { node.ease = ease; });
}

void PathEditorModel::setNodeArcRadius(int index, float value) {
  // The limit keeps the radius above zero: 0.002 becomes 0.01.
  updateNode(index, [value](TALVENPathNode& node) { node.arcRadius = atLeastOneCentimetre(value); });
}

void PathEditorModel::setNodeArcAxis(int index, const QString& axis) {
  updateNode(index, [axis = axis.toStdString()](TALVENPathNode& node) { node.arcAxis = axis; });
}

void PathEditorModel::setNodeArcAngle(int index, float value) {
  updateNode(index, [value](TALVENPathNode& node) { node.arcAngle = value; });
}

void PathEditorModel::toggleNodeArcFlip(int index) {
  updateNode(index, [](TALVENPathNode& node) { node.arcFlip = !node.arcFlip; });
}

void PathEditorModel::setNodeCorner(int index, const QString& corner) {
  updateNode(index, [corner = corner.toStdString()](TALVENPathNode& node) { node.corner = corner; });
}

void PathEditorModel::setNodeCornerRadius(int index, float value) {
  updateNode(index, [value](TALVENPathNode& node) { node.cornerRadius = atLeastOneCentimetre(value); });
}

void PathEditorModel::setNodeCornerAmount(int index, float value) {
  updateNode(index, [value](TALVENPathNode& node) {
    // Not-a-number is caught first because comparisons with it are false, so clamp could not be
    // relied on to bring it into range. Otherwise 0.8 becomes 0.5 and −0.1 becomes 0.
    node.cornerAmount = std::isnan(value) ? 0.5f : std::clamp(value, 0.0f, 0.5f);
  });
}

// The change works on the stored node itself and runs at once; a wrong index returns before any
// signal or unsaved mark.
void PathEditorModel::updateNode(int index, const std::function<void(TALVENPathNode&)>& change) {
  if (index < 0 || index >= int(path_.nodes.size())) return;
  change(path_.nodes[size_t(index)]);
  pathEdited();
}

// The common end of every edit that alters the motion. It can be called with no preview running,
// as pushLivePath checks that itself.
void PathEditorModel::pathEdited() {
  Q_EMIT pathChanged();
  setDirty(true);
  pushLivePath();
}

void PathEditorModel::setDirty(bool dirty) {
  // Signals only a real switch: the second edit of an unsaved path sends pathChanged but no
  // dirtyChanged.
  if (dirty_ == dirty) return;
  dirty_ = dirty;
  Q_EMIT dirtyChanged();
}

void PathEditorModel::setLiveOn(bool on) {
  if (liveOn_ == on) return;
  liveOn_ = on;
  Q_EMIT liveOnChanged();
}
