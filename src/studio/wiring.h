#pragma once
// The program's wiring: every hook and slot that a later folder answers for an
// earlier one is filled here and nowhere else, so which code answers a hook
// never depends on which shared object happened to be created first.
// talven-studio calls wireProgram() once at start-up; a test calls only the
// wire…() functions of the objects it uses. Main thread.
#include "core/keyframe.h"
#include "syscheck/system_check_job.h"

#include <functional>
#include <memory>
#include <optional>

class QDBusConnection;
class QObject;
class QString;
class TALVENVoiceMixer;
class EditProject;
struct TALVENMotionReactHooks;
class TALVENOutputEngine;
class TALVENMixerTransport;
class SpeakerRig;
class _TALVENEngine;
class ShellScene;
class ShellSpaceMonitor;
class SpaceMonitorHub;
class TALVENMoveTarget;
class StudioModel;
struct EditProjectContext;
struct EditTrack;
struct EditEngine;
class TALVENWindowRegistry;
struct StudioModelServices;
class TALVENDeliveryStream;
struct StudioContentServices;

// The player state's focus setter and position resend, and the streaming
// session report's buffer and voice facts, reach the mixer.
void wireMixer(TALVENVoiceMixer& mixer);
// The settings' output-device choice reaches the output engine.
void wireOutputEngine(TALVENOutputEngine& output);
// A settings change restarts the transport's time driver while it plays.
void wireTransport(TALVENMixerTransport& transport);
// The output's device and channel-count changes reach the rig's binaural decision.
void wireSpeakerRig(SpeakerRig& rig);
// The player state's track setters, the time driver's tick, the rig's matrix
// and the loudness cache's track list reach the engine, and a track's volume
// also the mixer that plays it. The closures hold the engine weakly: once it
// is gone they do nothing.
void wireEngine(const std::weak_ptr<_TALVENEngine>& engine, TALVENVoiceMixer& mixer);
// The engine's services: the output engine's channels and start, the
// transport's play, stop and seek, the rig's bed routing.
void wireEngineServices(_TALVENEngine& engine, TALVENOutputEngine& output, TALVENMixerTransport& transport,
                        SpeakerRig& rig);
// Live loudness: the mixer feeds the shared meter from the render thread, the
// time driver publishes its value, the settings reset it; the loudness cache
// scans projects with the analysis routines.
void wireLoudness(TALVENVoiceMixer& mixer);
// Every key looked up below the application shell resolves through the shared
// language lookup; the settings' language and theme choices reach it and the
// shared theme manager.
void wireLanguageAndTheme();

// The one space monitor of the program.
ShellSpaceMonitor& spaceMonitorHub();
// The hooks that reach the shared space monitor (levels, physics bypass, object
// moves, ball style and size) and the move target's handle in its scene.
void wireSpaceMonitor(SpaceMonitorHub& hub, TALVENMoveTarget& target);
// The main window's 3D panel makes its editable view through the scene view
// slot, over the studio model's scene; the slot's holder is the main view holder.
void wireSceneView();
struct ReactServices;
// The reactive runtime's objects that the reaction editor and the reactor are
// handed (trigger bus, scene state, rehearsal, presets), built once.
ReactServices& reactServices();
class TALVENReactReceiver;
// The program's reaction receiver, built once.
TALVENReactReceiver& reactReceiver();
// The motion driver's hooks reach the reactive runtime: the bus snapshot, the
// scene fades, the evaluation, the gain and spread it sends and its reset.
void wireMotionReact(TALVENMotionReactHooks& hooks);
// The transport's stop and the studio model leaving "playing" end every
// reaction; the reaction receiver restarts objects through the mixer and gives
// back what reactions changed when the runtime asks.
void wireReactRuntime(TALVENVoiceMixer& mixer);
// The reaction receiver bound to the project: at start-up, and through the main
// window's bindProject after every project open or new.
void wireReactReceiver(EditProject& edit);
// Rehearsal on the space monitor's scene; its stop at every change of the main
// tab; a step's audio start of the rehearsed object.
void wireReactAudition(SpaceMonitorHub& hub);
// The create tab's reaction editor, on the studio model's playing state.
void wireReactTab();
// The side pane's reactor: the pads of the used triggers and the user controls editor.
void wireReactorPads();
// The main 3D view, while it lives, looks through the scene's own camera again,
// put back where the scene last placed it; nothing over a headless scene.
void lookThroughSceneCamera(ShellScene& scene);
// The tab hand-over's stops reach the mixer's transport and objects, the
// package and disk streamers, the space monitor and the live loudness meter.
void wireTabHandover(TALVENVoiceMixer& mixer, TALVENMixerTransport& transport, ShellSpaceMonitor& hub);
// The studio model's calls of the engine's player interface, the space monitor
// and a main scene.
StudioModelServices studioModelServices(ShellSpaceMonitor& hub);
// The mixer transport's playing and stopped reach the model (held weakly); the
// engine's reports (state, time, object position and level, spread, error)
// reach it on the main thread, and the positions and spreads also the space
// monitor's balls.
void wireStudioModel(StudioModel& model, ShellSpaceMonitor* hub);
// The program's studio model, wired as above: the services above and a motion
// driver over the context of the project it moves, the space monitor and the
// 3D scenes' transactions. The model's tick call owns the driver.
std::unique_ptr<StudioModel> makeStudioModel(const EditProjectContext& context, ShellSpaceMonitor& hub);
// Where the track's motion starts, by the driver of the last studio model made
// above (see TALVENMotionDriver::motionStartPosition); none while there is none.
std::optional<TALVENPosition> programMotionStart(const EditTrack& track, double stageBPM);
// The playback clock's ticks reach the stream (it acts on them only while it runs).
void wireDeliveryStream(TALVENDeliveryStream& stream);
// The calls of the shared edit context (makeSharedEditContext) reach the
// player state, the given engine (held weakly), mixer and rig, the room and
// the main window's slots. Start-up calls it when it makes the edited project.
void wireEditContext(EditProjectContext& context, const std::weak_ptr<_TALVENEngine>& engine,
                     TALVENVoiceMixer& mixer, SpeakerRig& rig);
