#pragma once
// Everything an EditProject reaches outside itself, handed to it once when it is
// made: the player-state values it keeps in step with its tracks, the engine
// and mixer setters, the renderer's room and reverb, the program's slots, the
// settings, the session folder and the clock.
//
// The instance the user edits gets the shared context (makeSharedEditContext,
// its calls filled by the composition root): the process-wide tables and the
// running engine, mixer and main window. A detached instance, made for batch work, gets
// private tables and empty calls (makeDetachedEditContext), so nothing it does
// reaches process-wide state. Tests start from a detached context, mark it
// attached where they need the session folder and timers, and fill the calls
// they watch with recorders.
//
// Later parts of the project add what they reach here beside their neighbours:
// the program's one store in the shared context, a private one in a detached
// context.
//
// Threads: the shared context is used on the main thread. A detached context
// belongs to the thread its project runs on.
#include "core/keyframe.h"
#include "core/package_types.h"
#include "core/packed_folder.h"
#include "core/player_state.h"
#include "core/slots.h"
#include "mixer/room.h"
#include "project/live_paths.h"
#include "project/pattern_store.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class TALVENPrefs;

// The room and physics of moving objects as the world push hands them to the
// voice mixer. Sizes in metres.
struct WorldPhysicsState {
  bool roomOn = false;
  std::string shape;  // empty: no room
  double widthM = 0, depthM = 0, heightM = 0, radiusM = 0;
  bool dopplerOn = false;
  bool delayOn = false;
  float rolloff = 0;  // distance rolloff factor; 0: no distance attenuation
  friend bool operator==(const WorldPhysicsState&, const WorldPhysicsState&) = default;
};

// A running timer; destroying it stops it for good.
class EditTimer {
 public:
  virtual ~EditTimer() = default;
};

// The project's clock: the current time and timers that call back on the
// thread that started them. The program's clock runs on the Qt event loop; tests
// step a manual one.
class EditClock {
 public:
  virtual ~EditClock() = default;
  virtual std::chrono::system_clock::time_point now() const = 0;
  // Calls tick after interval_s, once or every interval_s, until the timer is destroyed.
  virtual std::unique_ptr<EditTimer> start(double interval_s, bool repeating, std::function<void()> tick) = 0;
};

// The Qt event loop and the system clock.
std::shared_ptr<EditClock> makeQtEditClock();

// The player-state values the project keeps in step with its tracks and reads
// back, keyed by track id (core/player_state.h holds the process-wide ones).
// The context makers point every one somewhere.
struct EditPlayerState {
  std::map<std::string, TALVENPosition>* trackPositions = nullptr;
  std::map<std::string, float>* trackVolumes = nullptr;
  std::map<std::string, float>* trackSpreads = nullptr;
  std::map<std::string, float>* trackFocus = nullptr;
  std::map<std::string, std::string>* trackColors = nullptr;
  std::map<std::string, TALVENTrackFade>* trackFades = nullptr;
  std::map<std::string, double>* trackClipStarts = nullptr;
  std::map<std::string, TALVENClipTrim>* trackClipTrims = nullptr;
  std::map<std::string, std::string>* trackDopplerModes = nullptr;
  std::map<std::string, float>* trackDopplerIntensities = nullptr;
  std::map<std::string, TALVENTrackType>* trackTypes = nullptr;
  std::map<std::string, std::string>* bedMap = nullptr;
  std::map<std::string, bool>* trackMotionHeld = nullptr;
  std::set<std::string>* ballMutedTracks = nullptr;
  std::set<std::string>* ballSoloTracks = nullptr;
  std::atomic<double>* worldScale = nullptr;  // metres per scene unit
  std::atomic<float>* globalFocus = nullptr;
  float* foldLawDB = nullptr;
  std::string* bedLabelConflict = nullptr;
  bool* dragRecording = nullptr;
  bool* projectWorkStarted = nullptr;
  double* snapMarkerTime = nullptr;
  double* timecodeFPS = nullptr;
  double* timecodeStartOffset = nullptr;  // seconds
  // Read only.
  const std::atomic<float>* mixerVolume = nullptr;  // the object mixer volume 0 … 2, linear
  const bool* playerPrepared = nullptr;  // the engine has a prepared package: edits are pushed live
  const std::atomic<TALVENState>* playerState = nullptr;  // the engine's state
  const std::atomic<bool>* streamingOn = nullptr;
  const bool* motionEnabled = nullptr;
  const std::vector<std::string>* playerSceneObjects = nullptr;
  const bool* editModeActive = nullptr;                      // the main view is in edit mode
  const int64_t* sceneObjectCount = nullptr;                 // objects in the 3D views
  const std::atomic<double>* visualisationRateHz = nullptr;  // the views' rate setting, Hz
  const std::atomic<bool>* mainFreezeOn = nullptr;  // the main scene stands still while the space monitor shows
};

