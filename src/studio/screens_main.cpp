// talven-screens: starts the studio as talven-studio does (offscreen) and saves
// what windows show as PNG files, one per window id or main-window state.
//   talven-screens --out DIR [--import a.wav …] [name …]
// Without names it renders the main window and every window id. A view adds a
// main-window state to `states` below.
#include "app/about_window.h"
#include "app/lang.h"
#include "app/shortcuts_view.h"
#include "app/studio_app.h"
#include "app/studio_model.h"
#include "app/terms_gate.h"
#include "app/theme_manager.h"
#include "app/warning_chip.h"
#include "app/window_scene.h"
#include "app/colors.h"
#include "core/player_state.h"
#include "core/prefs.h"
#include "engine/speaker_rig.h"
#include "mainwindow/loading_overlay.h"
#include "mainwindow/master_section.h"
#include "mainwindow/package_completion.h"
#include "mainwindow/project_file_dialogs.h"
#include "mainwindow/side_pane.h"
#include "mainwindow/studio_content_view.h"
#include "mainwindow/tab_bar.h"
#include "project/edit_project.h"
#include "scene3d/main_scene.h"
#include "mixer/output_engine.h"
#include "mixer/transport.h"
#include "studio/startup.h"
#include "timeline/clips/clip_row.h"
#include "timeline/clips/clip_settings_sheet.h"
#include "timeline/lanes/track_stack.h"
#include "timeline/panel/timeline_panel.h"
#include "timeline/panel/timeline_toolbar.h"
#include "timeline/ruler/colour_sheet.h"
#include "timeline/ruler/marker_sheet.h"
#include "timeline/ruler/timeline_sheets.h"
#include "transport/transport_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string_view>

