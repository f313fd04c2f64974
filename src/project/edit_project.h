#pragma once
// EditProject: the one editable project that every editing view binds to. It
// holds the tracks, the project's identity, tempo and timecode, the room,
// listener, physics, reverb and fold-down settings, the markers and the user
// controls; it owns the project folder and the 5-second autosave timer, and
// pushes the tracks' automation to the engine 0.15 s after the last of a
// series of edits while the engine has a prepared package.
//
// Published fields are Q_PROPERTYs whose NOTIFY signal is emitted on every
// assignment. A few setters also run a change observer (keeping the renderer in
// step, marking the project dirty, scheduling the live push); the observer runs
// on every assignment, also when the value does not change. Everything outside
// the project is reached through the EditProjectContext given at construction.
//
// Texts are UTF-8 std::string as the project files and player tables hold them;
// folders and package paths are absolute paths in QString, like the folder
// routines. Threads: the attached instance lives on the main thread; a detached
// one on the thread that made it. Checked in debug builds.
#include "project/adm_class.h"
#include "project/dist_preset.h"
#include "project/edit_context.h"
#include "project/edit_track.h"
#include "project/reaction_records.h"

#include <QObject>
#include <QString>
#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct TALVENProjectManifest;
struct ProjectSpatialDocument;
struct EditProjectDocuments;
enum class SpatialForm;
struct TALVENPathSample;

using EditTracks = std::vector<EditTrack>;
using EditMarkers = std::vector<EditMarker>;
using TlvControls = std::vector<TlvControl>;
using EditMeta = std::map<std::string, std::string>;  // catalogue field key → text

// The last sample of a recording drag.
struct DragSample {
  double t = -1.0;  // seconds; below 0: none yet
  float x = 0, y = 0, z = 0;
  friend bool operator==(const DragSample&, const DragSample&) = default;
};

// One step of a track's action sequence with its place in the sequence.
struct TrackActionStep {
  size_t group = 0;  // index of the step group
  size_t step = 0;   // index of the step within its group
  ActionStep action;
  friend bool operator==(const TrackActionStep&, const TrackActionStep&) = default;
};

struct TALVENFolderStamp;
class EditProject : public QObject {
  Q_OBJECT
  Q_PROPERTY(EditTracks tracks READ tracks WRITE setTracks NOTIFY tracksChanged)
  Q_PROPERTY(std::optional<std::string> selectedID READ selectedID WRITE setSelectedID NOTIFY selectedIDChanged)
  Q_PROPERTY(std::optional<QString> lastError READ lastError NOTIFY lastErrorChanged)
  Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
  Q_PROPERTY(double loadProgress READ loadProgress NOTIFY loadProgressChanged)
  Q_PROPERTY(std::string loadPhase READ loadPhase NOTIFY loadPhaseChanged)
  Q_PROPERTY(double stageBPM READ stageBPM WRITE setStageBPM NOTIFY stageBPMChanged)
  Q_PROPERTY(TlvControls controls READ controls WRITE setControls NOTIFY controlsChanged)
  Q_PROPERTY(std::string title READ title WRITE setTitle NOTIFY titleChanged)
  Q_PROPERTY(std::string author READ author WRITE setAuthor NOTIFY authorChanged)
  Q_PROPERTY(std::string desc READ desc WRITE setDesc NOTIFY descChanged)
  Q_PROPERTY(std::string category READ category WRITE setCategory NOTIFY categoryChanged)
  Q_PROPERTY(std::string targetLayout READ targetLayout WRITE setTargetLayout NOTIFY targetLayoutChanged)
  Q_PROPERTY(std::string reverbPreset READ reverbPreset WRITE setReverbPreset NOTIFY reverbPresetChanged)
  Q_PROPERTY(float reverbMix READ reverbMix WRITE setReverbMix NOTIFY reverbMixChanged)
  Q_PROPERTY(float foldLawDB READ foldLawDB WRITE setFoldLawDB NOTIFY foldLawDBChanged)
  Q_PROPERTY(std::string downbeatOffset READ downbeatOffset WRITE setDownbeatOffset NOTIFY downbeatOffsetChanged)
  Q_PROPERTY(bool beatmatchAble READ beatmatchAble WRITE setBeatmatchAble NOTIFY beatmatchAbleChanged)
  Q_PROPERTY(bool djAble READ djAble WRITE setDjAble NOTIFY djAbleChanged)
  Q_PROPERTY(std::string isrc READ isrc WRITE setIsrc NOTIFY isrcChanged)
  Q_PROPERTY(EditMeta meta READ meta WRITE setMeta NOTIFY metaChanged)
  Q_PROPERTY(std::string coverURL READ coverURL WRITE setCoverURL NOTIFY coverURLChanged)
  Q_PROPERTY(qint64 coverStamp READ coverStamp WRITE setCoverStamp NOTIFY coverStampChanged)
  Q_PROPERTY(
      std::string smpteStartOffset READ smpteStartOffset WRITE setSmpteStartOffset NOTIFY smpteStartOffsetChanged)
  Q_PROPERTY(float dbapFocus READ dbapFocus WRITE setDbapFocus NOTIFY dbapFocusChanged)
  Q_PROPERTY(double scaleM READ scaleM WRITE setScaleM NOTIFY scaleMChanged)
  Q_PROPERTY(std::string worldShape READ worldShape WRITE setWorldShape NOTIFY worldShapeChanged)
  Q_PROPERTY(double worldRadiusM READ worldRadiusM WRITE setWorldRadiusM NOTIFY worldRadiusMChanged)
  Q_PROPERTY(double worldSizeW READ worldSizeW WRITE setWorldSizeW NOTIFY worldSizeWChanged)
  Q_PROPERTY(double worldSizeD READ worldSizeD WRITE setWorldSizeD NOTIFY worldSizeDChanged)
  Q_PROPERTY(double worldSizeH READ worldSizeH WRITE setWorldSizeH NOTIFY worldSizeHChanged)
  Q_PROPERTY(std::string worldMaterial READ worldMaterial WRITE setWorldMaterial NOTIFY worldMaterialChanged)
  Q_PROPERTY(double listenerX READ listenerX WRITE setListenerX NOTIFY listenerXChanged)
  Q_PROPERTY(double listenerY READ listenerY WRITE setListenerY NOTIFY listenerYChanged)
  Q_PROPERTY(double listenerZ READ listenerZ WRITE setListenerZ NOTIFY listenerZChanged)
  Q_PROPERTY(std::string worldFloorFile READ worldFloorFile WRITE setWorldFloorFile NOTIFY worldFloorFileChanged)
  Q_PROPERTY(
      double worldFloorRotation READ worldFloorRotation WRITE setWorldFloorRotation NOTIFY worldFloorRotationChanged)
  Q_PROPERTY(double worldFloorOpacity READ worldFloorOpacity WRITE setWorldFloorOpacity NOTIFY worldFloorOpacityChanged)
  Q_PROPERTY(std::string worldPhysics READ worldPhysics WRITE setWorldPhysics NOTIFY worldPhysicsChanged)
  Q_PROPERTY(bool physDoppler READ physDoppler WRITE setPhysDoppler NOTIFY physDopplerChanged)
  Q_PROPERTY(bool physDistance READ physDistance WRITE setPhysDistance NOTIFY physDistanceChanged)
  Q_PROPERTY(double physDistanceDB READ physDistanceDB WRITE setPhysDistanceDB NOTIFY physDistanceDBChanged)
  Q_PROPERTY(bool physDelay READ physDelay WRITE setPhysDelay NOTIFY physDelayChanged)
  Q_PROPERTY(bool physReverbAuto READ physReverbAuto WRITE setPhysReverbAuto NOTIFY physReverbAutoChanged)
  Q_PROPERTY(bool isStemSplit READ isStemSplit WRITE setIsStemSplit NOTIFY isStemSplitChanged)
  Q_PROPERTY(double markerTime READ markerTime WRITE setMarkerTime NOTIFY markerTimeChanged)
  Q_PROPERTY(double fps READ fps WRITE setFps NOTIFY fpsChanged)
  Q_PROPERTY(EditMarkers markers READ markers WRITE setMarkers NOTIFY markersChanged)
  Q_PROPERTY(std::optional<QString> currentFileURL READ currentFileURL NOTIFY currentFileURLChanged)

