/*
 * Builds the main window's stack of pages and ties it to the view state, the project and the
 * playback services. The view state drives it: a tab change first settles the mode and then picks
 * the visible page, and a mode change also tells the play glue and, in edit, refreshes the object
 * balls. Two tabs are built on entry and dropped on leaving; the other pages stay. World and
 * length unit signals rebuild the 3D room only when its key differs from that of the last build.
 * The first show event builds the room, then fills the program's slots.
 */
#include "mainwindow/studio_content_view.h"

#include "app/lang.h"
#include "app/ruled_bar.h"
#include "app/studio_model.h"
#include "app/theme_manager.h"
#include "app/view_styling.h"
#include "app/warning_chip.h"
#include "app/welcome_view.h"
#include "app/window_placeholder.h"
#include "core/prefs.h"
#include "core/user_defaults.h"
#include "mainwindow/coming_soon_page.h"
#include "mainwindow/create_workspace.h"
#include "mainwindow/drop_handling.h"
#include "mainwindow/fill.h"
#include "mainwindow/key_monitor.h"
#include "mainwindow/play_glue.h"
#include "mainwindow/loading_overlay.h"
#include "mainwindow/main_scene_panel.h"
#include "mainwindow/main_toolbar.h"
#include "mainwindow/object_sync.h"
#include "mainwindow/side_pane.h"
#include "mainwindow/side_pane_views.h"
#include "mainwindow/tab_bar.h"
#include "mainwindow/tab_views.h"
#include "mainwindow/track_list_model.h"
#include "mainwindow/world_build.h"
#include "project/edit_project.h"
#include "project/world_key.h"

#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// A folder's view, or its name as a placeholder until the folder gives one.
QWidget* viewOrPlaceholder(const std::function<QWidget*()>& make, const char* titleKey) {
  // An empty builder means no view was set. The placeholder's lambda keeps only the pointer to the
  // title key, so the key must outlive the widget, as the string literals passed here do.
  if (make) return make();
  return new TALVENWindowPlaceholder([titleKey] { return localized(QString::fromLatin1(titleKey)); }, {});
}

}  // namespace

