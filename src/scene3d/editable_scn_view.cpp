/*
 * Turns left-button presses in edit mode into picks, drags and keyframe requests. A press that
 * hits an object stores its id, node and projected depth; moves place the node at that depth under
 * the pointer, and the release clears this state before reporting.
 */
#include "scene3d/editable_scn_view.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>

#include <cmath>

namespace scene3d {

EditableSCNView::EditableSCNView(QWidget* parent) : SceneView(parent) {}

std::optional<TrackPick> EditableSCNView::pick(double x, double y) const { return pickTrack(hitTest(x, y)); }

int EditableSCNView::clickCount(const QMouseEvent& event) {
  const QStyleHints* hints = QGuiApplication::styleHints();
  const QPointF d = event.position() - lastPressAt_;
  // Timed from the previous press, not the first of the run, so a triple click may take longer in
  // all than one double-click interval.
  const bool quick = clicks_ > 0 && event.timestamp() - lastPress_ms_ < uint64_t(hints->mouseDoubleClickInterval());
  const bool near = std::hypot(d.x(), d.y()) <= hints->mouseDoubleClickDistance();
  clicks_ = quick && near ? clicks_ + 1 : 1;
  lastPress_ms_ = event.timestamp();
  lastPressAt_ = event.position();
  return clicks_;
}

void EditableSCNView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return SceneView::mousePressEvent(event);
  // Counted before the edit mode test, so the run of clicks stays right when the mode changes
  // between presses.
  const int clicks = clickCount(*event);
  if (!editMode) return SceneView::mousePressEvent(event);
  const TALVENVec3 at = viewPoint(event->position());
  const std::optional<TrackPick> picked = pick(at.x, at.y);
  if (!picked) return SceneView::mousePressEvent(event);
  event->accept();
  // Drops any drag still held, so that later moves cannot shift the object; a third click asks for
  // a keyframe again.
  if (clicks >= 2) {
    dragID.reset();
    dragNode.reset();
    if (onSetKeyframe) onSetKeyframe(picked->trackId);
    return;
  }
  dragID = picked->trackId;
  dragNode = picked->root;
  dragDepth = viewProjection().project(dragNode->position()).z;
  if (onPick) onPick(picked->trackId);
}

void EditableSCNView::mouseMoveEvent(QMouseEvent* event) {
  if (!editMode || !dragID || !dragNode) return SceneView::mouseMoveEvent(event);
  // Reusing the grab depth keeps the object at its projected distance while the pointer moves it
  // sideways.
  const TALVENVec3 p = viewProjection().unproject(viewPoint(event->position(), dragDepth));
  dragNode->setPosition(p);
  event->accept();
  // The callback may end the drag (a re-entrant release); keep the id.
  const std::string id = *dragID;
  if (onMove) onMove(id, float(p.x), float(p.y), float(p.z));
}

void EditableSCNView::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragID) return SceneView::mouseReleaseEvent(event);
  // Copied out first, because the callback needs the id after the drag has been cleared.
  const std::string id = *dragID;
  dragID.reset();
  dragNode.reset();
  event->accept();
  if (onRelease) onRelease(id);
}

// The press that came with it did the work.
void EditableSCNView::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

}  // namespace scene3d
