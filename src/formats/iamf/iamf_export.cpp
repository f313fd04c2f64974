/*
 * Runs a scene through a chain of files in one working folder: downfold to a bed, optional gain,
 * ADM wrapping, encoding, and last the move to the destination. Each step reads the file written
 * before it, and downfold and wrapping must use the same layout key, so the key is settled first.
 * The loudness step cannot fail the export; it falls back to the untouched bed.
 */
#include "formats/iamf/iamf_export.h"

#include "analysis/file_loudness.h"
#include "analysis/loudness_target.h"
#include "core/jobs.h"
#include "core/log.h"
#include "core/number_text.h"
#include "formats/iamf/adm_bed.h"
#include "formats/iamf/iamf_tools.h"
#include "formats/iamf/work_folder.h"

#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

constexpr float kSilentLUFS = -70.0f;
constexpr float kMaxBoostDB = 20.0f;

bool exportCancelled() { return jobCancelRequested.load(std::memory_order_relaxed); }

// The bed to wrap: the trimmed copy when the target asks for one and both the
// measurement and the copy succeed, else the bed as it is.
std::string trimmedBed(const TALVENWorkFolder& folder, const std::string& bed, const std::string& targetID) {
  const std::optional<TALVENLoudnessTarget> target = TALVENLoudnessTarget::byID(targetID);
  if (!target) return bed;
  const TALVENLoudnessResult measured = measureFileLoudness(bed);
  if (!measured.err.empty()) {
    talvenLog(TALVENLogLevel::error, "IAMF: Loudness-Messung fehlgeschlagen: " + measured.err);
    return bed;
  }
  const std::optional<float> trim =
      iamfLoudnessTrim(measured.lufs, measured.truePeakDB, target->lufsTarget, target->truePeakDB);
  if (!trim) {
    talvenLog(TALVENLogLevel::info, formatC("IAMF: Loudness %s — gemessen %.1f, zu leise, kein Trim",
                                            target->name.c_str(), static_cast<double>(measured.lufs)));
    return bed;
  }
  const std::string trimmed = folder.file("bed_norm.wav");
  if (const std::string error = applyGainToFile(bed, 24, false, trimmed, *trim); !error.empty()) {
    talvenLog(TALVENLogLevel::error, "IAMF: Loudness-Messung fehlgeschlagen: " + error);
    return bed;
  }
  // The loudness reported as reached is the sum of measurement and gain; the trimmed file is not
  // measured again.
  talvenLog(TALVENLogLevel::info,
            formatC("IAMF: Loudness %s — gemessen %.1f, Trim %+.1f dB, erreicht %.1f LUFS", target->name.c_str(),
                    static_cast<double>(measured.lufs), static_cast<double>(*trim),
                    static_cast<double>(measured.lufs + *trim)));
  return trimmed;
}

}  // namespace

std::optional<float> iamfLoudnessTrim(float lufs, float truePeakDB, float targetLUFS, float ceilingDB) {
  // Written as a negated comparison so that a NaN measurement is refused along with silence.
  if (!(lufs > kSilentLUFS)) return std::nullopt;
  // A bed at -30 LUFS with a true peak of -10 dB, a target of -16 and a ceiling of -1 has 9 dB up
  // to the ceiling and 14 dB up to the target, so it gets 9. A bed that is too loud gets a
  // negative gain.
  return std::min({ceilingDB - truePeakDB, targetLUFS - lufs, kMaxBoostDB});
}

bool exportIAMF(const TALVENNeutralScene& scene, const std::string& destination, std::string_view layoutKey,
                const std::string& targetID, const TALVENProgress& progress) {
  const auto report = [&progress](double share) {
    if (progress) progress(share);
  };
  std::string layout(layoutKey);
  if (std::find(kIAMFExportLayouts.begin(), kIAMFExportLayouts.end(), layoutKey) == kIAMFExportLayouts.end()) {
    talvenLog(TALVENLogLevel::info, "IAMF: " + layout + " wird nicht unterstuetzt, nutze 7.1.4");
    layout = "7.1.4";
  }
  const TALVENWorkFolder folder("talven_iamf_" + freshUUIDText());
  if (folder.path().empty()) {
    talvenLog(TALVENLogLevel::error, "IAMF: Arbeitsordner nicht anlegbar");
    return false;
  }
  report(0.05);
  const std::string bed = folder.file("bed.wav");
  // The downfold's own progress is fitted into the span from 0.05 to 0.60; its 0.5 is reported as
  // 0.325.
  if (!downfoldScene(scene, layout, bed, [&](double p) { report(0.05 + 0.55 * p); })) {
    if (!exportCancelled()) talvenLog(TALVENLogLevel::error, "IAMF: Downfold fehlgeschlagen");
    return false;
  }
  report(0.62);
  if (exportCancelled()) return false;
  const std::string current = trimmedBed(folder, bed, targetID);
  report(0.65);
  if (exportCancelled()) return false;
  const std::string wrapped = folder.file("bed_adm.wav");
  if (!wrapBedAsADM(current, layout, wrapped, scene.meta.title)) return false;
  report(0.75);
  if (exportCancelled()) return false;
  const std::optional<std::string> encoded = encodeIAMF(wrapped, folder.file("out"), "base");
  if (!encoded) return false;
  report(0.95);
  if (exportCancelled()) return false;
  // The move comes while the folder still exists and after the last look at the cancel flag, so a
  // cancel from here on no longer stops the export.
  if (const std::error_code ec = moveInPlace(*encoded, destination)) {
    talvenLog(TALVENLogLevel::error, "IAMF: Verschieben fehlgeschlagen: " + ec.message());
    return false;
  }
  std::error_code ec;
  // The size serves the log line alone; if it cannot be read the line shows 0.0 and the export
  // still counts as done.
  const uintmax_t bytes = fs::file_size(destination, ec);
  talvenLog(TALVENLogLevel::info,
            formatC("IAMF: %s geschrieben (%.1f MB)", fs::path(destination).filename().string().c_str(),
                    ec ? 0.0 : static_cast<double>(bytes) / 1048576.0));
  report(1.0);
  return true;
}
