#include "tools/reference/refplus_run.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>

#include "analysis/analysis_routines.h"
#include "analysis/channel_layout.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "tools/reference/refplus_notes.h"

namespace {

// Copies of a file's samples held at once at most (the samples, the fold-down
// and the fold check's copies), for the memory check before reading.
constexpr int kRefPlusCopiesHeld = 3;

std::string failure(const char* key) { return talvenLocalized(QString::fromLatin1(key)).toStdString(); }

// The whole file as read, or none (with a log line) when it cannot be read or
// would not fit in memory; *refusal as readInterleavedPCM sets it.
std::optional<InterleavedPCM> readWhole(const std::string& path, std::string& refusal) {
  if (!wholeFileFitsInMemory(path, kRefPlusCopiesHeld, "RefPlus")) return std::nullopt;
  return readInterleavedPCM(path, 0, &refusal);
}

// The segments of a file's samples; a file of 3 or more channels on its stereo fold.
std::vector<TLVRefSegment> segmentsOf(std::vector<float> samples, int channels, double rate) {
  if (channels >= 3) {
    samples = foldDownToStereo(samples, channels);
    channels = 2;
  }
  return detectSegments(halfSecondBandLevels(samples, channels, rate));
}

// The own side: channel count, rate, length, fold check and segments, written
// to the result only once all are known. False when the file cannot be read.
bool analyseMine(const std::string& path, TLVRefPlusResult& result, const TLVRefPlusProgress& report,
                 std::string& refusal) {
  std::optional<InterleavedPCM> pcm = readWhole(path, refusal);
  if (!pcm) return false;
  const int channels = pcm->channels;
  const double rate = pcm->sampleRate;
  const size_t frames = pcm->samples.size() / size_t(std::max(channels, 1));
  std::optional<TLVRefFold> fold;
  if (channels >= 3) {
    report(talvenLocalized(QStringLiteral("rp_p_fold")), 0.2);
    fold = foldCheck(pcm->samples, channels, rate);
  }
  report(talvenLocalized(QStringLiteral("rp_p_mine")), 0.35);
  std::vector<TLVRefSegment> segments = segmentsOf(std::move(pcm->samples), channels, rate);
  result.channels = channels;
  result.rate = rate;
  result.mineSeconds = double(frames) / rate;
  result.fold = std::move(fold);
  result.mine = std::move(segments);
  return true;
}

// The reference's segments; none when it cannot be read.
std::optional<std::vector<TLVRefSegment>> analyseReference(const std::string& path, const TLVRefPlusProgress& report,
                                                           std::string& refusal) {
  std::optional<InterleavedPCM> pcm = readWhole(path, refusal);
  if (!pcm) return std::nullopt;
  report(talvenLocalized(QStringLiteral("rp_p_ref")), 0.8);
  return segmentsOf(std::move(pcm->samples), pcm->channels, pcm->sampleRate);
}

// Runs a step; an allocation that fails part-way counts as a file that cannot be read.
template <typename Step>
auto guarded(Step step) -> decltype(step()) {
  try {
    return step();
  } catch (const std::exception& e) {
    talvenLog(TALVENLogLevel::error, std::string("RefPlus: Abbruch — ") + e.what());
    return {};
  }
}

}  // namespace

TLVRefPlusResult runReferencePlus(const std::string& minePath, const std::string& refPath,
                                  const TLVRefPlusProgress& progress) {
  TLVRefPlusResult result;
  result.mineName = std::filesystem::path(minePath).stem().string();
  result.refName = std::filesystem::path(refPath).stem().string();
  const TLVRefPlusProgress report = [&progress](const QString& text, double fraction) {
    if (progress) progress(text, fraction);
  };

  // A file refused for a non-finite sample says so, naming it; other failures
  // say which side could not be read.
  std::string refusal;
  report(QString::fromStdString(result.mineName), 0.05);
  if (!guarded([&] { return analyseMine(minePath, result, report, refusal); })) {
    result.err = refusal.empty() ? failure("rp_err_mine") : refusal;
    return result;
  }

  report(QString::fromStdString(result.refName), 0.6);
  std::optional<std::vector<TLVRefSegment>> refs =
      guarded([&] { return analyseReference(refPath, report, refusal); });
  if (!refs) {
    result.err = refusal.empty() ? failure("rp_err_ref") : refusal;
    return result;
  }
  result.refs = std::move(*refs);

  report(talvenLocalized(QStringLiteral("rp_p_compare")), 0.92);
  result.match = matchSegments(result.mine, result.refs);
  result.notes = structureNotes(result.mine, result.refs, result.match);
  if (result.fold)
    for (TLVRefNote& note : foldFindings(*result.fold)) result.notes.push_back(std::move(note));
  talvenLog(TALVENLogLevel::info, "RefPlus: " + std::to_string(result.mine.size()) + " eigene, " +
                                      std::to_string(result.refs.size()) + " fremde Abschnitte · " +
                                      std::to_string(result.notes.size()) + " Hinweise");
  report(QString(), 1.0);
  return result;
}