 public:
  // Builds the project: initial values, its folder (the session folder when
  // attached, a fresh one in the temporary base when detached) with "tracks"
  // inside (existing content is kept), the frame rate and SMPTE start from the
  // settings, empty colour and focus tables, the timecode cache, and (attached
  // only) the autosave timer.
  explicit EditProject(EditProjectContext context, QObject* parent = nullptr);
  // Stops the timers; a detached instance removes its own folder.
  ~EditProject() override;
  EditProject(const EditProject&) = delete;
  EditProject& operator=(const EditProject&) = delete;

  const EditProjectContext& context() const { return context_; }

  // Tracks and selection. The project's operations and the importers replace
  // the tracks; views change them through the track operations. Every
  // assignment of selectedID calls the selection slot.
  const EditTracks& tracks() const { return tracks_; }
  void setTracks(EditTracks value);
  const std::optional<std::string>& selectedID() const { return selectedID_; }
  void setSelectedID(std::optional<std::string> value);

  // Opening a package, written by the project's own open and save. lastError holds
  // the looked-up text of the last failure; the project never clears it itself.
  // loadPhase is a localisation key.
  const std::optional<QString>& lastError() const { return lastError_; }
  // Before a new attempt the error shown goes away.
  void clearLastError();
  // lastError becomes the looked-up text of the key: also for a failure a
  // caller sees, such as a write the autosave left undone.
  void fail(const char* key);
  bool isLoading() const { return isLoading_; }
  double loadProgress() const { return loadProgress_; }
  const std::string& loadPhase() const { return loadPhase_; }

