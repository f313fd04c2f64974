/*
 * Connects the DSP split to the separation-kit interface: load accepts nothing but a matching
 * descriptor, and infer runs the split at the separation sample rate, passing its progress on with
 * a message.
 */
#include "lift/dsp_split_kit.h"

#include "core/json_input.h"
#include "lift/dsp_split.h"

#include <QFile>

namespace {

// A descriptor is a few dozen bytes; a trained model file is hundreds of megabytes.
constexpr qint64 kDescriptorMaxBytes = 64 * 1024;

}  // namespace

bool DSPSplitKit::load(const std::string& path) {
  QFile file(QString::fromStdString(path));
  // The size is checked first so that a large model file is turned down without being read.
  if (file.size() > kDescriptorMaxBytes || !file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.read(kDescriptorMaxBytes);
  const std::optional<nlohmann::json> parsed = parseJsonInput(std::string_view(bytes.constData(), size_t(bytes.size())));
  if (!parsed || !parsed->is_object()) return false;
  const nlohmann::json& descriptor = *parsed;
  const auto kit = descriptor.find("kit");
  const auto sources = descriptor.find("sources");
  if (kit == descriptor.end() || *kit != "dsp-split") return false;
  // The integer test refuses 4.0, which would compare equal to 4.
  return sources != descriptor.end() && sources->is_number_integer() && *sources == kDSPSplitSources;
}

std::vector<float> DSPSplitKit::infer(std::span<const float> mix, int64_t frames, int workers,
                                      std::string_view prefix) {
  const std::string message = std::string(prefix) + "dsp split";
  // The callback may hold message by reference because dspSplit joins its workers before it
  // returns.
  return dspSplit(mix, frames, kSeparationSampleRate_hz, workers,
                  [&message](int worker, float fraction) { reportSeparationProgress(worker, fraction, message); });
}
