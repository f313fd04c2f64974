#pragma once
// The one pick of a position in the room: an editor that needs a target
// position begins a pick with a title, a start position and a commit action
// and opens the space monitor; the user drags the handle there and accepts
// (the action gets the position) or cancels. Positions are the model's own
// (x not mirrored). Main thread only.
#include "core/keyframe.h"
#include "scene3d/node.h"
#include "scene3d/rig_space_pick.h"

#include <QObject>
#include <QPointF>
#include <QString>

#include <functional>
#include <memory>

// Where the handle lives: the space monitor's scene. The composition root
// hands in the shared scene's side.
class TALVENMoveHandleStage {
 public:
  virtual ~TALVENMoveHandleStage() = default;
  // Builds the handle when the scene has none, and places it at the model position.
  virtual void placeMoveHandle(TALVENPosition position) = 0;
  // The scene's handle field; empty while no handle is in the scene.
  virtual std::shared_ptr<scene3d::Node>& moveHandle() = 0;
};

class TALVENMoveTarget : public QObject, public RigSpacePick {
  Q_OBJECT
  Q_PROPERTY(bool active READ active NOTIFY activeChanged)
  Q_PROPERTY(QString title READ title NOTIFY titleChanged)
  Q_PROPERTY(QPointF screen READ screen WRITE setScreen NOTIFY screenChanged)
 public:
  using Commit = std::function<void(TALVENPosition)>;

  static TALVENMoveTarget& shared();
  TALVENMoveTarget() = default;

  // The scene side; none (the start) leaves every pick to the fields alone.
  void setStage(TALVENMoveHandleStage* stage) { stage_ = stage; }

  bool active() const override { return active_; }
  TALVENPosition pos() const override { return pos_; }
  const QString& title() const { return title_; }
  // The handle's point in the space monitor's view, from its top-left corner.
  QPointF screen() const { return screen_; }
  void setScreen(QPointF screen) override;

  // Starts a pick (or takes over the running one): an earlier commit action
  // is dropped without being called, and the existing handle is moved.
  void begin(const QString& title, TALVENPosition start, Commit commit);
  void moveTo(TALVENPosition position) override;
  // Hands the position to the commit action (when there is one) and ends the pick.
  void accept();
  // Ends the pick; the commit action is not called.
  void cancel();
  // What accept and cancel share: no action, inactive, no title, no handle.
  // `pos` and `screen` keep their last values.
  void finish();

 Q_SIGNALS:
  void activeChanged();
  void posChanged();
  void titleChanged();
  void screenChanged();

 private:
  void setPos(TALVENPosition position);
  void setTitle(const QString& title);
  void setActive(bool active);

  bool active_ = false;
  TALVENPosition pos_;
  QString title_;
  QPointF screen_;
  Commit commit_;
  TALVENMoveHandleStage* stage_ = nullptr;
};
