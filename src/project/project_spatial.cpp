/*
 * Converts tracks to the JSON of spatial.json and back. On the way out, spatialTrackObject builds
 * a track's object, spatialKeyframes picks its keyframes, and spatialDocumentText joins the
 * finished members and movements into one text. On the way in, spatialMovements first indexes the
 * keyframe lists by track id, and readSpatialTrack then combines one track object with its list.
 * Both directions share the key constants and the parameter table, so a spelling cannot drift
 * between them. No state is kept between calls, but the index points into the parsed document,
 * which has to outlive it.
 */
#include "project/project_spatial.h"

#include "core/json_lenient.h"
#include "core/number_text.h"
#include "core/package_project_form.h"
#include "project/keyframe_json.h"

#include <QString>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

using nlohmann::json;

namespace {

// The keys of a track object and of its "motion" object.
namespace key {
constexpr char id[] = "id";
constexpr char filename[] = "filename";
constexpr char name[] = "name";
constexpr char type[] = "type";
constexpr char originalName[] = "original_name";
constexpr char bedLabel[] = "bed_label";
constexpr char anchor[] = "anchor";
constexpr char initialVolume[] = "initial_volume";
constexpr char startOffset[] = "start_offset";
constexpr char fadeIn[] = "fade_in";
constexpr char fadeOut[] = "fade_out";
constexpr char fadeInCurve[] = "fade_in_curve";
constexpr char fadeOutCurve[] = "fade_out_curve";
constexpr char color[] = "color";
constexpr char clipLen[] = "clip_len";
constexpr char locked[] = "locked";
constexpr char emoji[] = "emoji";
constexpr char defaultTrigger[] = "default_trigger";
constexpr char group[] = "group";
constexpr char genreRole[] = "genre_role";
constexpr char essential[] = "essential";
constexpr char interpolation[] = "interpolation";
constexpr char trimStart[] = "trim_start";
constexpr char trimEnd[] = "trim_end";
constexpr char automationRef[] = "automation_ref";
constexpr char renderingAlgorithm[] = "rendering_algorithm";
constexpr char baseBpm[] = "base_bpm";
constexpr char motionSyncBpm[] = "motion_sync_bpm";
constexpr char muted[] = "muted";
constexpr char solo[] = "solo";
constexpr char ballMuted[] = "ball_muted";
constexpr char ballSolo[] = "ball_solo";
constexpr char enabled[] = "enabled";
constexpr char reactive[] = "reactive";
constexpr char triggers[] = "triggers";
constexpr char react[] = "react";
constexpr char actions[] = "actions";
constexpr char remixable[] = "remixable";
constexpr char volumeRange[] = "volume_range";
constexpr char initialPosition[] = "initial_position";
constexpr char spread[] = "spread";
constexpr char focusExp[] = "focus_exp";
constexpr char spatialEnabled[] = "spatial_enabled";
constexpr char dopplerMode[] = "doppler_mode";
constexpr char dopplerIntensity[] = "doppler_intensity";
constexpr char foldMono[] = "fold_mono";
constexpr char stemsplitRole[] = "stemsplit_role";
constexpr char modRoutes[] = "mod_routes";
constexpr char modLfoHz[] = "mod_lfo_hz";
constexpr char motionBy[] = "motion_by";
constexpr char motionOn[] = "motion_on";
constexpr char motion[] = "motion";
constexpr char path[] = "path";
// A modulation route.
constexpr char src[] = "src";
constexpr char dst[] = "dst";
constexpr char amt[] = "amt";
// The "motion" object.
constexpr char pattern[] = "pattern";
constexpr char beats[] = "beats";
constexpr char bpmSource[] = "bpm_source";
constexpr char loopSeconds[] = "loop_seconds";
constexpr char params[] = "params";
}  // namespace key

constexpr char kTracksFolderPrefix[] = "tracks/";

// The thirteen pattern parameters under their keys.
using ParamField = float PatternParams::*;
// motionObject and readMotion both walk this table, so a row added here is written and read
// without further changes. The array size has to grow with the rows: a size without its row would
// leave a null key name.
constexpr std::array<std::pair<const char*, ParamField>, 13> paramFields{{
    {"radius", &PatternParams::radius},
    {"height", &PatternParams::height},
    {"dir", &PatternParams::dir},
    {"a", &PatternParams::a},
    {"b", &PatternParams::b},
    {"off_x", &PatternParams::offX},
    {"off_z", &PatternParams::offZ},
    {"tilt_x", &PatternParams::tiltX},
    {"tilt_y", &PatternParams::tiltY},
    {"tilt_z", &PatternParams::tiltZ},
    {"stretch_x", &PatternParams::stretchX},
    {"stretch_y", &PatternParams::stretchY},
    {"stretch_z", &PatternParams::stretchZ},
}};

bool isSpatialObject(const EditTrack& t) { return t.type == "spatial_object"; }

json positionObject(float x, float y, float z) {
  return {{keyframeKeys::x, talvenJsonFloat(x)}, {keyframeKeys::y, talvenJsonFloat(y)}, {keyframeKeys::z, talvenJsonFloat(z)}};
}

// Holds the whole pattern setup, defaults included. The loop length is rounded to two decimals, so
// 3.14159 seconds is stored, and later read back, as 3.14.
json motionObject(const EditTrack& t) {
  json params = json::object();
  for (const auto& [name, field] : paramFields) params[name] = talvenJsonFloat(t.patternParams.*field);
  return {{key::pattern, t.patternID},
          {key::beats, t.patternBeats},
          {key::bpmSource, t.bpmSource},
          {key::loopSeconds, roundToDecimals(t.loopSeconds, 2)},
          {key::params, std::move(params)}};
}

void writeSpatialObjectKeys(const EditTrack& t, json& o) {
  o[key::initialPosition] = positionObject(t.x, t.y, t.z);
  o[key::spread] = talvenJsonFloat(t.spread);
  if (t.focus > 0) o[key::focusExp] = talvenJsonFloat(t.focus);
  o[key::dopplerMode] = t.dopplerMode;
  o[key::dopplerIntensity] = talvenJsonFloat(t.dopplerIntensity);
  o[key::foldMono] = t.foldMono;
  if (!t.role.empty()) o[key::stemsplitRole] = t.role;
  // The LFO rate is written only beside at least one route. A track without routes leaves both
  // keys out and reads back with no routes and a rate of 0.2.
  if (!t.modRoutes.empty()) {
    json routes = json::array();
    for (const TALVENModRouteDTO& r : t.modRoutes)
      routes.push_back({{key::src, r.src}, {key::dst, r.dst}, {key::amt, talvenJsonFloat(r.amt)}});
    o[key::modRoutes] = std::move(routes);
    o[key::modLfoHz] = talvenJsonFloat(t.modLFOHz);
  }
}

// ---- Reading

float floatOr(const json& o, const char* name, float fallback) { return typedFloat(o, name).value_or(fallback); }
double doubleOr(const json& o, const char* name, double fallback) { return typedDouble(o, name).value_or(fallback); }
bool boolOr(const json& o, const char* name, bool fallback) { return typedBool(o, name).value_or(fallback); }
std::string textOr(const json& o, const char* name, std::string fallback) {
  return lenientText(o, name).value_or(std::move(fallback));
}

const json* valueAt(const json& o, const char* name) {
  const auto it = o.find(name);
  return it == o.end() ? nullptr : &*it;
}

void readVolumeRange(const json& o, EditTrack& t) {
  const json* range = lenientArray(o, key::volumeRange);
  if (range == nullptr || range->size() != 2) return;  // the initial values: not remixable, 0 … 1
  // The writer puts the range and the flag in together, so a two-element range alone already means
  // remixable unless the flag says false. A bad bound falls back by itself: ["x", 0.9] gives 0 to
  // 0.9.
  t.remixable = boolOr(o, key::remixable, true);
  t.volMin = typedFloatValue((*range)[0]).value_or(0);
  t.volMax = typedFloatValue((*range)[1]).value_or(1.0f);
}

std::vector<TALVENModRouteDTO> readModRoutes(const json& o) {
  std::vector<TALVENModRouteDTO> routes;
  const json* list = lenientArray(o, key::modRoutes);
  if (list == nullptr) return routes;
  for (const json& r : *list) {
    auto src = lenientText(r, key::src);
    auto dst = lenientText(r, key::dst);
    // A route without a source or a destination is dropped and the rest of the list kept. A
    // missing amount becomes 0.
    if (src && dst) routes.push_back({std::move(*src), std::move(*dst), floatOr(r, key::amt, 0)});
  }
  return routes;
}

// Missing keys keep what the track already holds, which is its initial value at this point. Once a
// params object exists, a missing parameter takes its PatternParams default; without that object
// the parameters stay untouched.
void readMotion(const json& motion, EditTrack& t) {
  t.patternID = textOr(motion, key::pattern, t.patternID);
  t.patternBeats = doubleOr(motion, key::beats, t.patternBeats);
  t.bpmSource = textOr(motion, key::bpmSource, t.bpmSource);
  t.loopSeconds = doubleOr(motion, key::loopSeconds, t.loopSeconds);
  if (const json* params = lenientObject(motion, key::params))
    for (const auto& [name, field] : paramFields) t.patternParams.*field = floatOr(*params, name, PatternParams{}.*field);
}

// Each keyframe with a number "time" adds one point at that time to the lanes
// whose values it carries: a position only with all three coordinates.
void readKeyframes(const json& keyframes, EditTrack& t) {
  for (const json& k : keyframes) {
    const std::optional<double> time = typedDouble(k, keyframeKeys::time);
    if (!time) continue;
    // Interpolation belongs to the track, not to the single keyframe, so the last timed keyframe
    // that names one decides.
    if (auto interpolation = lenientText(k, keyframeKeys::interpolation)) t.interpolation = std::move(*interpolation);
    if (const json* p = lenientObject(k, keyframeKeys::position)) {
      const auto x = typedFloat(*p, keyframeKeys::x), y = typedFloat(*p, keyframeKeys::y),
                 z = typedFloat(*p, keyframeKeys::z);
      // The three position lanes grow together and so keep equal lengths, which lets
      // readSpatialTrack judge all of them by laneX. A keyframe at time 2 with x and y but no z,
      // and volume 0.5, adds just a volume point.
      if (x && y && z) {
        t.laneX.push_back({.time = *time, .value = *x});
        t.laneY.push_back({.time = *time, .value = *y});
        t.laneZ.push_back({.time = *time, .value = *z});
      }
    }
    if (const auto volume = typedFloat(k, keyframeKeys::volume)) t.laneVol.push_back({.time = *time, .value = *volume});
    if (const auto pitch = typedFloat(k, keyframeKeys::pitchShift))
      t.laneDoppler.push_back({.time = *time, .value = *pitch});
  }
}

}  // namespace

