#pragma once
// The outcome of one fold run: the levels before and after, what the stages did
// and the judgement of the result. A plain value; a new record is the fold pane's
// result before any run.
#include <string>

struct TLVFoldResult {
  float inLUFS = -70;         // input loudness, all channels weighted, LUFS
  float outLUFS = -70;        // folded stereo after the passes, LUFS
  float inPeak = -144;        // input sample peak, dBFS
  float outPeak = -144;       // output sample peak, dBFS
  float outTruePeak = -144;   // output true peak, dBTP
  float inCrest = 0;          // input peak minus input RMS, dB
  float outCrest = 0;         // output peak minus output RMS, dB
  float bassGainRaw = 0;      // 20-180 Hz level of a plain fold-down's mid against the mono average, dB
  float bassGainDone = 0;     // the same for the processed fold, before the loudness passes, dB
  float gainApplied = 0;      // sum of the loudness steps, dB
  float limitedDB = 0;        // largest limiter figure of the passes, dB
  float correlation = 0;      // of the output's left and right, -1..1
  int channelsIn = 2;         // channel count of the input file
  std::string layout;         // layout name of the input ("5.1", "7 ch", …)
  int iterationsUsed = 0;     // loudness passes begun
  std::string err;            // user-visible error text; empty on success
  float ceilingBreach = -1;   // ceiling the true peak is judged against, dB
  float wantedLUFS = -14;     // loudness the run aimed at, LUFS

  // "fail" with an error; "warn" when the true peak is above the ceiling or the
  // loudness misses its aim by more than 1 LU; else "ok".
  std::string verdict() const;
};
