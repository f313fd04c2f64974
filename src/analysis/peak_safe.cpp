#include "analysis/peak_safe.h"

#include <QUuid>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "analysis/file_loudness.h"
#include "analysis/true_peak.h"
#include "core/audio_convert.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "core/wav_chunks.h"
#include "platform/audio_file.h"
#include "platform/posix_io.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t kPeakScanBlock = 65536;

enum class Measured { ok, unreadable };

// The largest interpolated magnitude of every channel, read block by block.
Measured measureTruePeak(const std::string& path, float& peak) {
  peak = 0;
  std::unique_ptr<AudioFileReader> file = AudioFileReader::open(path);
  // Refused before any buffer is made, as the loudness measurement refuses it:
  // a few kilobytes that declare a thousand channels would cost a block each.
  if (!file || file->channelCount() < 1 || file->channelCount() > kMaxMeasuredChannels) return Measured::unreadable;
  const TALVENTruePeakKernel kernel = truePeakKernel();
  const auto channels = static_cast<size_t>(file->channelCount());
  std::vector<TALVENTruePeakTail> tails(channels);
  std::vector<std::vector<float>> buffers(channels, std::vector<float>(kPeakScanBlock));
  std::vector<float*> pointers;
  for (auto& b : buffers) pointers.push_back(b.data());
  for (;;) {
    const int64_t got = file->read(pointers.data(), kPeakScanBlock);
    if (got < 0) return Measured::unreadable;
    if (got == 0) break;
    for (size_t c = 0; c < channels; ++c)
      peak = std::max(peak, truePeakBlock(buffers[c].data(), got, tails[c], kernel, peak));
  }
  for (const TALVENTruePeakTail& tail : tails) peak = std::max(peak, truePeakFlush(tail, kernel));
  return Measured::ok;
}

float dBTP(float peak) { return peak > 0 ? static_cast<float>(20 * std::log10(peak)) : -144.0f; }

void logFailure(const std::string& text) { talvenLog(TALVENLogLevel::error, "Peak-Safe fehlgeschlagen: " + text); }

uint32_t le16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }

// How the samples of a WAVE data chunk are stored.
struct WavSamples {
  bool isFloat = false;
  int bytes = 0;  // per sample: 1 (unsigned), 2, 3, 4 integer; 4 or 8 float
  int blockAlign = 0;
};

// The sample format of a WAVE file's fmt chunk: integer PCM of 8 to 32 bits or
// IEEE float of 32 or 64 bits, plain or extensible; none for anything else.
std::optional<WavSamples> wavSamplesOf(const std::string& path, const TALVENWavLayout& layout) {
  const auto fmt = std::find_if(layout.chunks.begin(), layout.chunks.end(),
                                [](const TALVENWavChunk& c) { return c.id == "fmt "; });
  if (fmt == layout.chunks.end() || fmt->size < 16) return std::nullopt;
  uint8_t body[26]{};
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  const size_t want = std::min<uint64_t>(fmt->size, sizeof body);
  if (!fd.valid() || readAt(fd.get(), body, want, fmt->body) != static_cast<int64_t>(want)) return std::nullopt;
  uint32_t tag = le16(body);
  if (tag == 0xFFFE && want >= 26) tag = le16(body + 24);  // the sub-format's leading tag
  const uint32_t channels = le16(body + 2);
  const uint32_t blockAlign = le16(body + 12);
  const uint32_t bits = le16(body + 14);
  WavSamples s{tag == 3, static_cast<int>(bits / 8), static_cast<int>(blockAlign)};
  const bool known = (tag == 1 && bits % 8 == 0 && s.bytes >= 1 && s.bytes <= 4) ||
                     (tag == 3 && (s.bytes == 4 || s.bytes == 8));
  if (!known || channels < 1 || blockAlign != channels * static_cast<uint32_t>(s.bytes)) return std::nullopt;
  return s;
}

// Scales every sample of a block by the gain in the file's own format: integers
// rounded to nearest and clipped to their range, floats kept in their width.
void applyGain(uint8_t* bytes, size_t count, const WavSamples& s, double gain) {
  const auto n = static_cast<size_t>(s.bytes);
  for (uint8_t* p = bytes; p + n <= bytes + count; p += n) {
    if (s.isFloat && n == 4) {
      float v;
      std::memcpy(&v, p, 4);
      v = static_cast<float>(v * gain);
      std::memcpy(p, &v, 4);
    } else if (s.isFloat) {
      double v;
      std::memcpy(&v, p, 8);
      v *= gain;
      std::memcpy(p, &v, 8);
    } else if (n == 1) {  // WAVE stores 8-bit samples unsigned
      const long v = std::clamp(std::lround((p[0] - 128) * gain), -128L, 127L);
      p[0] = static_cast<uint8_t>(v + 128);
    } else {
      int64_t v = 0;
      for (size_t b = 0; b < n; ++b) v |= int64_t{p[b]} << (8 * b);
      const int shift = static_cast<int>(64 - 8 * n);
      v = static_cast<int64_t>(static_cast<uint64_t>(v) << shift) >> shift;  // sign from the top byte
      const int64_t top = (int64_t{1} << (8 * n - 1)) - 1;
      v = std::clamp<int64_t>(std::llround(static_cast<double>(v) * gain), -top - 1, top);
      for (size_t b = 0; b < n; ++b) p[b] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * b));
    }
  }
}