StudioContentView::StudioContentView(EditProject& edit, StudioModel& model, TALVENPrefs& prefs, SpeakerRig& rig,
                                     StudioContentServices services, QWidget* parent)
    : QWidget(parent), edit_(edit), model_(model), prefs_(prefs), rig_(rig), services_(std::move(services)) {
  setMinimumSize(1040, 680);
  // Without this Qt sends the view no drag or drop events, and the two handlers at the end would
  // not run.
  setAcceptDrops(true);
  // A click on bare background can then take the focus out of a text field, while the view itself
  // stays out of the Tab order.
  setFocusPolicy(Qt::ClickFocus);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);

  // The toolbar on its own line above the tabs: beside them it would not fit
  // the narrowest window in every language.
  toolbar_ = new MainToolbar(*this, this);
  auto* toolbarLine = new QHBoxLayout;
  toolbarLine->setContentsMargins(12, 2, 12, 0);
  // The output's warning at the line's start, where every tab shows it.
  warningChip_ = new TALVENWarningChip(services_.outputCondition, this);
  toolbarLine->addWidget(warningChip_, 0, Qt::AlignVCenter);
  toolbarLine->addStretch(1);
  toolbarLine->addWidget(toolbar_);
  stack->addLayout(toolbarLine);

  tabRow_ = new RuledBar(this);
  auto* row = new QHBoxLayout(tabRow_);
  row->setContentsMargins(12, 6, 12, 6);
  row->setSpacing(4);
  tabBar_ = new StudioTabBar(state_, tabRow_);
  row->addWidget(tabBar_);
  stack->addWidget(tabRow_);

  host_ = new QStackedWidget(this);
  welcome_ = new WelcomeView;
  const StudioTabViews& views = studioTabViews;
  dj_ = viewOrPlaceholder(views.dj, "tab_dj");
  perform_ = new ComingSoonPage([] { return localized(QStringLiteral("tab_perform")); });
  // Built directly because this builder takes the model, while viewOrPlaceholder calls builders
  // without arguments; the reaction editor below differs in the same way.
  play_ = views.play ? views.play(model_)
                     : new TALVENWindowPlaceholder([] { return localized(QStringLiteral("tab_play")); }, {});
  react_ = views.react ? views.react(edit_, model_, services_.openWindow)
                      : new TALVENWindowPlaceholder([] { return localized(QStringLiteral("mode_react")); }, {});
  QWidget* timeline = views.timeline
                          ? views.timeline(edit_, model_, state_, [this](double t) { seek(t); })
                          : new QWidget;
  timeline->setObjectName(QStringLiteral("timelinePanel"));
  // The lambda makes a fresh set of inputs on each call: the track goes in as a copy of its value
  // then, while project, model and rig go in as references and must outlive the panel. The closed
  // sections are read from and written to the user defaults at the time of use.
  sidePane_ = new EditSidePane(state_, edit_, model_, rig_, services_.trackRows(edit_), [this](const EditTrack& track) {
    return InspectorPanelInputs{
        .track = track,
        .edit = edit_,
        .model = model_,
        .rig = rig_,
        .onSceneSync = [this] { syncObjectsToScenes(); },
        .onPush = [this](const std::string& trackId) { pushTrackPosition(trackId); },
        .openWindow = services_.openWindow,
        .closedRaw = [] { return userDefaultText(QStringLiteral("tlvInsClosed")); },
        .setClosedRaw = [](const QString& value) { setUserDefaultText(QStringLiteral("tlvInsClosed"), value); }};
  });
  auto* scenePanel = new MainScenePanel(*this, MainScenePanel::programViewFactory());
  workspace_ = new CreateWorkspace(state_, edit_, scenePanel, timeline, sidePane_);
  // The convert and tools tabs are absent here, since enteredTab adds them to the host when they
  // are first needed.
  for (QWidget* page : {welcome_, dj_, perform_, play_, react_, static_cast<QWidget*>(workspace_)})
    host_->addWidget(page);
  stack->addWidget(host_, 1);

  // Created after the toolbar line, tab row and host and kept out of the layout, so as the later
  // sibling it stacks above them.
  overlay_ = new LoadingOverlay(edit_, this);
  glue_ = new StudioPlayGlue(edit_, model_, state_, services_, this);
  // The key monitor takes the glue by reference, so the glue has to exist first.
  keyMonitor_ = new StudioKeyMonitor(edit_, *glue_, services_, this);

  connect(&state_, &StudioContentState::tabChanged, this, [this] {
    // When this changes the mode, modeChanged runs its handlers before the call returns. The page
    // still has to be chosen afterwards, because a move such as dj to play leaves the mode at
    // player and sends no modeChanged.
    state_.setMode(modeForTab(state_.tab(), state_.mode()));
    showContent();
  });
  connect(&state_, &StudioContentState::modeChanged, this, &StudioContentView::showContent);
  // Qt runs slots in the order they were connected, so the page has already been switched when the
  // glue hears of the new mode.
  connect(&state_, &StudioContentState::modeChanged, this, [this] {
    glue_->modeChanged();
    if (state_.mode() == StudioContentState::Mode::edit) syncObjectsToScenes();
  });
  // A held lane recording writes at the playhead; queued, so the model's publish finishes first.
  connect(&model_, &StudioModel::currentTimeChanged, this, [this] {
    // The mode is tested when the signal comes and the time is captured with it, so the queued
    // call records that moment even if the playhead has moved on by the time it runs.
    if (state_.mode() != StudioContentState::Mode::edit) return;
    QMetaObject::invokeMethod(this, [this, t = model_.currentTime()] { edit_.recordHoldTick(t); },
                              Qt::QueuedConnection);
  });
  connect(&state_, &StudioContentState::showRigSheetChanged, this, &StudioContentView::presentRigSheet);
  for (auto changed : {&EditProject::worldShapeChanged, &EditProject::scaleMChanged,
                       &EditProject::worldRadiusMChanged, &EditProject::worldSizeWChanged,
                       &EditProject::worldSizeDChanged, &EditProject::worldSizeHChanged,
                       &EditProject::listenerXChanged, &EditProject::listenerYChanged,
                       &EditProject::listenerZChanged, &EditProject::worldFloorFileChanged,
                       &EditProject::worldFloorRotationChanged, &EditProject::worldFloorOpacityChanged})
    connect(&edit_, changed, this, &StudioContentView::rebuildWorldWhenChanged);
  connect(&prefs_, &TALVENPrefs::lengthUnitChanged, this, &StudioContentView::rebuildWorldWhenChanged);
  keepStyled(*this, [this] { applyColours(); });
  // The setters announce only differences, so no signal brings up the initial tab; this call shows
  // the welcome page.
  showContent();
}

QWidget* StudioContentView::content() const { return host_->currentWidget(); }

void StudioContentView::showContent() {
  QWidget* page = workspace_;
  switch (state_.tab()) {
    case TALVENMainTab::welcome: page = welcome_; break;
    // Built anew on every entry, so the tab starts on its first pane.
    case TALVENMainTab::convert: page = enteredTab(convert_, studioTabViews.convert, "tab_convert"); break;
    case TALVENMainTab::dj: page = dj_; break;
    case TALVENMainTab::tools: page = enteredTab(tools_, studioTabViews.tools, "tab_tools"); break;
    case TALVENMainTab::perform: page = perform_; break;
    case TALVENMainTab::play: page = play_; break;
    case TALVENMainTab::create:
      // Within create only react swaps the page; any other mode shows the workspace. The cast
      // gives both branches the same pointer type.
      page = state_.mode() == StudioContentState::Mode::react ? react_ : static_cast<QWidget*>(workspace_);
      break;
  }
  // The new page is made current before the old one is removed. Going from convert to tools, tools
  // is built and shown, then the loop drops convert and keeps tools because it is the current
  // page.
  host_->setCurrentWidget(page);
  // Leaving such a tab ends it: hidden first (the tools tab stops its listening), then gone with its state.
  for (QWidget** tab : {&convert_, &tools_})
    if (*tab && page != *tab) {
      // Removing a page from the stack does not delete it, hence deleteLater, which also waits
      // until a handler of that page that may still be running has returned. Clearing the pointer
      // makes the next entry build a new tab.
      host_->removeWidget(*tab);
      (*tab)->deleteLater();
      *tab = nullptr;
    }
}

