#pragma once
// The settings of one fold run: what the mix is folded to, the loudness it is
// brought to and under which ceiling, and the stages' parameters. A plain value;
// the fold pane owns one and hands a copy to each run.
#include <string>

struct TLVFoldSetup {
  std::string target = "stereo";  // "binaural" renders binaurally; every other text folds down
  float targetLUFS = -14;         // loudness of the folded stereo, LUFS
  float ceilingDB = -1;           // sample-peak ceiling of the limiters, dBFS
  std::string profileID = "default";  // reference profile applied last; reported, not read by the run
  double bassMonoHz = 120;        // bass mono crossover, Hz; 20 or less switches it off
  float heightLiftDB = 2.5f;      // gain of the height channels (binaural only), dB
  float lowMidTameDB = 2.0f;      // largest cut of the 150-400 Hz band (binaural only), dB
  bool limitBands = true;         // three-band limiter; false: single band
  int iterations = 4;             // most loudness passes; below 1 acts as 1
  double limitLowHz = 180;        // low/mid crossover of the three-band limiter, Hz
  double limitHighHz = 3000;      // mid/high crossover, Hz
  float limitLowCeil = 0.72f;     // band ceilings as linear factors of the ceiling
  float limitMidCeil = 0.85f;
  float limitHighCeil = 0.85f;
  float itdScale = 1.0f;          // binaural renderer: interaural time difference scale
  float shadowScale = 1.0f;       // binaural renderer: head-shadow scale
  float headRadiusCm = 8.75f;     // head radius, cm (the renderer takes metres)

  bool operator==(const TLVFoldSetup&) const = default;
};
