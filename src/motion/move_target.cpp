/*
 * Runs a pick from begin() through any number of moveTo() calls to accept() or cancel(), both of
 * which end in finish(). The private setters signal only on a real change, so setting the same
 * value again costs the listeners nothing. Without a stage the pick still works, just with no
 * handle to move.
 */
#include "motion/move_target.h"

#include "core/log.h"
#include "core/number_text.h"
#include "core/scene_point.h"
#include "motion/move_handle_node.h"

TALVENMoveTarget& TALVENMoveTarget::shared() {
  static TALVENMoveTarget target;
  return target;
}

void TALVENMoveTarget::setScreen(QPointF screen) {
  if (screen == screen_) return;
  screen_ = screen;
  Q_EMIT screenChanged();
}

void TALVENMoveTarget::begin(const QString& title, TALVENPosition start, Commit commit) {
  // Position and title are set before the pick turns active, so a listener to activeChanged
  // already reads the new pick's values.
  setPos(start);
  setTitle(title);
  commit_ = std::move(commit);
  setActive(true);
  if (stage_) stage_->placeMoveHandle(start);
  talvenLog(TALVENLogLevel::info, "🎯 Ziel setzen: " + title.toStdString());
}

void TALVENMoveTarget::moveTo(TALVENPosition position) {
  setPos(position);
  if (!stage_) return;
  if (const auto& handle = stage_->moveHandle()) {
    const TALVENPosition p = scenePoint(position);
    handle->setPosition({p.x, p.y, p.z});
    motion::updateMoveHandleStem(*handle, position.y);
  }
}

void TALVENMoveTarget::accept() {
  // The action runs before finish(), while the pick still counts as active and has its title.
  if (commit_) commit_(pos_);
  talvenLog(TALVENLogLevel::info, "🎯 Ziel uebernommen: " + talvenShortestText(pos_.x) + ", " +
                                      talvenShortestText(pos_.y) + ", " + talvenShortestText(pos_.z));
  finish();
}

void TALVENMoveTarget::cancel() {
  talvenLog(TALVENLogLevel::info, "🎯 Ziel verworfen");
  finish();
}

void TALVENMoveTarget::finish() {
  commit_ = nullptr;
  setActive(false);
  setTitle({});
  if (!stage_) return;
  // This is a reference to the stage's own field, so the reset empties it there and the next pick
  // gets a new handle.
  if (auto& handle = stage_->moveHandle()) {
    handle->removeFromParent();
    handle.reset();
  }
}

void TALVENMoveTarget::setPos(TALVENPosition position) {
  if (position == pos_) return;
  pos_ = position;
  Q_EMIT posChanged();
}

void TALVENMoveTarget::setTitle(const QString& title) {
  if (title == title_) return;
  title_ = title;
  Q_EMIT titleChanged();
}

void TALVENMoveTarget::setActive(bool active) {
  if (active == active_) return;
  active_ = active;
  Q_EMIT activeChanged();
}