// The pointer comes by reference, so a new tab is stored in the caller's member. A repeated
// showContent, as when a tab change also changes the mode, finds it set and builds nothing twice.
QWidget* StudioContentView::enteredTab(QWidget*& tab, const std::function<QWidget*()>& builder, const char* titleKey) {
  if (!tab) {
    tab = viewOrPlaceholder(builder, titleKey);
    host_->addWidget(tab);
  }
  return tab;
}

void StudioContentView::seek(double time_s) {
  timelineSeek(time_s, {.isPrepared = [this] { return model_.isPrepared(); },
                        .prefeed =
                            [this] {
                              // The mode is asked when the hook is called, not when the seek
                              // starts; outside edit the hook does nothing.
                              if (state_.mode() == StudioContentState::Mode::edit) glue_->prefeedHook();
                            },
                        .seekEngine = services_.seekEngine,
                        .seekMixer = services_.seekMixer});
}

void StudioContentView::buildWorld() {
  // The key must use the same parts as the comparison in rebuildWorldWhenChanged, or the two would
  // differ for an unchanged room. It is stored before the build, so a change signal arriving
  // meanwhile is compared with the new key.
  builtWorldKey_ = worldKey(edit_, prefs_.lengthUnit(), WorldKeyParts::roomAndFloorLook);
  ::buildWorld(model_.talven(), edit_, prefs_);
}

void StudioContentView::rebuildWorldWhenChanged() {
  // Many signals lead here, and one edit may send several of them. The first that alters the key
  // rebuilds the room and stores the new key; the rest then match it and do nothing.
  if (worldKey(edit_, prefs_.lengthUnit(), WorldKeyParts::roomAndFloorLook) != builtWorldKey_) buildWorld();
}

void StudioContentView::syncObjectsToScenes() {
  ::syncObjectsToScenes(edit_, model_.talven(), services_.spaceMonitor->space());
}

void StudioContentView::pushTrackPosition(const std::string& trackId) {
  ::pushTrackPosition(edit_, model_.talven(), trackId);
}

// Runs for both directions of showRigSheet. Setting it to false closes the sheet; setting it to
// true opens one unless one still exists.
void StudioContentView::presentRigSheet() {
  if (!state_.showRigSheet()) {
    if (rigSheet_) rigSheet_->close();
    return;
  }
  if (rigSheet_) return;
  rigSheet_ = new QDialog(this, Qt::Sheet);
  // Closing must delete the dialog, since the destroyed signal is what resets the pointer and the
  // state below.
  rigSheet_->setAttribute(Qt::WA_DeleteOnClose);
  rigSheet_->setWindowModality(Qt::WindowModal);
  auto* layout = new QVBoxLayout(rigSheet_);
  layout->setContentsMargins(0, 0, 0, 0);
  // The channel levels go to the master meters and the space monitor, not to the sheet.
  const StudioTabViews& views = studioTabViews;
  layout->addWidget(views.rigSheet ? views.rigSheet(rig_, {})
                                   : new TALVENWindowPlaceholder(
                                         [] { return localized(QStringLiteral("rig_sheet_title")); }, {480, 360}));
  connect(rigSheet_, &QObject::destroyed, this, [this] {
    // The pointer is cleared before the state changes. If the user closed the sheet,
    // setShowRigSheet sends its signal and presentRigSheet runs again at once; it must find no
    // sheet to close. If the state was already false, the setter does nothing.
    rigSheet_ = nullptr;
    state_.setShowRigSheet(false);
  });
  rigSheet_->show();
}

void StudioContentView::applyColours() {
  fillWith(*this, themeColor(QStringLiteral("surface")));  // under the toolbar's line
  fillWith(*host_, themeColor(QStringLiteral("base")));
  tabRow_->update();
}

void StudioContentView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The window's first focus rests here, not on the first divider (which would show lit).
  if (!window()->focusWidget()) setFocus();
  // Once: a window restored from minimised shows the view again, and must
  // neither rebuild the room nor queue a second terms gate.
  if (appeared_) return;
  // Set before the work, so a show event arriving during it returns early. The slots are filled
  // last, when the room they may act on has been built.
  appeared_ = true;
  buildWorld();
  if (services_.registerSlots) services_.registerSlots(*this);
}

void StudioContentView::dragEnterEvent(QDragEnterEvent* event) {
  // Files come as a list of URLs; which of them count the drop decides.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void StudioContentView::dropEvent(QDropEvent* event) {
  // The drag was accepted for having URLs at all, so the drop can still be refused here; ignoring
  // the event tells the drag's source that nothing was taken.
  if (handleDrop(*this, event->mimeData()->urls()))
    event->acceptProposedAction();
  else
    event->ignore();
}
