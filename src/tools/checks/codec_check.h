#pragma once
// The codec check: a master read once, sent through the encode-and-decode round
// trip of each chosen streaming preset and compared with its decoded copy,
// sample by sample after the codec's delay is removed. Levels are dB re full
// scale (20·log10, -120 at or below 1e-7); -144 marks the level fields of a
// result that failed. Plain functions over plain values; any background thread.
#include "analysis/codec_preset.h"
#include "app/tool_jobs.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// One 100 ms stretch of the difference signal: where it starts and its level.
struct TLVCodecSpot {
  double t = 0;  // s
  float db = 0;  // dB
  bool operator==(const TLVCodecSpot&) const = default;
};

struct TLVCodecResult {
  std::string presetID;        // empty in the result of an unreadable file
  float origPeakDB = -144;     // sample peak of the source over the compared frames, dBFS
  float codedPeakDB = -144;    // the decoded signal's, dBFS
  float origTPDB = -144;       // true peak of the whole source, dBTP
  float codedTPDB = -144;      // true peak of the whole decoded buffer, dBTP
  float deltaRMSDB = -144;     // RMS level of source − decoded, dB
  float deltaPeakDB = -144;    // peak of the difference, dB
  float levelShiftDB = 0;      // RMS level of decoded minus that of the source, dB
  int64_t overs = 0;           // decoded samples (every channel) beyond ±1.0
  int64_t latency = 0;         // frames the decoded signal lags the source
  double kbpsActual = 0;       // encoded kbit over the source's seconds
  std::vector<TLVCodecSpot> worstSpots;  // the five loudest difference stretches, loudest first
  std::string err;             // localised reason; empty when compared

  // "fail" with an error or any over; else "warn" when the coded true peak is
  // above 0 dBTP or the difference above -40 dB; else "ok".
  std::string verdict() const;
  bool operator==(const TLVCodecResult&) const = default;
};

// Reads the file (its first maxSeconds when above 0) and checks it against the
// presets in their order, reporting each preset's name and i ÷ count before it,
// then ("", 1). A file that cannot be read, or whose samples with their decoded
// and difference copies would not fit in memory, gives one result with an
// empty preset id and "cc_err_read"; a preset whose round trip fails gives
// "cc_err_codec" and the others go on.
std::vector<TLVCodecResult> runCodecCheck(const std::string& path, const std::vector<TLVCodecPreset>& presets,
                                          const ToolProgress& progress, double maxSeconds);

// Compares interleaved source and decoded buffers (the decoded one with the
// codec's delay still in it); logs one line when compared.
TLVCodecResult compareCodecRoundTrip(std::span<const float> source, std::span<const float> decoded, int channels,
                                     int64_t encodedBytes, const std::string& presetID, double rate);

// The codec's delay in frames, 0 … 4096: the lag at which the decoded mono mix
// best matches the loudest window of the source's; 0 for buffers of at most
// 48,000 frames.
int64_t codecLatencyFrames(std::span<const float> source, std::span<const float> decoded, int channels);

// source(k, c) − decoded(k + lag, c) for the frames both hold after the lag;
// empty when none.
std::vector<float> alignedDifference(std::span<const float> source, std::span<const float> decoded, int channels,
                                     int64_t lag);

// Loudest first; equal levels keep their order.
void sortSpotsByLevel(std::vector<TLVCodecSpot>& spots);

// The copies of the analysed samples a check holds at once: the source, its
// decoded copy and their difference.
inline constexpr double kCodecCheckCopies = 3;
