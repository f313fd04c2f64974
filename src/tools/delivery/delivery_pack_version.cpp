// One delivery version rendered into its file: the audible stems, the output
// format, the range, the peak pass, the output gain and the write pass.
#include "core/localized_text.h"
#include "core/log.h"
#include "core/number_text.h"
#include "platform/audio_file.h"
#include "tools/delivery/delivery_pack_engine.h"
#include "tools/delivery/delivery_pack_mix.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace {

constexpr float kVersionPeakFloor = 1e-7f;
constexpr float kVersionFloorDB = -120;
// Stems whose rates differ by this much (Hz) or more would be mixed at the wrong speed.
constexpr double kMixRateToleranceHz = 1;

std::string versionText(const char* key) { return talvenLocalized(QString::fromLatin1(key)).toStdString(); }

// The logarithm of 0 is minus infinity, so values at or below 1e-7 are reported as -120 dB.
float versionDecibels(float linear) { return linear > kVersionPeakFloor ? 20.0f * std::log10(linear) : kVersionFloorDB; }

// Whether writing the target would replace one of the stems: the same path,
// or (through a link) the same file.
bool isStemFile(const std::string& target, const std::vector<TLVDeliveryPackStem>& stems) {
  // Both paths are made absolute and normalised, so "a/../b.wav" and "b.wav" compare equal. This
  // works on names alone and needs no existing file.
  const std::filesystem::path wanted = std::filesystem::absolute(target).lexically_normal();
  for (const TLVDeliveryPackStem& stem : stems) {
    if (std::filesystem::absolute(stem.url).lexically_normal() == wanted) return true;
    // The second test asks the file system. The error code form keeps a target that does not exist
    // yet from throwing, and an error counts as "not the same file".
    std::error_code failed;
    if (std::filesystem::equivalent(wanted, stem.url, failed) && !failed) return true;
  }
  return false;
}

// A time in seconds as a frame at the rate: finite, not below 0, cut toward zero.
double framesAt(double seconds, double rate) {
  return std::isfinite(seconds) && seconds > 0 ? std::trunc(seconds * rate) : 0.0;
}

}  // namespace