  // Identity, catalogue and tempo. Publish only.
  double stageBPM() const { return stageBPM_; }
  void setStageBPM(double value);
  const TlvControls& controls() const { return controls_; }
  void setControls(TlvControls value);
  const std::string& title() const { return title_; }
  void setTitle(std::string value);
  const std::string& author() const { return author_; }
  void setAuthor(std::string value);
  const std::string& desc() const { return desc_; }
  void setDesc(std::string value);
  const std::string& category() const { return category_; }
  void setCategory(std::string value);
  const std::string& downbeatOffset() const { return downbeatOffset_; }
  void setDownbeatOffset(std::string value);
  bool beatmatchAble() const { return beatmatchAble_; }
  void setBeatmatchAble(bool value);
  bool djAble() const { return djAble_; }
  void setDjAble(bool value);
  const std::string& isrc() const { return isrc_; }
  void setIsrc(std::string value);
  const EditMeta& meta() const { return meta_; }
  void setMeta(EditMeta value);
  const std::string& coverURL() const { return coverURL_; }
  void setCoverURL(std::string value);
  qint64 coverStamp() const { return coverStamp_; }
  void setCoverStamp(qint64 value);
  bool isStemSplit() const { return isStemSplit_; }
  void setIsStemSplit(bool value);

  // Target layout: marks dirty and pushes.
  const std::string& targetLayout() const { return targetLayout_; }
  void setTargetLayout(std::string value);

  // Reverb and fold law (dB). Publish only; the project files carry them.
  const std::string& reverbPreset() const { return reverbPreset_; }
  void setReverbPreset(std::string value);
  float reverbMix() const { return reverbMix_; }
  void setReverbMix(float value);
  float foldLawDB() const { return foldLawDB_; }
  void setFoldLawDB(float value);

  // Timecode: each assignment refreshes the process-wide timecode cache.
  const std::string& smpteStartOffset() const { return smpteStartOffset_; }
  void setSmpteStartOffset(std::string value);
  double fps() const { return fps_; }
  void setFps(double value);

  // Panning focus: sets globalFocus, re-sends every object position, marks dirty and pushes.
  float dbapFocus() const { return dbapFocus_; }
  void setDbapFocus(float value);

  // Scene scale in metres: sets worldScale, marks dirty and pushes.
  double scaleM() const { return scaleM_; }
  void setScaleM(double value);

  // The room (metres). Shape and material push the world, mark dirty and push;
  // the sizes only push the world. Shape: empty (no room), "box", "rect",
  // "sphere" or another text (a shape with radius and height).
  const std::string& worldShape() const { return worldShape_; }
  void setWorldShape(std::string value);
  double worldRadiusM() const { return worldRadiusM_; }
  void setWorldRadiusM(double value);
  double worldSizeW() const { return worldSizeW_; }
  void setWorldSizeW(double value);
  double worldSizeD() const { return worldSizeD_; }
  void setWorldSizeD(double value);
  double worldSizeH() const { return worldSizeH_; }
  void setWorldSizeH(double value);
  const std::string& worldMaterial() const { return worldMaterial_; }
  void setWorldMaterial(std::string value);

  // Listener and floor image. Publish only.
  double listenerX() const { return listenerX_; }
  void setListenerX(double value);
  double listenerY() const { return listenerY_; }
  void setListenerY(double value);
  double listenerZ() const { return listenerZ_; }
  void setListenerZ(double value);
  const std::string& worldFloorFile() const { return worldFloorFile_; }
  void setWorldFloorFile(std::string value);
  double worldFloorRotation() const { return worldFloorRotation_; }
  void setWorldFloorRotation(double value);
  double worldFloorOpacity() const { return worldFloorOpacity_; }
  void setWorldFloorOpacity(double value);

  // Physics. worldPhysics ("music", "realistic", "custom"; any other text is
  // "off") applies its preset, marks dirty and pushes; a changed flag turns it
  // into "custom" (see physicsChanged).
  const std::string& worldPhysics() const { return worldPhysics_; }
  void setWorldPhysics(std::string value);
  bool physDoppler() const { return physDoppler_; }
  void setPhysDoppler(bool value);
  bool physDistance() const { return physDistance_; }
  void setPhysDistance(bool value);
  double physDistanceDB() const { return physDistanceDB_; }
  void setPhysDistanceDB(double value);
  bool physDelay() const { return physDelay_; }
  void setPhysDelay(bool value);
  bool physReverbAuto() const { return physReverbAuto_; }
  void setPhysReverbAuto(bool value);

  // Playhead and markers (ascending time). Publish only.
  double markerTime() const { return markerTime_; }
  void setMarkerTime(double value);
  const EditMarkers& markers() const { return markers_; }
  void setMarkers(EditMarkers value);

  // The package last opened or saved (absolute path), written by open and save.
  const std::optional<QString>& currentFileURL() const { return currentFileURL_; }

  // ---- Not published ----
  bool dirty() const { return dirty_; }
  bool presetLoading() const { return presetLoading_; }
  const QString& projectDir() const { return projectDir_; }
  std::chrono::system_clock::time_point lastAutosave() const { return lastAutosave_; }

  // ---- Settings and world ----
  // Sends the room, the physics and the room's automatic reverb to the renderer;
  // nothing while presetLoading. With a room it logs the physics line.
  void pushWorld();
  // Writes the physics flags of the preset named by worldPhysics (none for
  // "custom"), then pushes the world; nothing while presetLoading.
  void applyPhysicsPreset();
  // The observer of the five physics flags: a hand-made change turns the preset
  // into "custom"; then pushes the world, marks dirty and pushes.
  void physicsChanged();
  // fps and smpteStartOffset from the settings (25 when "default_fps" is not a number).
  void applyPrefsDefaults();
  // Lets the user pick a cover image; a taken one raises coverStamp, marks dirty and pushes.
  void pickCover();
  // timecodeFPS ← fps; timecodeStartOffset ← smpteStartOffset parsed at fps, or 0.
  void updateTimecodeCache();

