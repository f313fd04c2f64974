#pragma once
// The slice writer: turns an unpacked project folder (manifest.json,
// spatial.json and the tracks' audio files) and the silence splits of its
// tracks into "slices/data.tlvd", "slices/index.json" and "slices/envelope.bin".
// Only the sounding segments are encoded; each object gets at most one mono
// blob per slice with its clip fades baked in and short fades where a segment
// starts or ends inside the slice. Runs synchronously on the calling
// (background) thread; not real-time.
#include "core/spatial.h"
#include "tlvd/silence_splitter.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

class AudioFileReader;

struct TLVDeliveryConfig {
  double sliceSec = 4.0;        // slice length, seconds
  std::string codec = "opus";   // "pcm16", "pcm24" or "opus"
  int64_t opusKbps = 96;        // Opus bit rate, kbit/s
  double edgeFadeSec = 0.008;   // fades where a segment starts or ends inside a slice
  double bedDensity = 0.9;      // share of its length a track must sound to be a bed (layer 0)
};

struct TLVDeliveryWriteResult {
  int64_t slices = 0;   // index entries
  int64_t bytes = 0;    // bytes of data.tlvd
  nlohmann::json index;
  double seconds = 0;   // wall time of the run
  std::string error;    // empty on success
};

using TLVSliceProgress = std::function<void(int64_t done, int64_t total)>;

// Polls the shared job-cancel flag before each slice ("abgebrochen"). Tracks at
// another rate are converted to 48 kHz first (in the temporary base); a track
// that fails to read, or ends before its segments do, fails the run
// ("Lesefehler: " + its file name), as does a failed conversion.
TLVDeliveryWriteResult writeDeliverySlices(const std::string& projectFolder, const std::vector<TLVTrackSplit>& splits,
                                           const TLVDeliveryConfig& config, const TLVSliceProgress& progress = {});

// PCM layouts of the format, or an Opus blob (with the pre-roll ahead of the
// samples); nothing for an empty list, an unknown codec or a failed encode.
std::optional<std::vector<uint8_t>> encodeSliceBlob(std::span<const float> samples, const std::string& codec,
                                                    int64_t opusKbps, std::span<const float> preRoll,
                                                    double sampleRate);

// Mono samples (the channels' mean) of `count` frames from `first`, cut at the
// end of the file; nothing when nothing lies there or the file fails to read
// (then *failed, when given, is set).
std::optional<std::vector<float>> readMonoSamples(AudioFileReader& file, int64_t first, int64_t count,
                                                  bool* failed = nullptr);

// The track's clip fades over samples whose first one is clip frame `clipFrame`.
void applyClipFades(std::span<float> samples, int64_t clipFrame, const TALVENTrack& track, double clipLength_s,
                    double sampleRate);

// Linear fades at both ends; the first sample of a fade-in and the last of a
// fade-out are 0.
void applyEdgeFades(std::span<float> samples, double sampleRate, double fadeIn_s, double fadeOut_s);

// 0 for essential tracks and tracks whose segments cover at least bedDensity of
// their length, else 1.
int64_t deliveryLayer(const std::string& trackId, const std::map<std::string, TALVENTrack>& tracks,
                      const std::map<std::string, TLVTrackSplit>& splits, double bedDensity);

// Where a track's sound ends on the package timeline.
double trackTimelineEnd(const TLVTrackSplit& split, const std::map<std::string, double>& offsets);
