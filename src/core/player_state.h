#pragma once
// The process-wide state around the one package renderer and the object mixer:
// per-track tables keyed by track id, master and mixer volume, panning focus,
// timeline snapping, the main tab, mode switches, and the operations that change
// them and pass the change on to the engine and the mixer. Values live for the
// whole process, start as listed, and are never saved.
//
// Threads: everything is written and read on the main thread unless a value says
// otherwise; values that another thread reads are atomics (relaxed).
#include "core/keyframe.h"
#include "core/package_types.h"
#include "core/slots.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct TALVENTrackFade {
  double fadeIn_s = 0, fadeOut_s = 0;
  std::string fadeInCurve = "linear", fadeOutCurve = "linear";
  friend bool operator==(const TALVENTrackFade&, const TALVENTrackFade&) = default;
};

struct TALVENClipTrim {
  double trimStart_s = 0, trimEnd_s = 0;
  friend bool operator==(const TALVENClipTrim&, const TALVENClipTrim&) = default;
};

// ---- Per-track tables (main thread). Keys are package track ids, never the
// mixer's right-channel twin "<id>#R". "Absent" is what a reader takes for an id
// without an entry.
inline std::map<std::string, std::string> trackNames;                  // absent: no name
inline std::map<std::string, TALVENTrackType> trackTypes;              // absent: no type
inline std::map<std::string, TALVENPosition> trackPositions;           // scene units; absent: none
inline std::map<std::string, float> trackVolumes;                      // linear; absent: 0
inline std::map<std::string, double> trackBPMs;                        // absent: none
inline std::map<std::string, float> trackPitches;                      // absent: 0
inline std::map<std::string, bool> mutedTracks;                        // absent: false
inline std::map<std::string, bool> soloTracks;                         // absent: false
inline std::map<std::string, float> trackReverbs;                      // send; absent: 0
inline std::map<std::string, float> trackSpreads;                      // 0 … 1; absent: 0
inline std::map<std::string, float> trackDistances;                    // absent: 1
inline std::map<std::string, float> trackFocus;                        // see talvenTrackFocus
inline std::map<std::string, std::string> trackDopplerModes;           // absent: none
inline std::map<std::string, float> trackDopplerIntensities;           // 0 … 4; absent: 1
inline std::map<std::string, TALVENPosition> trackDopplerLastPositions;
inline std::map<std::string, double> trackClipStarts;                  // seconds
inline std::map<std::string, TALVENClipTrim> trackClipTrims;
inline std::map<std::string, TALVENTrackFade> trackFades;              // absent: defaultFades
inline std::map<std::string, bool> trackMotionHeld;                    // absent: false
inline std::map<std::string, std::string> trackColors;                 // upper-case hex; absent: colour by number

// ---- Scene, transport and mode values.
// Master volume 0 … 1, a factor of every effective volume. Writers: main thread
// (talvenSetOutputVolume, engine master volume and fades). Readers: main, exporters,
// and the mixer's render thread (its output gain).
inline std::atomic<float> masterVolume{1.0f};
// The project's master gain 0 … 2 in the object mixer. Writers: main thread.
// Readers: main, package writer and exporters on job queues, the mixer's render thread.
inline std::atomic<float> mixerVolume{1.0f};
// Panning focus exponent of tracks without their own. Writer: main (editing project).
// Readers: main, panning on job queues.
inline std::atomic<float> globalFocus{2.0f};
// Crossfade gain of the player. Writer: main. Reader: render thread.
inline std::atomic<float> TALVEN_FADE_GAIN{1.0f};
// The transport has no end (live input). Writer: main. Reader: render thread.
inline std::atomic<bool> liveNoContentEnd{false};
// The player's master gain, applied to the whole output beside the loudness
// match gain. Writer: main. Reader: render thread.
inline std::atomic<float> playerGain{1.0f};

// The engine's state and transport. Writers: engine, mixer time driver (main).
// Readers: any thread.
inline std::atomic<TALVENState> engineState{TALVENState::stopped};
inline std::atomic<double> transportTime{0.0};      // seconds
inline std::atomic<double> transportDuration{0.0};  // seconds, 0 when nothing is prepared

