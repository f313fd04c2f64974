/*
 * Turns measured tracks and an optional comparison into one JSON report. referenceReport assembles
 * the whole, with one trackEntry for each track in the given order and a differenceEntry when
 * there is a comparison. The measures of both pass through a fixed number of decimals but stay
 * numbers.
 */
#include "tools/reference/ref_report.h"

#include "analysis/tool_report.h"
#include "core/number_text.h"
#include "tools/reference/third_octave.h"

namespace {

double decimals2(float value) { return numberAsShown(double(value), "%.2f"); }
double decimals3(float value) { return numberAsShown(double(value), "%.3f"); }

nlohmann::json trackEntry(const TLVRefTrack& track) {
  nlohmann::json bands = nlohmann::json::array();
  // Stops at the shorter of the two lists, so a band without a centre frequency is left out and a
  // track without bands gets an empty array.
  for (size_t i = 0; i < track.bands.size() && i < referenceBandCentres.size(); ++i)
    bands.push_back({{"hz", referenceBandCentres[i]}, {"db", decimals2(track.bands[i])}});
  return {
      {"name", track.name},
      {"mine", track.isMine},
      {"lufs", decimals2(track.lufs)},
      {"lra", decimals2(track.lra)},
      {"true_peak", decimals2(track.truePeak)},
      {"crest", decimals2(track.crest)},
      {"width", decimals3(track.width)},
      {"seconds", numberAsShown(track.seconds, "%.1f")},
      {"bands", std::move(bands)},
      {"error", track.err},
  };
}

nlohmann::json differenceEntry(const TLVRefDiff& diff) {
  nlohmann::json worst = nlohmann::json::array();
  // Keeps the order of worst, largest difference first, and writes the band's centre frequency in
  // place of its index.
  for (const auto& [band, difference] : diff.worst)
    if (band >= 0 && size_t(band) < referenceBandCentres.size())
      worst.push_back({{"hz", referenceBandCentres[size_t(band)]}, {"db", decimals2(difference)}});
  return {
      {"lufs", decimals2(diff.lufs)},   {"lra", decimals2(diff.lra)},     {"crest", decimals2(diff.crest)},
      {"width", decimals3(diff.width)}, {"worst", std::move(worst)},
  };
}

}  // namespace

nlohmann::json referenceReport(const std::vector<TLVRefTrack>& tracks, const std::optional<TLVRefDiff>& diff,
                               const std::string& codec, float target) {
  nlohmann::json entries = nlohmann::json::array();
  for (const TLVRefTrack& track : tracks) entries.push_back(trackEntry(track));
  // The "difference" key is there in either case: without a comparison it holds an empty object,
  // not null.
  return {
      {"tool", toolReportTitle("Reference")},
      {"created", toolReportCreated()},
      {"codec", codec},
      {"normalise", double(target)},
      {"tracks", std::move(entries)},
      {"difference", diff ? differenceEntry(*diff) : nlohmann::json::object()},
  };
}
