/*
 * Builds the toolbar's actions and keeps their visibility, enabled state and icons in step with
 * the workspace state and the project. Symbol and help key travel with each button as dynamic
 * properties, which applyTextsAndSymbols turns into icon, tooltip and text. A click changes the
 * state, opens a window through the view's services or runs a package or camera function. The
 * click handlers leave the buttons alone: signals of the state and the project lead to refresh,
 * which sets them from the current values.
 */
#include "mainwindow/main_toolbar.h"

#include "app/lang.h"
#include "app/studio_model.h"
#include "app/theme_manager.h"
#include "app/view_styling.h"
#include "mainwindow/main_symbols.h"
#include "mainwindow/package_completion.h"
#include "mainwindow/project_file_dialogs.h"
#include "mainwindow/studio_content_view.h"
#include "project/edit_project.h"

#include <QAction>

namespace {

// Serves both as the toolbar's icon size and as the size the pixmaps are drawn at, so icons are
// not scaled.
constexpr int kSymbolSize = 16;
const char* const kSymbolProperty = "symbol";
const char* const kHelpProperty = "helpKey";

}  // namespace

MainToolbar::MainToolbar(StudioContentView& view, QWidget* parent) : QToolBar(parent), view_(view) {
  setObjectName(QStringLiteral("mainToolbar"));
  setMovable(false);
  setFloatable(false);
  setIconSize(QSize(kSymbolSize, kSymbolSize));
  setToolButtonStyle(Qt::ToolButtonIconOnly);
  // The toggles' handlers capture this reference, so the state has to outlive the toolbar.
  StudioContentState& state = view_.state();
  // Makes a click handler for a window id. The handler keeps the bare pointer, which is valid
  // because the ids passed below are string literals. The service is looked up at the click, and
  // without one the click does nothing.
  auto open = [this](const char* id) {
    return [this, id] {
      if (view_.services().openWindow) view_.services().openWindow(QString::fromLatin1(id));
    };
  };

  projectGroup_ = {
      add("add_audio", "plus", "add_audio", [this] { runImportPanel(view_); }),
      add("package_info", "info.circle", "package_info", open("editProfile")),
      add("toggle_timeline", "waveform.path", "toggle_timeline",
          [&state] { state.setShowTimeline(!state.showTimeline()); }),
      add("toggle_3d", "cube.fill", "toggle_3d", [&state] { state.setShow3D(!state.show3D()); }),
      add("open_tlv", "tray.and.arrow.up.fill", "open_tlv", [this] { runOpenPanel(view_); }),
      add("save", "tray.and.arrow.down.fill", "save", [this] { saveProject(view_); }),
      add("import_hub", "square.and.arrow.down", "import_title", open("importHub")),
      add("export_hub", "square.and.arrow.up", "export_title", open("exportHub")),
      add("transport", "playpause.circle", "transport_window_menu", open("talvenTransport")),
      add("track_sheet", "tablecells", "track_sheet", open("trackSheet")),
      add("reset_view", "camera.metering.center.weighted", "reset_view", [this] { resetCamera(view_); }),
  };
  // The separator joins the group so that refresh hides it together with the buttons before it;
  // otherwise the player mode would start with a stray line.
  projectGroup_.push_back(addSeparator());
  add("space_monitor", "cube.transparent", "space_monitor", open("spaceMonitor"));
  // Without a help key this button gets an empty tooltip and text.
  add("stem_split_tools", "wand.and.rays", nullptr, open("stemSplitTools"));
  add("object_mixer", "slider.vertical.3", "object_mixer", open("objectMixer"));
  add("main_mixer", "slider.horizontal.3", "main_mixer", open("mainMixer"));
  addSeparator();
  add("speaker_rig", "hifispeaker.2", "speaker_rig", [&state] { state.setShowRigSheet(true); });
  add("settings", "gearshape", "preferences", open("settings"));

  // The braced list compiles only while the three signals share one pointer type, so a signal with
  // other parameters needs its own connect.
  for (auto changed : {&StudioContentState::modeChanged, &StudioContentState::showTimelineChanged,
                       &StudioContentState::show3DChanged})
    connect(&state, changed, this, &MainToolbar::refresh);
  connect(&view_.edit(), &EditProject::tracksChanged, this, &MainToolbar::refresh);
  connect(&view_.edit(), &EditProject::isStemSplitChanged, this, &MainToolbar::refresh);
  keepStyled(*this, [this] { applyTextsAndSymbols(); });
  // Sets the first visibility, enabled states and icons; until then no signal need have arrived.
  refresh();
}

