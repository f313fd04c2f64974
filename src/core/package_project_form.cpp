#include "core/package_project_form.h"

#include "core/json_lenient.h"
#include "core/log.h"
#include "core/number_text.h"
#include "core/package_metadata.h"

#include <cmath>
#include <ctime>

using nlohmann::json;

namespace {

std::string formLowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The extension of a file name: the text after its last dot, none for a name
// whose only dot leads it (".wav" is a hidden file without extension).
std::string_view formExtensionOf(std::string_view filename) {
  const size_t slash = filename.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? filename : filename.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

bool allFinite(const json& value) {
  if (value.is_number_float()) return std::isfinite(value.get<double>());
  if (value.is_structured())
    for (const json& element : value)
      if (!allFinite(element)) return false;
  return true;
}

const json& objectOrEmpty(const json* value) {
  static const json empty = json::object();
  return value ? *value : empty;
}

json writeWorld(const TALVENProjectWorld& w) {
  json world{{"shape", w.shape},
             {"listener", {{"x", w.listenerX}, {"y", w.listenerY}, {"z", w.listenerZ}}},
             {"material", w.material},
             {"physics", w.physics},
             {"physics_detail",
              {{"doppler", w.switches.doppler},
               {"distance", w.switches.distance},
               {"distance_db", roundToDecimals(w.switches.distanceDB, 1)},
               {"delay", w.switches.delay},
               {"reverb_auto", w.switches.reverbAuto}}}};
  const bool boxed = w.shape == "box" || w.shape == "rect";
  if (boxed)
    world["size_m"] = {{"w", w.sizeW}, {"d", w.sizeD}, {"h", w.sizeH}};
  else if (w.shape != "sphere")
    world["size_m"] = {{"h", w.sizeH}};
  if (!boxed) world["radius_m"] = w.radiusM;
  if (!w.floorFile.empty())
    world["floor"] = {{"file", w.floorFile},
                      {"rotation_deg", w.floorRotation},
                      {"opacity", roundToDecimals(w.floorOpacity, 2)}};
  return world;
}

void readWorld(const json* value, const TALVENPhysicsPresetLookup& physicsPreset, TALVENProjectWorld& w) {
  if (value == nullptr) {
    // No room: shape and physics reset; material, sizes, listener and floor stay.
    w.shape.clear();
    w.physics = "off";
    w.switches = TALVENPhysicsSwitches{};
    return;
  }
  const json& world = *value;
  w.shape = lenientText(world, "shape").value_or("");
  if (const json* listener = lenientObject(world, "listener")) {
    w.listenerX = typedDouble(*listener, "x").value_or(0);
    w.listenerY = typedDouble(*listener, "y").value_or(0);
    w.listenerZ = typedDouble(*listener, "z").value_or(0);
  }
  if (const json* size = lenientObject(world, "size_m")) {
    w.sizeW = typedDouble(*size, "w").value_or(w.sizeW);
    w.sizeD = typedDouble(*size, "d").value_or(w.sizeD);
    w.sizeH = typedDouble(*size, "h").value_or(w.sizeH);
  }
  w.radiusM = typedDouble(world, "radius_m").value_or(w.radiusM);
  w.material = lenientText(world, "material").value_or("room");
  w.physics = lenientText(world, "physics").value_or("off");
  if (w.physics == "legacy") w.physics = "off";
  if (const json* detail = lenientObject(world, "physics_detail")) {
    w.switches.doppler = typedBool(*detail, "doppler").value_or(false);
    w.switches.distance = typedBool(*detail, "distance").value_or(false);
    w.switches.delay = typedBool(*detail, "delay").value_or(false);
    w.switches.reverbAuto = typedBool(*detail, "reverb_auto").value_or(false);
    w.switches.distanceDB = typedDouble(*detail, "distance_db").value_or(6.0);
  } else {
    w.switches = physicsPreset ? physicsPreset(w.physics) : TALVENPhysicsSwitches{};
  }
  const json& floor = objectOrEmpty(lenientObject(world, "floor"));
  w.floorFile = lenientText(floor, "file").value_or("");
  w.floorRotation = typedDouble(floor, "rotation_deg").value_or(0);
  w.floorOpacity = typedDouble(floor, "opacity").value_or(0.6);
}

std::vector<TALVENManifestMarker> readMarkers(const json* list) {
  std::vector<TALVENManifestMarker> markers;
  if (list == nullptr) return markers;
  for (const json& entry : *list) {
    // Marker times are kept at single precision.
    const std::optional<float> time = typedFloat(entry, "time");
    auto name = lenientText(entry, "name");
    if (!time || !name) continue;
    markers.push_back({static_cast<double>(*time), std::move(*name)});
  }
  std::ranges::stable_sort(markers, {}, &TALVENManifestMarker::time);
  return markers;
}

}  // namespace

std::string talvenAudioCodec(const std::vector<std::string>& filenames) {
  bool wav = false;
  bool other = false;
  for (const std::string& name : filenames) (formLowerAscii(formExtensionOf(name)) == "wav" ? wav : other) = true;
  if (wav && other) return "mixed";
  return other ? "aac" : "wav";
}

double talvenClipEnd(double startOffset, double trimStart, double trimEnd, double fileDuration) {
  return startOffset + ((trimEnd > 0 ? trimEnd : fileDuration) - trimStart);
}

double talvenClipLength(double trimStart, double trimEnd, double fileDuration) {
  return roundToDecimals((trimEnd > 0 ? trimEnd : fileDuration) - trimStart, 3);
}

float talvenMasterGainDB(float volume) {
  return volume > 0.0001f ? 20.0f * std::log10(volume) : -120.0f;
}

float talvenMixerVolumeFromDB(double gainDB) {
  return gainDB <= -60.0 ? 0.0f : static_cast<float>(std::pow(10.0, gainDB / 20.0));
}

std::string talvenManifestTimestamp(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

json talvenJsonFloat(float value) { return shortestWidened(value); }

json writeProjectManifest(const TALVENProjectManifest& p, std::string_view untitledText) {
  json package{{"title", p.title.empty() ? std::string(untitledText) : p.title},
               {"author", p.author},
               {"duration", p.duration},
               {"bpm", p.stageBPM},
               {"downbeat_offset", p.downbeatOffset},
               {"beatmatch_able", p.beatmatchAble},
               {"dj_able", p.djAble},
               {"fps", p.fps},
               {"smpte_start_offset", p.smpteStartOffset},
               {"scale_m", p.scaleM},
               {"focus_exp", talvenJsonFloat(p.dbapFocus)}};
  const std::pair<const char*, const std::string*> whenSet[] = {
      {"description", &p.desc}, {"category", &p.category},         {"cover_image", &p.coverImage},
      {"cover_url", &p.coverURL}, {"target_layout", &p.targetLayout}, {"isrc", &p.isrc}};
  for (const auto& [key, value] : whenSet)
    if (!value->empty()) package[key] = *value;

  json manifest{{"tlv_version", talvenProjectManifestVersion},
                {"created", p.created},
                {"generator", "TALVEN Studio"},
                {"package", std::move(package)},
                {"audio",
                 {{"codec", p.codec}, {"sample_rate", 48000}, {"channels_per_track", 1}, {"total_tracks", p.totalTracks}}},
                {"compatibility", {{"min_tlv_version", p.minTlvVersion}, {"stage_fallback", p.stageFallback}}},
                {"meta", metaToManifest(p.meta)},
                {"delivery", {{"mode", "packed"}}},
                {"protection", {{"encrypted", false}, {"watermark", true}}},
                {"master_gain_db", talvenJsonFloat(talvenMasterGainDB(p.mixerVolume))}};
  if (!p.markers.empty()) {
    json markers = json::array();
    for (const TALVENManifestMarker& m : p.markers) markers.push_back({{"time", m.time}, {"name", m.name}});
    manifest["markers"] = std::move(markers);
  }
  if (!p.world.shape.empty()) manifest["world"] = writeWorld(p.world);
  return manifest;
}

void readProjectManifest(const json& manifest, std::optional<double> spatialBpm,
                         const TALVENPhysicsPresetLookup& physicsPreset, TALVENProjectManifest& p) {
  const json& package = objectOrEmpty(lenientObject(manifest, "package"));
  p.title = lenientText(package, "title").value_or("");
  p.author = lenientText(package, "author").value_or("");
  p.desc = lenientText(package, "description").value_or("");
  p.category = lenientText(package, "category").value_or("");
  p.coverURL = lenientText(package, "cover_url").value_or("");
  if (!spatialBpm) spatialBpm = typedDouble(package, "bpm");
  if (spatialBpm) p.stageBPM = *spatialBpm;
  p.downbeatOffset = lenientText(package, "downbeat_offset").value_or("0.000");
  p.beatmatchAble = typedBool(package, "beatmatch_able").value_or(false);
  p.djAble = typedBool(package, "dj_able").value_or(false);
  p.fps = typedDouble(package, "fps").value_or(25);
  p.smpteStartOffset = lenientText(package, "smpte_start_offset").value_or("01:00:00:00");
  p.scaleM = typedDouble(package, "scale_m").value_or(5.0);
  if (const auto focus = typedFloat(package, "focus_exp"))
    p.dbapFocus = *focus;
  else if (const auto oldFocus = typedFloat(package, "focus"))  // older files kept the focus three times larger
    p.dbapFocus = *oldFocus / 3.0f;
  else
    p.dbapFocus = 2.0f;
  p.targetLayout = lenientText(package, "target_layout").value_or("");
  p.isrc = lenientText(package, "isrc").value_or("");

  p.meta = metaFromManifest(manifest.is_object() && manifest.contains("meta") ? manifest["meta"] : json());
  p.mixerVolume = talvenMixerVolumeFromDB(typedFloat(manifest, "master_gain_db").value_or(0.0f));
  p.markers = readMarkers(lenientArray(manifest, "markers"));
  readWorld(lenientObject(manifest, "world"), physicsPreset, p.world);
}

std::optional<std::string> talvenProjectJsonText(const json& value, int level, std::string* error) {
  const auto fail = [error](std::string reason) {
    if (error) *error = std::move(reason);
    return std::nullopt;
  };
  // Left alone, a non-finite number would be written as null, which no reader takes for a number.
  if (!allFinite(value)) return fail("a number is not finite");
  std::string text;
  try {
    text = value.dump(2);
  } catch (const json::exception& e) {  // a text that is not UTF-8
    return fail(e.what());
  }
  if (level == 0) return text;
  // A dumped text holds no raw line breaks, so each one starts a line to indent.
  const std::string indent(2 * static_cast<size_t>(level), ' ');
  std::string indented;
  indented.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    indented += c;
    if (c == '\n') indented += indent;
  }
  return indented;
}

json writeProjectEnvironment(const TALVENProjectEnvironment& e) {
  return {{"reverb_preset", e.reverbPreset},
          {"reverb_mix", talvenJsonFloat(e.reverbMix)},
          {"fold_law", talvenJsonFloat(e.foldLawDB)}};
}

TALVENProjectEnvironment readProjectEnvironment(const json& spatial) {
  const json& environment = objectOrEmpty(lenientObject(spatial, "environment"));
  TALVENProjectEnvironment e;
  e.reverbPreset = lenientText(environment, "reverb_preset").value_or(e.reverbPreset);
  e.reverbMix = typedFloat(environment, "reverb_mix").value_or(e.reverbMix);
  e.foldLawDB = typedFloat(environment, "fold_law").value_or(e.foldLawDB);
  return e;
}

void talvenCheckSpatialVersion(const json& spatial) {
  const std::string version = lenientText(spatial, "version").value_or("1.0");
  if (version.starts_with("2."))
    talvenLog(TALVENLogLevel::error, "⚠️ spatial.json ist Version " + version + " — neuer als dieses Studio");
}
