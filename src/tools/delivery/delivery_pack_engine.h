#pragma once
// The delivery pack: a song's delivery versions (main, instrumental, a
// cappella, vocal up and down, TV, short edits) mixed from its stems, each
// into one WAV file named from a base name and the version's suffix, under a
// common peak ceiling. Loading reads the stems' headers and flags the vocal
// stems by their classification; the default versions follow from the vocal
// stems and the longest stem; a run renders the enabled versions one after
// another, stopping between versions and between blocks when the shared job
// cancel flag is set. Gains and levels are in dB, times in seconds, positions
// in sample frames. Synchronous functions without state; any thread (the
// classification of the names is the caller's, on the main thread).
#include "app/tool_jobs.h"
#include "tools/common/tool_output_file.h"

#include <QUuid>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct TLVStemClass;

// One loaded stem; versions refer to it by id.
struct TLVDeliveryPackStem {
  QUuid id = QUuid::createUuid();
  std::string url;   // the stem file's path
  std::string name;  // its file name without the extension
  std::string role;  // from the stem dictionary; empty when none
  bool isVocal = false;
  int64_t frames = 0;  // from the file's header
  int channels = 2;
  double rate = 48000;  // Hz
  double seconds = 0;   // frames / rate, 0 without a rate
  std::string err;      // empty, or the text of "dp_err_unreadable"

  bool operator==(const TLVDeliveryPackStem& other) const { return id == other.id; }
};

// One version of the song: which stems play at which gain over which range.
struct TLVDeliveryPackVersion {
  QUuid id = QUuid::createUuid();
  std::string name;               // shown, already localised
  std::string suffix;             // appended to the base name, such as "_inst"
  std::map<QUuid, float> gains;   // dB per stem; absent: 0 dB; -998 or less: silent
  std::set<QUuid> muted;          // stems left out
  double fromSec = 0;             // start of the range; negative counts as 0
  double toSec = 0;               // end of the range; 0 or less: the end of the longest audible stem
  double fadeInSec = 0;           // linear fade-in at the range's start; 0: none
  double fadeOutSec = 0;          // linear fade-out at the range's end; 0: none
  bool enabled = false;           // only enabled versions are rendered
};

// What became of one rendered version.
struct TLVDeliveryPackResult {
  QUuid id = QUuid::createUuid();
  std::string version;             // the version's name
  std::string file;                // the output's file name
  std::optional<std::string> url;  // the output's path, also when rendering failed
  double seconds = 0;              // length of the rendered range
  float peakDB = -144;             // the mix's peak before the output gain, dBFS (-120 for silence)
  float truePeakDB = -144;         // peakDB + gainApplied, once the file is written
  float gainApplied = 0;           // the output gain keeping the peak at the ceiling, 0 or below
  bool ok = false;                 // the file was written completely
  std::string err;                 // empty, or the failure's text
};

// The stems' names: each path's file name without its extension.
std::vector<std::string> deliveryStemNames(const std::vector<std::string>& paths);

// One stem per path, in order, with its header's rate, channels and length
// (or "dp_err_unreadable"). Classification i (of the names above; the list
// may be shorter) gives stem i its role, and makes it vocal when its role, a
// space and its descriptor, lower-cased, hold "voc", "vox", "lead" or "sing".
std::vector<TLVDeliveryPackStem> probeDeliveryStems(const std::vector<std::string>& paths,
                                                    const std::vector<TLVStemClass>& classes);

// Main always; instrumental, a cappella, vocal up and down and TV with a vocal
// stem; the 30 s and 60 s edits when the longest stem is longer than 35 s and
// 65 s. Only main is enabled.
std::vector<TLVDeliveryPackVersion> defaultDeliveryVersions(const std::vector<TLVDeliveryPackStem>& stems);

// The stem plays in the version: readable, not muted, and at a gain above -998 dB
// whose linear factor is above 0.
bool deliveryStemAudible(const TLVDeliveryPackStem& stem, const TLVDeliveryPackVersion& version);

// The output's file name: the base name and the suffix, each without "/" and
// without leading full stops (so that neither leaves the folder nor hides the
// file), then ".wav".
std::string deliveryFileName(const std::string& baseName, const std::string& suffix);

// Renders one version into the file at `target` (bits 16 or 24: integer PCM,
// 32: float) with its peak held at ceilingDB. A target that is one of the
// stems' files is refused. The file only takes its name once it is whole; a
// file already there goes through `remove` first (the Trash by default) and
// the write fails when it is still there.
TLVDeliveryPackResult writeDeliveryVersion(const std::vector<TLVDeliveryPackStem>& stems,
                                           const TLVDeliveryPackVersion& version, const std::string& target, int bits,
                                           float ceilingDB, const ToolOutputFile::Remover& remove = {});

// Renders the enabled versions into `folder`, one result each, reporting the
// version's name and the fraction done before each and "" with 1 at the end.
// A version whose file an earlier version of the run wrote is refused. After a
// cancel the version being rendered leaves no file and the run ends.
std::vector<TLVDeliveryPackResult> runDeliveryPack(const std::vector<TLVDeliveryPackStem>& stems,
                                                   const std::vector<TLVDeliveryPackVersion>& versions,
                                                   const std::string& folder, const std::string& baseName, int bits,
                                                   const ToolProgress& progress, float ceilingDB);
