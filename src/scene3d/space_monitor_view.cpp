/*
 * Joins the shared monitor scene to its window: switches and camera buttons act on the hub's scene
 * and the camera holder, and edits of the project's world rebuild the room. The first show runs
 * appear, which fills the scene and pushes the switches to it; a real hide or the destructor runs
 * disappear, which ends ear mode and tells the hub the window is gone. While ear mode is on, a
 * timer reads the camera's yaw and turns the listener by its difference from the yaw at switch-on.
 */
#include "scene3d/space_monitor_view.h"

#include "app/lang.h"
#include "app/layer_stepper.h"
#include "app/theme.h"
#include "app/theme_manager.h"
#include "app/view_styling.h"
#include "core/player_queries.h"
#include "core/player_state.h"
#include "core/prefs.h"
#include "engine/speaker_rig.h"
#include "mixer/world_nodes.h"
#include "project/edit_project.h"
#include "project/world_floor_image.h"
#include "project/world_key.h"
#include "scene3d/import.h"
#include "scene3d/physics_badge.h"
#include "scene3d/rig_space_scene.h"
#include "scene3d/rig_space_view.h"
#include "scene3d/scene_clock.h"
#include "scene3d/space_monitor_buttons.h"
#include "scene3d/space_monitor_hub.h"
#include "scene3d/space_monitor_logic.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>

namespace {

struct SwitchRow {
  const char* symbol;
  bool initial;  // as the scene builds its nodes: grid, axes and floor hidden
};
// Indexed by Switch, so the rows must keep the enum's order: ear is 6 and finds "ear.fill". A
// forgotten last row would still compile, as the array's size is fixed, and leave a null symbol.
constexpr SwitchRow switchRows[SpaceMonitorView::switchCount] = {
    {"cube", false},           {"circle.fill", true}, {"wind", true},    {"hifispeaker.fill", true},
    {"circle.circle", true},   {"person.fill", true}, {"ear.fill", false}, {"move.3d", false},
    {"square.grid.3x3.fill", false}, {"cube", true},
};

struct CameraRow {
  const char* symbol;
  const char* help;
  const char* view;  // a preset view; none for zoom and reset
};
constexpr CameraRow cameraRows[] = {
    {"arrow.down.to.line", "view_top", "top"},     {"arrow.up.to.line", "view_bottom", "bottom"},
    {"arrow.right.to.line", "view_left", "left"},  {"arrow.left.to.line", "view_right", "right"},
    {"arrow.forward", "view_front", "front"},      {"arrow.backward", "view_back", "back"},
};

const QColor nightBackground = QColor::fromRgbF(0.027f, 0.023f, 0.059f);

QHBoxLayout* barLayout(QWidget* bar) {
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(8);
  row->setAlignment(Qt::AlignVCenter);
  return row;
}

}  // namespace

SpaceMonitorView::SpaceMonitorView(Services services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
  setMinimumSize(480, 380);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, nightBackground);
  setPalette(palette);

  scene3d::RigSpaceScene& space = services_.hub.space();
  view_ = new scene3d::RigSpaceView(space, services_.pick, &holder_, this);
  // Taken once by hand, because levelsChanged reports only later changes.
  view_->setLevels(services_.hub.levels());
  connect(&services_.hub, &SpaceMonitorHub::levelsChanged, view_,
          [this] { view_->setLevels(services_.hub.levels()); });

  auto* stack = new QGridLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  // The view and both bars share cell 0, 0, so the bars lie over the picture instead of taking
  // room from it.
  stack->addWidget(view_, 0, 0);
  cameraBar_ = makeCameraBar();
  stack->addWidget(cameraBar_, 0, 0, Qt::AlignTop | Qt::AlignLeft);
  toolbar_ = makeToolbar();
  stack->addWidget(toolbar_, 0, 0, Qt::AlignTop | Qt::AlignRight);
  if (services_.makeOverlay) services_.makeOverlay(this);

  earTimer_ = new QTimer(this);
  // At most 20 ticks a second; earPacer_ drops those that come too soon after a costly turn.
  earTimer_->setInterval(50);
  connect(earTimer_, &QTimer::timeout, this, &SpaceMonitorView::earTick);

  // The world key's parts; the floor's rotation and opacity are not among them.
  EditProject* edit = &services_.edit;
  // The braced list has one element type, so a signal with a different signature needs its own
  // connect.
  for (auto signal : {&EditProject::worldShapeChanged, &EditProject::scaleMChanged, &EditProject::worldRadiusMChanged,
                      &EditProject::worldSizeWChanged, &EditProject::worldSizeDChanged, &EditProject::worldSizeHChanged,
                      &EditProject::listenerXChanged, &EditProject::listenerYChanged, &EditProject::listenerZChanged,
                      &EditProject::worldFloorFileChanged})
    connect(edit, signal, this, &SpaceMonitorView::worldSettingsChanged);
  connect(&services_.prefs, &TALVENPrefs::lengthUnitChanged, this, &SpaceMonitorView::worldSettingsChanged);
}