std::string writeFailedText() { return talvenLocalized(QStringLiteral("ln_write_failed")).toStdString(); }

// A RIFF, RF64 or BW64 file keeps everything but its samples: every other chunk
// byte for byte and in order (bext, axml, chna, iXML …), its form and its sample
// format. True when it was rewritten; false (logged) when not.
bool gainWaveFile(const std::string& path, const TALVENWavLayout& layout, float gainDB) {
  const std::optional<WavSamples> samples = wavSamplesOf(path, layout);
  const double gain = std::pow(10.0, gainDB / 20.0);
  const bool done = samples && rewriteWavFile(
                                   path, [](const std::string&) { return true; },
                                   [&](uint8_t* bytes, size_t count) {
                                     applyGain(bytes, count, *samples, gain);
                                     return true;
                                   },
                                   static_cast<size_t>(samples->blockAlign), "Peak-Safe");
  if (!done) logFailure(writeFailedText());
  return done;
}

// Any other container through the audio file layer, in the same container and
// sample format; lossy formats cannot be written back and are refused. True
// when it was rewritten; false (logged) when not.
bool gainOtherFile(const std::string& path, float gainDB) {
  const fs::path source(path);
  std::string extension = source.extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  const std::optional<AudioFileInfo> info = audioFileInfo(path);
  if (!info || !audioContainerForExtension(extension)) {
    logFailure(writeFailedText());
    return false;
  }
  const fs::path temporary =
      source.parent_path() /
      ("talven_ps_" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString() + "." + extension);
  const std::string error =
      applyGainToFile(path, info->bits < 1 ? 24 : info->bits, info->isFloat, temporary.string(), gainDB);
  std::error_code ec;
  if (!error.empty()) {
    logFailure(error);
    fs::remove(temporary, ec);
    return false;
  }
  // The rewritten file keeps the original's permissions.
  fs::permissions(temporary, fs::status(source, ec).permissions(), ec);
  fs::rename(temporary, source, ec);
  if (ec) {
    talvenLog(TALVENLogLevel::error, "Peak-Safe: Ersetzen fehlgeschlagen");
    fs::remove(temporary, ec);
    return false;
  }
  return true;
}

}  // namespace

float fileTruePeak(const std::string& path) {
  float peak = 0;
  return measureTruePeak(path, peak) == Measured::ok ? dBTP(peak) : -144.0f;
}

float fileSamplePeak(const std::string& path) {
  std::unique_ptr<AudioFileReader> file = AudioFileReader::open(path);
  if (!file || file->channelCount() < 1 || file->channelCount() > kMaxMeasuredChannels) return 0;
  const auto channels = static_cast<size_t>(file->channelCount());
  std::vector<std::vector<float>> buffers(channels, std::vector<float>(kPeakScanBlock));
  std::vector<float*> pointers;
  for (auto& b : buffers) pointers.push_back(b.data());
  float peak = 0;
  for (;;) {
    const int64_t got = file->read(pointers.data(), kPeakScanBlock);
    if (got < 0) return 0;
    if (got == 0) return peak;
    for (const auto& b : buffers)
      for (int64_t i = 0; i < got; ++i) peak = std::max(peak, std::abs(b[static_cast<size_t>(i)]));
  }
}

float peakSafe(const std::string& path, float ceilingDB) {
  float peak = 0;
  if (measureTruePeak(path, peak) != Measured::ok) {
    // Only an unreadable file that exists is a failure; a missing one has nothing to do.
    std::error_code ec;
    if (fs::exists(path, ec)) logFailure(talvenLocalized(QStringLiteral("ln_read_failed")).toStdString());
    return 0;
  }
  const float truePeak = dBTP(peak);
  // A peak within 0.005 dB of the ceiling counts as under it: rounding a lowered file
  // to its sample depth moves the peak by that much, and a second call must not
  // rewrite the file again for nothing.
  if (ceilingDB + 0.005f >= truePeak || truePeak <= -144.0f) return 0;

  const float gain = ceilingDB - truePeak;
  std::optional<TALVENWavLayout> layout;
  if (const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)); fd.valid()) layout = readWavLayout(fd.get());
  const bool done = layout ? gainWaveFile(path, *layout, gain) : gainOtherFile(path, gain);
  return done ? gain : 0.0f;
}
