#include "tlvd/side_entries.h"

#include "core/json_input.h"
#include "core/json_lenient.h"
#include "core/json_strict.h"
#include "core/localized_text.h"
#include "core/number_text.h"
#include "core/shared_routines.h"
#include "core/tlv_container.h"
#include "tlvd/delivery_format.h"
#include "tlvd/json_fields.h"
#include "tlvd/posix_file.h"
#include "tlvd/stored_zip.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

namespace {

using nlohmann::json;

bool isFolderURL(const std::string& url) {
  std::error_code ec;
  return (!url.empty() && url.back() == '/') || std::filesystem::is_directory(url, ec);
}

std::optional<std::vector<uint8_t>> readAll(const PosixFile& file, uint64_t offset, uint64_t length,
                                            uint64_t maxBytes) {
  if (!file.valid() || offset > file.size() || length > file.size() - offset || length > maxBytes)
    return std::nullopt;
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  if (!file.readFully(offset, bytes.data(), bytes.size())) return std::nullopt;
  return bytes;
}

std::optional<std::vector<uint8_t>> readArchiveEntry(const std::string& archive, const std::string& name,
                                                     uint64_t maxBytes) {
  const auto directory = readZipDirectory(archive);
  if (!directory) return std::nullopt;
  const auto it = directory->find(name);
  if (it == directory->end()) return std::nullopt;
  return readAll(PosixFile::openForReading(archive), it->second.offset, it->second.length, maxBytes);
}

std::string plainText(const json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

const json& objectOr(const json& manifest, const char* key, const json& empty) {
  const json* v = tlvd::member(manifest, key);
  return v && v->is_object() ? *v : empty;
}

}  // namespace

std::optional<std::vector<uint8_t>> readDeliveryEntry(const std::string& url, const std::string& name,
                                                      uint64_t maxBytes) {
  if (isFolderURL(url)) {
    const PosixFile file = PosixFile::openForReading(std::filesystem::path(url) / name);
    return readAll(file, 0, file.valid() ? file.size() : 0, maxBytes);
  }
  return readArchiveEntry(url, name, maxBytes);
}

std::optional<QImage> loadDeliveryCover(const std::string& url) {
  for (const char* name : {"cover.jpg", "cover.jpeg", "cover.png", "cover.webp", "assets/cover.jpg",
                           "assets/cover.jpeg", "assets/cover.png"}) {
    const auto bytes = readDeliveryEntry(url, name);
    if (!bytes) continue;
    QImage image = QImage::fromData(bytes->data(), static_cast<int>(std::min<size_t>(bytes->size(), INT32_MAX)));
    if (!image.isNull()) return image;
  }
  return std::nullopt;
}

namespace {

std::optional<json> readDeliveryManifest(const std::string& url) {
  const auto bytes = readDeliveryEntry(url, std::string(tlvd::manifestEntry), kPackageDocumentMaxBytes);
  if (!bytes) return std::nullopt;
  return parseLenientObject(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

}  // namespace

std::optional<double> deliveryLoudnessLUFS(const std::string& url) {
  const std::optional<json> manifest = readDeliveryManifest(url);
  if (!manifest) return std::nullopt;
  const json empty = json::object();
  const json* lufs = tlvd::member(objectOr(*manifest, "loudness", empty), "lufs");
  if (!lufs || !lufs->is_number()) return std::nullopt;
  const double value = lufs->get<double>();
  return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

std::vector<std::string> deliveryPlayerInfo(const std::string& url, double length_s) {
  std::vector<std::string> lines;
  const std::optional<json> parsed = readDeliveryManifest(url);
  if (!parsed) return lines;
  const json& manifest = *parsed;
  const json empty = json::object();
  const json& package = objectOr(manifest, "package", empty);
  const json& audio = objectOr(manifest, "audio", empty);
  const json& loudness = objectOr(manifest, "loudness", empty);
  const std::string separator = " \u00B7 ";
  const auto nonEmpty = [](const std::optional<std::string>& s) { return s && !s->empty(); };

  if (const auto author = tlvd::textOf(package, "author"); nonEmpty(author)) lines.push_back(*author);

  std::vector<std::string> parts;
  if (const auto album = tlvd::textOf(package, "album"); nonEmpty(album)) parts.push_back(*album);
  if (const json* year = tlvd::member(package, "year")) parts.push_back(plainText(*year));
  if (const auto genre = tlvd::textOf(package, "genre"); nonEmpty(genre)) parts.push_back(*genre);
  if (!parts.empty()) {
    std::string line = parts[0];
    for (size_t i = 1; i < parts.size(); ++i) line += separator + parts[i];
    lines.push_back(line);
  }

  if (const json* total = tlvd::member(audio, "total_tracks"))
    if (const auto n = tlvd::integerValue(*total))
      lines.push_back(
          talvenLocalizedFormat(QStringLiteral("player_info_objects"), {QVariant::fromValue<qlonglong>(*n)})
              .toStdString());

  std::string info = formatPaddedMinutesSeconds(length_s);
  if (auto codec = tlvd::textOf(audio, "codec")) {
    std::transform(codec->begin(), codec->end(), codec->begin(), [](unsigned char c) { return std::toupper(c); });
    info += separator + *codec;
    if (const json* rate = tlvd::member(audio, "bitrate_kbps"))
      if (const auto kbps = tlvd::integerValue(*rate)) info += " " + std::to_string(*kbps) + "k";
  }
  if (const auto version = tlvd::textOf(manifest, "tlv_version")) info += separator + "TLV " + *version;
  lines.push_back(info);

  const json* lufs = tlvd::member(loudness, "lufs");
  const json* tpeak = tlvd::member(loudness, "tpeak");
  if (lufs && tpeak && lufs->is_number() && tpeak->is_number()) {
    std::string line = formatC("%.1f LUFS \u00B7 TP %.1f dB", lufs->get<double>(), tpeak->get<double>());
    if (const auto ref = tlvd::textOf(loudness, "ref")) line += " (" + *ref + ")";
    lines.push_back(line);
  }
  return lines;
}

std::optional<TALVENSpatial> talvenLoadSpatialFromTlvd(const std::string& archive) {
  const auto bytes = readArchiveEntry(archive, std::string(tlvd::spatialEntry), kPackageDocumentMaxBytes);
  if (!bytes) return std::nullopt;
  std::optional<json> document =
      parseJsonInput(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!document || !document->is_object()) return std::nullopt;
  // The package carries no audio files, so its writer leaves the tracks' file
  // names out: such a track reads with an empty one.
  if (const auto tracks = document->find("tracks"); tracks != document->end() && tracks->is_array())
    for (json& track : *tracks)
      if (track.is_object() && !track.contains("filename")) track["filename"] = "";
  try {
    return decodeSpatial(document->dump());
  } catch (const TALVENDecodingError&) {
    return std::nullopt;
  }
}
