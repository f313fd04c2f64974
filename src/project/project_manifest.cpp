// manifest.json of the project: its fields gathered from the project, and read
// back key by key in the order the restore applies them.
#include "core/json_lenient.h"
#include "core/localized_text.h"
#include "core/package_project_form.h"
#include "mixer/physics.h"
#include "project/edit_project.h"
#include "project/project_spatial.h"
#include "tlvd/cover_image.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>

namespace {

// Handed to readProjectManifest so that the reader can get the switches behind a preset name. The
// result is filled by position, as manifestFields does for the world's switches. Both lists must
// follow the member order of TALVENPhysicsSwitches, or values could trade places unnoticed.
TALVENPhysicsSwitches presetSwitches(std::string_view preset) {
  const TALVENPhysicsPreset p = physicsPresetFlags(std::string(preset));
  return {p.doppler, p.distance, p.delay, p.autoReverb, p.distanceLevelDB};
}

}  // namespace

// Snapshot of the project as manifest fields. It serves both directions: buildManifest writes it
// out, and readManifest uses it as the starting value that the file's keys are laid over. A field
// added here therefore affects saving and loading.
TALVENProjectManifest EditProject::manifestFields() const {
  TALVENProjectManifest m;
  m.minTlvVersion = talvenFormatVersion(tracks_, !controls_.empty());
  m.created = talvenManifestTimestamp(context_.clock->now());
  m.title = title_;
  m.author = author_;
  m.desc = desc_;
  m.category = category_;
  m.coverURL = coverURL_;
  m.targetLayout = targetLayout_;
  m.isrc = isrc_;
  // Just the file name is stored, not the folder: a cover found at /music/demo/cover.png becomes
  // cover.png, which stays valid when the project folder moves. Without a cover the field keeps
  // its initial value.
  if (const std::optional<std::string> cover = findCoverImage(projectDir_.toStdString()))
    m.coverImage = std::filesystem::path(*cover).filename().string();
  m.duration = talvenPackageDuration(tracks_);
  m.stageBPM = stageBPM_;
  m.downbeatOffset = downbeatOffset_;
  m.beatmatchAble = beatmatchAble_;
  m.djAble = djAble_;
  m.fps = fps_;
  m.smpteStartOffset = smpteStartOffset_;
  m.scaleM = scaleM_;
  m.dbapFocus = dbapFocus_;
  m.codec = audioCodecLabel();
  m.totalTracks = static_cast<int64_t>(tracks_.size());
  m.stageFallback = std::ranges::any_of(tracks_, [](const EditTrack& t) { return t.type == "stage"; });
  m.meta = meta_;
  // The volume lives in an atomic of the player context. Relaxed order is enough because this one
  // number is read alone and nothing else is inferred from it.
  m.mixerVolume = context_.player.mixerVolume->load(std::memory_order_relaxed);
  for (const EditMarker& marker : markers_) m.markers.push_back({marker.time, marker.name});
  m.world = {.shape = worldShape_,
             .listenerX = listenerX_,
             .listenerY = listenerY_,
             .listenerZ = listenerZ_,
             .sizeW = worldSizeW_,
             .sizeD = worldSizeD_,
             .sizeH = worldSizeH_,
             .radiusM = worldRadiusM_,
             .material = worldMaterial_,
             .physics = worldPhysics_,
             .switches = {physDoppler_, physDistance_, physDelay_, physReverbAuto_, physDistanceDB_},
             .floorFile = worldFloorFile_,
             .floorRotation = worldFloorRotation_,
             .floorOpacity = worldFloorOpacity_};
  return m;
}

nlohmann::json EditProject::buildManifest() const {
  return writeProjectManifest(manifestFields(), talvenLocalized(QStringLiteral("untitled")).toStdString());
}

// Starts from the project's present fields, so what readProjectManifest leaves untouched keeps the
// project's own value. The tempo of spatial.json goes along as an optional. Nothing is applied
// here; the restore methods below pass the result to the setters.
TALVENProjectManifest EditProject::readManifest(const nlohmann::json& manifest, const nlohmann::json& spatial) const {
  TALVENProjectManifest read = manifestFields();
  readProjectManifest(manifest, typedDouble(spatial, spatialKeys::bpm), presetSwitches, read);
  return read;
}

