#pragma once
// What the batch transform does to every file of a run: one plain record the
// pane edits, the run copies and the engine reads, and the rule that folds a
// delivery loudness target into a run's copy. Nothing of it is saved. Any thread.
#include <string>
#include <string_view>

struct TALVENTransformOpts {
  bool trimOn = false;
  float trimThreshDB = -60;  // dBFS; a frame is sound when its loudest sample lies above it
  bool fadeInOn = false;
  double fadeInSec = 1.0;
  std::string fadeInCurve = "linear";  // "linear", "exp", "log", "scurve"
  bool fadeOutOn = false;
  double fadeOutSec = 1.0;
  std::string fadeOutCurve = "linear";
  bool dcOn = false;
  bool invertOn = false;
  std::string chMode = "keep";  // "keep", "fold", "split"
  float foldLawDB = -3;
  bool srcOn = false;
  double rate = 48000;          // Hz
  std::string gainMode = "none";  // "none", "lufs", "peak"
  float targetLUFS = -18;
  float targetPeakDB = -0.1f;
  bool ceilingOn = true;
  float ceilingDB = -1;
  std::string container = "wav";  // "wav", "aiff", "caf", "flac", "alac"
  int bits = 24;
  bool isFloat = false;  // "float" in the options' own vocabulary
  std::string dither = "auto";  // "auto", "tpdf", "off"
  std::string suffix;
  bool metaPass = true;
  bool dryRun = false;

  friend bool operator==(const TALVENTransformOpts&, const TALVENTransformOpts&) = default;
};

// The delivery loudness target a new hub model starts with.
inline constexpr std::string_view kDefaultTransformPresetID = "atmos";

// A copy of the options for a run: with gain mode "lufs" and an id naming a
// delivery loudness target, targetLUFS becomes that target's loudness; in
// every other case (no such target, the empty id, another mode) the copy is
// unchanged. Nothing else of the target is used.
TALVENTransformOpts resolvePreset(const TALVENTransformOpts& opts, std::string_view presetID);