// The playback engine, and core's setters that pass through to it.
struct EditEngine {
  TALVENSlot<void(const std::string& trackId, float x, float y, float z)> setPosition;
  TALVENSlot<void(const std::string& trackId, float volume)> setVolume;
  TALVENSlot<void(const std::string& trackId, bool muted)> setMuted;
  TALVENSlot<void(const std::string& trackId, bool solo)> setSolo;
  TALVENSlot<void(const std::string& trackId, bool foldMono)> reloadTrackAudio;
  // Makes the movements the engine's active movements, whole.
  TALVENSlot<void(std::vector<TALVENMovement> movements)> setMovements;
  TALVENSlot<void(const std::string& trackId, float spread)> setSpread;
  TALVENSlot<void(const std::string& trackId, float focus)> setTrackFocus;
  TALVENSlot<void(float volume)> setMixerVolume;
  TALVENSlot<void()> routeBeds;  // maps bedMap's labels to the active rig's speakers
  // A preview package of the folder is being written and opened right after:
  // the engine may read the tracks' audio meanwhile (stamp: the folder as
  // packed). Dropped when the package could not be written.
  TALVENSlot<void(const std::string& folder, const TALVENFolderStamp& stamp)> readAheadTracks;
  TALVENSlot<void()> dropReadAhead;
};

// The voice mixer. Keys are track ids; each call also reaches the "#R" partner.
struct EditMixer {
  TALVENSlot<void(const std::string& key, float gain)> setGain;
  TALVENSlot<void(const std::string& key, bool muted)> setMuted;
  TALVENSlot<void(const std::string& key, bool solo)> setSolo;
  TALVENSlot<void(const std::string& key, bool enabled)> setEnabled;
  TALVENSlot<void(const std::string& key, double fadeIn_s, double fadeOut_s, const std::string& fadeInCurve,
                  const std::string& fadeOutCurve)>
      setFades;
  // Hands the stored fades of the object under the key to its playing voice;
  // nothing when no object has the key. Unlike the calls above, it does not reach the "#R" partner.
  TALVENSlot<void(const std::string& key)> pushFades;
  TALVENSlot<float(const std::string& key)> level;
  TALVENSlot<bool()> isPlaying;
  TALVENSlot<void()> pushAllObjectPositions;  // every stored position to the engine again
};

// The renderer's room, physics and reverb.
struct EditWorld {
  TALVENSlot<void(const WorldPhysicsState& state)> setPhysics;
  // The reverb the room asks for; none when the automatic reverb is off, there
  // is no room, the physics is bypassed or the room does not reverberate.
  TALVENSlot<std::optional<TALVENAutoReverb>(const std::string& shape, const std::string& material,
                                             bool automaticReverbOn, double radius, double width, double depth,
                                             double height)>
      autoReverbFromRoom;
  TALVENSlot<void(const std::string& preset, float wetMix)> setReverb;  // the engine's reverb override
  // Whether a point in scene units lies outside the room; empty: never.
  TALVENSlot<bool(float x, float y, float z)> isOutside;
};

// The main window's slots and the cover picker.
struct EditCallbacks {
  TALVENSlot<void(const std::string& trackId)> selectionChanged;  // empty id: no selection
  TALVENSlot<void()> transportReset;
  TALVENSlot<void()> beforeProjectReplace;
  TALVENSlot<void()> projectChanged;
  TALVENSlot<void(const std::string& trackId)> trackMotionReleased;
  TALVENSlot<void(const std::string& trackId, float x, float y, float z, float volume)> objectUpdate;
  // Lets the user pick a cover image and copies it into the folder; true when one was taken.
  TALVENSlot<bool(const QString& folder, const std::string& title, const std::string& author)> pickCoverImage;
};

struct EditProjectContext {
  // Attached: the instance the user edits. It works in the session folder, is
  // used on the main thread only and autosaves on a timer. Detached: it works in
  // a folder of its own in the temporary base, removed when it is released, and
  // runs no timer.
  bool attached = false;
  QString sessionFolder;  // <Application Support>/TALVEN Studio/session
  // The settings the project reads; none keeps the initial frame rate and SMPTE start.
  const TALVENPrefs* prefs = nullptr;
  std::shared_ptr<EditClock> clock;

  EditPlayerState player;
  // The generator states of the stateful motion patterns. The shared context's
  // store is the program's one; each context owns its store (copies share it).
  std::shared_ptr<TALVENPatternStore> patterns;
  // The path each track follows, by track id; shared and owned like the patterns.
  std::shared_ptr<TALVENLivePaths> livePaths;
  EditEngine engine;
  EditMixer mixer;
  EditWorld world;
  EditCallbacks callbacks;

  // Keeps the private tables of a detached context alive (copies share them).
  std::shared_ptr<void> privateState;
};

// The session folder of the user: <Application Support>/TALVEN Studio/session.
QString editSessionFolder();

// Private tables at their start values, empty calls (but the mixer volume,
// which is kept in the private values), no settings, the Qt clock.
EditProjectContext makeDetachedEditContext();

// The process-wide tables, the settings and the Qt clock; its calls stay empty
// until the composition root fills them (wireEditContext). Called once, by the root.
EditProjectContext makeSharedEditContext();
