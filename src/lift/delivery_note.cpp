/*
 * Gathers what is known about an exported master and writes it beside the file as a JSON note.
 * deliveryFacts copies the needed values out of the project, and admDeliveryChannels reads an ADM
 * file's channels back from disk. deliveryNote builds the document from such copies alone, and
 * writeDeliveryNote adds the creation time, serialises and writes. For an ADM master, the written
 * channels have to be filled in before the note is built, since its channel numbers come from
 * there.
 */
#include "lift/delivery_note.h"

#include <QByteArray>
#include <QString>

#include <cmath>

#include "analysis/json_text.h"
#include "analysis/tool_report.h"
#include "core/audio_convert.h"
#include "core/log.h"
#include "core/number_text.h"
#include "formats/adm/adm_bwf_reader.h"
#include "platform/atomic_file.h"
#include "project/edit_project.h"

namespace {

// Tenths, halves away from zero, in 32-bit float; the JSON shows what the float holds.
double tenths(float value) { return shortestWidened(std::round(value * 10.0f) / 10.0f); }

}  // namespace

std::optional<TLVDeliveryChannels> admDeliveryChannels(const std::string& path) {
  const std::optional<AudioFileInfo> info = audioFileInfo(path);
  const std::optional<TALVENNeutralScene> scene = readADMBWF(path);
  if (!info || !scene) return std::nullopt;
  TLVDeliveryChannels written;
  written.channels = info->channels;
  // A bed adds one channel per speaker label, and an element of another kind counts as one object.
  // A bed with 10 labels and three other elements give 10 bed channels and 3 objects. The file's
  // own channel count is taken separately and isn't checked against that sum.
  for (const TALVENNeutralElement& element : scene->elements)
    if (element.kind == "bed")
      written.bedChannels += static_cast<int>(element.speakerLabels.size());
    else
      ++written.objects;
  return written;
}

TLVDeliveryFacts deliveryFacts(const EditProject& project, float mixerGainDB) {
  TLVDeliveryFacts facts;
  for (const EditTrack& track : project.tracks())
    if (track.type == "spatial_object") ++facts.objects;
  const double duration = project.projectDuration();
  facts.durationSeconds = std::isfinite(duration) ? duration : 0;
  facts.mixerGainDB = mixerGainDB;
  return facts;
}

nlohmann::json deliveryNote(const TLVDeliveryMaster& master, const TLVDeliveryFacts& facts,
                            const std::string& generated) {
  // Tested here as well because the facts may not come from deliveryFacts, and converting an
  // infinite or NaN double to an integer is undefined.
  const double duration = std::isfinite(facts.durationSeconds) ? facts.durationSeconds : 0;
  // Cuts the fraction off, whereas duration_seconds is rounded: 125.97 s reads "2:05" but 126
  // seconds. Minutes aren't split into hours, so 3725 s reads "62:05".
  const auto whole = static_cast<long long>(duration);
  const std::string objects = std::to_string(facts.objects);
  // The gain that would bring the mix exactly to the target: a source at -20 and a target of -14
  // give +6. The gain really applied is reported as a separate entry.
  const float trim = master.target.lufsTarget - master.sourceLUFS;

  // For an ADM master the layout text and the channel count describe the file read back, while
  // "objects" counts the project's tracks. For a package all three come from the project's object
  // count.
  nlohmann::json audio = {
      {"bit_depth", 24},
      {"channel_layout", master.adm ? formatC("%d-ch bed + %d objects (9.1.6)", master.written.bedChannels,
                                              master.written.objects)
                                    : objects + " objects"},
      {"channels", master.adm ? master.written.channels : facts.objects},
      {"duration_hms", formatC("%lld:%02lld", whole / 60, whole % 60)},
      {"duration_seconds", tenths(static_cast<float>(duration))},
      {"encoding", "PCM"},
      {"objects", facts.objects},
      {"rig", "9.1.6"},
      {"sample_rate_hz", 48000},
  };
  nlohmann::json file = {
      {"container", master.adm ? "RIFF/WAVE" : "ZIP"},
      {"format", master.adm ? "ADM BWF (Broadcast Wave, axml chunk)" : "TLV (TALVEN streamable object format)"},
      {"kind", master.adm ? "frozen master" : "living object master"},
      {"name", master.fileName},
  };
  // The predicted values are sums, not measurements, and are rounded after adding. A source of
  // -20.26 with a gain of 4.04 shows -20.3 and 4.0, but a prediction of -16.2, so the printed
  // figures may differ by a tenth.
  nlohmann::json measured = {
      {"applied_gain_db", tenths(master.appliedGainDB)},
      {"loudness_trim_db", tenths(trim)},
      {"mixer_gain_db", tenths(facts.mixerGainDB)},
      {"peak_safe_extra_db", tenths(master.peakSafeExtraDB)},
      {"predicted_integrated_lufs", tenths(master.sourceLUFS + master.appliedGainDB)},
      {"predicted_true_peak_dbtp", tenths(master.sourceTruePeakDB + master.appliedGainDB)},
      {"source_integrated_lufs", tenths(master.sourceLUFS)},
      {"source_true_peak_dbtp", tenths(master.sourceTruePeakDB)},
      {"standard", "ITU-R BS.1770-4 (integrated, gated)"},
  };
  return {
      {"audio", audio},
      {"file", file},
      {"measured", measured},
      {"note",
       "Loudness & true-peak measured in TALVEN's 16-channel BS.1770 render. Third-party renderers (e.g. Dolby "
       "Atmos Renderer) use proprietary panning/limiting and may report slightly different true-peak."},
      {"talven", {{"generated", generated}, {"method", "BS.1770-4 · 16-ch DBAP offline render"}, {"tool", "TALVEN Studio"}}},
      {"target",
       {{"id", master.target.id},
        {"lufs_target", tenths(master.target.lufsTarget)},
        {"name", master.target.name},
        {"true_peak_ceiling_dbtp", tenths(master.target.truePeakDB)},
        {"use", master.target.note}}},
  };
}

bool writeDeliveryNote(const std::string& masterPath, const TLVDeliveryMaster& master, const TLVDeliveryFacts& facts) {
  const std::optional<std::string> text = sortedPrettyJSON(deliveryNote(master, facts, toolReportCreated()));
  // Stands as the logged cause when serialising fails, since the write that could replace it is
  // skipped then.
  QString error = QStringLiteral("not JSON");
  if (text && writeFileAtomically(QString::fromStdString(masterPath + ".json"), QByteArray::fromStdString(*text), &error))
    return true;
  talvenLog(TALVENLogLevel::error, "Lift: Lieferhinweis zu " + master.fileName + " nicht geschrieben — " +
                                       error.toStdString());
  return false;
}