namespace {

// Lets the window settle: layout, polish and first paint happen in the event loop.
void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// A picture shown as a widget, for states whose window cannot be grabbed as it
// stands (menus are separate popup windows, alerts run modally).
QWidget* pictureOf(const QPixmap& picture) {
  auto* label = new QLabel;
  label->setAttribute(Qt::WA_DeleteOnClose);
  label->setPixmap(picture);
  label->setFixedSize(picture.deviceIndependentSize().toSize());
  return label;
}

// The menu bar with one of its menus open below its title.
QWidget* openMenu(TALVENStudioApp& studio, int index) {
  QMenuBar* bar = studio.menuBar();
  QAction* title = bar->actions().value(index);
  if (!title || !title->menu()) return nullptr;
  QMenu* menu = title->menu();
  const QRect titleRect = bar->actionGeometry(title);
  menu->popup(bar->mapToGlobal(titleRect.bottomLeft()));
  bar->setActiveAction(title);
  settle();
  const QPixmap barPicture = bar->grab();
  const QPixmap menuPicture = menu->grab();
  QPixmap picture(std::max(bar->width(), titleRect.left() + menu->width()), bar->height() + menu->height());
  picture.fill(bar->palette().color(QPalette::Window));
  QPainter painter(&picture);
  painter.drawPixmap(0, 0, barPicture);
  painter.drawPixmap(titleRect.left(), bar->height(), menuPicture);
  painter.end();
  menu->hide();
  return pictureOf(picture);
}

// The alert that offers a newer version, as a silent start-up check shows it.
QWidget* updateAlert(TALVENStudioApp& studio) {
  if (!studio.updateCheck()) return nullptr;
  QPixmap picture;
  QTimer::singleShot(300, [&picture] {
    if (QWidget* alert = QApplication::activeModalWidget()) {
      settle();
      picture = alert->grab();
      alert->close();
    }
  });
  TALVENUpdateOffer offer{QStringLiteral("2.0"), {}, QUrl(QStringLiteral("https://talven.example/download"))};
  studio.updateCheck()->showUpdateResult(true, offer, true);
  return picture.isNull() ? nullptr : pictureOf(picture);
}

// A question about the project, asked in a language over the main window with
// its tracks and answered from the keyboard once it is grabbed (Escape: cancel).
QWidget* projectAlert(TALVENStudioApp& studio, const QString& language,
                      const std::function<void(StudioContentView&)>& ask, Qt::Key answer = Qt::Key_Escape) {
  TALVENSceneWindow* window = studio.openWindow(mainWindowId);
  auto* view = window->findChild<StudioContentView*>();
  QPixmap picture;
  QTimer::singleShot(300, [&picture, answer] {
    if (QWidget* alert = QApplication::activeModalWidget()) {
      settle();
      picture = alert->grab();
      QKeyEvent press(QEvent::KeyPress, answer, Qt::NoModifier);
      QApplication::sendEvent(alert, &press);
    }
  });
  TALVENLang::shared().setLanguage(language);
  ask(*view);
  TALVENLang::shared().setLanguage(studio.prefs().language());
  return picture.isNull() ? nullptr : pictureOf(picture);
}

// The open question over a project with tracks; cancelled, nothing is opened.
QWidget* openConfirm(TALVENStudioApp& studio, const QString& language) {
  return projectAlert(studio, language, [](StudioContentView& view) {
    openPackageURL(view, QDir::homePath() + QStringLiteral("/Demo.tlv"));
  });
}

// The new-project question over unsaved changes.
QWidget* newDirty(TALVENStudioApp& studio, const QString& language) {
  return projectAlert(studio, language, [](StudioContentView& view) {
    view.edit().markDirty();
    confirmNewProject(view);
  });
}

// The folder question of a new project over an empty project in a folder of
// the user's; the project goes back to its folder and tracks after it.
QWidget* folderAsk(TALVENStudioApp& studio, const QString& language) {
  return projectAlert(studio, language, [](StudioContentView& view) {
    EditProject& edit = view.edit();
    const EditTracks tracks = edit.tracks();
    const QString folder = edit.projectDir();
    edit.resetProject(QDir::homePath() + QStringLiteral("/Music/Night Drive"));
    confirmNewProject(view);
    edit.resetProject(folder);
    edit.setTracks(tracks);
  });
}

// The stem-split question after an opened package whose first track has a
// role; answered with its default, so the tracks stay, and taken back after.
QWidget* stemSplitAsk(TALVENStudioApp& studio, const QString& language) {
  return projectAlert(
      studio, language,
      [](StudioContentView& view) {
        EditProject& edit = view.edit();
        const EditTracks tracks = edit.tracks();
        EditTracks withRole = tracks;
        if (!withRole.empty()) withRole.front().role = "vocals";
        edit.setTracks(withRole);
        afterPackageOpened(view, true, QDir::homePath() + QStringLiteral("/Stems.tlv"));
        edit.setTracks(tracks);
        edit.setIsStemSplit(false);
      },
      Qt::Key_Return);
}

// Main-window states by name: each brings the main window into its state and
// gives the widget to grab.
using ScreenState = std::function<QWidget*(TALVENStudioApp&)>;
// The terms gate as it shows over the main window (its modal run is not started).
// Its window takes the height the wrapped texts need at the gate's fixed width;
// shown alone, the gate would take the height they need at their preferred one.
QWidget* showTermsGate() {
  auto* gate = new TALVENTermsGate(ThemeManager::shared());
  gate->setAttribute(Qt::WA_DeleteOnClose);
  gate->resize(gate->width(), gate->heightForWidth(gate->width()));
  gate->show();
  return gate;
}

// The main window in a tab and mode, with or without the imported tracks and
// the 3D panel. The imported tracks are set aside while a state shows none.
QWidget* mainIn(TALVENStudioApp& studio, TALVENMainTab tab, StudioContentState::Mode mode, bool tracks = true,
                bool show3D = true) {
  static EditTracks imported;
  TALVENSceneWindow* window = studio.openWindow(mainWindowId);
  auto* view = window->findChild<StudioContentView*>();
  EditProject& edit = studio.edit();
  if (!tracks && !edit.tracks().empty()) {
    imported = edit.tracks();
    edit.setTracks({});
  } else if (tracks && edit.tracks().empty()) {
    edit.setTracks(imported);
  }
  view->loadingOverlay().showProgress(false, QString(), 0);
  selectTab(view->state(), tab);
  view->state().setMode(mode);
  view->state().setShow3D(show3D);
  return window;
}

// The main window's output warning reads its text on a timer of its own, not
// when the window shows: a shot in another language takes it again at once.
void retakeWarningChip(QWidget& window) { window.findChild<StudioContentView*>()->outputWarningChip().refresh(); }

// The imported tracks made into a mix of every kind the track sheet shows: a
// stereo source, beds, the stage, automation, a path, own focus, anchors.
EditTracks mixedTracks(const EditTracks& imported) {
  EditTrack base = imported.empty() ? EditTrack{} : imported.front();
  const struct {
    const char* name;
    const char* type;
    const char* motionBy;
    const char* anchor;
  } rows[] = {
      {"Vox lead", "spatial_object", "pattern", "L"}, {"Vox double", "spatial_object", "automation", "R"},
      {"Pad wide", "spatial_object", "path", ""},     {"Shaker", "spatial_object", "pattern", ""},
      {"Bed L", "bed", "none", ""},                   {"Bed Ltf", "bed", "none", ""},
      {"Room", "stage", "none", ""},
  };
  EditTracks tracks;
  int64_t objects = 0;
  for (const auto& row : rows) {
    EditTrack t = base;
    t.id = "sheet-" + std::to_string(tracks.size() + 1);
    t.number = std::string_view(row.type) == "spatial_object" ? ++objects : 0;
    t.name = row.name;
    t.type = row.type;
    t.motionBy = row.motionBy;
    t.anchor = row.anchor;
    tracks.push_back(t);
  }
  tracks[0].x = -1, tracks[0].z = 1;
  tracks[1].x = 1, tracks[1].z = 1, tracks[1].laneX.resize(12), tracks[1].muted = true;
  tracks[2].sourceChannels = 2, tracks[2].spread = 0.6f, tracks[2].focus = 2.5f;
  tracks[3].patternID = "rose3", tracks[3].patternOn = true, tracks[3].volume = 0.72f, tracks[3].solo = true;
  tracks[4].bedLabel = "L";
  tracks[5].bedLabel = "Ltf", tracks[5].ballMuted = true;
  return tracks;
}

// The main window as it stays shown while the settings switch the language
// to German, grabbed as a picture before the settings' language is put back.
QWidget* languageSwitched(TALVENStudioApp& studio) {
  TALVENSceneWindow* main = studio.windows().window(mainWindowId);
  const QString language = studio.prefs().language();
  studio.prefs().setLanguage(QStringLiteral("de"));
  settle();
  const QPixmap picture = main->grab();
  studio.prefs().setLanguage(language);
  settle();
  return pictureOf(picture);
}

// The track sheet over the mixed tracks on a 7.1.4 layout, in a language, with
// or without a search whose filters hide and mute the other tracks. Grabbed as
// a picture, so that the project is put back for the shots that follow.
QWidget* trackSheet(TALVENStudioApp& studio, const QString& language, bool filtered) {
  EditProject& edit = studio.edit();
  const EditTracks imported = edit.tracks();
  const std::string layout = edit.targetLayout();
  edit.setTracks(mixedTracks(imported));
  edit.setTargetLayout("7.1.4");
  TALVENLang::shared().setLanguage(language);
  TALVENSceneWindow* window = studio.openWindow(QStringLiteral("trackSheet"));
  TALVENLang::shared().setLanguage(studio.prefs().language());
  if (filtered) {
    window->findChild<QLineEdit*>(QStringLiteral("search"))->setText(QStringLiteral("vox"));
    for (const char* box : {"filterBalls", "filterAudio"})
      window->findChild<QCheckBox*>(QString::fromLatin1(box))->setChecked(true);
  }
  settle();
  const QPixmap picture = window->grab();
  window->close();  // which also takes the filter back
  edit.setTracks(imported);
  edit.setTargetLayout(layout);
  return pictureOf(picture);
}

// The timeline panel in a language: over no tracks, or over the mixed tracks
// with the loop on from 1 to 3 s and snapping to the grid. Grabbed as a
// picture; the project, the loop and the snap mode are put back after.
QWidget* timelineShot(TALVENStudioApp& studio, const QString& language, bool loop) {
  EditProject& edit = studio.edit();
  const EditTracks imported = edit.tracks();
  edit.setTracks(loop ? mixedTracks(imported) : EditTracks{});
  TALVENLang::shared().setLanguage(language);
  TimelinePanel panel(std::make_unique<TimelinePanelModel>(edit, 0, nullptr, false), {});
  panel.resize(1180, 320);
  if (loop) {
    panel.toolbar()->toggleLoop();
    panel.toolbar()->commitLoopStart(1);
    panel.toolbar()->commitLoopEnd(3);
    panel.model().setSnapMode("grid");
  }
  panel.show();
  settle();
  const QPixmap picture = panel.grab();
  TALVENLang::shared().setLanguage(studio.prefs().language());
  edit.setTracks(imported);
  timelineLoopOn = false;
  timelineLoopStart = timelineLoopEnd = 0;
  snapMode = "frames";
  return pictureOf(picture);
}

// The timeline over the mixed tracks with the first object track's lanes
// open and holding points, two markers, the loop on from 1 to 3 s and the
// ruler in SMPTE timecode. Everything is put back after.
QWidget* timelineExpanded(TALVENStudioApp& studio, const QString& language) {
  EditProject& edit = studio.edit();
  const EditTracks imported = edit.tracks();
  EditTracks tracks = mixedTracks(imported);
  const auto points = [](std::initializer_list<std::pair<double, float>> list) {
    Lane lane;
    for (const auto& [time, value] : list) lane.push_back({.time = time, .value = value});
    return lane;
  };
  tracks[0].laneX = points({{0.2, -3}, {1.4, 2.5}, {2.6, 1}});
  tracks[0].laneY = points({{0.5, 0}, {2.0, 4}});
  tracks[0].laneZ = points({{0.8, 1.5}, {3.2, -2}});
  tracks[0].laneVol = points({{0.3, 1}, {1.8, 0.5}, {3.0, 0.8}});
  tracks[0].automationMode = "write";
  edit.setTracks(tracks);
  edit.setSelectedID(tracks[0].id);
  edit.setMarkers({{.time = 0.6, .name = "Intro"}, {.time = 2.4, .name = "Verse"}});
  const bool smpte = studio.prefs().rulerSMPTE();
  studio.prefs().setRulerSMPTE(true);
  TALVENLang::shared().setLanguage(language);
  TimelinePanel panel(std::make_unique<TimelinePanelModel>(edit, 0, nullptr, false), {});
  panel.resize(1180, 420);
  panel.model().setPxPerSec(140);
  panel.model().setExpanded(tracks[0].id, true);
  panel.toolbar()->toggleLoop();
  panel.toolbar()->commitLoopStart(1);
  panel.toolbar()->commitLoopEnd(3);
  edit.moveMarkerTime(1.6);
  panel.show();
  settle();
  const QPixmap picture = panel.grab();
  TALVENLang::shared().setLanguage(studio.prefs().language());
  studio.prefs().setRulerSMPTE(smpte);
  edit.setMarkers({});
  edit.moveMarkerTime(0);
  edit.setSelectedID(std::nullopt);
  edit.setTracks(imported);
  timelineLoopOn = false;
  timelineLoopStart = timelineLoopEnd = 0;
  return pictureOf(picture);
}

// The timeline's marker sheet (editing a marker) or colour sheet in a language.
QWidget* timelineSheet(TALVENStudioApp& studio, const QString& language, bool colour) {
  EditProject& edit = studio.edit();
  const EditTracks imported = edit.tracks();
  EditTracks tracks = mixedTracks(imported);
  tracks[0].color = hueVariantHex(14, 1).toStdString();
  edit.setTracks(tracks);
  TALVENLang::shared().setLanguage(language);
  TimelinePanel panel(std::make_unique<TimelinePanelModel>(edit, 0, nullptr, false), {});
  panel.resize(1180, 320);
  panel.show();
  if (colour) {
    panel.model().colorID = tracks[0].id;
    panel.model().setShowColor(true);
  } else {
    panel.model().editMarkerID = "screens";
    panel.model().newMarkerName = "Chorus";
    panel.model().editMarkerTime = 42.5;
    panel.model().setShowMarkerSheet(true);
  }
  settle();
  QWidget* sheet = colour ? static_cast<QWidget*>(panel.sheets()->colourSheet())
                          : static_cast<QWidget*>(panel.sheets()->markerSheet());
  const QPixmap picture = sheet->grab();
  TALVENLang::shared().setLanguage(studio.prefs().language());
  edit.setTracks(imported);
  return pictureOf(picture);
}

// The main window's create workspace in a language over the mixed tracks on
// the stereo rig: a search for the beds, one of them selected and one that no
// speaker plays; or the meters of the 9.1.6 rig in output mode "rig" with
// levels on every channel. Grabbed as a picture, so that the project, the rig
// and the language go back for the shots that follow.
QWidget* sidePaneShot(TALVENStudioApp& studio, const QString& language, bool rig16) {
  EditProject& edit = studio.edit();
  const EditTracks imported = edit.tracks();
  SpeakerRig& rig = SpeakerRig::shared();
  const TALVENRigSpeakerList speakers = rig.speakers();
  const std::string outputMode = rigOutputMode;
  QWidget* window = mainIn(studio, TALVENMainTab::create, StudioContentState::Mode::edit, true, false);
  auto* view = window->findChild<StudioContentView*>();
  TALVENLang::shared().setLanguage(language);  // before the panels are made
  EditTracks tracks = mixedTracks(imported);
  EditTrack unplayable = tracks[4];  // a bed whose name is no speaker label
  unplayable.id = "sheet-bed-rear";
  unplayable.name = "Bed rear";
  unplayable.bedLabel.clear();
  tracks.insert(tracks.begin() + 6, unplayable);
  edit.setTracks(tracks);
  edit.setSelectedID(edit.tracks()[rig16 ? 1 : 4].id);
  if (rig16) {
    rig.setSpeakers(SpeakerRig::builtinRig916());
    rigOutputMode = "rig";
    for (size_t i = 0; i < 16; ++i) lastSpeakerLevels.push_back(0.95f * static_cast<float>((i * 7) % 16 + 1) / 16);
  } else {
    rig.setSpeakers({{.name = "L", .channel = 1}, {.name = "R", .channel = 2}});
    view->state().setTrackQuery(QStringLiteral("bed "));
  }
  window->hide();  // the texts are taken again when the window shows
  TALVENLang::shared().setLanguage(language);
  window->show();
  view->sidePane().masterSection().refresh();
  retakeWarningChip(*window);
  settle();
  const QPixmap picture = window->grab();
  window->hide();
  TALVENLang::shared().setLanguage(studio.prefs().language());
  window->show();
  view->state().setTrackQuery(QString());
  edit.setSelectedID(std::nullopt);
  edit.setTracks(imported);
  rig.setSpeakers(speakers);
  rigOutputMode = outputMode;
  lastSpeakerLevels.clear();
  return pictureOf(picture);
}

// The main window above the floating transport, as one picture, with the
// output's warning each shows in a language: a run without an audio server,
// or (on a stereo server) the 16-speaker rig.
QWidget* outputWarningShot(TALVENStudioApp& studio, const QString& language, bool rig16) {
  SpeakerRig& rig = SpeakerRig::shared();
  const TALVENRigSpeakerList speakers = rig.speakers();
  if (rig16) {
    rig.setSpeakers(SpeakerRig::builtinRig916());
    rig.apply();
  }
  QWidget* main = mainIn(studio, TALVENMainTab::create, StudioContentState::Mode::edit, true, false);
  main->hide();  // the texts are taken again when the window shows
  TALVENLang::shared().setLanguage(language);
  main->show();
  QWidget* transport = studio.openWindow(QStringLiteral("talvenTransport"));
  // What the output engine's first poll, a second after the start, takes note of.
  TALVENOutputEngine::shared().pollConfiguration();
  main->findChild<StudioContentView*>()->outputWarningChip().refresh();
  transport->findChild<TransportWindow*>()->outputWarningChip()->refresh();
  settle();
  const QPixmap top = main->grab(), bottom = transport->grab();
  transport->close();
  main->hide();
  TALVENLang::shared().setLanguage(studio.prefs().language());
  main->show();
  if (rig16) {
    rig.setSpeakers(speakers);
    rig.apply();
  }
  constexpr int kGap = 16;
  QPixmap picture(std::max(top.width(), bottom.width()), top.height() + kGap + bottom.height());
  picture.fill(Qt::black);
  QPainter painter(&picture);
  painter.drawPixmap(0, 0, top);
  painter.drawPixmap((picture.width() - bottom.width()) / 2, top.height() + kGap, bottom);
  painter.end();
  return pictureOf(picture);
}

// The create workspace's 3D panel over the dark area where the view goes (the
// offscreen platform draws no OpenGL): the start page of an empty project
// whose session folder holds a manifest, or the caption over tracks with the
// control column and an error chip.
QWidget* scenePanelShot(TALVENStudioApp& studio, const QString& language, bool start) {
  EditProject& edit = studio.edit();
  const EditTracks imported = edit.tracks();
  const std::string title = edit.title();
  QWidget* window = mainIn(studio, TALVENMainTab::create, StudioContentState::Mode::edit, !start, true);
  const QString manifest = QDir(edit.projectDir()).filePath(QStringLiteral("manifest.json"));
  bool madeManifest = false;
  if (start && !QFileInfo::exists(manifest)) {
    QFile file(manifest);
    madeManifest = file.open(QIODevice::WriteOnly) && file.write("{}") == 2;
  }
  window->hide();  // the texts are taken again when the window shows
  TALVENLang::shared().setLanguage(language);
  if (!start) {
    edit.setTitle("Night Drive");
    edit.fail("export_failed");  // stored in the language of the moment
  }
  window->show();
  retakeWarningChip(*window);
  settle();
  const QPixmap picture = window->grab();
  window->hide();
  TALVENLang::shared().setLanguage(studio.prefs().language());
  window->show();
  if (madeManifest) QFile::remove(manifest);
  edit.clearLastError();
  edit.setTitle(title);
  edit.setTracks(imported);
  return pictureOf(picture);
}

// The create tab's 3D view with the motion preview the inspector starts for a
// pattern; a simulated pattern's trail is 2.7 seconds of the preview's ticks,
// each 1/30 s on a clock of its own, so the machine's pace shapes it no more.
// Only under an X server does the panel hold the real view.
QWidget* previewShot(TALVENStudioApp& studio, const char* pattern) {
  QWidget* window = mainIn(studio, TALVENMainTab::create, StudioContentState::Mode::edit, true, true);
  ShellScene& scene = studio.model().talven();
  auto* talven = dynamic_cast<scene3d::TALVENScene*>(&scene);
  double now_s = 1.8e9;
  if (talven) talven->wallClock = [&now_s] { return now_s; };
  scene.showPreview(pattern, {.radius = 1.6f, .height = 0.4f});
  if (talven && talven->previewTimer) {
    talven->previewTimer->stop();
    for (int tick = 0; tick < 81; ++tick, now_s += 1.0 / 30) talven->livePreviewTick();
  }
  QElapsedTimer running;
  running.start();
  while (running.elapsed() < 2700) QCoreApplication::processEvents(QEventLoop::AllEvents, 30);
  settle();
  const QPixmap picture = window->grab();
  scene.stopPreview();
  if (talven) talven->wallClock = nullptr;
  return pictureOf(picture);
}

// The timeline over clips laid out along the axis: one selected with both
// fades (its trim and fade handles showing), one locked, one faded in; with
// the selected clip's settings dialog or its context menu open on request.
enum class ClipShot { clips, dialog, menu };
QWidget* timelineClipsShot(TALVENStudioApp& studio, const QString& language, ClipShot what) {
  EditProject& edit = studio.edit();
  const EditTracks imported = edit.tracks();
  EditTracks tracks = mixedTracks(imported);
  tracks.resize(4);
  const double length = tracks[0].duration > 0 ? tracks[0].duration : 4;
  for (size_t i = 0; i < tracks.size(); ++i) {
    tracks[i].startOffset = 1.0 + 2.5 * static_cast<double>(i);
    if (tracks[i].peaks.empty()) tracks[i].peaks.assign(static_cast<size_t>(length * 50), 0.5f);
  }
  tracks[0].fadeIn = 1.0, tracks[0].fadeOut = 1.5, tracks[0].fadeOutCurve = "exp";
  tracks[1].locked = true, tracks[1].emoji = "\U0001F3A4";
  tracks[2].fadeIn = 0.5, tracks[2].fadeInCurve = "scurve", tracks[2].trimStart = 0.5;
  edit.setTracks(tracks);
  edit.setSelectedID(tracks[0].id);
  TALVENLang::shared().setLanguage(language);
  TimelinePanel panel(std::make_unique<TimelinePanelModel>(edit, 0, nullptr, true), {});
  panel.resize(1180, 320);
  panel.model().setPxPerSec(60);
  panel.show();
  settle();
  QPixmap picture = panel.grab();
  if (what == ClipShot::dialog) {
    panel.model().openClipDialog(edit.tracks()[0]);
    settle();
    picture = panel.clipSheet()->grab();
    panel.model().setShowClip(false);
  } else if (what == ClipShot::menu) {
    auto* row = static_cast<TimelineClipRow*>(panel.lanes()->mainRow(tracks[0].id));
    const QPoint at = row->clipRect().center().toPoint();
    QMouseEvent press(QEvent::MouseButtonPress, at, row->mapToGlobal(at), Qt::RightButton, Qt::RightButton, {});
    QApplication::sendEvent(row, &press);
    settle();
    if (QMenu* menu = row->menu()) {
      const QPixmap menuPicture = menu->grab();
      QPainter painter(&picture);
      painter.drawPixmap(panel.mapFromGlobal(menu->pos()), menuPicture);
      menu->close();
    }
  }
  TALVENLang::shared().setLanguage(studio.prefs().language());
  edit.setSelectedID(std::nullopt);
  edit.setTracks(imported);
  return pictureOf(picture);
}

const std::map<QString, ScreenState>& states() {
  using Mode = StudioContentState::Mode;
  static const std::map<QString, ScreenState> table = {
      {QStringLiteral("about"), [](TALVENStudioApp&) { return openAboutWindow(); }},
      {QStringLiteral("shortcuts-search"),
       [](TALVENStudioApp& studio) -> QWidget* {
         TALVENSceneWindow* window = studio.openWindow(QStringLiteral("shortcuts"));
         if (auto* card = window->findChild<ShortcutsView*>()) card->setQuery(QStringLiteral("drag"));
         return window;
       }},
      {QStringLiteral("menu-file"), [](TALVENStudioApp& studio) { return openMenu(studio, 0); }},
      {QStringLiteral("menu-edit"), [](TALVENStudioApp& studio) { return openMenu(studio, 1); }},
      {QStringLiteral("menu-view"), [](TALVENStudioApp& studio) { return openMenu(studio, 2); }},
      {QStringLiteral("menu-transport"), [](TALVENStudioApp& studio) { return openMenu(studio, 3); }},
      {QStringLiteral("menu-tools"), [](TALVENStudioApp& studio) { return openMenu(studio, 4); }},
      {QStringLiteral("menu-window"), [](TALVENStudioApp& studio) { return openMenu(studio, 5); }},
      {QStringLiteral("menu-help"), [](TALVENStudioApp& studio) { return openMenu(studio, 6); }},
      {QStringLiteral("update-new"), updateAlert},
      {QStringLiteral("alert-open-confirm"), [](TALVENStudioApp& s) { return openConfirm(s, QStringLiteral("en")); }},
      {QStringLiteral("alert-open-confirm-de"), [](TALVENStudioApp& s) { return openConfirm(s, QStringLiteral("de")); }},
      {QStringLiteral("alert-new-dirty"), [](TALVENStudioApp& s) { return newDirty(s, QStringLiteral("en")); }},
      {QStringLiteral("alert-new-dirty-de"), [](TALVENStudioApp& s) { return newDirty(s, QStringLiteral("de")); }},
      {QStringLiteral("alert-folder-ask"), [](TALVENStudioApp& s) { return folderAsk(s, QStringLiteral("en")); }},
      {QStringLiteral("alert-folder-ask-de"), [](TALVENStudioApp& s) { return folderAsk(s, QStringLiteral("de")); }},
      {QStringLiteral("alert-stemsplit"), [](TALVENStudioApp& s) { return stemSplitAsk(s, QStringLiteral("en")); }},
      {QStringLiteral("alert-stemsplit-de"), [](TALVENStudioApp& s) { return stemSplitAsk(s, QStringLiteral("de")); }},
      {QStringLiteral("main"), [](TALVENStudioApp& studio) { return studio.openWindow(mainWindowId); }},
      {QStringLiteral("main-welcome"),
       [](TALVENStudioApp& studio) { return mainIn(studio, TALVENMainTab::welcome, Mode::player); }},
      {QStringLiteral("main-create-empty"),
       [](TALVENStudioApp& studio) { return mainIn(studio, TALVENMainTab::create, Mode::edit, false, false); }},
      {QStringLiteral("main-create-timeline-only"),
       [](TALVENStudioApp& studio) { return mainIn(studio, TALVENMainTab::create, Mode::edit, true, false); }},
      {QStringLiteral("main-react"),
       [](TALVENStudioApp& studio) { return mainIn(studio, TALVENMainTab::create, Mode::react); }},
      {QStringLiteral("main-create-sidepane"),
       [](TALVENStudioApp& s) { return sidePaneShot(s, QStringLiteral("en"), false); }},
      {QStringLiteral("main-create-sidepane-de"),
       [](TALVENStudioApp& s) { return sidePaneShot(s, QStringLiteral("de"), false); }},
      {QStringLiteral("main-create-rig16"),
       [](TALVENStudioApp& s) { return sidePaneShot(s, QStringLiteral("en"), true); }},
      {QStringLiteral("main-create-rig16-de"),
       [](TALVENStudioApp& s) { return sidePaneShot(s, QStringLiteral("de"), true); }},
      {QStringLiteral("main-create-start"),
       [](TALVENStudioApp& s) { return scenePanelShot(s, QStringLiteral("en"), true); }},
      {QStringLiteral("main-create-start-de"),
       [](TALVENStudioApp& s) { return scenePanelShot(s, QStringLiteral("de"), true); }},
      {QStringLiteral("main-create-tracks"),
       [](TALVENStudioApp& s) { return scenePanelShot(s, QStringLiteral("en"), false); }},
      {QStringLiteral("main-create-tracks-de"),
       [](TALVENStudioApp& s) { return scenePanelShot(s, QStringLiteral("de"), false); }},
      {QStringLiteral("main-create-3d-ghost-loop"), [](TALVENStudioApp& s) { return previewShot(s, "liss23"); }},
      {QStringLiteral("main-create-3d-live-trail"), [](TALVENStudioApp& s) { return previewShot(s, "lorenz"); }},
      {QStringLiteral("main-play-toolbar"),
       [](TALVENStudioApp& studio) { return mainIn(studio, TALVENMainTab::play, Mode::player); }},
      {QStringLiteral("main-perform"),
       [](TALVENStudioApp& studio) { return mainIn(studio, TALVENMainTab::perform, Mode::player); }},
      // The card as a project open shows it part-way.
      {QStringLiteral("main-loading"),
       [](TALVENStudioApp& studio) {
         QWidget* window = mainIn(studio, TALVENMainTab::create, Mode::edit);
         window->findChild<StudioContentView*>()->loadingOverlay().showProgress(
             true, QStringLiteral("loading_project"), 0.426);
         return window;
       }},
      {QStringLiteral("terms"), [](TALVENStudioApp&) { return showTermsGate(); }},
      {QStringLiteral("track-sheet"),
       [](TALVENStudioApp& studio) { return trackSheet(studio, QStringLiteral("en"), false); }},
      {QStringLiteral("track-sheet-de"),
       [](TALVENStudioApp& studio) { return trackSheet(studio, QStringLiteral("de"), false); }},
      {QStringLiteral("track-sheet-filtered"),
       [](TALVENStudioApp& studio) { return trackSheet(studio, QStringLiteral("en"), true); }},
      {QStringLiteral("track-sheet-filtered-de"),
       [](TALVENStudioApp& studio) { return trackSheet(studio, QStringLiteral("de"), true); }},
      {QStringLiteral("timeline-empty"),
       [](TALVENStudioApp& studio) { return timelineShot(studio, QStringLiteral("en"), false); }},
      {QStringLiteral("timeline-empty-de"),
       [](TALVENStudioApp& studio) { return timelineShot(studio, QStringLiteral("de"), false); }},
      {QStringLiteral("timeline-loop"),
       [](TALVENStudioApp& studio) { return timelineShot(studio, QStringLiteral("en"), true); }},
      {QStringLiteral("timeline-loop-de"),
       [](TALVENStudioApp& studio) { return timelineShot(studio, QStringLiteral("de"), true); }},
      {QStringLiteral("timeline-expanded"),
       [](TALVENStudioApp& studio) { return timelineExpanded(studio, QStringLiteral("en")); }},
      {QStringLiteral("timeline-expanded-de"),
       [](TALVENStudioApp& studio) { return timelineExpanded(studio, QStringLiteral("de")); }},
      {QStringLiteral("timeline-marker-sheet"),
       [](TALVENStudioApp& studio) { return timelineSheet(studio, QStringLiteral("en"), false); }},
      {QStringLiteral("timeline-marker-sheet-de"),
       [](TALVENStudioApp& studio) { return timelineSheet(studio, QStringLiteral("de"), false); }},
      {QStringLiteral("timeline-colour-sheet"),
       [](TALVENStudioApp& studio) { return timelineSheet(studio, QStringLiteral("en"), true); }},
      {QStringLiteral("timeline-colour-sheet-de"),
       [](TALVENStudioApp& studio) { return timelineSheet(studio, QStringLiteral("de"), true); }},
      {QStringLiteral("timeline-clips"),
       [](TALVENStudioApp& studio) { return timelineClipsShot(studio, QStringLiteral("en"), ClipShot::clips); }},
      {QStringLiteral("timeline-clips-de"),
       [](TALVENStudioApp& studio) { return timelineClipsShot(studio, QStringLiteral("de"), ClipShot::clips); }},
      {QStringLiteral("timeline-clip-dialog"),
       [](TALVENStudioApp& studio) { return timelineClipsShot(studio, QStringLiteral("en"), ClipShot::dialog); }},
      {QStringLiteral("timeline-clip-dialog-de"),
       [](TALVENStudioApp& studio) { return timelineClipsShot(studio, QStringLiteral("de"), ClipShot::dialog); }},
      {QStringLiteral("timeline-clip-menu"),
       [](TALVENStudioApp& studio) { return timelineClipsShot(studio, QStringLiteral("en"), ClipShot::menu); }},
      {QStringLiteral("timeline-clip-menu-de"),
       [](TALVENStudioApp& studio) { return timelineClipsShot(studio, QStringLiteral("de"), ClipShot::menu); }},
      {QStringLiteral("main-lang-switched-de"), languageSwitched},
      {QStringLiteral("warning-no-audio"),
       [](TALVENStudioApp& s) { return outputWarningShot(s, QStringLiteral("en"), false); }},
      {QStringLiteral("warning-no-audio-de"),
       [](TALVENStudioApp& s) { return outputWarningShot(s, QStringLiteral("de"), false); }},
      // Only on a stereo audio server: scripts/screens.sh starts one for them.
      {QStringLiteral("warning-rig"), [](TALVENStudioApp& s) { return outputWarningShot(s, QStringLiteral("en"), true); }},
      {QStringLiteral("warning-rig-de"),
       [](TALVENStudioApp& s) { return outputWarningShot(s, QStringLiteral("de"), true); }},
      // The gate takes its texts when it is made: made in German, it keeps them
      // after the settings' language is back for the shots that follow.
      {QStringLiteral("terms-de"),
       [](TALVENStudioApp& studio) {
         TALVENLang::shared().setLanguage(QStringLiteral("de"));
         QWidget* gate = showTermsGate();
         TALVENLang::shared().setLanguage(studio.prefs().language());
         return gate;
       }},
  };
  return table;
}

bool save(QWidget* widget, const QString& file) {
  // The warning chips read the output once a second, in the language of that
  // moment: read now, the picture shows them in its own.
  for (QWidget* window : QApplication::topLevelWidgets())
    for (TALVENWarningChip* chip : window->findChildren<TALVENWarningChip*>()) chip->refresh();
  settle();
  if (widget->grab().save(file)) return true;
  std::fprintf(stderr, "talven-screens: cannot write %s\n", qPrintable(file));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  QString out;
  QStringList imports, names;
  QStringList arguments = app.arguments().mid(1);
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == QLatin1String("--out") && i + 1 < arguments.size())
      out = arguments[++i];
    else if (arguments[i] == QLatin1String("--import") && i + 1 < arguments.size())
      imports << arguments[++i];
    else
      names << arguments[i];
  }
  if (out.isEmpty()) {
    std::fputs("usage: talven-screens --out DIR [--import FILE …] [NAME …]\n", stderr);
    return 2;
  }
  QDir().mkpath(out);
  if (names.isEmpty()) {
    // The rig's warning needs a stereo audio server: scripts/screens.sh runs it on one.
    for (const auto& [name, state] : states())
      if (!name.startsWith(QLatin1String("warning-rig"))) names << name;
    // The space monitor is an OpenGL view, which the offscreen platform cannot
    // show (Qt crashes flushing it); its pictures come from its tests under Xvfb.
    for (const TALVENWindowScene& scene : windowScenes())
      if (scene.id != mainWindowId && scene.id != QLatin1String("spaceMonitor")) names << scene.id;
  }
  int failures = 0;
  const int status = runStudio(app, {}, [&](TALVENStudioApp& studio) {
    // Every picture shows the output's warning as the studio does from its
    // engine's first poll on, a second after the start, however long the
    // machine took to get here.
    TALVENOutputEngine::shared().pollConfiguration();
    for (const QString& file : imports) studio.edit().importAudioFile(file);
    for (const QString& name : names) {
      const auto state = states().find(name);
      QWidget* shown = state != states().end() ? state->second(studio) : studio.openWindow(name);
      if (!shown) {
        std::fprintf(stderr, "talven-screens: no window or state named %s\n", qPrintable(name));
        ++failures;
        continue;
      }
      if (!save(shown, out + QLatin1Char('/') + name + QStringLiteral(".png"))) ++failures;
      if (name != mainWindowId && (state == states().end() || shown->testAttribute(Qt::WA_DeleteOnClose)))
        shown->close();
    }
    // Leaves the event loop without asking the quit guard: nothing was edited by hand.
    QTimer::singleShot(0, [&failures] { QCoreApplication::exit(failures == 0 ? 0 : 1); });
  });
  return status;
}
