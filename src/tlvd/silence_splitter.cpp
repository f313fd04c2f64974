#include "tlvd/silence_splitter.h"

#include "core/package_file.h"
#include "platform/audio_file.h"
#include "platform/dispatch.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int64_t readBlockFrames = 65536;

struct FileScan {
  std::vector<TLVSegment> segments;
  double duration = 0;
};

float levelDB(float level) { return level > 1e-7f ? 20.0f * std::log10(level) : -120.0f; }

// One pass over the file: window levels, then segments; the file's length comes
// from the same open.
FileScan scanFile(const std::string& path, const TLVSplitSettings& settings) {
  FileScan scan;
  const auto file = AudioFileReader::open(path);
  if (!file) return scan;
  const double rate = file->sampleRate();
  const int channels = file->channelCount();
  if (rate > 0) scan.duration = static_cast<double>(file->length()) / rate;
  if (file->length() <= 0 || channels <= 0 || !(rate > 0)) return scan;

  std::vector<std::vector<float>> block(static_cast<size_t>(channels), std::vector<float>(readBlockFrames));
  std::vector<float*> planes;
  for (auto& c : block) planes.push_back(c.data());
  const int64_t windowFrames = std::max<int64_t>(settings.windowFrames, 1);
  std::vector<TLVLevelWindow> windows;
  double sum = 0;
  int64_t count = 0;
  int64_t frame = 0;
  for (;;) {
    if (!file->seek(frame)) break;
    const int64_t got = file->read(planes.data(), readBlockFrames);
    if (got <= 0) break;
    for (int64_t i = 0; i < got; ++i, ++frame) {
      float level = 0;
      for (int c = 0; c < channels; ++c) level = std::max(level, std::fabs(planes[static_cast<size_t>(c)][i]));
      sum += static_cast<double>(level * level);
      if (++count == windowFrames) {
        windows.push_back({static_cast<float>(std::sqrt(sum / static_cast<double>(count))),
                           static_cast<double>(frame) / rate});
        sum = 0;
        count = 0;
      }
    }
  }
  if (count > 0)
    windows.push_back({static_cast<float>(std::sqrt(sum / static_cast<double>(count))),
                       static_cast<double>(frame) / rate});
  const auto openLinear = static_cast<float>(std::pow(10.0, settings.openThresholdDB / 20.0));
  scan.segments = segmentsFromLevels(windows, settings, openLinear, static_cast<double>(file->length()) / rate);
  return scan;
}

}  // namespace

std::vector<TLVSegment> detectSegments(const std::string& path, const TLVSplitSettings& settings) {
  return scanFile(path, settings).segments;
}

std::vector<TLVSegment> segmentsFromLevels(const std::vector<TLVLevelWindow>& windows,
                                           const TLVSplitSettings& settings, float openThresholdLinear,
                                           double fileLength_s) {
  std::vector<TLVSegment> result;
  if (windows.empty()) return result;
  const auto extend = static_cast<float>(std::pow(10.0, settings.extendThresholdDB / 20.0));
  const double step = std::max(windows.size() > 1 ? windows[1].time - windows[0].time : fileLength_s, 1e-9);
  const auto maxSteps = std::max<int64_t>(static_cast<int64_t>(settings.maxExtendSec / step), 1);

  struct Run {
    size_t start, end;
    float peak;
  };
  std::vector<Run> runs;
  bool open = false;
  for (size_t i = 0; i < windows.size(); ++i) {
    const bool loud = windows[i].level > openThresholdLinear;
    if (loud && !open) {
      runs.push_back({i, i, -120.0f});
      open = true;
    }
    if (!open) continue;
    if (loud) {
      runs.back().peak = std::max(runs.back().peak, levelDB(windows[i].level));
    } else {
      runs.back().end = i;  // the first quiet window closes the run
      open = false;
    }
  }
  if (open) runs.back().end = windows.size() - 1;

  const size_t last = windows.size() - 1;
  std::vector<TLVSegment> candidates;
  for (const Run& run : runs) {
    size_t k = run.start;
    for (int64_t steps = 0; k > 0 && windows[k - 1].level > extend && steps < maxSteps; ++steps) --k;
    size_t w = run.end;
    for (int64_t steps = 0; w < last && windows[w + 1].level > extend && steps < maxSteps; ++steps) ++w;
    const double start = std::max(std::min(windows[run.start].time - settings.preRollSec, windows[k].time), 0.0);
    const double end = std::min(std::max(windows[run.end].time + settings.holdSec, windows[w].time), fileLength_s);
    candidates.push_back({start, end, run.peak});
  }
  for (const TLVSegment& c : candidates) {
    if (!result.empty() && c.startSec - result.back().endSec < settings.mergeGapSec) {
      result.back().endSec = std::max(result.back().endSec, c.endSec);
      result.back().peakDB = std::max(result.back().peakDB, c.peakDB);
    } else {
      result.push_back(c);
    }
  }
  std::erase_if(result, [&](const TLVSegment& s) {
    return std::max(s.endSec - s.startSec, 0.0) < settings.minLengthSec;
  });
  return result;
}

double segmentCoverage(const std::vector<TLVSegment>& segments, double length_s) {
  if (!(length_s > 0)) return 0;
  double covered = 0;
  for (const TLVSegment& s : segments) covered += std::max(s.endSec - s.startSec, 0.0);
  return covered / length_s;
}

void splitTrackBySilence(size_t index, const std::vector<TALVENTrack>& tracks, const std::string& projectFolder,
                         const TLVSplitSettings& settings, std::mutex& lock, std::vector<TLVTrackSplit>& results,
                         int64_t& done, const TLVSplitProgress& progress) {
  if (index >= tracks.size()) return;
  const TALVENTrack& track = tracks[index];
  FileScan scan;
  if (const auto path = packageFilePath(projectFolder, track.filename)) scan = scanFile(*path, settings);
  std::lock_guard guard(lock);
  if (index < results.size()) results[index] = {track.id, track.filename, scan.duration, std::move(scan.segments)};
  ++done;
  if (progress) progress(done, static_cast<int64_t>(tracks.size()));
}

std::vector<TLVTrackSplit> splitTracksBySilence(const std::vector<TALVENTrack>& tracks,
                                                const std::string& projectFolder, const TLVSplitSettings& settings,
                                                const TLVSplitProgress& progress) {
  std::vector<TLVTrackSplit> results(tracks.size());
  std::mutex lock;
  int64_t done = 0;
  concurrentPerform(tracks.size(), [&](size_t i) {
    splitTrackBySilence(i, tracks, projectFolder, settings, lock, results, done, progress);
  });
  return results;
}