inline std::string snapMode = "frames";  // "off", "grid", "marker", "frames"
inline double snapGridStep = 1.0;        // seconds, mode "grid"
inline double snapMarkerTime = 0.0;      // seconds, mode "marker"
// The main tabs, whose ids are "welcome", "create", "convert", "play", "dj",
// "perform" and "tools".
enum class TALVENMainTab { welcome, create, convert, play, dj, perform, tools };
// The main tab shown. Writer: the tab hand-over (main). Readers: main thread
// (the mixer's gain computation, transport, motion driver, track setters).
inline std::atomic<TALVENMainTab> currentTab{TALVENMainTab::welcome};
// The create workspace is in mode "edit". Writer: main window. Reader: motion driver (main).
inline bool editModeActive = true;
// The channel levels last reported to the main window (linear, one per output
// channel; empty at rest). Writer: main window. Readers: main thread.
inline std::vector<float> lastSpeakerLevels;
// Project tracks handed to the playback engine at the main window's last load;
// -1 until the first. Writer: main window. Reader: the package export (main thread).
inline int64_t lastFedTrackCount = -1;
inline bool motionEnabled = true;
inline bool dragRecording = false;
inline std::string bedLabelConflict;  // last bed label refused; empty when none
inline double resumeTime = -1.0;      // seconds to seek to at the next feed; -1 none
inline std::string reverbPresetName = "none";
inline float reverbWetDry = 0.0f;
inline std::optional<std::string> reverbPresetOverride;
inline float reverbBlendOverride = 0.0f;  // 0 … 1
inline bool useSceneReverbBlend = true;
inline std::string appliedDistanceModel = "exponential";
inline float appliedReferenceDistance = 1.0f;
inline float appliedMaximumDistance = 100.0f;
inline float appliedRolloffFactor = 1.0f;
inline float foldLawDB = -3.0f;
inline std::string rigOutputMode = "binaural";
inline std::vector<std::string> playerSceneObjects;  // object keys
// One ball of a DJ deck: the object key of its track (never the "#R" partner),
// its number in the deck counted from 1, and its position as loaded (the base
// every morph starts from).
struct TLVDeckObject {
  std::string key;
  int64_t number = 0;
  TALVENPosition base;
  friend bool operator==(const TLVDeckObject&, const TLVDeckObject&) = default;
};
// The DJ decks' balls (deck slot → balls in order; a slot's list is emptied by
// its eject), whether the DJ view shows, and the media player's two peak
// levels (linear).
inline std::map<std::string, std::vector<TLVDeckObject>> djDeckObjects;
inline bool djViewActive = false;
// Writer of avPeakLevels: the media player's render thread (and resets on the
// main thread); reader: the player tick.
inline std::atomic<float> avPeakLevels[2] = {0.0f, 0.0f};
inline std::set<std::string> ballMutedTracks;
inline std::set<std::string> ballSoloTracks;
inline int64_t sceneObjectCount = 0;
inline float ballLevelExponent = 0.5f;  // readers use at least 0.1
inline bool spaceMonitorFromPlayer = false;
inline std::map<std::string, std::string> bedMap;  // track id → bed label
// Work on a project has begun (session restored, audio imported, package stream
// started); read by the system check.
inline bool projectWorkStarted = false;
inline const TALVENTrackFade defaultFades{};

// ---- What these operations call in the playback engine and the object mixer,
// both built on top of this folder; the program's start-up wiring fills them.
// Empty hooks do nothing. Main thread.
// The engine's per-track setters: set-position stores the position and re-pans
// with the stored spread and talvenTrackFocus; set-volume stores the volume and
// applies talvenEffectiveVolume; set-muted and set-solo store the flag and re-apply.
inline TALVENSlot<void(const std::string& trackId, float x, float y, float z)> engineSetPositionHook;
inline TALVENSlot<void(const std::string& trackId, float volume)> engineSetVolumeHook;
inline TALVENSlot<void(const std::string& trackId, bool muted)> engineSetMutedHook;
inline TALVENSlot<void(const std::string& trackId, bool solo)> engineSetSoloHook;
// Replaces the engine's active keyframe movements whole.
inline TALVENSlot<void(std::vector<TALVENMovement> movements)> engineSetMovementsHook;
// The mixer's focus of one object key.
inline TALVENSlot<void(const std::string& key, float focus)> mixerSetFocusHook;

// ---- Operations (main thread).
// The track's focus when its entry is above 0, else globalFocus.
float talvenTrackFocus(const std::string& trackId);
// Stores the spread clamped to 0 … 1, reports it to onSpreadChanged and re-sends
// the stored position (if any) to the engine.
void talvenSetSpread(const std::string& trackId, float spread);
// Stores the focus as given (0 = use globalFocus), passes it to the mixer for the
// id and its "#R" twin, and re-sends the stored position.
void talvenSetTrackFocus(const std::string& trackId, float focus);
// masterVolume = volume clamped to 0 … 1; every stored
// track volume is sent to the engine again so that it is re-applied.
void talvenSetOutputVolume(float volume);
// mixerVolume = volume clamped to 0 … 2.
void talvenSetMixerVolume(float volume);
// The playing gain of a track: 0 while another track is soloed and this one is
// not, 0 when muted, else its volume × masterVolume.
float talvenEffectiveVolume(const std::string& trackId);
// The same with whether any track is soloed already known (talvenAnySolo), for
// loops over every track: the lookup of a solo walks all tracks.
float talvenEffectiveVolume(const std::string& trackId, bool anySolo);
bool talvenAnySolo();
// Decodes a JSON array of movements and hands it to the engine whole; false (and
// the engine keeps its movements) when the bytes do not decode.
bool talvenSetMovements(std::string_view json);
// Hands movements to the engine whole, as data (the editing project's live push).
void talvenSetMovementList(std::vector<TALVENMovement> movements);

void talvenSetTrackVolume(const std::string& trackId, float volume);  // clamped to 0 … 1
void talvenSetTrackPosition(const std::string& trackId, float x, float y, float z);
void talvenSetTrackMuted(const std::string& trackId, bool muted);
void talvenSetTrackSolo(const std::string& trackId, bool solo);
void talvenSetTrackType(const std::string& trackId, TALVENTrackType type);
// Project reverb: the preset, its blend clamped to 0 … 1, and the scene's own blend off.
void talvenSetReverb(const std::string& preset, float blend);
// Marks the track's motion as held by a live drag and sends the position.
void talvenHoldTrackMotion(const std::string& trackId, float x, float y, float z);
// Clears the mark and tells the main view (onTrackMotionReleased).
void talvenReleaseTrackMotion(const std::string& trackId);

// Timeline snapping of a time in seconds by snapMode; never below 0. Rounding is
// to nearest, halves away from zero.
double snapTime(double time_s, double framesPerSecond);

// Level helpers.
float dbToLinearFloor60(float level_db);               // 0 at or below −60 dB
float meterFraction60(float level);                    // −60 … 0 dBFS → 0 … 1
float meterFraction(float level, float floor_db);      // floor_db … 0 dBFS → 0 … 1
float levelDBFloor60(float level);                     // dB, −60 at or below 1e-4

// Queries.
bool isBallAudible(const std::string& trackId);
bool isEnginePlaying();
double transportProgress();  // time / duration, 0 without a duration
