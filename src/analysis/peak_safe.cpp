#include "analysis/peak_safe.h"

#include <QUuid>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "analysis/file_loudness.h"
#include "analysis/true_peak.h"
#include "core/audio_convert.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "platform/audio_file.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t kBlock = 65536;

enum class Measured { ok, unreadable };

// The largest interpolated magnitude of every channel, read block by block.
Measured measureTruePeak(const std::string& path, float& peak) {
  peak = 0;
  std::unique_ptr<AudioFileReader> file = AudioFileReader::open(path);
  if (!file || file->channelCount() < 1) return Measured::unreadable;
  const TALVENTruePeakKernel kernel = truePeakKernel();
  const auto channels = static_cast<size_t>(file->channelCount());
  std::vector<TALVENTruePeakTail> tails(channels);
  std::vector<std::vector<float>> buffers(channels, std::vector<float>(kBlock));
  std::vector<float*> pointers;
  for (auto& b : buffers) pointers.push_back(b.data());
  for (;;) {
    const int64_t got = file->read(pointers.data(), kBlock);
    if (got < 0) return Measured::unreadable;
    if (got == 0) return Measured::ok;
    for (size_t c = 0; c < channels; ++c) peak = std::max(peak, truePeakBlock(buffers[c].data(), got, tails[c], kernel));
  }
}

float dBTP(float peak) { return peak > 0 ? static_cast<float>(20 * std::log10(peak)) : -144.0f; }

void logFailure(const std::string& text) { talvenLog(TALVENLogLevel::error, "Peak-Safe fehlgeschlagen: " + text); }

}  // namespace

float fileTruePeak(const std::string& path) {
  float peak = 0;
  return measureTruePeak(path, peak) == Measured::ok ? dBTP(peak) : -144.0f;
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

  // The copy keeps the file's container; formats this system cannot write back
  // (MP3, AAC, Ogg) are refused rather than turned into another format.
  const fs::path source(path);
  std::string extension = source.extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  if (!audioContainerForExtension(extension)) {
    logFailure(talvenLocalized(QStringLiteral("ln_write_failed")).toStdString());
    return 0;
  }
  const std::optional<AudioFileInfo> info = audioFileInfo(path);
  if (!info) return 0;

  const float gain = ceilingDB - truePeak;
  const fs::path temporary =
      source.parent_path() /
      ("talven_ps_" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString() + "." + extension);
  const std::string error =
      applyGainToFile(path, info->bits < 1 ? 24 : info->bits, info->isFloat, temporary.string(), gain);
  std::error_code ec;
  if (!error.empty()) {
    logFailure(error);
    fs::remove(temporary, ec);
    return 0;
  }
  // The rewritten file keeps the original's permissions.
  fs::permissions(temporary, fs::status(source, ec).permissions(), ec);
  fs::rename(temporary, source, ec);
  if (ec) {
    talvenLog(TALVENLogLevel::error, "Peak-Safe: Ersetzen fehlgeschlagen");
    fs::remove(temporary, ec);
    return 0;
  }
  return gain;
}
