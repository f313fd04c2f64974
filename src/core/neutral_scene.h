#pragma once
// The neutral interchange scene: beds (channels bound to speaker directions) and
// objects (single channels moving along a trajectory), each pointing at its audio
// on disk, plus scene metadata. Every exporter reads it and the ADM reader builds
// it. Plain values; any thread.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// How far the project's room reaches from the listener on each axis, in scene
// units: the span of the position lanes and of a pattern's largest radius.
// Interchange files that place objects in a unit cube (ADM, IAB) map this
// extent onto their cube and back; bed directions keep their unit positions.
inline constexpr float kInterchangeRoomExtent = 5.0f;

// A trajectory key or a bed channel direction. x to the right, y up, z to the front.
struct TALVENNeutralKey {
  double time = 0;   // seconds from the scene start (0 for bed directions)
  float x = 0, y = 0, z = 0;
  float gainDB = 0;  // relative to the element's gainDB

  friend bool operator==(const TALVENNeutralKey&, const TALVENNeutralKey&) = default;
};

// Where an element's audio lives and how it sits on the scene timeline: the element
// occupies scene frames [startOffset·rate, startOffset·rate + clip frames), and scene
// frame f plays source frame trimStart·rate + (f − startOffset·rate).
struct TALVENAudioRef {
  std::string fileURL;                // path of the source audio file
  std::vector<int> channels;          // 0-based source channels, one per element channel
  std::vector<std::string> fileURLs;  // per-channel files; channel i reads entry i when present
  double startOffset = 0;             // seconds on the scene timeline
  double trimStart = 0;               // seconds skipped at the start of the source
  double clipLen = 0;                 // seconds; ≤ 0 = up to the end of the source
  double fadeIn = 0, fadeOut = 0;     // seconds; 0 = none
  std::string fadeInCurve = "linear", fadeOutCurve = "linear";  // "linear", "exp", "log", "scurve"

  // Multiplies one channel's block in place by the fade gains. `first` is the block's
  // first sample counted from the clip's first frame, `clipFrames` the clip length.
  void applyFades(std::span<float> samples, int64_t first, int64_t clipFrames,
                  double sampleRate) const noexcept;
};

struct TALVENNeutralElement {
  std::string id;
  std::string name;
  std::string kind;  // "bed" or "object"
  TALVENAudioRef audio;
  float gainDB = 0;  // element level
  float size = 0;    // object size (spread); 0 for beds
  std::vector<std::string> speakerLabels;      // beds: canonical label per channel
  std::vector<TALVENNeutralKey> bedPositions;  // beds: unit direction per channel
  std::vector<TALVENNeutralKey> trajectory;    // objects: keys in ascending time
  std::string role;
};

struct TALVENNeutralMeta {
  std::string title;
  std::string author;
  int sampleRate = 48000;
  int bitDepth = 24;
  std::string frameRate;  // video frame rate as text, e.g. "24"
  double duration = 0;  // seconds
};

struct TALVENNeutralScene {
  TALVENNeutralMeta meta;
  std::vector<TALVENNeutralElement> elements;

  std::vector<TALVENNeutralElement> objects() const;  // kind exactly "object", in order
  std::vector<TALVENNeutralElement> beds() const;     // kind exactly "bed", in order
  // The larger of meta.duration and every trajectory key's time.
  double effectiveDuration() const;
  // One line for log texts: TALVENNeutralScene "Demo" — 1 beds, 3 objects, 11ch, 92.3s
  std::string summary() const;
};
