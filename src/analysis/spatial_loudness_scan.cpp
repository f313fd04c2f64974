#include "analysis/spatial_loudness_scan.h"

#include "analysis/loudness.h"
#include "core/log.h"
#include "core/rig_gains.h"
#include "core/rig_state.h"
#include "platform/audio_file.h"
#include "platform/dispatch.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

namespace {

constexpr double scanRate_hz = 48'000.0;
constexpr int64_t blockFrames = 4'800;  // 100 ms: one loudness bucket per block

struct ScanObject {
  std::unique_ptr<AudioFileReader> file;
  const TALVENSpatialScanTrack* track = nullptr;
  int64_t startF = 0, endF = 0, lenF = 0;
  int64_t trimF = 0;
  std::vector<float> gains;  // one per speaker
};

// Frames of a time on the 48 kHz timeline, cut toward zero.
int64_t framesOf(double seconds) { return static_cast<int64_t>(seconds * scanRate_hz); }

// Largest magnitude of a block and of its Catmull-Rom interpolations at a
// quarter, half and three quarters between neighbouring samples (indices held
// inside the block), an estimate of the peak between samples.
float interpolatedPeak(const float* s, int64_t n) {
  float w = 0;
  for (int64_t i = 0; i < n; ++i) w = std::max(w, std::abs(s[i]));
  for (int64_t i = 0; i + 1 < n; ++i) {
    const float p0 = s[std::max<int64_t>(i - 1, 0)], p1 = s[i], p2 = s[i + 1], p3 = s[std::min(i + 2, n - 1)];
    for (const float t : {0.25f, 0.5f, 0.75f}) {
      const float v = 0.5f * (2 * p1 + (p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t * t +
                              (3 * p1 - p0 - 3 * p2 + p3) * t * t * t);
      w = std::max(w, std::abs(v));
    }
  }
  return w;
}

// Opens the track's file; a path that is not a regular file (a pipe or a device
// would block the scan) counts as unreadable.
std::unique_ptr<AudioFileReader> openTrack(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
  std::unique_ptr<AudioFileReader> file = AudioFileReader::open(path);
  if (file && file->channelCount() < 1) return nullptr;
  return file;
}

}  // namespace

TALVENSpatialScanResult measureSpatialLoudness(const std::vector<TALVENSpatialScanTrack>& tracks,
                                               const std::vector<TALVENRigSpeaker>& speakers, float focus,
                                               const TALVENSpatialScanProgress& progress) {
  const TALVENSpatialScanResult nothing;
  const auto n = static_cast<int64_t>(speakers.size());
  if (n == 0 || tracks.empty()) return nothing;

  std::vector<ScanObject> objects;
  int64_t total = 0;
  for (const TALVENSpatialScanTrack& track : tracks) {
    ScanObject o;
    o.file = openTrack(track.url);
    if (!o.file) continue;
    o.track = &track;
    o.startF = framesOf(track.offset);
    o.lenF = o.file->length();
    o.endF = o.startF + o.lenF;
    o.trimF = framesOf(track.trimStart);
    o.gains = rigPanGains(speakers, track.x, track.y, track.z, track.spread, focus);
    total = std::max(total, o.endF);
    objects.push_back(std::move(o));
  }
  if (objects.empty() || total < 1) return nothing;

  TALVENLoudness meter;
  meter.offline = true;
  meter.reset();
  std::vector<std::vector<float>> block(static_cast<size_t>(n), std::vector<float>(blockFrames));
  std::vector<const float*> feeds;
  for (const auto& channel : block) feeds.push_back(channel.data());
  std::vector<std::vector<float>> read;
  std::vector<float*> readPointers;
  float w = 0;
  double reported = 0;

  for (int64_t v = 0; v < total;) {
    const int64_t b = std::min(total - v, blockFrames);
    for (auto& channel : block) std::fill_n(channel.begin(), b, 0.0f);
    for (ScanObject& o : objects) {
      if (!(o.startF < v + b && v < o.endF)) continue;
      const int64_t G = std::max<int64_t>(v - o.startF, 0) + o.trimF;
      if (G < 0 || G >= o.lenF) continue;
      const int64_t m = std::min(o.endF - std::max(v, o.startF), b);
      const auto channels = static_cast<size_t>(o.file->channelCount());
      if (read.size() < channels) read.resize(channels, std::vector<float>(blockFrames));
      readPointers.clear();
      for (size_t c = 0; c < channels; ++c) readPointers.push_back(read[c].data());
      const int64_t got = o.file->seek(G) ? o.file->read(readPointers.data(), m) : -1;
      if (got < 0) {
        // A read that fails part-way makes the whole measurement void, never a
        // quieter result.
        talvenLog(TALVENLogLevel::warning, "Spatial scan: read failed: " + o.track->url);
        return nothing;
      }
      const int64_t at = std::max<int64_t>(o.startF - v, 0);
      const float gain = o.track->gain;
      for (int64_t j = 0; j < got && at + j < b; ++j) {
        float sum = 0;
        for (size_t c = 0; c < channels; ++c) sum += read[c][j];
        const float mono = sum / static_cast<float>(channels);
        for (int64_t k = 0; k < n; ++k)
          if (o.gains[k] != 0.0f) block[k][at + j] += gain * mono * o.gains[k];
      }
    }
    meter.process(feeds.data(), n, b, static_cast<float>(scanRate_hz));
    for (const auto& channel : block) w = std::max(w, interpolatedPeak(channel.data(), b));

    v += b;
    const double p = static_cast<double>(v) / static_cast<double>(total);
    if (p - reported > 0.02) {
      if (progress) progress(p);
      reported = p;
    }
  }
  return {meter.integratedLUFS(), w > 0.0000001f ? 20.0f * std::log10(w) : -120.0f};
}

void scanSpatialLoudness(std::vector<TALVENSpatialScanTrack> tracks, TALVENSpatialScanProgress progress,
                         TALVENSpatialScanCompletion completion) {
  // The rig and focus as they stand when the scan starts.
  dispatchGlobal([tracks = std::move(tracks), speakers = TALVEN_RIG_SPEAKERS,
                  focus = rigFocus.load(std::memory_order_relaxed), progress = std::move(progress),
                  completion = std::move(completion)] {
    const auto onMain = [&progress](double fraction) {
      if (progress) dispatchMain([progress, fraction] { progress(fraction); });
    };
    const TALVENSpatialScanResult result = measureSpatialLoudness(tracks, speakers, focus, onMain);
    // Queued after the last progress report, so it arrives after it.
    if (completion) dispatchMain([completion, result] { completion(result.integratedLUFS, result.peakDB); });
  });
}
