#include "tools/delivery/slicer.h"

#include "core/audio_read_failure.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "core/number_text.h"
#include "platform/audio_file.h"
#include "tools/common/tool_output_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <set>

namespace {

constexpr int64_t kScanBlock = 65536;
constexpr int64_t kWriteBlock = 32768;
constexpr float kPeakFloor = 1e-7f;
constexpr float kSliceFloorDB = -120;

std::string slicerText(const char* key) { return talvenLocalized(QString::fromLatin1(key)).toStdString(); }

// Planes of `frames` floats per channel and their pointers; nothing without the memory.
struct SlicePlanes {
  std::vector<std::vector<float>> samples;
  std::vector<float*> pointers;
};
std::optional<SlicePlanes> makePlanes(int channels, int64_t frames) {
  SlicePlanes planes;
  try {
    planes.samples.assign(size_t(channels), std::vector<float>(size_t(frames)));
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  for (auto& plane : planes.samples) planes.pointers.push_back(plane.data());
  return planes;
}

// A duration of the setup in frames, truncated; nothing when it does not fit.
std::optional<int64_t> framesOf(double rate, double ms) {
  const double frames = std::trunc(rate * (ms / 1000.0));
  if (!std::isfinite(frames) || std::abs(frames) >= 9.2e18) return std::nullopt;
  return int64_t(frames);
}

bool finiteSetup(const TLVCutSetup& s) {
  for (double value : {double(s.thresholdDB), s.minSilenceMs, s.minLengthMs, s.preRollMs, s.postRollMs, s.fadeInMs,
                       s.fadeOutMs, s.fps})
    if (!std::isfinite(value)) return false;
  return true;
}

// The recording's name without its extension. Leading dots go, so that the
// snippets' folder ("..", ".hidden") stays inside the chosen one.
std::string jobName(const std::string& path) {
  std::string name = std::filesystem::path(path).stem().string();
  name.erase(0, name.find_first_not_of('.'));
  return name.empty() ? std::string("take") : name;
}

struct Region {
  int64_t start = 0;
  int64_t end = 0;
  float peak = 0;
};

// Each frame's level: the largest magnitude over the channels (a NaN sample
// counts as silence, as a comparison with it fails).
void frameLevels(const std::vector<std::vector<float>>& planes, size_t n, float* __restrict level) {
  const float* __restrict first = planes.front().data();
  for (size_t i = 0; i < n; ++i) level[i] = std::abs(first[i]);
  for (size_t c = 1; c < planes.size(); ++c) {
    const float* __restrict samples = planes[c].data();
    for (size_t i = 0; i < n; ++i) {
      const float a = std::abs(samples[i]);
      level[i] = level[i] < a ? a : level[i];
    }
  }
}

// 1 where a frame is sound, else 0.
void markLoud(const float* __restrict level, size_t n, float threshold, uint8_t* __restrict marks) {
  for (size_t i = 0; i < n; ++i) marks[i] = level[i] >= threshold ? 1 : 0;
}

float peakOf(const float* __restrict level, size_t n) {
  float peak = 0;
  for (size_t i = 0; i < n; ++i) peak = peak < level[i] ? level[i] : peak;
  return peak;
}

// Whole seconds and the fraction of a label; negative and not-a-number times count as 0.
std::pair<int64_t, double> wholeAndFraction(double seconds) {
  if (!(seconds > 0)) seconds = 0;
  const double whole = std::trunc(seconds);
  return {int64_t(whole), seconds - whole};
}

std::string hoursMinutesSeconds(int64_t s) {
  return formatC("%02lld-%02lld-%02lld", static_cast<long long>(s / 3600), static_cast<long long>(s % 3600 / 60),
                 static_cast<long long>(s % 60));
}

}  // namespace

std::string cutTimeMs(double seconds) {
  const auto [s, fraction] = wholeAndFraction(seconds);
  const long ms = std::min(std::lround(fraction * 1000.0), 999L);  // halves away from zero
  return hoursMinutesSeconds(s) + formatC("-%03ld", ms);
}

std::string cutTimecode(double seconds, double fps) {
  const auto [s, fraction] = wholeAndFraction(seconds);
  const double f = fps >= 1 ? fps : 1;
  const double frames = std::min(std::trunc(f) - 1, std::trunc(f * fraction));
  return hoursMinutesSeconds(s) + formatC("-%02.0f", frames);
}

std::string cutFileName(const std::string& prefix, const TLVCut& cut, const TLVCutSetup& setup) {
  const double start = double(cut.startFrame) / cut.rate;
  const double end = double(cut.endFrame) / cut.rate;
  const auto label = [&setup](double t) {
    return setup.timeFormat == "tc" ? cutTimecode(t, setup.fps) : cutTimeMs(t);
  };
  return prefix + "_" + label(start) + "_" + label(end) + "_" + label(end - start) + ".wav";
}

TLVCutJob scanRecording(const std::string& path, const TLVCutSetup& setup) {
  TLVCutJob job;
  job.url = path;
  job.name = jobName(path);
  if (!finiteSetup(setup)) {
    job.err = slicerText("sl_err_settings");
    return job;
  }
  const std::unique_ptr<AudioFileReader> reader = AudioFileReader::open(path);
  if (!reader) {
    job.err = slicerText("sl_err_unreadable");
    return job;
  }
  const double sr = reader->sampleRate();
  const int ch = reader->channelCount();
  const int64_t length = reader->length();
  if (sr <= 0 || ch == 0 || length <= 0) {
    job.err = slicerText("sl_err_empty");
    return job;
  }
  job.rate = sr;
  job.channels = ch;
  job.seconds = double(length) / sr;

  const float threshold = std::pow(10.0f, setup.thresholdDB / 20.0f);
  const std::optional<int64_t> silence = framesOf(sr, setup.minSilenceMs), shortest = framesOf(sr, setup.minLengthMs),
                               pre = framesOf(sr, setup.preRollMs), post = framesOf(sr, setup.postRollMs);
  if (!silence || !shortest || !pre || !post) {
    job.err = slicerText("sl_err_settings");
    return job;
  }
  std::optional<SlicePlanes> planes = makePlanes(ch, kScanBlock);
  if (!planes) {
    job.err = slicerText("sl_err_empty");
    return job;
  }

  // One pass over the frames, carrying only the open region. Each block's
  // frame levels and their loud marks come first (passes the compiler
  // vectorises); then only the runs of loud and of quiet frames matter, found
  // with memchr.
  const auto block = static_cast<size_t>(kScanBlock);
  std::vector<float> levels(block);
  std::vector<uint8_t> marks(block);
  std::vector<Region> raw;
  bool open = false;
  Region region;
  int64_t quiet = 0;
  // A decoder may hand over fewer frames than asked before the end, so the
  // scan goes on to the stated length. A failed read ends it and what was
  // found stands, with the job's error saying the recording is cut short, so
  // that nothing is written from it; a non-finite sample refuses it.
  for (int64_t pos = 0; pos < length;) {
    const int64_t got = reader->read(planes->pointers.data(), kScanBlock);
    if (got < 0 && reader->nonFiniteFrame() >= 0) {
      job.err = nonFiniteSampleText(path, reader->nonFiniteFrame());
      return job;
    }
    if (got < 0) job.err = slicerText("sl_err_cut_short");
    if (got <= 0) break;
    const auto n = size_t(got);
    frameLevels(planes->samples, n, levels.data());
    markLoud(levels.data(), n, threshold, marks.data());
    const uint8_t* loud = marks.data();
    for (size_t i = 0; i < n;) {
      // A quiet run [i, j): a region ends at the frame that makes it long enough.
      const auto* nextLoud = static_cast<const uint8_t*>(std::memchr(loud + i, 1, n - i));
      const size_t j = nextLoud ? size_t(nextLoud - loud) : n;
      if (open && j > i) {
        quiet += int64_t(j - i);
        if (quiet >= *silence) {
          raw.push_back(region);
          open = false;
          quiet = 0;
        }
      }
      if (j == n) break;
      // A loud run [j, k) opens a region or goes on with the open one.
      const auto* nextQuiet = static_cast<const uint8_t*>(std::memchr(loud + j, 0, n - j));
      const size_t k = nextQuiet ? size_t(nextQuiet - loud) : n;
      const float peak = peakOf(levels.data() + j, k - j);
      if (!open) {
        open = true;
        region = {pos + int64_t(j), 0, peak};
      } else {
        region.peak = std::max(region.peak, peak);
      }
      region.end = pos + int64_t(k) - 1;
      quiet = 0;
      i = k;
    }
    pos += got;
  }
  if (open) raw.push_back(region);

  // Widened by the rolls; those sharing a frame merge (mere neighbours do not).
  std::vector<Region> merged;
  for (const Region& r : raw) {
    const Region wide{std::max<int64_t>(r.start - *pre, 0), std::min<int64_t>(r.end + *post, length - 1), r.peak};
    if (!merged.empty() && merged.back().end >= wide.start) {
      merged.back().end = std::max(merged.back().end, wide.end);
      merged.back().peak = std::max(merged.back().peak, wide.peak);
    } else {
      merged.push_back(wide);
    }
  }
  int dropped = 0;
  for (const Region& r : merged) {
    if (r.end - r.start < *shortest) {
      ++dropped;
      continue;
    }
    TLVCut cut;
    cut.index = int(job.cuts.size()) + 1;
    cut.startFrame = r.start;
    cut.endFrame = r.end;
    cut.rate = sr;
    cut.peakDB = r.peak > kPeakFloor ? 20.0f * std::log10(r.peak) : kSliceFloorDB;
    job.cuts.push_back(cut);
  }
  std::string line = "Slicer: " + job.name + " · " + std::to_string(job.cuts.size()) + " Schnipsel";
  if (dropped > 0) line += " · " + std::to_string(dropped) + " zu kurz verworfen";
  talvenLog(TALVENLogLevel::info, line);
  return job;
}

std::string writeCut(const TLVCutJob& job, const TLVCut& cut, const std::string& jobFolder, const TLVCutSetup& setup) {
  const std::unique_ptr<AudioFileReader> reader = AudioFileReader::open(job.url);
  if (!reader) return slicerText("sl_err_unreadable");
  const double sr = reader->sampleRate();
  const int ch = reader->channelCount();
  const int64_t n = cut.endFrame - cut.startFrame + 1;
  if (n < 1) return slicerText("sl_err_range");

  const std::string target = (std::filesystem::path(jobFolder) / cutFileName(job.name, cut, setup)).string();
  ToolOutputFile output(target);
  if (output.temporaryPath().empty()) return slicerText("sl_err_write");
  AudioFileWriteSettings settings;
  settings.container = AudioContainer::wav;
  settings.sampleRate = sr;
  settings.channelCount = ch;
  settings.bitsPerChannel = setup.bits;
  settings.isFloat = setup.bits == 32;
  settings.byteOrder = AudioByteOrder::little;
  const std::unique_ptr<AudioFileWriter> writer = AudioFileWriter::create(output.temporaryPath(), settings);
  if (!writer) return slicerText("sl_err_write");

  // Neither fade is longer than half the snippet.
  const auto fadeOf = [&](double ms) {
    const double frames = std::trunc(std::min(double(n) / 2, sr * ms / 1000.0));
    return std::isfinite(frames) ? int64_t(frames) : int64_t(0);
  };
  const int64_t fadeIn = fadeOf(setup.fadeInMs), fadeOut = fadeOf(setup.fadeOutMs);
  std::optional<SlicePlanes> planes = makePlanes(ch, kWriteBlock);
  if (!planes || !reader->seek(cut.startFrame)) return slicerText("sl_err_write");
  for (int64_t w = 0; w < n;) {
    const int64_t got = reader->read(planes->pointers.data(), std::min(n - w, kWriteBlock));
    // A recording that fails or ends inside the cut leaves the snippet unwritten.
    if (got <= 0) return slicerText("sl_err_write");
    for (int64_t i = 0; i < got; ++i) {
      const int64_t p = w + i;
      float g = fadeIn >= 1 && p < fadeIn ? float(p) / float(fadeIn) : 1.0f;
      if (fadeOut > 0 && p > n - fadeOut) g *= float(n - p) / float(fadeOut);
      for (auto& plane : planes->samples) plane[size_t(i)] *= g;
    }
    if (!writer->write(planes->pointers.data(), got)) return slicerText("sl_err_write");
    w += got;
  }
  if (!writer->close() || !output.commit()) return slicerText("sl_err_write");
  return {};
}

std::vector<TLVCutJob> runSlicer(const std::vector<std::string>& paths, const std::string& folder,
                                 const TLVCutSetup& setup, const ToolProgress& progress) {
  const double d = double(std::max<size_t>(paths.size(), 1));
  std::vector<TLVCutJob> jobs;
  std::set<std::string> folders;  // recordings of one name get folders of their own
  int written = 0;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (progress)
      progress(talvenLocalizedFormat(QStringLiteral("sl_p_scan"),
                                     {QString::fromStdString(std::filesystem::path(paths[i]).filename().string())}),
               double(i) / d);
    TLVCutJob job = scanRecording(paths[i], setup);
    if (!job.err.empty()) {
      jobs.push_back(std::move(job));
      continue;
    }
    std::string folderName = job.name;
    for (int k = 2; folders.count(folderName) > 0; ++k) folderName = job.name + "-" + std::to_string(k);
    folders.insert(folderName);
    const std::string jobFolder = (std::filesystem::path(folder) / folderName).string();
    std::error_code ignored;  // a folder that cannot be made fails each write instead
    std::filesystem::create_directories(jobFolder, ignored);
    const size_t count = job.cuts.size();
    for (size_t m = 0; m < count; ++m) {
      TLVCut& cut = job.cuts[m];
      if (progress)
        progress(talvenLocalizedFormat(QStringLiteral("sl_p_write"),
                                       {QString::fromStdString(job.name), qlonglong(m + 1), qlonglong(count)}),
                 double(i) / d + double(m) / double(std::max<size_t>(count, 1)) / d);
      if (std::string failure = writeCut(job, cut, jobFolder, setup); !failure.empty()) {
        job.err = std::move(failure);
        continue;
      }
      cut.file = cutFileName(job.name, cut, setup);
      cut.written = true;
      ++written;
    }
    jobs.push_back(std::move(job));
  }
  talvenLog(TALVENLogLevel::info, "Slicer: " + std::to_string(jobs.size()) + " Dateien · " + std::to_string(written) +
                                      " Schnipsel geschrieben");
  if (progress) progress(QString(), 1.0);
  return jobs;
}