// The hub outlives this view, so one destroyed while showing must still clear the visible state
// and turn the listener back. The toggles that disappear touches still exist here, since QWidget
// deletes its children after this body.
SpaceMonitorView::~SpaceMonitorView() {
  if (appeared_) disappear();
}

QWidget* SpaceMonitorView::makeToolbar() {
  auto* bar = new QWidget(this);
  QHBoxLayout* row = barLayout(bar);
  row->addWidget(new TALVENPhysicsBadge(services_.hub, services_.edit, services_.themes, bar));
  auto addToggle = [&](Switch which) {
    auto* button = new SpaceToggle(QLatin1String(switchRows[which].symbol), switchRows[which].initial, bar);
    if (which == ear) localizeToolTip(*button, QStringLiteral("sm_ear_hint"));
    // clicked, unlike toggled, is not emitted by setChecked. That lets appear and disappear set
    // the switches without touching the scene, but they must then call apply or stopEar
    // themselves.
    connect(button, &QAbstractButton::clicked, this, [this, which](bool on) { apply(which, on); });
    toggles_[which] = button;
    row->addWidget(button);
  };
  for (Switch which : {grid, objects, trails, speakers, rings, head, ear}) addToggle(which);
  TALVENPrefs& prefs = services_.prefs;
  scene3d::RigSpaceScene& space = services_.hub.space();
  const QColor tint = themeColor(TLVThemeCatalog::shared().theme(prefs.themeID()), QStringLiteral("accent2"));
  stepper_ = new TALVENLayerStepper(
      prefs.worldStepSpace(), tint, QStringLiteral("globe"), localized(QStringLiteral("world_grid")),
      [this, &prefs](int step) {
        prefs.setWorldStepSpace(step);
        stepper_->setStep(step);
      },
      [&space](double opacity) { space.setWorldOpacity(opacity); }, bar);
  followLanguage(*stepper_, [stepper = stepper_] { stepper->setHelp(localized(QStringLiteral("world_grid"))); });
  row->addWidget(stepper_);
  // With the seven switches added above, these three fill all ten entries of toggles_, which isOn
  // and appear read without a null check.
  for (Switch which : {axes, floor, room}) addToggle(which);
  return bar;
}

QWidget* SpaceMonitorView::makeCameraBar() {
  auto* bar = new QWidget(this);
  QHBoxLayout* row = barLayout(bar);
  auto add = [&](const char* symbol, const char* help, std::function<void()> action) {
    auto* button = new CameraButton(QLatin1String(symbol), {}, bar);
    localizeToolTip(*button, QLatin1String(help));
    connect(button, &QAbstractButton::clicked, this, std::move(action));
    row->addWidget(button);
  };
  // The two zoom factors are reciprocal, 0.8 × 1.25 = 1, so a step in and a step out multiply to
  // no change.
  add("plus.magnifyingglass", "zoom_in", [this] { holder_.zoom(0.8); });
  add("minus.magnifyingglass", "zoom_out", [this] { holder_.zoom(1.25); });
  add("1.square", "zoom_reset", [this] { holder_.resetCamera(services_.hub.space()); });
  auto* separator = new QWidget(bar);
  separator->setFixedSize(1, 16);
  separator->setAutoFillBackground(true);
  QPalette palette = separator->palette();
  palette.setColor(QPalette::Window, QColor::fromRgbF(1, 1, 1, 0.15f));
  separator->setPalette(palette);
  row->addWidget(separator);
  for (const CameraRow& camera : cameraRows) {
    const std::string name = camera.view;
    add(camera.symbol, camera.help, [this, name] { holder_.showView(services_.hub.space(), name); });
  }
  return bar;
}

