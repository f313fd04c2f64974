/*
 * Stacks the controls, the caption or start page and the error chip over the 3D view. The panel
 * has no layout of its own: place sets the positions and the stacking, and runs after a resize, a
 * restyle, a change of tracks or a change in an overlay's size. The 3D view itself is made at the
 * first show, so code that uses it checks view_ first. The control rows pass presses on to the
 * view state, the preferences, the scene and the scene view's holder.
 */
#include "mainwindow/main_scene_panel.h"

#include "app/lang.h"
#include "app/layer_stepper.h"
#include "app/physics_badge_factory.h"
#include "app/studio_model.h"
#include "app/theme_manager.h"
#include "app/view_styling.h"
#include "core/prefs.h"
#include "mainwindow/create_start_page.h"
#include "mainwindow/error_chip.h"
#include "mainwindow/fill.h"
#include "mainwindow/project_file_dialogs.h"
#include "mainwindow/scene_edit_handlers.h"
#include "mainwindow/scene_panel_buttons.h"
#include "mainwindow/studio_content_view.h"
#include "project/edit_project.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int kEdge = 12;     // the control column from the top and right edges
constexpr int kOverlay = 14;  // the caption and the error chip from the edges

QHBoxLayout* rowLayout(QWidget* row, int spacing) {
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

}  // namespace

MainScenePanel::ViewFactory MainScenePanel::programViewFactory() {
  // The offscreen platform cannot show an OpenGL view (Qt crashes flushing
  // it): there the panel keeps its dark area.
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) return {};
  // The slot is looked up when the view is made, not when the factory is fetched, so it may be
  // filled in between. An empty slot gives no view.
  return [](ShellScene& scene, const TALVENSceneViewProps& props, QWidget* parent) -> ShellSceneView* {
    return sceneViewSlot.make ? sceneViewSlot.make(scene, props, parent) : nullptr;
  };
}

// The order matters: the layer row, caption, start page and chip have to exist before the styling
// callback is registered, because makeWorldStepper and place use them.
MainScenePanel::MainScenePanel(StudioContentView& content, ViewFactory makeView, QWidget* parent)
    : QWidget(parent), content_(content), makeView_(std::move(makeView)) {
  setObjectName(QStringLiteral("viewPanel"));
  EditProject& edit = content_.edit();

  column_ = new QWidget(this);
  column_->setObjectName(QStringLiteral("controlColumn"));
  auto* rows = new QVBoxLayout(column_);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(6);
  // The column takes its rows' size whenever the badge comes or goes; the
  // panel then aligns it to the right again.
  rows->setSizeConstraint(QLayout::SetFixedSize);
  column_->installEventFilter(this);
  // Two checks, since the optional may be empty or hold a null pointer; either way the column
  // starts with the camera row.
  if (const std::optional<QWidget*> badge = makePhysicsBadge(edit, column_); badge && *badge)
    rows->addWidget(*badge, 0, Qt::AlignRight);
  rows->addWidget(makeCameraRow(), 0, Qt::AlignRight);
  rows->addWidget(makeLayerRow(), 0, Qt::AlignRight);

  caption_ = new EditWorkspaceCaption(edit, this);
  startPage_ = new EditEmptyState(
      edit,
      {.importAudio = [this] { runImportPanel(content_); },
       .openPackage = [this] { runOpenPanel(content_); },
       .restoreSession = [this] { restoreLastSession(content_); },
       .newProject = [this] { confirmNewProject(content_); }},
      this);
  chip_ = new ErrorChip(edit, this);

  auto* stepKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W), this);
  stepKey->setContext(Qt::WindowShortcut);
  // The stepper is looked up at the press, because a restyle replaces it; a captured pointer would
  // dangle. The same holds for the preference's handler below.
  connect(stepKey, &QShortcut::activated, this, [this] { stepper_->click(); });

  connect(&edit, &EditProject::tracksChanged, this, &MainScenePanel::showOverlay);
  TALVENPrefs& prefs = content_.prefs();
  connect(&prefs, &TALVENPrefs::worldStepMainChanged, this, [this, &prefs] { stepper_->setStep(prefs.worldStepMain()); });
  connect(startPage_, &EditEmptyState::buttonsChanged, this, &MainScenePanel::place);
  connect(chip_, &ErrorChip::changed, this, &MainScenePanel::place);
  keepStyled(*this, [this] {
    fillWith(*this, themeColor(QStringLiteral("base")));
    makeWorldStepper();  // its tint and help text are taken when it is made
    place();
  });
  showOverlay();
}

// Searches by object name within the control column; null when no button has that name.
ScenePanelButton* MainScenePanel::button(const QString& symbol) const {
  return column_->findChild<ScenePanelButton*>(symbol);
}

QWidget* MainScenePanel::makeCameraRow() {
  auto* row = new QWidget(column_);
  QHBoxLayout* layout = rowLayout(row, 8);
  auto add = [&](const char* symbol, const char* help, std::function<void()> action) {
    auto* button = new ScenePanelButton(ScenePanelButton::Kind::camera, QLatin1String(symbol), {}, row);
    localizeToolTip(*button, QLatin1String(help));
    connect(button, &QAbstractButton::clicked, this, std::move(action));
    layout->addWidget(button);
  };
  // The two zoom factors multiply to 1 (0.8 × 1.25), so one step in and one step out cancel each
  // other.
  add("plus.magnifyingglass", "zoom_in", [this] { zoom(0.8); });
  add("minus.magnifyingglass", "zoom_out", [this] { zoom(1.25); });
  add("1.square", "zoom_reset", [this] {
    // Without a view or the service the button does nothing.
    if (view_ && content_.services().lookThroughSceneCamera) content_.services().lookThroughSceneCamera();
  });
  return row;
}