  // ---- Edits and the live push ----
  // Sets dirty only, so the autosave and the quit guard see an edit that
  // needs no live push (an identity text, a tempo, a listener position).
  void markDirty();
  // Sets dirty and schedules the live push: what nearly every edit does.
  void markDirtyAndPush();
  // While the engine has a prepared package: replaces any pending push by one
  // 0.15 s from now. Otherwise does nothing (a pending push stays).
  void scheduleLivePush();
  // Hands the tracks' movements to the engine as data (engineMovements);
  // nothing when they could not be written to the project files either.
  void pushLive();

  // ---- The track list ----
  // Index of the first track with the id.
  std::optional<size_t> trackIndex(const std::string& trackId) const;
  // Spatial objects 1, 2, 3 … in list order, every other track 0. Neither marks nor pushes.
  void renumberObjects();
  // bedMap from scratch: a bed track's label (its bedLabel, else the canonical
  // label of its name), another track's anchor when it has one; then routes the beds.
  void rebuildBedMap();
  // True when the project works in the session folder.
  bool isSessionFolder() const;

  // ---- Track operations ----
  // Each addresses the first track with the id; an id no track has changes
  // nothing and calls nothing. Unless a line says otherwise an operation stores
  // the value, keeps the player state in step, then marks dirty and pushes.
  // Plain setters: the value is stored as given.
  void renameTrack(const std::string& trackId, std::string name);
  void setTrackPosition(const std::string& trackId, float x, float y, float z);
  void setTrackPatternID(const std::string& trackId, std::string patternID);
  void setTrackPatternParams(const std::string& trackId, const PatternParams& params);
  void setTrackPatternBeats(const std::string& trackId, double beats);
  void setTrackMotionBy(const std::string& trackId, std::string motionBy);
  void setTrackBpmSource(const std::string& trackId, std::string bpmSource);
  void setTrackLoopSeconds(const std::string& trackId, double seconds);
  void setTrackOwnBPM(const std::string& trackId, double bpm);
  void setTrackModRoutes(const std::string& trackId, std::vector<TALVENModRouteDTO> routes);
  void setTrackInterpolation(const std::string& trackId, std::string interpolation);
  // Volume 0 … 1, to the engine and the mixer.
  void setTrackVolume(const std::string& trackId, float volume);
  // Spread 0 … 1, to the player state.
  void setTrackSpread(const std::string& trackId, float spread);
  // Focus: 0 (the project's) or 1 … 4; a value in (0, 1] gives 1.
  void setTrackFocus(const std::string& trackId, float focus);
  void setTrackDopplerMode(const std::string& trackId, std::string mode);
  // Intensity 0 … 4.
  void setTrackDopplerIntensity(const std::string& trackId, float intensity);
  // Switched off, the track's stored position is sent again.
  void setTrackPatternOn(const std::string& trackId, bool on);
  // Rebuilds the bed map and re-sends the engine's position, so the anchor holds at once.
  void setTrackAnchor(const std::string& trackId, std::string anchor);
  // Stored even when another bed track holds the label; then a warning is
  // logged and bedLabelConflict holds the label (else it is emptied).
  void setTrackBedLabel(const std::string& trackId, std::string label);
  // Leaving "bed" moves the track to its label's fixed place; entering "bed"
  // takes a label from the name when it has none. Resets the transport.
  void setTrackType(const std::string& trackId, std::string type);
  // Reloads the track's audio (or resets the transport while streaming).
  void setTrackFoldMono(const std::string& trackId, bool on);
  // Stored upper-cased.
  void setTrackColor(const std::string& trackId, const std::string& color);
  void toggleTrackBallMuted(const std::string& trackId);
  void toggleTrackBallSolo(const std::string& trackId);
  // Removes the track; its audio file goes too once no other track names it
  // (deleted in the application's own folders, moved to the Trash elsewhere).
  void deleteTrack(const std::string& trackId);
  // Empties every track's stem role.
  void clearRoles();
  // True when some track has a stem role. Changes nothing.
  bool hasStemRoles() const;
  // Places every track that has a stem role where the preset puts its role.
  void applyLiftPreset(const TALVENDistPreset& preset);
  // Runs edit on the first track with the id where it stands and announces the
  // track list once: no dirty mark, no live push, nothing sent to the player
  // state. The reactive runtime writes back what reactions changed this way,
  // also while the motion driver walks the list (no track moves in it). False
  // without such a track.
  bool rewriteTrack(const std::string& trackId, const std::function<void(EditTrack&)>& edit) {
    return editTrack(trackId, edit);
  }
  // These three neither mark dirty nor push: they reach the engine and the mixer at once.
  void toggleTrackMute(const std::string& trackId);
  void toggleTrackSolo(const std::string& trackId);
  void toggleTrackEnabled(const std::string& trackId);
  // The fade fields of the track at the index (already stored) to the player
  // state and the mixer; neither marks nor pushes. An index past the end does nothing.
  void pushTrackFades(size_t index);
  // Automation mode "off" holds the track where motion left it; any other mode
  // lets the engine's keyframes move it. Neither marks nor pushes.
  void syncTrackLiveFlag(size_t index);
  // The end of the last clip on the timeline, seconds; 0 without tracks.
  double projectDuration() const;

