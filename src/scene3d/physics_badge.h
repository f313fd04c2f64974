#pragma once
// A small capsule that tells whether the physics of moving objects (distance
// gain, delay, Doppler) is in force and switches its bypass with one click.
// It shows only while the project has a room and a physics preset other than
// "off": in force it is drawn in the theme's "warn" colour with a strong
// outline, bypassed in "textDim" with a faint outline and struck through.
// It keeps no state of its own. Main thread.
#include <QAbstractButton>

class EditProject;
class SpaceMonitorHub;
class ThemeManager;

class TALVENPhysicsBadge : public QAbstractButton {
  Q_OBJECT
 public:
  TALVENPhysicsBadge(SpaceMonitorHub& hub, EditProject& edit, ThemeManager& themes, QWidget* parent = nullptr);

  // The physics is in force (not bypassed).
  bool physicsActive() const;
  // The colour of the text, symbol and outline.
  QColor tint() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void follow();

  SpaceMonitorHub& hub_;
  EditProject& edit_;
  ThemeManager& themes_;
};
