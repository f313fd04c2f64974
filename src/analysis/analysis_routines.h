#pragma once
// Free functions the tool engines share on audio held in memory: reading a file
// into one interleaved buffer, mono and channel extraction, Linkwitz-Riley band
// limiting, normalised correlation, the cross-correlation lag and RMS levels.
// Sums run in double precision; levels are dB re full scale with a floor of
// -120 dB (1e-7 linear). Pure; any background thread.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/crossover.h"

struct InterleavedPCM {
  std::vector<float> samples;  // frame after frame, channel after channel
  int channels = 0;
  double sampleRate = 0;
};

// Reads a whole file (or its first `limitSeconds` when above 0) as 32-bit float.
// Nothing when it cannot be opened or read to the end it states (one log line),
// is empty or yields no sample. A file holding a non-finite sample in what is
// read gives nothing too, and *refusal (when given) its text (the one naming
// the file and the frame); for every other failure *refusal is left empty.
std::optional<InterleavedPCM> readInterleavedPCM(const std::string& path, double limitSeconds = 0,
                                                 std::string* refusal = nullptr);

// Whether `copies` copies of the file's samples (of its first `limitSeconds`
// when above 0) as 32-bit floats take at most 80 % of the memory available;
// true when the file's length or the memory is unknown (the read then finds
// out). When not, logs at level 1 "<tool>: <file> braucht x GB Speicher,
// verfuegbar sind y GB".
bool wholeFileFitsInMemory(const std::string& path, double copies, const std::string& tool, double limitSeconds = 0);

// Mean of the channels per frame; a mono buffer comes back unchanged.
std::vector<float> monoAverage(std::span<const float> interleaved, int channels);
// One channel of every whole frame; empty for an index outside the channels.
std::vector<float> extractChannel(std::span<const float> interleaved, int channels, int index);
// (left + right) × 0.5 of every whole frame of interleaved stereo.
std::vector<float> stereoMid(std::span<const float> stereo);
// Level in dB of the 20-180 Hz band (bandPassLR4) of a mono signal, filtered in
// place: what a fold-down does to the bass is told by this level of two mids.
float bassBandLevelDB(std::vector<float> mono, double sampleRate);
// Linkwitz-Riley 4th-order high-pass at lowHz, then low-pass at highHz; an edge at
// or below 0 (or a high edge at or above half the rate) leaves that side open.
std::vector<float> bandPassLR4(std::span<const float> mono, double sampleRate, double lowHz, double highHz);

// The filters of bandPassLR4 as a stream, in place: each call goes on where the
// last one ended, so a signal filtered in pieces equals the same signal filtered
// whole. For long signals that should not be copied.
class TALVENBandPassLR4 {
 public:
  TALVENBandPassLR4(double sampleRate, double lowHz, double highHz);
  float process(float x) noexcept {
    if (highPass_) x = highPass_->process(x);
    if (lowPass_) x = lowPass_->process(x);
    return x;
  }
  void process(std::span<float> samples) noexcept;

 private:
  std::optional<TALVENLR4> highPass_, lowPass_;
};

// Correlation of the common length, -1..1; 0 when either side is silent.
float normalizedCorrelation(std::span<const float> a, std::span<const float> b);

struct CorrelationLag {
  int lag = 0;              // positive: a's content lies `lag` samples after b's
  float correlation = 0;    // normalised, signed (negative: inverted polarity)
  bool operator==(const CorrelationLag&) const = default;
};
// The lag within ±maxLag with the strongest correlation magnitude (ties: the most
// negative lag); only overlaps longer than 16 samples count.
CorrelationLag crossCorrelationLag(std::span<const float> a, std::span<const float> b, int maxLag);
// The lags within ±maxLag at which a matches b in phase about as well as it
// can: the peaks of the correlation (no lower than either neighbour) within
// one part in a hundred of its largest positive value, earliest first. A
// steady tone gives one at every whole number of its periods, other material
// as a rule one; an anti-phase lag never counts. None when nothing correlates
// positively; only overlaps longer than 16 samples count.
std::vector<int> inPhaseLags(std::span<const float> a, std::span<const float> b, int maxLag);

// RMS level of the whole buffer in dB; -120 for silence or an empty buffer.
float rmsDB(std::span<const float> samples);
// The RMS level of a minus that of b in dB, each over its own buffer; 0 when
// either is empty or either RMS is at most 1e-9.
float rmsLevelDifferenceDB(std::span<const float> a, std::span<const float> b);
// RMS level per whole window of `windowFrames` frames; the partial last window is
// dropped, and a buffer no longer than one window gives none.
std::vector<float> windowedRMSDB(std::span<const float> interleaved, int channels, double windowFrames);

// The loudness range of the tools read from one-second levels (not EBU LRA):
// of the levels above -70 dB, sorted, v[floor(0.95 n)] - v[floor(0.1 n)]; 0 with
// fewer than five of them.
float levelRangeDB(std::span<const float> levels);