bool SpaceMonitorView::isOn(Switch which) const { return toggles_[which]->isChecked(); }

// Pushes one switch's state into the scene, both for a click and for the loop that ends appear. It
// does not read or set the button, so the caller keeps the two in step.
void SpaceMonitorView::apply(Switch which, bool on) {
  scene3d::RigSpaceScene& space = services_.hub.space();
  switch (which) {
    case grid: space.gridNode->setHidden(!on); break;
    case objects: space.objectRoot->setHidden(!on); break;
    case trails: space.trailRoot->setHidden(!on); break;
    case speakers: space.setSpeakersVisible(on); break;
    case rings: space.setRingsVisible(on); break;
    case head: setNamedNodeVisible("head", on); break;
    case ear: setEar(on); break;
    case axes: space.axisNode->setHidden(!on); break;
    case floor: space.floorNode->setHidden(!on); break;
    case room: setNamedNodeVisible("room", on); break;
    case switchCount: break;
  }
}

void SpaceMonitorView::setNamedNodeVisible(const char* name, bool visible) {
  // Looked up by name on each call, since a pointer kept across rebuildWorld could point at a node
  // already removed. A name that is not in the scene changes nothing.
  if (const auto node = services_.hub.space().scene->root()->find(name)) node->setHidden(!visible);
}

void SpaceMonitorView::appear() {
  appeared_ = true;
  SpaceMonitorHub& hub = services_.hub;
  scene3d::RigSpaceScene& space = hub.space();
  hub.setVisible(true);
  // A rig already in the scene from an earlier opening is kept.
  if (space.speakers.empty()) space.rebuildRig(services_.rig.speakers());
  // The grid's switch follows the scene, not the other way round, so the loop at the end leaves
  // the grid as it was unless the player opened the window.
  toggles_[grid]->setChecked(!space.gridNode->hidden());
  worldKey_ = worldKey(services_.edit, services_.prefs.lengthUnit(), WorldKeyParts::room);
  rebuildWorld();
  // Must come after rebuildWorld, which sets the world's opacity from the preference and would
  // undo the 0 set here. Ear is in neither list, because disappear has already left it off.
  if (spaceMonitorFromPlayer) {
    for (Switch which : {grid, room, speakers, rings, head, axes, floor}) toggles_[which]->setChecked(false);
    toggles_[objects]->setChecked(true);
    toggles_[trails]->setChecked(true);
    space.setWorldOpacity(0);
  }
  // The scene outlives the window: what an earlier opening hid stays hidden
  // unless every switch's state is pushed again.
  for (Switch which : {grid, objects, trails, speakers, rings, head, axes, floor, room})
    apply(which, toggles_[which]->isChecked());
}

void SpaceMonitorView::disappear() {
  appeared_ = false;
  services_.hub.setVisible(false);
  // Cleared here so that the player's reduced look lasts for one showing and the next opening
  // starts from the ordinary path.
  spaceMonitorFromPlayer = false;
  // Called directly because unchecking the button below emits no clicked and so would leave the
  // timer running.
  stopEar();
  toggles_[ear]->setChecked(false);
}

void SpaceMonitorView::worldSettingsChanged() {
  const std::string key = worldKey(services_.edit, services_.prefs.lengthUnit(), WorldKeyParts::room);
  // Several signals can lead here with the same key; only a key that differs from the last one
  // rebuilds the room.
  if (key == worldKey_) return;
  worldKey_ = key;
  rebuildWorld();
}