std::vector<EditKeyframe> spatialKeyframes(const EditTrack& track, bool deliveryExport) {
  if (deliveryExport && track.motionBy == "path") {
    EditTrack baked = track;
    baked.motionBy = "automation";
    return baked.keyframes();
  }
  return track.keyframes();
}

json spatialTrackObject(const EditTrack& t, bool deliveryExport, const json* path) {
  // clip_len, motion_sync_bpm and spatial_enabled are derived from other fields. readSpatialTrack
  // does not read them, so changing them in the file has no effect on the track.
  json o{{key::id, t.id},
         {key::filename, kTracksFolderPrefix + t.filename},
         {key::name, t.name},
         {key::type, t.type},
         {key::originalName, t.originalName},
         {key::bedLabel, t.bedLabel},
         {key::anchor, t.anchor},
         {key::initialVolume, talvenJsonFloat(t.volume)},
         {key::startOffset, t.startOffset},
         {key::fadeIn, t.fadeIn},
         {key::fadeOut, t.fadeOut},
         {key::fadeInCurve, t.fadeInCurve},
         {key::fadeOutCurve, t.fadeOutCurve},
         {key::color, t.color},
         {key::clipLen, talvenClipLength(t.trimStart, t.trimEnd, t.duration)},
         {key::locked, t.locked},
         {key::emoji, t.emoji},
         {key::defaultTrigger, t.defaultTrigger},
         {key::group, t.group},
         {key::genreRole, t.genreRole},
         {key::essential, t.essential},
         {key::interpolation, t.interpolation},
         {key::trimStart, t.trimStart},
         {key::trimEnd, t.trimEnd},
         {key::automationRef, t.automationRef},
         {key::renderingAlgorithm, t.renderingAlgorithm},
         {key::baseBpm, t.ownBPM},
         {key::motionSyncBpm, t.bpmSource != "seconds"},
         {key::muted, t.muted},
         {key::solo, t.solo},
         {key::ballMuted, t.ballMuted},
         {key::ballSolo, t.ballSolo},
         {key::enabled, t.enabled},
         // A reaction only runs on a track whose own motion is on.
         {key::reactive, t.reactive && t.patternOn},
         {key::spatialEnabled, isSpatialObject(t)},
         {key::motionOn, t.patternOn}};
  if (!t.triggers.empty()) o[key::triggers] = TlvTriggerDef::toDictionary(t.triggers);
  if (!t.react.empty()) o[key::react] = encodeReactRules(t.react);
  if (!t.actions.empty()) o[key::actions] = encodeActionSequences(t.actions);
  if (t.remixable) {
    o[key::remixable] = true;
    o[key::volumeRange] = {talvenJsonFloat(t.volMin), talvenJsonFloat(t.volMax)};
  }
  if (isSpatialObject(t)) {
    writeSpatialObjectKeys(t, o);
  } else if (t.type == "stage") {
    // The editor places a stage pair, sets its width, folds it to mono and gives
    // it its own focus: all of that comes back on reading.
    o[key::initialPosition] = positionObject(t.x, t.y, t.z);
    o[key::spread] = talvenJsonFloat(t.spread);
    if (t.focus > 0) o[key::focusExp] = talvenJsonFloat(t.focus);
    o[key::foldMono] = t.foldMono;
  }

  // The project form keeps the pattern setup even when motion is off or comes from elsewhere, so
  // the settings survive saving.
  if (!deliveryExport) {
    o[key::motionBy] = t.motionBy;
    o[key::motion] = motionObject(t);
    if (path) o[key::path] = *path;
  } else {
    // The export baked every path into position lanes before writing.
    o[key::motionBy] = t.motionBy == "path" ? std::string("automation") : t.motionBy;
    // A track with motionBy path and its motion on is thus delivered with motion_by automation,
    // motion_on true and no motion object.
    if (t.patternOn && t.motionBy == "pattern") o[key::motion] = motionObject(t);
  }
  return o;
}