// The project's preview packages reach the engine's read-ahead of their
// tracks (part of wireEditContext).
void wirePreviewReadAhead(EditEngine& engine);

// The main window's seeks, play and project hand-over reach the engine, the
// mixer's transport and the disk streamer; its balls the space monitor; its
// showing registers its slots.
StudioContentServices studioContentServices(ShellSpaceMonitor& hub);
class StudioContentView;
// Fills the program's command and event slots with the view's handlers, takes
// the documents that waited for it, queues the terms gate (whose Quit is the
// view's quit request) and installs the keyboard monitor. When the view first shows.
void registerSlots(StudioContentView& view);
// The main window's root view, built with the application's project and studio
// model; requestQuit is the application's termination request.
void registerMainWindow(TALVENWindowRegistry& windows, std::function<void()> requestQuit);
// The start of the tap service (links a crashed run left taken come back; a
// quit gives back the running tap's), the live input's hooks on the output
// engine, and the tab hand-over's stop of the live lift.
void wireLiveInput(TALVENOutputEngine& output);
struct LiveServices;
// The live input's objects that the live capture window and the recorder pane
// are handed (capture device ids, live input, lift, tap, recorder, consents),
// built once.
LiveServices& liveServices();
// The live capture window "liveTap".
void wireLiveTapWindow(TALVENWindowRegistry& windows);
// The system check window "systemCheck", and the program's one check job it
// shows, measuring the running system through these hooks.
void registerSystemCheckWindow(TALVENWindowRegistry& windows);
SystemCheckJob::Hooks systemCheckHooks();
SystemCheckJob& systemCheckJob();
// The model of the output devices, kept up to date while the root lives.
void giveOutputDeviceModel(QObject& root);
// The keyboard shortcuts card.
void registerShortcutsWindow(TALVENWindowRegistry& windows);
// The floating transport over the shared mixer, and the video sync window.
void registerTransportWindows(TALVENWindowRegistry& windows);

// The interchange formats' writers behind the hooks of earlier folders: the
// path editor's ADM export.
void wireFormats();
// The Convert tab with its hosted panes (the transform pane, the recorder and
// the format bridge); the recorder's capture access.
void wireConvertTab();
// The Tools tab, built anew each time it is entered, and its tool panes by id.
void wireToolsTab();
// The loudness check window, its content made afresh at each opening.
void registerLoudnessCheckWindow(TALVENWindowRegistry& windows);
// The profile editor window over the shared profile store.
void registerProfileEditorWindow(TALVENWindowRegistry& windows);
// The import hub window over the application's project, its cards opening the
// registry's windows.
void registerImportHubWindow(TALVENWindowRegistry& windows);
// The export hub window over the application's project, with the export
// settings sheet its cards open.
void registerExportHubWindow(TALVENWindowRegistry& windows);
// The binaural monitor renders with the binaural export's layout and head, and
// follows them when the export's settings or the profiles change.
void wireBinauralMonitor(SpeakerRig& rig);
// The batch export window: a folder of packages written in several formats.
void registerBatchExportWindow(TALVENWindowRegistry& windows);
// The desktop's side of the program: web and mail addresses and folders open
// in the desktop's programs; a file is revealed selected in the file manager.
void wireDesktop();
// The program-wide open-window hook opens the registry's windows.
void wireWindowOpening(TALVENWindowRegistry& windows);
// Shows a file selected in the file manager on the bus (FileManager1's
// ShowItems); a folder, or a file when no file manager answers there, opens
// the folder that holds it.
void revealInFileManager(const QString& path, QDBusConnection& bus);