  // ---- Clips and markers ----
  // Splits the clip at the playhead (more than 0.05 s inside both edges) into
  // two tracks; the new one, after the playhead, is selected. False, and
  // nothing changed, when the playhead is not inside or no track has the id.
  bool splitClip(const std::string& trackId);
  // Moves the clip start and trims its head: both values bounded, not linked.
  void trimClip(const std::string& trackId, double trimStart, double startOffset);
  // Trims the tail; the clip keeps at least 0.05 s.
  void setClipEnd(const std::string& trackId, double trimEnd);
  // Moves the clip, snapped when asked.
  void setClipStart(const std::string& trackId, bool snap, double startOffset);
  // The used part runs to the file's end again (trim end 0).
  void clearClipEnd(const std::string& trackId);
  // A fade's length, at least 0, to the engine and the mixer at once.
  void setClipFade(const std::string& trackId, bool fadeOut, double seconds);
  // A fade's curve name, stored as given, to the engine and the mixer at once.
  void setClipFadeCurve(const std::string& trackId, bool fadeOut, std::string curve);
  // A locked clip is neither moved nor trimmed on the timeline.
  void setClipLock(const std::string& trackId, bool locked);
  // Renames the marker within 0.05 s of the playhead, else adds one there.
  void addMarker(std::string name);
  void removeMarker(const std::string& markerId);
  // Moves the playhead, snapped. Neither marks nor pushes.
  void moveMarkerTime(double time);

  // ---- Automation lanes ----
  // Lanes are named "x", "y", "z", "vol" and "doppler"; other names address
  // none. A time or value that is not finite writes no point.
  // Writes the point at the time rounded to 0.1 s (halves away from zero),
  // replacing one within 0.05 s of it; lanes "x", "y", "z" and "vol" only.
  void setLanePoint(const std::string& trackId, const std::string& laneName, double time, float value);
  // The lanes "x", "y" and "z" as after setLanePoint for each sample's x, y and
  // z in order, written at once: the track is announced, marked and pushed once.
  void setLanePoints(const std::string& trackId, std::span<const TALVENPathSample> samples);
  // Always a new point, at max(time, 0); all five lanes.
  void addLanePoint(const std::string& trackId, const std::string& laneName, double time, float value);
  // The first point with the id gets max(time, 0) and the value. Marks dirty and
  // pushes whenever the track exists, also when no point matches.
  void moveLanePoint(const std::string& trackId, const std::string& laneName, const std::string& pointId,
                     double time, float value);
  // Removes every point with the id; marks and pushes as moveLanePoint.
  void deleteLanePoint(const std::string& trackId, const std::string& laneName, const std::string& pointId);
  // "x", "y", "z" flip their own flag; every other name flips laneVolOn.
  void toggleTrackLaneOn(const std::string& trackId, const std::string& laneName);
  void clearTrackPositionLanes(const std::string& trackId);
  // A spatial object's stored position as x, y, z points at the playhead.
  void keyframeTrackPosition(const std::string& trackId);
  // The track's mode and its live flag; neither marks nor pushes.
  void setTrackAutomationMode(const std::string& trackId, std::string mode);
  // Every track's mode and live flag, then marks and pushes once.
  void setAllAutomationModes(const std::string& mode);

  // ---- Drag recording ----
  // A drag of an object in the 3D view, by the track's automation mode: "off"
  // stores the position, "read" moves the object live only, every other mode
  // records into the x, y, z lanes (at most one sample per 0.09 s of transport
  // time, t in seconds). In every mode the engine places the object at once.
  void dragTrackLive(const std::string& trackId, double t, float x, float y, float z);
  // The mouse was released: "touch" ends its recording, other recording modes
  // hold it; without a recording the lanes take the object back (mode "off" keeps it).
  void endTrackDrag(const std::string& trackId);
  // While a recording is held: writes the last position at transport time t.
  void recordHoldTick(double t);
  // Ends any recording, storing its last position as the track's; marks and pushes.
  void endDragRecording();
  // The track being recorded, none when idle.
  const std::optional<std::string>& recordingTrackID() const { return recID_; }

  // ---- Reactions ----
  // Readers give the default for a track id no track has; writers change
  // nothing then. Writers mark dirty and push. Indices outside their list
  // (negative ones included) change nothing.
  // The stored definition, else the default one listening to `name`.
  TlvTriggerDef trackTrigger(const std::string& trackId, const std::string& name) const;
  // An empty source becomes the name.
  void setTrackTrigger(const std::string& trackId, const std::string& name, TlvTriggerDef definition);
  // Renames a trigger and its action sequence: "." and blanks become "_", outer
  // white space goes, an empty name becomes the trigger's source; a name an
  // action sequence holds already is refused with an error line. A stored
  // definition moves with it, back under the source too.
  void renameTrackTrigger(const std::string& trackId, const std::string& oldName, const std::string& wanted);
  // Moves an action sequence and its trigger to the name as given; a name with
  // a "." becomes the trigger's source. A name another sequence holds is
  // refused with an error line.
  void renameTrackAction(const std::string& trackId, const std::string& oldName, const std::string& newName);
  std::vector<TrackActionStep> trackActionSteps(const std::string& trackId, const std::string& name) const;
  // The label of the sequence's first step; empty when there is none.
  std::string trackActionLabel(const std::string& trackId, const std::string& name) const;
  void setTrackActionStepMode(const std::string& trackId, const std::string& name, int64_t group, int64_t step,
                              std::string mode);
  // Scales the sequence's beats and times by the factor (see stretchActionSequence).
  void stretchTrackActions(const std::string& trackId, const std::string& name, double factor);
  void removeTrackReactRule(const std::string& trackId, int64_t index);
  void setTrackReactSource(const std::string& trackId, int64_t index, std::string source);
  void setTrackReactTarget(const std::string& trackId, int64_t index, std::string target);
  // Limited to −1 … 1; a value that is not a number gives 0.
  void setTrackReactAmount(const std::string& trackId, int64_t index, float amount);

