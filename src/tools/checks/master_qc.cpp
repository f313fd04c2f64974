/*
 * Checks audio files against a delivery target, one after another, and then judges the results
 * together. runMasterQC calls checkQCFile for each path, which wraps judgeFile and turns its
 * exceptions into an error text. In judgeFile the cheap steps come first: probe, memory test,
 * measuring pass, reading the whole file, sample measurements, judging. A step that fails sets err
 * and returns, so such a result carries no checks from here. The functions share no state;
 * everything travels in the TLVQCResult.
 */
#include "tools/checks/master_qc.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>

#include "analysis/analysis_routines.h"
#include "analysis/codec_preset.h"
#include "analysis/doc_file.h"
#include "analysis/true_peak.h"
#include "analysis/weighted_loudness.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "core/number_text.h"
#include "tools/checks/qc_checks.h"

namespace {

// Copies of a file's samples held at once: the samples, and beside them either
// the codec's decoded copy or the two channels of the correlation.
constexpr int kQCCopiesHeld = 2;
// The level at or below which logResult takes the peak after the codec as not measured.
constexpr float kNoCodecMeasurement = -144;

QString localizedQString(const char* key) { return talvenLocalized(QString::fromLatin1(key)); }

// Call only after doc.measure() has succeeded, since it copies the fields without looking at
// doc.err.
void copyMeasurements(const TLVDocFile& doc, TLVQCResult& r) {
  r.rate = doc.rate;
  r.bits = doc.bits;
  r.isFloat = doc.isFloat;
  r.channels = doc.channels;
  r.seconds = doc.seconds;
  r.peak = doc.peakDB;
  r.leadSilence = doc.leadSilence;
  r.tailSilence = doc.tailSilence;
  r.clipRuns = doc.clipRuns;
  r.dcMax = doc.dcMax;
  r.dualMono = doc.dualMono;
  r.usedBits = doc.usedBits;
}

// Loudness, true peak, level range, correlation and the codec's true peak of
// the samples read whole.
void measureSamples(const InterleavedPCM& pcm, const TLVQCTarget& target, TLVQCResult& r,
                    const ToolProgress& report) {
  const std::vector<float>& samples = pcm.samples;
  const int channels = pcm.channels;
  const double rate = pcm.sampleRate;
  r.lufs = weightedLoudnessLUFS(samples, channels, rate);
  // The length passed is the count of all interleaved samples, not of frames: 48000 stereo frames
  // make 96000.
  r.truePeak = bufferTruePeakDB(samples.data(), int64_t(samples.size()), channels);
  r.lra = levelRangeDB(windowedRMSDB(samples, channels, rate));
  // Only stereo has a correlation; other channel counts keep the result's initial value. The two
  // extracted channels are half the file each, so together they make the one extra copy counted in
  // kQCCopiesHeld, and they are freed before the codec's copy exists.
  if (channels == 2) r.correlation = normalizedCorrelation(extractChannel(samples, 2, 0), extractChannel(samples, 2, 1));
  // Without a codec, with an unknown codec id or after a failed round trip, truePeakCoded keeps
  // its initial value and the other measurements still stand.
  if (target.codecID.empty()) return;
  const std::optional<TLVCodecPreset> preset = findCodecPreset(target.codecID);
  if (!preset) return;
  report(talvenLocalizedFormat(QStringLiteral("qc_p_codec"), {QString::fromStdString(preset->name)}), 0.7);
  const CodecRoundTripResult coded = codecRoundTrip(samples, channels, *preset, rate);
  if (coded.decoded) r.truePeakCoded = bufferTruePeakDB(coded.decoded->data(), int64_t(coded.decoded->size()), channels);
}

void logResult(const TLVQCResult& r, const TLVQCTarget& target) {
  std::string line = formatC("QC %s: %s · %.1f LUFS · %.2f dBTP", target.id.c_str(), r.name.c_str(), double(r.lufs),
                             double(r.truePeak));
  if (r.truePeakCoded > kNoCodecMeasurement) line += formatC(" · nach Codec %.2f", double(r.truePeakCoded));
  line += " · " + std::to_string(r.failCount()) + " Fehler " + std::to_string(r.warnCount()) + " Warnungen";
  talvenLog(TALVENLogLevel::info, line);
}

// Takes the result by value and fills its own copy, so an exception leaves the caller's copy with
// just path and name.
TLVQCResult judgeFile(TLVQCResult r, const TLVQCTarget& target, const ToolProgress& report) {
  report(localizedQString("qc_p_probe"), 0.1);
  TLVDocFile doc = TLVDocFile::probe(r.url);
  if (!doc.err.empty()) {
    r.err = doc.err;
    return r;
  }
  // Refused before any pass over it: a file that cannot be held in memory
  // could be measured but never judged.
  if (!wholeFileFitsInMemory(r.url, kQCCopiesHeld, "QC")) {
    r.err = localizedQString("qc_err_read").toStdString();
    return r;
  }
  doc.measure();
  if (!doc.err.empty()) {
    r.err = doc.err;
    return r;
  }
  // Copied only once the pass has succeeded, so a file that failed there shows no half-filled
  // measurements.
  copyMeasurements(doc, r);

  report(localizedQString("qc_p_loud"), 0.35);
  std::string refusal;
  const std::optional<InterleavedPCM> pcm = readInterleavedPCM(r.url, 0, &refusal);
  if (!pcm) {
    // The reader's own reason is preferred; the general text stands in when it gave none.
    r.err = refusal.empty() ? localizedQString("qc_err_read").toStdString() : refusal;
    return r;
  }
  measureSamples(*pcm, target, r, report);

  report(localizedQString("qc_p_judge"), 0.95);
  // Needs the measurements from both copyMeasurements and measureSamples, so it has to come last.
  r.checks = qcFileChecks(r, target);
  logResult(r, target);
  report(QString(), 1.0);
  return r;
}

}  // namespace

