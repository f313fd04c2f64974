#pragma once
// A scene side for the move target in tests: a bare scene root that takes
// the handle the way the space monitor's scene does. Main thread.
#include "core/scene_point.h"
#include "motion/move_handle_node.h"
#include "motion/move_target.h"

struct RootHandleStage : TALVENMoveHandleStage {
  void placeMoveHandle(TALVENPosition position) override {
    if (!handle) {
      handle = motion::makeMoveHandleNode();
      root->addChild(handle);
    }
    const TALVENPosition p = scenePoint(position);
    handle->setPosition({p.x, p.y, p.z});
    motion::updateMoveHandleStem(*handle, position.y);
  }
  std::shared_ptr<scene3d::Node>& moveHandle() override { return handle; }

  std::shared_ptr<scene3d::Node> root = scene3d::Node::make();
  std::shared_ptr<scene3d::Node> handle;
};