  // ---- Audio import ----
  // Takes one audio file the user dropped or picked (wav, m4a or aac at
  // exactly 48,000 Hz): copies it into "tracks" under a name no file has,
  // measures it and appends it as a new, selected track. A failure sets
  // lastError and leaves the tracks, the selection, the dirty flag and
  // "tracks" as they were. A file of more than two channels becomes one stage
  // track, and lastError then holds the hint that names the multichannel
  // import. Runs entirely on the calling (main) thread.
  void importAudioFile(const QString& path);
  // Replaces the tracks by those the rows describe (their audio files already
  // in "tracks"): the tracks are built on the background pool, then published
  // at once on the main thread, where the completion gets true. A project
  // released in between gets nothing, and its completion is not called.
  void importRows(std::vector<TLVADMClass> rows, std::function<void(bool ok)> completion);
  // The background step of importRows: the rows' tracks, each as long as the
  // first row's audio file. Touches no project; any thread.
  static EditTracks importRowsWorker(const std::vector<TLVADMClass>& rows);
  // The main-thread step of importRows: the tracks become the project's.
  void finishImportRows(EditTracks tracks, const std::function<void(bool ok)>& completion);
  // The number of tracks of type "spatial_object".
  int64_t objectTrackCount() const;

  // ---- Project files (manifest.json and spatial.json of projectDir) ----
  // Brings both files up to date from the project: nothing while isLoading;
  // otherwise prunes orphaned audio, then writes manifest.json and then
  // spatial.json. The first failure stops the writing and is returned (with its
  // reason in *error); a failed spatial.json leaves the new manifest in place.
  // onBeforeProjectWrite and onAfterProjectWrite run around the writing; the
  // dirty flag is left as it was before them.
  bool writeJSONs(QString* error = nullptr);
  // In the session folder only: removes every entry directly in "tracks/" that
  // no track names. Failures are ignored; links are removed, never followed.
  void pruneOrphans();
  // Writes the document pretty-printed with sorted keys to projectDir/name,
  // replacing the file whole (a crash or full disk leaves the old one). Fails
  // for a number that is not finite, a text that is not UTF-8 or a failed write.
  bool writeJSONFile(const nlohmann::json& document, const QString& name, QString* error = nullptr);
  // projectDir/name as a JSON object; none when it is missing, unreadable, not
  // JSON, nested too deeply or not an object.
  std::optional<nlohmann::json> readJSONFile(const QString& name) const;
  // The same for folder/name. Any thread.
  static std::optional<nlohmann::json> readJSONFileIn(const QString& folder, const QString& name);
  // The documents writeJSONs writes (spatial.json in the project form; the
  // delivery form only for a streamable package's working copy).
  nlohmann::json buildManifest() const;
  ProjectSpatialDocument buildSpatial(SpatialForm form) const;
  // spatial.json's text in the form; none (with the reason) for a number that
  // is not finite or a text that is not UTF-8.
  std::optional<std::string> spatialText(SpatialForm form, std::string* error = nullptr) const;
  // The manifest's fields as the project holds them now ("created" is now).
  TALVENProjectManifest manifestFields() const;

  // ---- Reading the project files back ----
  // The restore calls these in its order; each applies its keys through the
  // setters, so their side effects happen as for an edit.
  // All of manifest.json read over the current values (spatial.json gives the
  // tempo first); changes nothing.
  TALVENProjectManifest readManifest(const nlohmann::json& manifest, const nlohmann::json& spatial) const;
  // The object mixer volume from the master gain, through the engine.
  void restoreMasterGain(const TALVENProjectManifest& read);
  // title, author, desc, category, then targetLayout.
  void restoreIdentity(const TALVENProjectManifest& read);
  // reverbPreset, reverbMix and foldLawDB from spatial.json; foldLawDB also to the renderer.
  void restoreEnvironment(const nlohmann::json& spatial);
  void restoreFrameRate(const TALVENProjectManifest& read);
  void restoreControls(const nlohmann::json& spatial);
  void restoreTempo(const TALVENProjectManifest& read);
  // downbeatOffset, beatmatchAble, djAble, isrc, coverURL.
  void restoreDetails(const TALVENProjectManifest& read);
  void restoreSmpteStart(const TALVENProjectManifest& read);
  void restoreScale(const TALVENProjectManifest& read);
  void restoreFocus(const TALVENProjectManifest& read);
  void restoreMeta(const TALVENProjectManifest& read);
  // Each marker gets a fresh id; they come sorted by time.
  void restoreMarkers(const TALVENProjectManifest& read);
  // The room and physics with presetLoading held, then one world push.
  void restoreWorld(const TALVENProjectManifest& read);
  // The tracks of spatial.json, movements first, each with its audio file
  // probed; fills the track tables of the player state and replaces the live
  // paths by those of the tracks read.
  // None when "tracks" is missing or not a list, which fails the restore.
  std::optional<EditTracks> readSpatialTracks(const nlohmann::json& spatial);

