#include "analysis/doc_file.h"

#include "analysis/fnv1a.h"
#include "analysis/localized_utf8.h"
#include "core/audio_convert.h"
#include "core/audio_read_failure.h"
#include "core/wav_chunks.h"
#include "platform/audio_file.h"

#include <QHash>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

constexpr int64_t kDocBlockFrames = 65536;
constexpr float kClipLevel = 0.9995f;    // a frame this loud counts towards a clip run
constexpr int kClipRunFrames = 3;        // consecutive loud frames that make a run
constexpr float kLoudLevel = 0.001f;     // above this a frame is not silence
constexpr double kGridTolerance = 0.001;  // off the 16- or 24-bit grid by this much

constexpr int kFormatTagPCM = 1;
constexpr int kFormatTagFloat = 3;

bool offGrid(double x, double scale) {
  const double scaled = scale * x;
  return std::abs(scaled - std::round(scaled)) >= kGridTolerance;
}

}  // namespace

size_t std::hash<TLVDocFinding>::operator()(const TLVDocFinding& finding) const noexcept {
  size_t seed = qHash(finding.id);
  for (const std::string* text : {&finding.severity, &finding.code, &finding.file, &finding.text})
    seed ^= std::hash<std::string>{}(*text) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  return seed;
}

TLVDocFile TLVDocFile::probe(const std::string& path) {
  TLVDocFile doc;
  doc.url = path;
  doc.name = std::filesystem::path(path).filename().string();
  const auto info = audioFileInfo(path);
  if (!info) {
    doc.err = localizedUtf8("sd_err_unreadable");
    return doc;
  }
  doc.rate = info->sampleRate;
  // A lossless codec's depth is the master's as much as a PCM file's is; only
  // a lossy file has none.
  doc.bits = info->bits > 0 ? info->bits : info->losslessBits;
  doc.channels = info->channels;
  doc.frames = info->frames;
  doc.seconds = info->seconds;
  doc.isFloat = info->isFloat;

  const auto chunks = readWavChunks(path);
  if (!chunks) return doc;
  if (chunks->bitDepth > 0) doc.bits = int(chunks->bitDepth);
  if (chunks->sampleRate > 0) doc.rate = double(chunks->sampleRate);
  if (chunks->channelCount > 0) doc.channels = int(chunks->channelCount);
  doc.isRF64 = chunks->isRF64;
  doc.hasADM = chunks->axml.has_value();
  // Tags 1 and 3 say it outright; an extensible format names its sample type in a
  // sub-format, which the reader's float flag already reflects.
  if (chunks->formatTag == kFormatTagFloat)
    doc.isFloat = true;
  else if (chunks->formatTag == kFormatTagPCM)
    doc.isFloat = false;
  return doc;
}

void TLVDocFile::measure() {
  const auto reader = AudioFileReader::open(url);
  if (!reader) {
    err = localizedUtf8("sd_err_unreadable");
    return;
  }
  const double fileRate = reader->sampleRate();
  const int width = reader->channelCount();
  if (!(fileRate > 0) || width <= 0 || reader->length() < 1) {
    err = localizedUtf8("sd_err_empty");
    return;
  }
  const auto channelCount = size_t(width);
  std::vector<std::vector<float>> planes(channelCount, std::vector<float>(size_t(kDocBlockFrames)));
  std::vector<float*> pointers(channelCount);
  for (size_t c = 0; c < channelCount; ++c) pointers[c] = planes[c].data();

  const int64_t window = std::max<int64_t>(int64_t(fileRate / 100), 1);  // 10 ms
  std::vector<double> sums(channelCount, 0.0);
  bool is16 = true, is24 = true, dual = width == 2;
  float peak = 0, windowPeak = 0;
  int run = 0, runs = 0;
  int64_t inWindow = 0, firstLoud = -1, lastLoud = -1, index = 0, total = 0;
  std::vector<float> envelope;
  FNV1a64 hash;
  bool readFailed = false;

  for (;;) {
    const int64_t got = reader->read(pointers.data(), kDocBlockFrames);
    if (got < 0) readFailed = true;
    if (got <= 0) break;
    for (int64_t f = 0; f < got; ++f) {
      const auto i = size_t(f);
      float framePeak = 0, frameSum = 0;
      for (size_t c = 0; c < channelCount; ++c) {
        const float x = planes[c][i];
        sums[c] += x;
        framePeak = std::max(framePeak, std::abs(x));
        if (is16 && offGrid(x, 32768.0)) is16 = false;
        if (is24 && offGrid(x, 8388608.0)) is24 = false;
        frameSum += x;
        const auto pattern = std::bit_cast<uint32_t>(x);
        for (int shift = 0; shift < 32; shift += 8) hash.add(uint8_t(pattern >> shift));
      }
      if (dual && planes[0][i] != planes[1][i]) dual = false;
      peak = std::max(peak, framePeak);
      if (framePeak >= kClipLevel) {
        if (++run == kClipRunFrames) ++runs;  // a run counts once, however long it grows
      } else {
        run = 0;
      }
      windowPeak = std::max(windowPeak, std::abs(frameSum / float(width)));
      ++inWindow;
      if (framePeak > kLoudLevel) {
        lastLoud = index;
        if (firstLoud < 0) firstLoud = index;
      }
      if (inWindow == window) {
        envelope.push_back(windowPeak);
        windowPeak = 0;
        inWindow = 0;
      }
      ++index;
    }
    total += got;
  }
  // A file that breaks off, or holds a non-finite sample, is unusable: its
  // measures stay at their defaults.
  if (readFailed) {
    err = audioReadFailureText(*reader, url, "sd_err_unreadable");
    return;
  }
  if (inWindow >= 1) envelope.push_back(windowPeak);

  frames = total;
  seconds = double(total) / fileRate;
  peakDB = peak > 1e-7f ? 20.0f * std::log10(peak) : -120.0f;
  clipRuns = runs;
  dualMono = dual;
  env = std::move(envelope);
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash.value));
  audioHash = hex;
  dcMax = 0;
  if (total >= 1)
    for (const double sum : sums) dcMax = std::max(dcMax, float(std::abs(sum / double(total))));
  if (firstLoud < 0) {
    silent = true;
    leadSilence = double(total) / fileRate;
    tailSilence = 0;
  } else {
    silent = false;
    leadSilence = double(firstLoud) / fileRate;
    tailSilence = double(total - lastLoud - 1) / fileRate;
  }
  if (!isFloat) usedBits = is16 ? 16 : is24 ? 24 : 0;
}
