#pragma once
// The upper area of the create workspace: the editable 3D view of the main
// scene and, over it from back to front, the control column at the top right
// (physics badge, camera row, layer row), the caption of a project with tracks
// or the start page of an empty one, and the error chip at the bottom. Each
// overlay takes only its own size, so clicks beside them reach the view. The
// view is made once, when the panel first appears; without a factory the panel
// keeps a dark area where it goes. Main thread.
#include "app/scene_view_slot.h"

#include <QWidget>
#include <functional>

class EditEmptyState;
class EditWorkspaceCaption;
class ErrorChip;
class ScenePanelButton;
class StudioContentView;
class TALVENLayerStepper;

class MainScenePanel : public QWidget {
  Q_OBJECT
 public:
  using ViewFactory = std::function<ShellSceneView*(ShellScene&, const TALVENSceneViewProps&, QWidget*)>;
  // The program's factory, or none where the platform cannot draw an OpenGL view.
  static ViewFactory programViewFactory();

  MainScenePanel(StudioContentView& content, ViewFactory makeView, QWidget* parent = nullptr);

  ShellSceneView* sceneView() const { return view_; }
  QWidget* controlColumn() const { return column_; }
  ScenePanelButton* button(const QString& symbol) const;
  TALVENLayerStepper* worldStepper() const { return stepper_; }
  EditWorkspaceCaption* caption() const { return caption_; }
  EditEmptyState* startPage() const { return startPage_; }
  ErrorChip* errorChip() const { return chip_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* makeCameraRow();
  QWidget* makeLayerRow();
  void makeWorldStepper();
  void zoom(double factor);
  void showOverlay();
  void place();

  StudioContentView& content_;
  ViewFactory makeView_;
  ShellSceneView* view_ = nullptr;
  QWidget* column_;
  QWidget* layerRow_ = nullptr;
  TALVENLayerStepper* stepper_ = nullptr;
  EditWorkspaceCaption* caption_;
  EditEmptyState* startPage_;
  ErrorChip* chip_;
};