TLVQCResult checkQCFile(const std::string& path, const TLVQCTarget& target, const ToolProgress& progress) {
  TLVQCResult r;
  r.url = path;
  r.name = std::filesystem::path(path).filename().string();
  // Calling an empty std::function throws, so this wrapper lets judgeFile report without testing
  // for a listener each time.
  const ToolProgress report = [&progress](const QString& text, double fraction) {
    if (progress) progress(text, fraction);
  };
  try {
    return judgeFile(r, target, report);
  } catch (const std::exception& e) {
    // Out of memory part-way: the file counts as not readable.
    talvenLog(TALVENLogLevel::error, "QC: " + r.name + " Abbruch — " + e.what());
    r.err = localizedQString("qc_err_read").toStdString();
    return r;
  }
}

TLVMasterQCRun runMasterQC(const std::vector<std::string>& paths, const std::string& targetID,
                           const ToolProgress& progress) {
  const TLVQCTarget target = TLVQCTarget::byID(targetID);
  const double n = double(std::max<size_t>(paths.size(), 1));
  TLVMasterQCRun run;
  for (size_t i = 0; i < paths.size(); ++i) {
    ToolProgress relay;
    if (progress) {
      const QString name = QString::fromStdString(std::filesystem::path(paths[i]).filename().string());
      // Scales a file's progress to its share of the batch: the second of four files at 0.35 gives
      // (1 + 0.35) / 4 = 0.3375. An empty text stays empty, without the file name, so that it
      // still reads as "nothing running". Without a listener relay stays empty, which checkQCFile
      // accepts.
      relay = [&progress, name, i, n](const QString& text, double f) {
        progress(text.isEmpty() ? QString() : name + QStringLiteral(" · ") + text, (double(i) + f) / n);
      };
    }
    run.results.push_back(checkQCFile(paths[i], target, relay));
  }
  // Runs after the loop because it compares all files; the failed ones are among the results too.
  run.release = qcReleaseChecks(run.results);
  const TLVQCBatchCounts counts = qcBatchCounts(run.results, run.release);
  talvenLog(TALVENLogLevel::info, "QC: " + std::to_string(run.results.size()) + " Dateien gegen " + target.name +
                                      " · " + std::to_string(counts.fails) + " Fehler");
  // A last file that failed stops short of its own 1.0, and an empty list reports nothing, so the
  // end is reported here in any case.
  if (progress) progress(QString(), 1.0);
  return run;
}