// The player's playlists mirror the setlist store (made and scanned here).
void wireSetlists();
struct PlayerTabServices;
// What the play tab's model reaches: the mixer's transport and objects, the
// shared media player, the shared video sync, the registry's windows, the
// studio model (which loads package folders into the shared engine), the
// engine's feed, the package streamer and the space monitor's balls.
PlayerTabServices playerTabServices(TALVENWindowRegistry& windows, StudioModel& model);
// The media player stops at a main-tab hand-over; the window "playerVideo".
void wirePlayerMedia(TALVENWindowRegistry& windows);
// The play tab of the main window, over the program's player services.
void wirePlayerTab(TALVENWindowRegistry& windows);

// The player's stereo-to-3D lift renders its stems and scene with the lift's
// L/R/M/S renderers.
void wireLiftScene();
// The lift hub, the lift split window over the application's project, and the
// distribution editor, over the shared distribution store and split mode.
void registerLiftWindows(TALVENWindowRegistry& windows);

// Creates the shared objects and fills every hook, in the order start-up
// needs, then loads the settings. Once, before any window or background job.
void wireProgram();

class TALVENWindowRegistry;
// The track sheet window's content, built over the application's project.
void wireTrackSheet(TALVENWindowRegistry& windows);
// The create workspace's timeline panel, and the add-marker command that reaches the panel shown.
void wireTimeline();
// The side pane's inspector of the selected track, with the motion folder's sections,
// metered from the shared mixer's object levels.
void wireInspector();
// The speaker filter editor over the shared rig; its edits reach the object mixer's EQ.
void wireRigFX(TALVENWindowRegistry& windows);
struct StemsServices;
// The stem subsystem's objects that the stem windows are handed (the shown
// stem's holder, the instrument dictionary, the preview player), built once.
StemsServices& stemsServices();
// The stem player window over the shared preview player.
void registerStemPlayerWindow(TALVENWindowRegistry& windows);
// The shared preview player as the reaction rehearsal's player.
void wireStemPreview();
// The import windows' stem services: the stem analyzer, the feature bars, the
// stem information window, and the preview player with its window opened
// through the registry.
void wireStemServices(TALVENWindowRegistry& windows);
// The stem import window over the application's project and the stem
// information window over the shared holder; both play through the shared
// preview player and its window.
void registerStemWindows(TALVENWindowRegistry& windows);
// The microphone-array windows: "arrayImport" (with the array recorder's presets,
// opening the array editor through the registry) and "zyliaImport".
void registerArrayWindows(TALVENWindowRegistry& windows);
// The ADM import window over the application's project, its clock, the ADM
// import pipeline and the stem services.
void registerADMImportWindow(TALVENWindowRegistry& windows);
// The IAMF import window and the multichannel import window over the
// application's project, decoding with the IAMF decoder and the Ambisonics
// decoder.
void registerBedImportWindows(TALVENWindowRegistry& windows);
// The main mixer over the space monitor's hub, the shared rig and the mixer's
// channel meters; the object mixer over the application's project and the
// mixer's object levels; the heat map over the hub's levels.
void wireMixerWindows(TALVENWindowRegistry& windows);
// The main window's speaker-rig sheet: its speaker test on the system's audio, the
// filter editor through the registry, the rigs folder in the file manager.
void wireRigSheet(TALVENWindowRegistry& windows);
// The project profile sheet, over the application's project and settings; it
// opens the physics monitor through the registry.
void registerProfileWindow(TALVENWindowRegistry& windows);
// The settings window over the shared settings; it opens the system check through the registry.
void registerSettingsWindow(TALVENWindowRegistry& windows);
// The space monitor and physics monitor windows, and the main 3D panel's physics badge.
void registerSpaceMonitorWindows(TALVENWindowRegistry& windows);
// The path editor over the application's project and its live paths; it opens
// the space monitor through the registry for a pick in the room.
void registerPathEditorWindow(TALVENWindowRegistry& windows);