void EditProject::restoreMasterGain(const TALVENProjectManifest& read) { context_.engine.setMixerVolume(read.mixerVolume); }

void EditProject::restoreIdentity(const TALVENProjectManifest& read) {
  setTitle(read.title);
  setAuthor(read.author);
  setDesc(read.desc);
  setCategory(read.category);
  setTargetLayout(read.targetLayout);
}

void EditProject::restoreEnvironment(const nlohmann::json& spatial) {
  const TALVENProjectEnvironment environment = readProjectEnvironment(spatial);
  setReverbPreset(environment.reverbPreset);
  setReverbMix(environment.reverbMix);
  // The player gets foldLawDB_ after the setter has run, so it works with the value the project
  // holds rather than the raw one from the file.
  setFoldLawDB(environment.foldLawDB);
  *context_.player.foldLawDB = foldLawDB_;
}

void EditProject::restoreFrameRate(const TALVENProjectManifest& read) { setFps(read.fps); }

// A document that is not an object, or has no controls key, hands nullptr to decodeList. That
// gives an empty list, so the setter is still called and earlier controls do not linger.
void EditProject::restoreControls(const nlohmann::json& spatial) {
  const auto it = spatial.is_object() ? spatial.find(spatialKeys::controls) : spatial.end();
  setControls(TlvControl::decodeList(it == spatial.end() ? nullptr : &*it));
}

void EditProject::restoreTempo(const TALVENProjectManifest& read) { setStageBPM(read.stageBPM); }

void EditProject::restoreDetails(const TALVENProjectManifest& read) {
  setDownbeatOffset(read.downbeatOffset);
  setBeatmatchAble(read.beatmatchAble);
  setDjAble(read.djAble);
  setIsrc(read.isrc);
  setCoverURL(read.coverURL);
}

void EditProject::restoreSmpteStart(const TALVENProjectManifest& read) { setSmpteStartOffset(read.smpteStartOffset); }
void EditProject::restoreScale(const TALVENProjectManifest& read) { setScaleM(read.scaleM); }
void EditProject::restoreFocus(const TALVENProjectManifest& read) { setDbapFocus(read.dbapFocus); }
void EditProject::restoreMeta(const TALVENProjectManifest& read) { setMeta(read.meta); }

void EditProject::restoreMarkers(const TALVENProjectManifest& read) {
  EditMarkers markers;
  for (const TALVENManifestMarker& m : read.markers) markers.push_back({.time = m.time, .name = m.name});
  setMarkers(std::move(markers));
}

void EditProject::restoreWorld(const TALVENProjectManifest& read) {
  const TALVENProjectWorld& w = read.world;
  // The setters' world pushes and presets wait; the room goes out once, whole.
  presetLoading_ = true;
  setWorldShape(w.shape);
  setWorldRadiusM(w.radiusM);
  setWorldSizeW(w.sizeW);
  setWorldSizeD(w.sizeD);
  setWorldSizeH(w.sizeH);
  setListenerX(w.listenerX);
  setListenerY(w.listenerY);
  setListenerZ(w.listenerZ);
  setWorldMaterial(w.material);
  // The preset name goes first and the single switches follow, so the values stored in the
  // manifest have the last word over the preset.
  setWorldPhysics(w.physics);
  setPhysDoppler(w.switches.doppler);
  setPhysDistance(w.switches.distance);
  setPhysDistanceDB(w.switches.distanceDB);
  setPhysDelay(w.switches.delay);
  setPhysReverbAuto(w.switches.reverbAuto);
  setWorldFloorFile(w.floorFile);
  setWorldFloorRotation(w.floorRotation);
  setWorldFloorOpacity(w.floorOpacity);
  // The flag must drop before the method ends, or the pushes of later edits would be held back
  // too. An early return added between the two assignments would cause just that.
  presetLoading_ = false;
  pushWorld();
}
