#pragma once
// The slicer: long recordings cut at their silences into snippets. A scan
// finds the regions of sound (frames at or above the threshold, a region
// ending after a run of quiet frames), widens them by a pre-roll and a
// post-roll, merges those that then share a frame and drops the short ones;
// a run writes every cut as its own WAV file with short linear fades, one
// folder per recording. Times in the setup are milliseconds, positions are
// sample frames, both ends of a cut belong to it. Synchronous functions
// without state of their own; any thread.
#include "app/tool_jobs.h"

#include <QUuid>

#include <cstdint>
#include <string>
#include <vector>

// The settings of one scan or run.
struct TLVCutSetup {
  float thresholdDB = -60;  // dBFS at or above which a frame is sound
  double minSilenceMs = 300;  // the quiet run that ends a region
  double minLengthMs = 100;   // the shortest region that becomes a cut
  double preRollMs = 30;
  double postRollMs = 150;
  double fadeInMs = 20;
  double fadeOutMs = 50;
  std::string timeFormat = "ms";  // "tc": timecode labels; anything else: milliseconds
  double fps = 25;                // frame rate of timecode labels
  int bits = 24;                  // snippet depth; 32 is float, others integer PCM
};

// One region of sound, which becomes one snippet.
struct TLVCut {
  QUuid id = QUuid::createUuid();
  int index = 0;  // 1-based among the job's cuts
  int64_t startFrame = 0;
  int64_t endFrame = 0;  // inclusive
  double rate = 48000;
  std::string file;  // the snippet's file name once written
  float peakDB = -120;  // of the region's loud frames
  bool written = false;
};

// One recording and its cuts.
struct TLVCutJob {
  QUuid id = QUuid::createUuid();
  std::string url;   // the recording's path
  std::string name;  // its file name without the extension: snippet prefix and folder name
  double seconds = 0;
  double rate = 48000;
  int channels = 2;
  std::vector<TLVCut> cuts;  // in time order
  std::string err;           // the failure's text; empty when fine
};

// Scans one recording. Never throws: a failure is the job's err. A recording
// whose data ends before its stated length keeps the cuts found before the
// end with "sl_err_cut_short"; one holding a non-finite sample has no cuts and
// the text naming it.
TLVCutJob scanRecording(const std::string& path, const TLVCutSetup& setup);

// Scans every recording again and writes the cuts of each job without an
// error into a folder of the job's name inside `folder`; the jobs in the order
// of the paths. A failed snippet leaves its cut unwritten and its text in the
// job's err; the other snippets are still written. Progress is reported on the
// calling thread.
std::vector<TLVCutJob> runSlicer(const std::vector<std::string>& paths, const std::string& folder,
                                 const TLVCutSetup& setup, const ToolProgress& progress = {});

// Writes one snippet of the job into `jobFolder`; empty on success, else the
// failure's text. A snippet only takes its name once it is whole.
std::string writeCut(const TLVCutJob& job, const TLVCut& cut, const std::string& jobFolder, const TLVCutSetup& setup);

// "<prefix>_<start>_<end>_<duration>.wav" with the setup's labels.
std::string cutFileName(const std::string& prefix, const TLVCut& cut, const TLVCutSetup& setup);
// "hh-mm-ss-mmm"; hours are not wrapped.
std::string cutTimeMs(double seconds);
// "hh-mm-ss-ff" at the frame rate (below 1 counts as 1).
std::string cutTimecode(double seconds, double fps);
