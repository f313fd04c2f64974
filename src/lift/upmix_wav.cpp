/*
 * Rejects empty input, hands the samples to the shared interleaved WAV writer and turns its
 * failure into a localised text, logging only a file that was written.
 */
#include "lift/upmix_wav.h"

#include <QFileInfo>
#include <QString>

#include "analysis/interleaved_wav.h"
#include "core/localized_text.h"
#include "core/log.h"

std::string writeUpmixWAV(std::span<const float> samples, int channels, const std::string& path, int bits,
                          double sampleRate) {
  if (samples.empty() || channels < 1) return talvenLocalized(QStringLiteral("up_err_empty")).toStdString();
  if (!writeInterleavedWAV(samples, channels, path, bits, sampleRate))
    return talvenLocalized(QStringLiteral("up_err_write")).toStdString();
  // Frames are samples per channel: 48000 samples in 12 channels log as 4000. The guard at the top
  // keeps this division away from zero channels.
  talvenLog(TALVENLogLevel::info, "Upmix: " + QFileInfo(QString::fromStdString(path)).fileName().toStdString() +
                                      " geschrieben · " + std::to_string(channels) + " Kanaele · " +
                                      std::to_string(samples.size() / static_cast<size_t>(channels)) + " Frames");
  return {};
}