// Empties the world node and fills it again from the project. The old room is removed before the
// checks, so a project without a usable world ends with an empty node, not a stale room.
void SpaceMonitorView::rebuildWorld() {
  ++worldBuilds_;
  const EditProject& edit = services_.edit;
  scene3d::RigSpaceScene& space = services_.hub.space();
  const auto& root = space.scene->root();
  if (!space.worldNode->parent()) {
    space.worldNode->setName("world");
    root->addChild(space.worldNode);
  }
  while (!space.worldNode->children().empty()) space.worldNode->children().back()->removeFromParent();
  // The head stays at the origin, and the world is shifted around it further down.
  if (const auto headNode = root->find("head")) headNode->setPosition({0, 0, 0});
  const double scale = edit.scaleM();
  // Written as a negated comparison so that NaN is refused as well; scale is a divisor below.
  if (edit.worldShape().empty() || !(scale > 0.0001)) return;
  const std::string floorImage = worldFloorImage(edit.projectDir(), edit.worldFloorFile());
  const TALVENSceneNode nodes = buildWorldNodes(
      edit.worldShape(), services_.prefs.lengthUnit().toStdString(), floorImage, true, edit.worldRadiusM(),
      edit.worldSizeW(), edit.worldSizeD(), edit.worldSizeH(), scale, edit.worldFloorRotation(),
      edit.worldFloorOpacity());
  space.worldNode->addChild(scene3d::importSceneNode(nodes));
  // Places the world relative to the listener, in units of scale, with y and z negated. With scale
  // 2, a listener at 3, 1, 4 gives 1.5, -0.5, -2.
  space.worldNode->setPosition({edit.listenerX() / scale, -edit.listenerY() / scale, -edit.listenerZ() / scale});
  // One step is a quarter of full opacity, so step 2 gives 0.5.
  space.setWorldOpacity(services_.prefs.worldStepSpace() * 0.25);
}

float SpaceMonitorView::cameraYaw() const { return cameraYawOf(holder_.pointOfView()); }

void SpaceMonitorView::setEar(bool on) {
  if (!on) {
    stopEar();
    return;
  }
  // Wherever the camera stands now counts as facing forward. Resetting the pacer makes the first
  // tick due at once, whatever the last session's turn cost.
  earBase_ = cameraYaw();
  earPacer_.reset();
  earTimer_->start();
}

void SpaceMonitorView::earTick() {
  const double start_s = scene3d::sceneClockNow();
  // A skipped tick loses no movement, as the next one reads the camera afresh. If a turn begun at
  // 0 took 40 ms, the tick at 50 ms is dropped (80 must pass) and the one at 100 ms runs.
  if (!earPacer_.due(start_s)) return;
  // Both yaws come from atan2, so their difference can jump by a whole turn behind the listener: a
  // base of 3.0 and a camera at -3.0 give -6.0, which wraps to about 0.283.
  setListenerYaw(wrapEarYaw(cameraYaw() - earBase_));
  earPacer_.ran(start_s, scene3d::sceneClockNow());
}

void SpaceMonitorView::stopEar() {
  earTimer_->stop();
  // Back to facing forward, unless the listener is already within the threshold of it.
  setListenerYaw(0.0f);
}

void SpaceMonitorView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  arrangeBars();
  // A restore from minimised also arrives here; appeared_ keeps it from resetting the scene.
  if (!appeared_) appear();
}

void SpaceMonitorView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrangeBars();
}

void SpaceMonitorView::arrangeBars() {
  // Side by side while both fit across the window; in a narrower one (down to
  // its smallest, 480) the camera bar goes under the toolbar instead of under
  // its switches. Both bars keep their 12 px margins, so the rows stand 12 px apart.
  const bool sideBySide = cameraBar_->sizeHint().width() + toolbar_->sizeHint().width() <= width();
  // For a 48 px toolbar this is 36. The bar's layout adds its own 12, so its buttons start at 48,
  // 12 px below the end of the toolbar's row at 36. Only the top margin changes, so the width test
  // above is not affected by its own result.
  const int below = sideBySide ? 0 : toolbar_->sizeHint().height() - 12;
  if (cameraBar_->contentsMargins().top() != below) cameraBar_->setContentsMargins(0, below, 0, 0);
}

void SpaceMonitorView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // A minimised window stays open; only a real close or hide ends the showing.
  if (!event->spontaneous() && appeared_) disappear();
}
