/*
 * Runs the extractor into a folder, reads the iab.json it left there and joins each listed bed
 * channel or object to its WAV file through the number in the file's name. Reading the JSON also
 * filters the keys and maps them into the room, so the row building only copies finished values. A
 * malformed entry or a missing WAV file costs that one entry, while a failed extraction or an
 * unusable document gives an empty result. The extraction must be complete before the JSON is
 * read, and cancellation is looked at between these steps and again when a conversion fails.
 */
#include "import/iab/iab_import.h"

#include "core/jobs.h"
#include "core/json_input.h"
#include "core/log.h"
#include "core/speaker_labels.h"
#include "formats/iab/iab_elements.h"
#include "import/iab/iab_extract.h"
#include "import/split_target.h"
#include "platform/audio_file.h"
#include "project/ids.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// 20 · log10(0.0001) is −80, so the floor meets the curve without a step, and a zero or negative
// gain never reaches the logarithm.
constexpr float kSilentGain = 0.0001f;
constexpr float kSilenceDB = -80.0f;

// A hand-off key [t, x, y, z, gain] in room coordinates; none when it has fewer
// than five numbers or one that is not finite.
std::optional<std::pair<TALVENNeutralKey, float>> mappedKey(const nlohmann::json& key) {
  // The elements are taken as numbers without a check, which relies on isKeyArray() having passed
  // the whole list. Numbers after the fifth are ignored.
  if (key.size() < 5) return std::nullopt;
  double v[5];
  for (size_t i = 0; i < 5; ++i) {
    v[i] = key[i].get<double>();
    if (!std::isfinite(v[i])) return std::nullopt;
  }
  const auto x = static_cast<float>(v[1]), y = static_cast<float>(v[2]), z = static_cast<float>(v[3]);
  const auto gain = static_cast<float>(v[4]);
  // The bitstream's cube spans the project's room.
  constexpr float kRoom = kInterchangeRoomExtent;
  // The cube's y runs against the room's z: y = 0 lands at +kRoom and y = 1 at −kRoom. Height is
  // not centred, so it spans 0 to kRoom, and x = 0.75 gives half of kRoom. The linear gain travels
  // beside the key because track() compares it before turning it into decibels.
  return std::pair{TALVENNeutralKey{v[0], (2 * x - 1) * kRoom, z * kRoom, (1 - 2 * y) * kRoom, 0}, gain};
}

// One value that is not a number rejects the whole object, whereas mappedKey() drops a key that is
// merely too short. An empty list passes.
bool isKeyArray(const nlohmann::json& keys) {
  if (!keys.is_array()) return false;
  for (const nlohmann::json& key : keys) {
    if (!key.is_array()) return false;
    for (const nlohmann::json& value : key)
      if (!value.is_number()) return false;
  }
  return true;
}

std::optional<TALVENIABTrack> track(const nlohmann::json& object) {
  if (!object.is_object()) return std::nullopt;
  const auto id = object.find("id");
  const auto keys = object.find("keys");
  if (id == object.end() || !id->is_number_integer() || keys == object.end() || !isKeyArray(*keys))
    return std::nullopt;
  // The extractor writes identifiers as signed 32-bit numbers, so a large one comes back negative:
  // 4294967295 is −1 here and its audio is obj_-1.wav. The sign has to survive for the file to be
  // found.
  const auto value = id->get<int64_t>();
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  TALVENIABTrack out{static_cast<int>(value), {}};
  float lastGain = 0;
  for (const nlohmann::json& key : *keys) {
    const auto mapped = mappedKey(key);
    if (!mapped) continue;
    auto [k, gain] = *mapped;
    // The comparison is exact and against the last kept key, not the last one read. Of three equal
    // keys at 0, 0.005 and 0.01 s only the first stays. The empty list skips the test, so the
    // initial lastGain is never compared.
    if (!out.keys.empty()) {
      const TALVENNeutralKey& last = out.keys.back();
      if (k.x == last.x && k.y == last.y && k.z == last.z && gain == lastGain) continue;
    }
    // A gain of 0.5 becomes about −6.02 dB.
    k.gainDB = gain <= kSilentGain ? kSilenceDB : 20 * std::log10(gain);
    lastGain = gain;
    out.keys.push_back(k);
  }
  // importIAB() takes keys.front() without a check and depends on this key.
  if (out.keys.empty()) out.keys.push_back({});
  return out;
}

// An integer member that fits an int; none otherwise.
std::optional<int> intMember(const nlohmann::json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  const auto value = it->get<int64_t>();
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int>(value);
}

int integerOr(const nlohmann::json& document, const char* name, int fallback) {
  const auto it = document.find(name);
  // A rate written with a decimal point, such as 48000.0, is not an integer to the JSON library
  // and gives the fallback.
  if (it == document.end() || !it->is_number_integer()) return fallback;
  const auto value = it->get<int64_t>();
  return value < INT32_MIN || value > INT32_MAX ? fallback : static_cast<int>(value);
}

// Brings a WAV file to kImportSampleRate_hz in place: converted beside it under
// a temporary name, then renamed over it. False (the file untouched) when it
// cannot be read or converted.
bool convertTo48k(const fs::path& wav) {
  const auto reader = AudioFileReader::open(wav.string());
  if (!reader) return false;
  if (reader->sampleRate() == kImportSampleRate_hz) return true;
  // In the same folder, so that the rename stays within one file system and needs no copy.
  const fs::path temporary = wav.string() + ".48k.wav";
  if (!splitToMonoFiles(wav.string(), {{temporary.string(), {0}}}, {}, kImportSampleRate_hz)) return false;
  std::error_code error;
  fs::rename(temporary, wav, error);
  if (error) fs::remove(temporary, error);
  return !error;
}

}  // namespace