// Writes the outer object by hand so that the ready-made movements text can be inserted as it is.
// A failing part ends the call with no text rather than a partial one. The members must not hold a
// movements key of their own, or it would appear twice.
std::optional<std::string> spatialDocumentText(const ProjectSpatialDocument& document, std::string* error) {
  const std::optional<std::string> movements = prettyMovementsJSON(document.movements, 1);
  if (!movements) {
    if (error) *error = "a number is not finite";
    return std::nullopt;
  }
  std::string text = "{";
  text.reserve(movements->size() + movements->size() / 4);
  const auto member = [&text](std::string_view name, std::string_view value) {
    // A length of 1 means that the opening brace stands alone, so the first member gets no comma.
    // Names are appended without escaping and so have to be plain text.
    text += text.size() == 1 ? "\n  \"" : ",\n  \"";
    text += name;
    text += "\": ";
    text += value;
  };
  // The members come in key order; the movements take their place among them.
  bool movementsPlaced = false;
  for (const auto& [name, value] : document.members.items()) {
    // The JSON object iterates in sorted key order, so the movements go in just before the first
    // greater name: with bpm, controls, tracks and version they land between controls and tracks.
    if (!movementsPlaced && name > spatialKeys::movements) {
      member(spatialKeys::movements, *movements);
      movementsPlaced = true;
    }
    const std::optional<std::string> valueText = talvenProjectJsonText(value, 1, error);
    if (!valueText) return std::nullopt;
    member(name, *valueText);
  }
  // Reached with nothing placed when no member name sorts after movements, which includes a
  // document without members.
  if (!movementsPlaced) member(spatialKeys::movements, *movements);
  text += "\n}";
  return text;
}