  // ---- Lifecycle: folders, packages, autosave, restore ----
  // Empties the tracks, selection, live paths and identity texts and roots the
  // project at folder (its "tracks" made); deletes nothing, keeps every other field.
  void resetProject(const QString& folder);
  // A new project in the home folder (the session folder; a detached
  // instance's own): a user folder the project worked in goes to removeOrTrash
  // when discardUserFolder, else stays and is logged; the home folder is
  // emptied and the fields reset in their order; the live paths are emptied.
  void clearSession(bool discardUserFolder);
  // Unpacks the package on the background pool into a folder beside the home
  // folder; only when that worked and the restore can take what it holds
  // (readProjectDocuments) does it replace the home folder, and the restore
  // runs. A failure leaves projectDir, the folders, the tracks and dirty as
  // they were, with "open_failed". While it
  // unpacks (stored entries without their CRC check) loadProgress follows it
  // every 0.05 s up to 0.9. The completion runs on the main thread; a project
  // released before that gets nothing.
  void openPackage(const QString& package, std::function<void(bool ok)> completion);
  // The same on the calling thread, CRC-checked, into the instance's home
  // folder (a detached instance never touches the session folder).
  bool openPackageSync(const QString& package);
  // Writes the project files and packs projectDir into target (written beside
  // it, then renamed over it: a failure leaves an existing target whole).
  // "no_tracks" without tracks, "export_failed" on a failure.
  bool savePackage(const QString& target);
  // writeJSONs, then projectDir packed into target; false (logged) on either
  // failure. Neither currentFileURL nor dirty change: the copy the package
  // export and the preview write. With packed given, the folder's stamp taken
  // between the two is stored there, and the engine is told of the preview
  // (readAheadTracks; dropReadAhead when packing fails).
  bool writePackageCopy(const QString& target, TALVENFolderStamp* packed = nullptr);
  // A package "talven_preview_<UUID>.tlv" in the temporary base; the previous
  // preview is removed once the new one is written, the last when the project
  // goes. Neither dirty nor currentFileURL change. None without tracks.
  std::optional<QString> exportPreviewPackage();
  // projectDir with its files up to date; none without tracks or when the write fails.
  std::optional<QString> preparedProjectFolder();
  // Every 5 s: an autosave once "autosave_seconds" (> 0) have passed since the last.
  void autosaveTick();
  // Writes the project files when dirty, unless the mixer or the player plays
  // or the session folder holds no work of this run yet (see sessionInUse).
  // A failed write keeps dirty (so quitting asks again) and is logged.
  void autosave();
  // True once this run opened, created, imported into or restored the project:
  // only then do its files belong in the session folder. Until then the folder
  // keeps the last session for "Restore last session".
  bool sessionInUse() const { return sessionInUse_; }
  // Files and folders below projectDir whose path relative to it does not
  // begin with "."; 0 when the folder cannot be listed.
  int64_t projectFolderFileCount() const;
  // "wav", "aac" or "mixed" by the tracks' file extensions.
  std::string audioCodecLabel() const;
  // Reads both project files of projectDir into the project in their fixed
  // order; false ("open_failed"), and the project as it was, when one of them
  // or the track list is missing (readProjectDocuments).
  bool restoreSession();
  // The two project files of a folder when the restore can take them: a
  // manifest object and a spatial.json whose "tracks" is a list of objects of
  // which at least one is a track, unless the list is empty. Otherwise none,
  // with the restore's lines for what is missing on the standard output. The
  // one check of the restore and of every open. Any thread.
  static std::optional<EditProjectDocuments> readProjectDocuments(const QString& folder);
  // The restore's steps over documents that readProjectDocuments gave, read
  // against projectDir (the tracks' audio files).
  void restoreDocuments(const EditProjectDocuments& documents);
  // Recomputes every track's peaks on the background pool, stored on the main
  // thread in batches of 12; batches of an earlier refresh are dropped. A
  // detached instance computes none.
  void refreshPeaks();

 Q_SIGNALS:
  void tracksChanged();
  void selectedIDChanged();
  void lastErrorChanged();
  void isLoadingChanged();
  void loadProgressChanged();
  void loadPhaseChanged();
  void stageBPMChanged();
  void controlsChanged();
  void titleChanged();
  void authorChanged();
  void descChanged();
  void categoryChanged();
  void targetLayoutChanged();
  void reverbPresetChanged();
  void reverbMixChanged();
  void foldLawDBChanged();
  void downbeatOffsetChanged();
  void beatmatchAbleChanged();
  void djAbleChanged();
  void isrcChanged();
  void metaChanged();
  void coverURLChanged();
  void coverStampChanged();
  void smpteStartOffsetChanged();
  void dbapFocusChanged();
  void scaleMChanged();
  void worldShapeChanged();
  void worldRadiusMChanged();
  void worldSizeWChanged();
  void worldSizeDChanged();
  void worldSizeHChanged();
  void worldMaterialChanged();
  void listenerXChanged();
  void listenerYChanged();
  void listenerZChanged();
  void worldFloorFileChanged();
  void worldFloorRotationChanged();
  void worldFloorOpacityChanged();
  void worldPhysicsChanged();
  void physDopplerChanged();
  void physDistanceChanged();
  void physDistanceDBChanged();
  void physDelayChanged();
  void physReverbAutoChanged();
  void isStemSplitChanged();
  void markerTimeChanged();
  void fpsChanged();
  void markersChanged();
  void currentFileURLChanged();