// The name is what action() searches for, while the help key selects the text and may differ, as
// with "import_hub" and "import_title". The lambda around run drops the checked flag that
// triggered carries.
QAction* MainToolbar::add(const char* name, const char* symbol, const char* helpKey, std::function<void()> run) {
  QAction* button = addAction(QString());
  button->setObjectName(QString::fromLatin1(name));
  button->setProperty(kSymbolProperty, QString::fromLatin1(symbol));
  if (helpKey) button->setProperty(kHelpProperty, QString::fromLatin1(helpKey));
  connect(button, &QAction::triggered, this, [run = std::move(run)] { run(); });
  return button;
}

// Compares object names, which the separators lack, so a button's name never finds one.
QAction* MainToolbar::action(const QString& name) const {
  for (QAction* each : actions())
    if (each->objectName() == name) return each;
  return nullptr;
}

QString MainToolbar::symbolOf(const QAction* action) { return action->property(kSymbolProperty).toString(); }

// Recomputes everything from the state and the project, so it may run at any time and in any order
// of signals. The names it looks up are used without a null check and must match those given in
// the constructor.
void MainToolbar::refresh() {
  const StudioContentState& state = view_.state();
  const EditProject& edit = view_.edit();
  // Tests for the player rather than for the create modes, so a newly added mode would show the
  // project group.
  const bool createWorkspace = state.mode() != StudioContentState::Mode::player;
  for (QAction* each : projectGroup_) each->setVisible(createWorkspace);
  const bool hasTracks = !edit.tracks().empty();
  for (const char* name : {"save", "export_hub", "track_sheet"}) action(QString::fromLatin1(name))->setEnabled(hasTracks);
  action(QStringLiteral("reset_view"))->setEnabled(state.show3D());
  action(QStringLiteral("stem_split_tools"))->setVisible(edit.isStemSplit());
  // The symbol properties must be written before applyTextsAndSymbols runs below, since it draws
  // the icons from them.
  action(QStringLiteral("toggle_timeline"))
      ->setProperty(kSymbolProperty, state.showTimeline() ? QStringLiteral("waveform.path") : QStringLiteral("waveform"));
  action(QStringLiteral("toggle_3d"))
      ->setProperty(kSymbolProperty, state.show3D() ? QStringLiteral("cube.fill") : QStringLiteral("cube"));
  applyTextsAndSymbols();
}

void MainToolbar::applyTextsAndSymbols() {
  const QColor tint = themeColor(QStringLiteral("textPrimary"));
  const qreal ratio = devicePixelRatioF();
  for (QAction* each : actions()) {
    // A separator has neither symbol nor help key to apply.
    if (each->isSeparator()) continue;
    const QString symbol = symbolOf(each);
    // One rendering per symbol and state: the tint stays readable on the toolbar when disabled.
    QIcon icon(mainSymbol(symbol, kSymbolSize, tint, ratio));
    // Supplying a disabled pixmap at 0.3 opacity keeps Qt from deriving its own greyed one from
    // the normal icon.
    icon.addPixmap(mainSymbol(symbol, kSymbolSize, withOpacity(tint, 0.3), ratio), QIcon::Disabled);
    each->setIcon(icon);
    const QString help = each->property(kHelpProperty).toString();
    each->setToolTip(help.isEmpty() ? QString() : localized(help));
    each->setText(help.isEmpty() ? QString() : localized(help));  // no text: no tooltip either
  }
  // The settings button's own help is "preferences"; "settings" names what it opens.
  action(QStringLiteral("settings"))->setStatusTip(localized(QStringLiteral("settings")));
  setStyleSheet(QStringLiteral("QToolBar { background: transparent; border: none; spacing: 2px; }"));
}

// The camera is placed first, so that a view which then looks through it starts from the home
// position. The service is optional; without it only the model's camera moves.
void resetCamera(StudioContentView& view) {
  view.model().talven().placeCamera(kSceneCameraHome, {0.0f, 0.0f, 0.0f});
  if (view.services().lookThroughSceneCamera) view.services().lookThroughSceneCamera();
}
