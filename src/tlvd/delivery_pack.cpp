#include "tlvd/delivery_pack.h"

#include "analysis/json_text.h"
#include "core/json_input.h"
#include "core/log.h"
#include "tlvd/cover_image.h"
#include "tlvd/delivery_format.h"
#include "tlvd/posix_file.h"
#include "tlvd/stored_zip.h"

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr int64_t packEnvelopeColumns = 400;
constexpr int64_t envelopeFields = 7;

// Whether the document's "tracks" is an array whose every element is an object.
bool hasTrackObjects(const json& document) {
  const auto tracks = document.find("tracks");
  if (tracks == document.end() || !tracks->is_array()) return false;
  for (const json& track : *tracks)
    if (!track.is_object()) return false;
  return true;
}

}  // namespace

std::string updateDeliveryManifest(const std::string& manifest, const std::string& codec, int64_t opusKbps,
                                   double sliceSec, const json& loudness) {
  std::optional<json> document = parseJsonInput(manifest);
  if (!document || !document->is_object()) return manifest;
  json audio = json::object();
  if (const auto it = document->find("audio"); it != document->end() && it->is_object()) audio = *it;
  audio["codec"] = codec;
  if (codec == tlvd::codecOpus) audio["bitrate_kbps"] = opusKbps;
  (*document)["audio"] = std::move(audio);
  (*document)["delivery"] = {{"mode", "packed"}, {"slice_sec", sliceSec}};
  (*document)["envelope"] = {{"columns", packEnvelopeColumns}, {"fields", envelopeFields}};
  if (!loudness.empty()) (*document)["loudness"] = loudness;
  return sortedPrettyJSON(*document).value_or(manifest);
}

std::string rewriteSpatialForDelivery(const std::string& spatial) {
  std::optional<json> document = parseJsonInput(spatial);
  if (!document || !document->is_object() || !hasTrackObjects(*document)) return spatial;
  // The package carries no audio files, so their names would only leak the user's file names.
  for (json& track : (*document)["tracks"]) {
    track.erase("original_name");
    track.erase("filename");
  }
  try {
    return document->dump();
  } catch (const json::exception&) {  // a text that is not UTF-8
    return spatial;
  }
}

bool packDelivery(const std::string& slicesFolder, const std::string& manifest, const std::string& destination) {
  const fs::path slices(slicesFolder);
  const fs::path parent = slices.parent_path();
  const std::string dataFile = (slices / fs::path(tlvd::folderDataFile).filename()).string();
  const std::optional<std::string> index = readWholeFile((slices / tlvd::indexEntry).string());
  if (!index || !PosixFile::openForReading(dataFile).valid()) {
    talvenLog(TALVENLogLevel::error, "tlvd: data.tlvd/index.json fehlen");
    return false;
  }
  const std::optional<std::string> spatial = readWholeFile((parent / tlvd::spatialEntry).string());
  if (!spatial) {
    talvenLog(TALVENLogLevel::error, "tlvd ABBRUCH: spatial.json fehlt unter " + parent.string() +
                                         " — Bewegungen UND Reaktionen waeren verloren");
    return false;
  }
  auto bytes = [](const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); };
  std::vector<TLVZipEntry> entries{
      TLVZipEntry::fromBytes(std::string(tlvd::manifestEntry), bytes(manifest)),
      TLVZipEntry::fromBytes(std::string(tlvd::indexEntry), bytes(*index)),
      TLVZipEntry::fromBytes(std::string(tlvd::spatialEntry), bytes(rewriteSpatialForDelivery(*spatial))),
  };
  // The envelope, the cover and the data are streamed from their files, so
  // packing never holds the slice data in memory.
  const std::string envelope = (slices / tlvd::envelopeEntry).string();
  if (PosixFile::openForReading(envelope).valid())
    entries.push_back(TLVZipEntry::fromFile(std::string(tlvd::envelopeEntry), envelope));
  if (const std::optional<std::string> cover = findCoverImage(parent.string());
      cover && PosixFile::openForReading(*cover).valid())
    entries.push_back(TLVZipEntry::fromFile(fs::path(*cover).filename().string(), *cover));
  entries.push_back(TLVZipEntry::fromFile(std::string(tlvd::dataEntry), dataFile));

  if (!writeStoredZip(entries, destination)) return false;
  std::error_code ec;
  const uintmax_t dataBytes = fs::file_size(dataFile, ec);
  talvenLog(TALVENLogLevel::info, "tlvd geschrieben: " + fs::path(destination).filename().string() + " (" +
                                      std::to_string(ec ? 0 : dataBytes / 1048576) + " MB)");
  return true;
}