QWidget* MainScenePanel::makeLayerRow() {
  layerRow_ = new QWidget(column_);
  QHBoxLayout* layout = rowLayout(layerRow_, 6);
  StudioContentState& state = content_.state();
  ShellScene& scene = content_.model().talven();
  // A toggle flips its state and only then applies it to the scene: a state
  // changed elsewhere reaches the scene at the next press.
  auto add = [&](const char* symbol, bool (StudioContentState::*get)() const, void (StudioContentState::*set)(bool),
                 void (ShellScene::*apply)(bool)) {
    // The button gets a getter instead of a value, so the view state stays the one place that
    // holds whether the layer is on.
    auto* button = new ScenePanelButton(ScenePanelButton::Kind::toggle, QLatin1String(symbol),
                                        [&state, get] { return (state.*get)(); }, layerRow_);
    connect(button, &QAbstractButton::clicked, this, [&state, &scene, get, set, apply] {
      (state.*set)(!(state.*get)());
      (scene.*apply)((state.*get)());
    });
    layout->addWidget(button);
  };
  add("circle.fill", &StudioContentState::objectsOn, &StudioContentState::setObjectsOn,
      &ShellScene::setObjectsVisible);
  add("point.3.connected.trianglepath.dotted", &StudioContentState::pathsOn, &StudioContentState::setPathsOn,
      &ShellScene::setGhostTrailsVisible);
  add("wind", &StudioContentState::trailsOn, &StudioContentState::setTrailsOn, &ShellScene::setShowTrails);
  // Updating the row also repaints the buttons in it, so a state changed elsewhere shows on them
  // without a press.
  for (auto changed :
       {&StudioContentState::objectsOnChanged, &StudioContentState::pathsOnChanged, &StudioContentState::trailsOnChanged})
    connect(&state, changed, layerRow_, qOverload<>(&QWidget::update));
  return layerRow_;
}

// Replaces the stepper on each restyle. stepper_ must be null before the first call, where the
// delete then does nothing; later, deleting the old widget also takes it out of the row's layout.
void MainScenePanel::makeWorldStepper() {
  TALVENPrefs& prefs = content_.prefs();
  ShellScene& scene = content_.model().talven();
  delete stepper_;
  stepper_ = new TALVENLayerStepper(
      prefs.worldStepMain(), themeColor(QStringLiteral("accent2")), QStringLiteral("cube"),
      localized(QStringLiteral("world_grid")),
      [&prefs](int step) { prefs.setWorldStepMain(step); },
      [&scene](double opacity) { scene.setWorldOpacity(opacity); }, layerRow_);
  stepper_->setObjectName(QStringLiteral("world_grid"));
  followLanguage(*stepper_, [stepper = stepper_] { stepper->setHelp(localized(QStringLiteral("world_grid"))); });
  // Appended at the end, so a new stepper lands after the three toggles again.
  layerRow_->layout()->addWidget(stepper_);
}

// Does nothing until the view is made and the slot has a holder.
void MainScenePanel::zoom(double factor) {
  if (view_ && sceneViewSlot.holder) sceneViewSlot.holder->zoom(factor);
}

// Exactly one of the caption and the start page is chosen, by whether the project has tracks. The
// parts are placed again afterwards.
void MainScenePanel::showOverlay() {
  const bool empty = content_.edit().tracks().empty();
  caption_->setVisible(!empty);
  startPage_->setVisible(empty);
  place();
}

void MainScenePanel::place() {
  if (view_) view_->setGeometry(rect());
  // The column comes first, because the caption's width depends on its position. In a panel 800
  // wide, a column of 200 starts at 588; the caption may then be 562 wide and, starting at 14,
  // ends at 576, 12 before the column. In a very narrow panel the limit stops at 0.
  column_->adjustSize();
  column_->move(width() - kEdge - column_->width(), kEdge);
  // A long title is cut at the control column rather than running under it.
  caption_->setMaximumWidth(std::max(0, column_->x() - kOverlay - kEdge));
  caption_->adjustSize();
  caption_->move(kOverlay, kOverlay);
  startPage_->adjustSize();
  // A page larger than the panel gets a negative position and is cut equally on both sides: 340 in
  // a width of 300 starts at -20.
  startPage_->move((width() - startPage_->width()) / 2, (height() - startPage_->height()) / 2);
  // The text wraps within the panel's width less both margins, and the result is limited in height
  // too: a panel of 400 by 300 allows at most 372 by 272.
  chip_->resize(chip_->sizeWithin(width() - 2 * kOverlay).boundedTo(size() - QSize(2 * kOverlay, 2 * kOverlay)));
  chip_->move((width() - chip_->width()) / 2, height() - kOverlay - chip_->height());
  // Back to front: the view, the control column, the caption or start page, the chip.
  column_->raise();
  caption_->raise();
  startPage_->raise();
  chip_->raise();
}

bool MainScenePanel::eventFilter(QObject* watched, QEvent* event) {
  // The column resizes itself when its rows change, which keeps its left edge in place; moving it
  // restores the gap on the right. The event still goes on to the column.
  if (watched == column_ && event->type() == QEvent::Resize) column_->move(width() - kEdge - column_->width(), kEdge);
  return QWidget::eventFilter(watched, event);
}

void MainScenePanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!view_ && makeView_) {
    // The space monitor is dereferenced here, so that service has to be set before the first show
    // with a factory.
    view_ = makeView_(content_.model().talven(),
                      sceneEditProps({content_.edit(), content_.model(), content_.services().spaceMonitor->space()}),
                      this);
    if (view_) {
      view_->lower();
      // A child added to a parent already shown stays hidden until it is shown itself.
      view_->show();
    }
    makeView_ = nullptr;  // made once, whether or not it gave a view
  }
  place();
}

void MainScenePanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}