TLVDeliveryPackResult writeDeliveryVersion(const std::vector<TLVDeliveryPackStem>& stems,
                                           const TLVDeliveryPackVersion& version, const std::string& target, int bits,
                                           float ceilingDB, const ToolOutputFile::Remover& remove) {
  TLVDeliveryPackResult result;
  result.version = version.name;
  result.file = std::filesystem::path(target).filename().string();
  result.url = target;
  // Puts the localized reason into the result and returns a copy. Fields filled before the
  // failure, such as the length or the peak, stay in it.
  const auto failed = [&](const char* key) {
    result.err = versionText(key);
    return result;
  };
  if (isStemFile(target, stems)) return failed("dp_err_samefile");

  std::vector<const TLVDeliveryPackStem*> audible;
  for (const TLVDeliveryPackStem& stem : stems)
    if (deliveryStemAudible(stem, version)) audible.push_back(&stem);
  if (audible.empty()) return failed("dp_err_empty");

  // The first audible stem sets the rate for the whole mix; the others are compared with it. The
  // file takes the largest channel count and the longest length among the audible stems.
  const double rate = audible.front()->rate;
  int channels = 0;
  int64_t length = 0;
  for (const TLVDeliveryPackStem* stem : audible) {
    channels = std::max(channels, stem->channels);
    length = std::max(length, stem->frames);
    // Frames of another rate would play at another pitch and speed.
    if (std::fabs(stem->rate - rate) >= kMixRateToleranceHz) return failed("dp_err_format");
  }
  // Written as !(rate > 0) so that a NaN rate is refused too: NaN passes the difference test
  // above, since every comparison with it is false.
  if (!(rate > 0) || channels < 1 || (bits != 16 && bits != 24 && bits != 32)) return failed("dp_err_format");

  // The limit is applied as a double before the cast, because a huge time would not fit into
  // int64_t. At 48000 Hz, 10 to 30 s gives frames 480000 to 1440000; stems of only 20 s bring the
  // end down to 960000 and the result to 10 s.
  const auto start = int64_t(std::min(double(length), framesAt(version.fromSec, rate)));
  int64_t end = length;
  if (std::isfinite(version.toSec) && version.toSec > 0)
    end = int64_t(std::min(double(length), framesAt(version.toSec, rate)));
  if (start >= end) return failed("dp_err_range");
  result.seconds = double(end - start) / rate;

  std::vector<DeliveryMixInput> inputs;
  for (const TLVDeliveryPackStem* stem : audible) {
    const auto gain = version.gains.find(stem->id);
    const float db = gain == version.gains.end() ? 0.0f : gain->second;
    // Decibels become a linear factor: -6 dB is about 0.501, and a stem without an entry gets 1.
    inputs.push_back({stem->url, std::pow(10.0f, db / 20.0f)});
  }
  const DeliveryMixRange range{start, end, channels};
  std::string refusal;
  // A text that the mix pass left in refusal is more exact than the general message, so it
  // replaces it.
  const auto mixFailure = [&](DeliveryMixOutcome outcome) {
    failed(outcome == DeliveryMixOutcome::cancelled    ? "job_aborted"
           : outcome == DeliveryMixOutcome::unreadable ? "dp_err_unreadable"
                                                       : "dp_err_write");
    if (!refusal.empty()) result.err = refusal;
    return result;
  };

  // The mix is read twice. One constant gain covers the whole file, so the peak must be known
  // before the first sample is written.
  float peak = 0;
  if (const DeliveryMixOutcome outcome = measureDeliveryMixPeak(inputs, range, peak, &refusal);
      outcome != DeliveryMixOutcome::done)
    return mixFailure(outcome);
  result.peakDB = versionDecibels(peak);
  const float ceiling = std::pow(10.0f, ceilingDB / 20.0f);
  float outputGain = 1;
  // The gain only ever lowers. With a ceiling of -1 dB (factor 0.891) and a peak of 1.0, the
  // output gain is 0.891 and gainApplied is -1 dB; a peak at or below the ceiling leaves the gain
  // at 1.
  if (peak > ceiling && peak > 0) {
    outputGain = ceiling / peak;
    result.gainApplied = versionDecibels(outputGain);
  }

  // Opened only after the checks and the peak pass, so those failures never get as far as an
  // output file. The writer is declared later and is therefore destroyed before this object on an
  // early return.
  ToolOutputFile output(target, remove);
  if (output.temporaryPath().empty()) return failed("dp_err_write");
  AudioFileWriteSettings settings;
  settings.container = AudioContainer::wav;
  settings.sampleRate = rate;
  settings.channelCount = channels;
  settings.bitsPerChannel = bits;
  // 32 bits are written as floating point, 16 and 24 as integers.
  settings.isFloat = bits == 32;
  settings.byteOrder = AudioByteOrder::little;
  const std::unique_ptr<AudioFileWriter> writer =
      AudioFileWriter::create(output.temporaryPath(), settings);
  if (!writer) return failed("dp_err_write");
  const double span = double(end - start);  // a fade never reaches beyond the range
  // A fade of 5 s on a range of 3 s is cut to 3 s.
  const auto fadeIn = int64_t(std::min(span, framesAt(version.fadeInSec, rate)));
  const auto fadeOut = int64_t(std::min(span, framesAt(version.fadeOutSec, rate)));
  if (const DeliveryMixOutcome outcome =
          renderDeliveryMix(inputs, range, outputGain, fadeIn, fadeOut, *writer, &refusal);
      outcome != DeliveryMixOutcome::done)
    return mixFailure(outcome);
  // The order matters: the writer must finish the temporary file before commit puts it in place.
  // If close fails, commit is not called.
  if (!writer->close() || !output.commit()) return failed("dp_err_write");

  result.ok = true;
  // Gains add in decibels: a measured peak of 0 dB lowered by 1 dB leaves -1 dB in the file.
  result.truePeakDB = result.peakDB + result.gainApplied;
  talvenLog(TALVENLogLevel::info, "Delivery Pack: " + result.file + " · " + formatC("%.1f", result.seconds) +
                                      " s · Peak " + formatC("%.2f", double(result.peakDB)) + " dB · Schutz " +
                                      formatC("%.2f", double(result.gainApplied)) + " dB");
  return result;
}
