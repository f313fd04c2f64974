#pragma once
// The main window's editable 3D view of its object scene. The 3D scene folder
// is built after the main window, so the composition root fills the factory;
// left empty (or given a scene it cannot show) it gives none, and the panel
// keeps a dark area where the view goes. Main thread.
#include "app/shell_scene.h"

#include <QWidget>

#include <functional>
#include <string>

// What the view reports and whether it edits: filled by the main window.
struct TALVENSceneViewProps {
  bool editMode = false;
  std::function<void(const std::string& trackId)> onPick;
  // The dragged object's new place in scene coordinates; the receiver mirrors x back.
  std::function<void(const std::string& trackId, float x, float y, float z)> onMove;
  std::function<void(const std::string& trackId)> onRelease;
  std::function<void(const std::string& trackId)> onSetKeyframe;
};

class ShellSceneView : public QWidget {
 public:
  using QWidget::QWidget;
  // Takes the edit mode and callbacks again and re-reads the frame rate; the
  // scene and the point of view stay.
  virtual void updateView(const TALVENSceneViewProps& props) = 0;
};

struct TALVENSceneViewSlot {
  // A view over the scene; the caller owns it.
  std::function<ShellSceneView*(ShellScene& scene, const TALVENSceneViewProps& props, QWidget* parent)> make;
  // The weak holder of the view made last (zoom, point of view); none until filled.
  ShellViewHolder* holder = nullptr;
};

inline TALVENSceneViewSlot sceneViewSlot;
