#pragma once
// The records of the editing project: a lane point, a marker, a keyframe as the
// project files and the live push carry it, and the track with its 70 fields in
// their stored order and initial values. Positions are metres with y up, times
// seconds, gains linear unless a name ends in DB. Plain values; any thread.
#include "core/keyframe.h"
#include "project/ids.h"
#include "project/mod_route.h"
#include "project/pattern_params.h"
#include "project/reaction_records.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One point of an automation lane. A default-made point has a fresh id.
struct Breakpoint {
  std::string id = newBreakpointID();  // "bp_" + 8 hex digits; never stored in the project files
  double time = 0;                     // seconds
  float value = 0;                     // metres, linear gain or pitch shift by lane
  friend bool operator==(const Breakpoint&, const Breakpoint&) = default;
};

// An automation lane: points in ascending time; equal times keep the order
// they were added in.
using Lane = std::vector<Breakpoint>;

// A marker on the timeline.
struct EditMarker {
  std::string id = newMarkerID();  // the whole UUID text, upper case
  double time = 0;                 // seconds
  std::string name;
  friend bool operator==(const EditMarker&, const EditMarker&) = default;
};

// One keyframe of a track's movement: the lane values at one time.
struct EditKeyframe {
  double time = 0;
  std::optional<TALVENPosition> position;  // spatial objects only
  std::optional<float> volume;             // when the volume lane takes part
  std::optional<float> pitchShift;         // when the Doppler lane takes part
  friend bool operator==(const EditKeyframe&, const EditKeyframe&) = default;
};

// The keyframes of one track; the movements of spatial.json and the live push.
// Every keyframe carries the track's interpolation text in its JSON form.
struct EditMovement {
  std::string trackId;
  std::string interpolation;
  std::vector<EditKeyframe> keyframes;
  friend bool operator==(const EditMovement&, const EditMovement&) = default;
};

// One track of the project. A default-made track has a fresh id and the
// initial value of every other field; importers and the file reader set the rest.
struct EditTrack {
  std::string id = newTrackID();  // unique in the project, never changes
  int64_t number = 0;             // display number: spatial objects 1, 2, 3 … in list order, others 0
  std::string name;
  std::string originalName;              // the name at import
  std::string filename;                  // file name under "tracks/" of the project folder, no folder part
  std::string type;                      // "spatial_object", "bed", "stage"; other texts kept as they are
  float x = 0, y = 0, z = 0;             // metres
  float volume = 0.8f;                   // 0 … 1
  double duration = 0;                   // seconds of audio; 0 when the file cannot be read
  float spread = 0;                      // 0 … 1
  float focus = 0;                       // panning focus exponent 1 … 4; 0: the project's dbapFocus
  std::string anchor;                    // anchor label; empty: none
  std::string interpolation = "smooth";  // written into the keyframes: "smooth" or "linear"
  bool muted = false;
  bool solo = false;
  bool ballMuted = false;               // hidden in the 3D views
  bool ballSolo = false;                // shown alone in the 3D views
  bool enabled = true;                  // takes part in playback
  std::string dopplerMode = "off";      // "off", "real", "free" (pitch follows laneDoppler)
  Lane laneDoppler;                     // pitch shift
  float dopplerIntensity = 1.0f;        // 0 … 4
  std::string automationMode = "read";  // "off", "read", "touch", "latch", "write"
  Lane laneX, laneY, laneZ;             // metres
  Lane laneVol;                         // linear gain
  bool laneXOn = true, laneYOn = true, laneZOn = true, laneVolOn = true;
  std::vector<float> peaks;  // 50 per second of audio: largest absolute sample per bucket; never stored
  std::string patternID = "circle";
  PatternParams patternParams;
  double patternBeats = 4.0;         // beats per pattern cycle
  bool patternOn = false;            // motion switched on
  std::string motionBy = "pattern";  // "pattern", "path", "automation"
  std::vector<TALVENModRouteDTO> modRoutes;
  std::string role;                 // stem role; empty: none
  float modLFOHz = 0.2f;            // Hz
  std::string bpmSource = "stage";  // "stage", "own" (ownBPM) or "seconds" (loopSeconds)
  double ownBPM = 120.0;
  double loopSeconds = 4.0;
  int64_t sourceChannels = 1;  // channels of the audio file; 1 when it cannot be read
  bool foldMono = false;
  std::string group;
  double startOffset = 0;  // seconds: clip start on the timeline
  double trimStart = 0;    // seconds cut from the file's start
  double trimEnd = 0;      // seconds: end of the used part; 0 the file's end
  std::string automationRef = "absolute";
  std::string bedLabel;  // speaker label a bed track feeds; empty: none
  std::string genreRole;
  bool essential = false;
  bool remixable = false;
  float volMin = 0, volMax = 1.0f;  // remix volume range
  std::string renderingAlgorithm = "HRTF";
  bool reactive = false;
  double fadeIn = 0, fadeOut = 0;                               // seconds
  std::string fadeInCurve = "linear", fadeOutCurve = "linear";  // "linear", "exp", "log", "scurve"
  std::string color;                                            // upper-case hex; empty: the automatic colour by number
  bool locked = false;
  std::string emoji;
  std::string defaultTrigger;                     // trigger key of rules without their own source
  std::map<std::string, TlvTriggerDef> triggers;  // by action name
  std::vector<TlvReactRule> react;
  std::map<std::string, ActionSequence> actions;  // by action name

  friend bool operator==(const EditTrack&, const EditTrack&) = default;

  // The lane of a name: "x", "y", "z", "vol", "doppler"; any other name an empty lane.
  const Lane& lane(std::string_view laneName) const;
  // The lane of one of those names to change; none for any other name.
  Lane* editableLane(std::string_view laneName);

  // The track's keyframes in ascending time, one per distinct time of the
  // lanes that take part: the position lanes only while the track moves by
  // automation (each only when switched on), the volume lane when on, the
  // Doppler lane in mode "free". Empty when those lanes hold no points.
  std::vector<EditKeyframe> keyframes() const;
  // The same keyframes handed to `visit` one by one, without the list; how many.
  size_t forEachKeyframe(const std::function<void(const EditKeyframe&)>& visit) const;
};
