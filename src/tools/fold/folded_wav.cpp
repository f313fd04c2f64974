/*
 * Rejects empty input before the target is touched, leaves the writing to writeInterleavedWAV with
 * two channels, and logs only a complete file.
 */
#include "tools/fold/folded_wav.h"

#include <QFileInfo>
#include <QString>

#include "analysis/interleaved_wav.h"
#include "core/localized_text.h"
#include "core/log.h"

std::string writeFoldedWAV(const std::vector<float>& samples, const std::string& path, int bits, double sampleRate) {
  if (samples.empty()) return talvenLocalized(QStringLiteral("fo_err_empty")).toStdString();
  if (!writeInterleavedWAV(samples, 2, path, bits, sampleRate))
    return talvenLocalized(QStringLiteral("fo_err_write")).toStdString();
  // A frame is one left/right pair, so 96000 samples log as 48000 frames.
  talvenLog(TALVENLogLevel::info, "Fold: " + QFileInfo(QString::fromStdString(path)).fileName().toStdString() +
                                      " geschrieben · " + std::to_string(samples.size() / 2) + " Frames");
  return {};
}