 private:
  // Stores a published field and announces it: the one way a field changes.
  template <typename T>
  void publish(T& field, T value, void (EditProject::*changed)()) {
    checkThread();
    field = std::move(value);
    Q_EMIT(this->*changed)();
  }
  void checkThread() const;
  // The folder open and clear return to: the session folder, or a detached instance's own.
  const QString& homeFolder() const { return context_.attached ? context_.sessionFolder : ownFolder_; }
  // True when the project works in its home folder, by the test isSessionFolder makes.
  bool isHomeFolder() const;
  // The main-thread end of an open: with the documents of the unpacked package
  // (now in the home folder) the project roots there and restores them; then
  // the state and the completion. Without, nothing of the project changes.
  void finishOpen(const QString& package, const std::optional<EditProjectDocuments>& documents,
                  const std::function<void(bool ok)>& completion);
  // Removes from the x, y and z lanes every point with after < time ≤ upTo,
  // then writes the position at upTo: one recorded sample. Nothing for a track id no track has.
  void writeRecordedSample(const std::string& trackId, double after, double upTo, float x, float y, float z);
  // Runs edit on the rule at the index of the track's rules, then marks and pushes.
  template <typename Edit>
  void editReactRule(const std::string& trackId, int64_t index, Edit&& edit);
  // Runs edit on the first track with the id and announces the track list;
  // false, and nothing announced, when no track has the id.
  template <typename Edit>
  bool editTrack(const std::string& trackId, Edit&& edit) {
    checkThread();
    const std::optional<size_t> index = trackIndex(trackId);
    if (!index) return false;
    edit(tracks_[*index]);
    Q_EMIT tracksChanged();
    return true;
  }
  // Replaces projectDir/name whole with the bytes; logs the written file.
  bool writeProjectFile(const std::string& bytes, const QString& name, QString* error);

  EditProjectContext context_;

  EditTracks tracks_;
  std::optional<std::string> selectedID_;
  std::optional<QString> lastError_;
  bool isLoading_ = false;
  double loadProgress_ = 0;
  std::string loadPhase_ = "loading_project";
  double stageBPM_ = 120.0;
  TlvControls controls_;
  std::string title_, author_, desc_, category_;
  std::string targetLayout_;
  std::string reverbPreset_ = "mediumRoom";
  float reverbMix_ = 0.3f;
  float foldLawDB_ = -3.0f;
  std::string downbeatOffset_ = "0.000";  // seconds
  bool beatmatchAble_ = false;
  bool djAble_ = false;
  std::string isrc_;
  EditMeta meta_;
  std::string coverURL_;
  qint64 coverStamp_ = 0;  // raised whenever the cover may have changed
  std::string smpteStartOffset_ = "01:00:00:00";
  float dbapFocus_ = 2.0f;
  double scaleM_ = 5.0;
  std::string worldShape_;
  double worldRadiusM_ = 5.0;
  double worldSizeW_ = 10.0, worldSizeD_ = 10.0, worldSizeH_ = 4.0;
  std::string worldMaterial_ = "room";
  double listenerX_ = 0, listenerY_ = 0, listenerZ_ = 0;
  std::string worldFloorFile_;
  double worldFloorRotation_ = 0;  // degrees
  double worldFloorOpacity_ = 0.6;
  std::string worldPhysics_ = "off";
  bool physDoppler_ = false;
  bool physDistance_ = false;
  double physDistanceDB_ = 6.0;
  bool physDelay_ = false;
  bool physReverbAuto_ = false;
  bool isStemSplit_ = false;
  double markerTime_ = 0;
  double fps_ = 25.0;
  EditMarkers markers_;
  bool presetLoading_ = false;  // while true, world pushes and presets do nothing
  std::optional<QString> currentFileURL_;
  QString projectDir_;
  bool dirty_ = false;
  bool sessionInUse_ = false;
  std::unique_ptr<EditTimer> autosaveTimer_;
  std::chrono::system_clock::time_point lastAutosave_;
  std::optional<std::string> recID_;  // track whose drag is recorded
  DragSample recLast_;
  bool recHold_ = false;                      // a recording drag is held
  std::unique_ptr<EditTimer> livePushWork_;   // the pending live push
  std::unique_ptr<EditTimer> loadPollTimer_;  // an open's progress poll, while it unpacks
  QString ownFolder_;                         // a detached instance's folder, removed with it
  QString previewPath_;                       // the last preview package, removed with the next one
  uint64_t peaksRun_ = 0;                     // the current peak refresh; older batches are dropped
};