// The returned pointers lead into spatial, so the caller must keep that document alive and
// unchanged while the map is in use. A temporary must not be passed.
std::map<std::string, const json*> spatialMovements(const json& spatial) {
  std::map<std::string, const json*> byTrack;
  const json* movements = lenientArray(spatial, spatialKeys::movements);
  if (movements == nullptr) return byTrack;
  for (const json& m : *movements)
    if (const auto trackId = lenientText(m, keyframeKeys::trackId))
      byTrack[*trackId] = lenientArray(m, keyframeKeys::keyframes);
  return byTrack;
}

// Everything up to the last slash is dropped: tracks/a/kick.wav gives kick.wav, a name without a
// slash is taken whole, and tracks/ leaves an empty name and is refused.
std::optional<std::string> spatialTrackFileName(const std::string& filename) {
  const size_t slash = filename.rfind('/');
  std::string name = slash == std::string::npos ? filename : filename.substr(slash + 1);
  if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos) return std::nullopt;
  return name;
}

// The required texts are checked before anything else, so a refused track does not reach takePath
// and leaves no path behind. The rest runs in a fixed order: plain keys, motion and path,
// keyframes, the rule for older files, and finally the sorting of the lanes.
std::optional<EditTrack> readSpatialTrack(const json& o, const std::map<std::string, const json*>& movements,
                                          const SpatialPathTaker& takePath) {
  auto id = lenientText(o, key::id);
  const auto filename = lenientText(o, key::filename);
  auto name = lenientText(o, key::name);
  auto type = lenientText(o, key::type);
  if (!id || !filename || !name || !type) return std::nullopt;
  auto file = spatialTrackFileName(*filename);
  if (!file) return std::nullopt;

  EditTrack t;
  t.id = std::move(*id);
  t.filename = std::move(*file);
  t.name = std::move(*name);
  t.type = std::move(*type);
  // Reads t.name, since the local name has been moved from by now.
  t.originalName = textOr(o, key::originalName, t.name);
  t.bedLabel = textOr(o, key::bedLabel, "");
  t.anchor = textOr(o, key::anchor, "");
  t.volume = floatOr(o, key::initialVolume, 0.8f);
  t.startOffset = doubleOr(o, key::startOffset, 0);
  t.fadeIn = doubleOr(o, key::fadeIn, 0);
  t.fadeOut = doubleOr(o, key::fadeOut, 0);
  t.fadeInCurve = textOr(o, key::fadeInCurve, "linear");
  t.fadeOutCurve = textOr(o, key::fadeOutCurve, "linear");
  t.color = QString::fromStdString(textOr(o, key::color, "")).toUpper().toStdString();
  t.locked = boolOr(o, key::locked, false);
  t.emoji = textOr(o, key::emoji, "");
  t.defaultTrigger = textOr(o, key::defaultTrigger, "");
  t.group = textOr(o, key::group, "");
  t.genreRole = textOr(o, key::genreRole, "");
  t.essential = boolOr(o, key::essential, false);
  t.trimStart = doubleOr(o, key::trimStart, 0);
  t.trimEnd = doubleOr(o, key::trimEnd, 0);
  t.automationRef = textOr(o, key::automationRef, "absolute");
  t.renderingAlgorithm = textOr(o, key::renderingAlgorithm, "HRTF");
  t.ownBPM = doubleOr(o, key::baseBpm, 120.0);
  t.muted = boolOr(o, key::muted, false);
  t.solo = boolOr(o, key::solo, false);
  t.ballMuted = boolOr(o, key::ballMuted, false);
  t.ballSolo = boolOr(o, key::ballSolo, false);
  t.enabled = boolOr(o, key::enabled, true);
  t.reactive = boolOr(o, key::reactive, false);
  t.triggers = TlvTriggerDef::fromDictionary(valueAt(o, key::triggers));
  t.react = decodeReactRules(valueAt(o, key::react));
  if (const json* actions = valueAt(o, key::actions)) t.actions = decodeActionSequences(*actions);
  readVolumeRange(o, t);
  // Read for every type: a bed or stage track written without them comes back at the origin.
  if (const json* p = lenientObject(o, key::initialPosition)) {
    // Here a missing coordinate falls to 0 by itself, unlike a keyframe's position, which is
    // dropped unless it is complete.
    t.x = floatOr(*p, keyframeKeys::x, 0);
    t.y = floatOr(*p, keyframeKeys::y, 0);
    t.z = floatOr(*p, keyframeKeys::z, 0);
  }
  t.spread = floatOr(o, key::spread, 0);
  t.focus = floatOr(o, key::focusExp, 0);
  t.dopplerMode = textOr(o, key::dopplerMode, "off");
  t.dopplerIntensity = floatOr(o, key::dopplerIntensity, 1.0f);
  t.foldMono = boolOr(o, key::foldMono, false);
  t.role = textOr(o, key::stemsplitRole, "");
  t.modRoutes = readModRoutes(o);
  t.modLFOHz = floatOr(o, key::modLfoHz, 0.2f);

  const json* motion = lenientObject(o, key::motion);
  if (motion) readMotion(*motion, t);
  const json* path = lenientObject(o, key::path);
  // The path is offered whatever motion_by says, so a track now moving otherwise can keep its
  // path. takePath is tested first, as calling an empty std::function throws.
  const bool pathTaken = path && takePath && takePath(t.id, *path);
  const std::optional<bool> motionOn = typedBool(o, key::motionOn);
  // motionOn stays an optional because the rule for older files below must tell a missing key from
  // false. When it is missing, the presence of a motion object decides.
  t.patternOn = motionOn.value_or(motion != nullptr);
  // A stored motion_by wins; otherwise a taken path comes before a pattern, and a pattern before
  // the lanes.
  t.motionBy = lenientText(o, key::motionBy).value_or(pathTaken ? "path" : motion ? "pattern" : "automation");

  if (const auto m = movements.find(t.id); m != movements.end() && m->second) readKeyframes(*m->second, t);
  // Files written before "motion_on" existed moved such tracks by their lanes.
  if (!motionOn && t.laneX.size() >= 2) {
    t.patternOn = true;
    t.motionBy = "automation";
  }
  // Keyframes may stand in any order in the file. The stable sort keeps points of equal time in
  // file order, so (2, a), (1, b), (1, c) becomes b, c, a.
  for (Lane* lane : {&t.laneX, &t.laneY, &t.laneZ, &t.laneVol, &t.laneDoppler})
    std::ranges::stable_sort(*lane, {}, &Breakpoint::time);
  return t;
}
