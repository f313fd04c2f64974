#pragma once
// The delivery targets of the master QC: what a finished master must meet in
// sample format, channels, loudness and its range, true peak before and after a
// streaming codec, silence at both ends and stereo correlation. The six targets
// exist only in code. Plain values; any thread.
#include <cstdint>
#include <string>
#include <vector>

struct TLVQCTarget {
  std::string id;               // stable key, written into reports and log lines
  std::string name;             // localised display name ("qc_t_<id>")
  std::string note;             // localised one-line description ("qc_t_<id>_note")
  double wantRate = 0;          // preferred sample rate, Hz; 0: none
  double minRate = 0;           // lowest accepted rate, Hz; 0 or less: not checked
  int64_t minBits = 0;          // lowest accepted integer bit depth; 0 or less: not checked
  bool allowFloat = false;      // float files pass without a warning
  float lufs = 0;               // integrated loudness aimed at, LUFS
  float lufsTol = 0;            // ± tolerance, dB; 90 or more: loudness not checked
  float lufsHardMax = 0;        // carried, not judged
  float maxTruePeak = 0;        // ceiling before and after the codec, dBTP
  std::string codecID;          // codec preset whose round trip is measured; empty: none
  double maxLeadSilence = 0;    // s
  double maxTailSilence = 0;    // s
  float minLRA = 0;             // least one-second level range, dB; 0 or less: not checked
  float minCorrelation = 0;     // least left/right correlation of two-channel files
  int64_t wantChannels = 0;     // required channel count; 0 or less: any

  // The six targets in their fixed order, built afresh with the names and notes
  // of the language current at the call.
  static std::vector<TLVQCTarget> builtIn();
  // The target with exactly this id (case-sensitive); "streaming" for any other.
  static TLVQCTarget byID(const std::string& id);
};