std::optional<TALVENIABJSON> readIABJSON(const std::string& folder) {
  std::ifstream in(fs::path(folder) / "iab.json", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  // The stream iterators work on the buffer and leave the stream's state alone, so `in` tells here
  // whether the file opened, not whether it held anything.
  const auto document = in ? parseJsonInput(text) : std::nullopt;
  if (!document || !document->is_object()) {
    talvenLog(TALVENLogLevel::error, "IAB: iab.json nicht lesbar");
    return std::nullopt;
  }
  TALVENIABJSON out;
  // Both rates are only stored and logged in this file; convertTo48k() goes by the rate each WAV
  // file reports itself.
  out.sampleRate = integerOr(*document, "sampleRate", 48000);
  out.fps = integerOr(*document, "fps", 24);
  const auto objects = document->find("objects");
  if (objects == document->end() || !objects->is_array()) {
    talvenLog(TALVENLogLevel::error, "IAB: keine Objekte in iab.json");
    return std::nullopt;
  }
  for (const nlohmann::json& object : *objects)
    if (auto t = track(object)) out.tracks.push_back(std::move(*t));
  // The extractor writes "beds" only when the stream had bed channels, so its absence is no error.
  if (const auto beds = document->find("beds"); beds != document->end() && beds->is_array())
    for (const nlohmann::json& bed : *beds) {
      if (!bed.is_object()) continue;
      const auto id = intMember(bed, "id");
      const auto channel = intMember(bed, "channel");
      if (id && channel) out.beds.push_back({*id, *channel});
    }
  if (out.tracks.empty() && out.beds.empty()) {
    talvenLog(TALVENLogLevel::error, "IAB: alle Bahnen leer");
    return std::nullopt;
  }
  talvenLog(TALVENLogLevel::info, "IAB: " + std::to_string(out.tracks.size()) + " Objekte, " +
                                      std::to_string(out.sampleRate) + " Hz, " + std::to_string(out.fps) + " fps");
  return out;
}

std::vector<TLVADMClass> importIAB(const std::string& iab, const std::string& folder,
                                   const std::function<void(double fraction)>& progress) {
  std::error_code error;
  fs::create_directories(folder, error);  // a failure shows as the extractor's result
  if (progress) progress(0.1);
  const int result = talven_iab_extract(iab.c_str(), folder.c_str());
  if (result != 0) {
    talvenLog(TALVENLogLevel::error, "IAB: Extraktor meldet Fehler " + std::to_string(result));
    return {};
  }
  if (progress) progress(0.7);
  // The extractor takes no cancel, so a request made while it ran is first noticed here.
  if (jobCancelRequested) return {};
  const auto scene = readIABJSON(folder);
  if (!scene) return {};
  const std::string stem = fs::path(iab).stem().string();
  std::vector<TLVADMClass> rows;
  // The audio of an element, at 48 kHz; none (after a warning) when it is missing or cannot be converted.
  bool cancelled = false;
  // An empty result means "skip this entry" unless `cancelled` is set, so both loops must test
  // that flag before they test the path. An identifier listed as bed and as object gives two rows
  // on one file; the second call then finds it already at 48 kHz.
  const auto audioOf = [&](int id) -> std::optional<fs::path> {
    const std::string name = "obj_" + std::to_string(id) + ".wav";
    const fs::path wav = fs::path(folder) / name;
    // Only a regular file is audio: opening anything else (a pipe) could wait forever.
    if (!fs::is_regular_file(wav, error)) {
      talvenLog(TALVENLogLevel::warning, "IAB: " + name + " fehlt — Objekt übersprungen");
      return std::nullopt;
    }
    if (!convertTo48k(wav)) {
      // A cancelled job can also make the conversion fail; it then ends the import without a
      // warning about the file.
      cancelled = jobCancelRequested;
      if (!cancelled)
        talvenLog(TALVENLogLevel::warning, "IAB: " + name + " nicht auf 48 kHz wandelbar — Objekt übersprungen");
      return std::nullopt;
    }
    return wav;
  };
  for (const TALVENIABBedTrack& b : scene->beds) {
    const std::optional<fs::path> wav = audioOf(b.id);
    if (cancelled) return {};
    if (!wav) continue;
    const std::string_view label = iabChannelLabel(b.channel);
    TLVADMClass row;
    row.id = newImportRowID();
    row.name = label.empty() ? "ch" + std::to_string(b.channel) : std::string(label);
    row.url = wav->string();
    // The lookup uses the row's final name, so a channel without a label is looked up as "ch" and
    // its number.
    const TALVENNeutralKey at = neutralKeyForSpeakerLabel(row.name);
    row.x = at.x, row.y = at.y, row.z = at.z;
    row.kind = "bed";
    row.category = "Bed";
    rows.push_back(std::move(row));
  }
  for (const TALVENIABTrack& t : scene->tracks) {
    const std::optional<fs::path> wav = audioOf(t.id);
    if (cancelled) return {};
    if (!wav) continue;
    TLVADMClass row;
    row.id = newImportRowID();
    row.name = stem + "_obj" + std::to_string(t.id);
    row.url = wav->string();
    // The static position repeats the first trajectory key, so the row starts where its movement
    // does.
    row.x = t.keys.front().x;
    row.y = t.keys.front().y;
    row.z = t.keys.front().z;
    row.trajectory = t.keys;
    row.kind = "object";
    row.category = "Object";
    rows.push_back(std::move(row));
  }
  if (progress) progress(1.0);
  talvenLog(TALVENLogLevel::info,
            "IAB-Import: " + std::to_string(rows.size()) + " Spuren aus " + fs::path(iab).filename().string());
  return rows;
}
