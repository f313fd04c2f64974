#pragma once
// The outcome of a whole system check, and the verdict that derives the object
// limit from the memory, feed and render bounds. Plain values; any thread.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

inline constexpr int64_t checkProvenMax = 8192;   // objects proven to run
inline constexpr int64_t checkGuaranteed = 1024;  // objects the system promises

struct TALVENCheckResult {
  std::string model;
  std::string os;
  int64_t cores = 0;
  int64_t ramGB = 0;               // whole GiB, truncated
  double readGBs = 0;              // uncached disk read, 1 GB = 1e9 bytes
  double rtFactor = 0;             // the probe's slowFrac
  double maxBlockMS = 0;
  int64_t overruns = 0;
  int64_t probeVoices = 0;
  bool probeMaxed = false;
  std::string probeReason;         // "not_run" when the disk test failed
  nlohmann::json probeCurve = nlohmann::json::array();
  bool probeLoad = false;          // always false
  int64_t maxObjectsReal = 0;
  int64_t maxObjects = 0;          // = maxObjectsReal
  std::string limitedBy;           // "proven", "ram", "feed", "render"; empty after a disk failure
  bool readAccel = false;          // the settings in force during the check
  int64_t readLanes = 0;
  int64_t corePct = 0;
  int64_t voiceCap = 65'536;
  std::string verdict;             // "PASS_1024", "BELOW_1024"; empty after a disk failure
  std::string error;               // "" or "disk"
  int64_t perfCores = 0;
  double feedMS = 0;
  std::string feedReason;          // "not_run" when the disk test failed
  nlohmann::json feedCurve = nlohmann::json::array();
  int64_t byFeed = 0;
  int64_t byRAM = 0;
  int64_t byRender = 0;
};

// Fills the limit from the three bounds: the smallest of them, at most
// checkProvenMax ("proven" above it); otherwise limited by "ram" when memory is
// at or below the other two, else "feed" when the feed bound is the limit, else
// "render". "BELOW_1024" under checkGuaranteed objects, else "PASS_1024". Sets
// byRAM, byFeed, byRender and probeVoices too.
void applyCheckVerdict(TALVENCheckResult& result, int64_t byRAM, int64_t byFeed, int64_t probeVoices);
