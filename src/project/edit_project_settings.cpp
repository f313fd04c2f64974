// The settings fields with change observers, the world push, the physics
// presets, the defaults from the settings and the cover pick.
#include "core/log.h"
#include "core/number_text.h"
#include "core/prefs.h"
#include "core/settings_mirrors.h"
#include "mixer/physics.h"
#include "project/edit_project.h"
#include "project/timecode.h"

#include <algorithm>
#include <cmath>

namespace {

std::string truth(bool on) { return on ? "true" : "false"; }

}  // namespace

void EditProject::setSelectedID(std::optional<std::string> value) {
  publish(selectedID_, std::move(value), &EditProject::selectedIDChanged);
  context_.callbacks.selectionChanged(selectedID_.value_or(std::string()));
}

void EditProject::setTargetLayout(std::string value) {
  publish(targetLayout_, std::move(value), &EditProject::targetLayoutChanged);
  markDirtyAndPush();
}

void EditProject::setSmpteStartOffset(std::string value) {
  checkThread();
  smpteStartOffset_ = std::move(value);
  // The cached offset first: views that follow the announcement read it.
  updateTimecodeCache();
  Q_EMIT smpteStartOffsetChanged();
}

void EditProject::setFps(double value) {
  checkThread();
  fps_ = value;
  updateTimecodeCache();
  Q_EMIT fpsChanged();
}

void EditProject::setDbapFocus(float value) {
  publish(dbapFocus_, value, &EditProject::dbapFocusChanged);
  context_.player.globalFocus->store(value, std::memory_order_relaxed);
  // Every object's position is sent again so that the new focus is heard at once.
  context_.mixer.pushAllObjectPositions();
  markDirtyAndPush();
}

void EditProject::setScaleM(double value) {
  publish(scaleM_, value, &EditProject::scaleMChanged);
  context_.player.worldScale->store(value, std::memory_order_relaxed);
  markDirtyAndPush();
}

void EditProject::setWorldShape(std::string value) {
  publish(worldShape_, std::move(value), &EditProject::worldShapeChanged);
  pushWorld();
  markDirtyAndPush();
}

void EditProject::setWorldMaterial(std::string value) {
  publish(worldMaterial_, std::move(value), &EditProject::worldMaterialChanged);
  pushWorld();
  markDirtyAndPush();
}

// A room size reaches the renderer but is not an edit of its own: no dirty, no push.
void EditProject::setWorldRadiusM(double value) {
  publish(worldRadiusM_, value, &EditProject::worldRadiusMChanged);
  pushWorld();
}
void EditProject::setWorldSizeW(double value) {
  publish(worldSizeW_, value, &EditProject::worldSizeWChanged);
  pushWorld();
}
void EditProject::setWorldSizeD(double value) {
  publish(worldSizeD_, value, &EditProject::worldSizeDChanged);
  pushWorld();
}
void EditProject::setWorldSizeH(double value) {
  publish(worldSizeH_, value, &EditProject::worldSizeHChanged);
  pushWorld();
}

void EditProject::setWorldPhysics(std::string value) {
  publish(worldPhysics_, std::move(value), &EditProject::worldPhysicsChanged);
  applyPhysicsPreset();
  markDirtyAndPush();
}

void EditProject::setPhysDoppler(bool value) {
  publish(physDoppler_, value, &EditProject::physDopplerChanged);
  physicsChanged();
}
void EditProject::setPhysDistance(bool value) {
  publish(physDistance_, value, &EditProject::physDistanceChanged);
  physicsChanged();
}
void EditProject::setPhysDistanceDB(double value) {
  publish(physDistanceDB_, value, &EditProject::physDistanceDBChanged);
  physicsChanged();
}
void EditProject::setPhysDelay(bool value) {
  publish(physDelay_, value, &EditProject::physDelayChanged);
  physicsChanged();
}
void EditProject::setPhysReverbAuto(bool value) {
  publish(physReverbAuto_, value, &EditProject::physReverbAutoChanged);
  physicsChanged();
}

void EditProject::pushWorld() {
  checkThread();
  if (presetLoading_) return;
  WorldPhysicsState state{.roomOn = !worldShape_.empty(),
                          .shape = worldShape_,
                          .widthM = worldSizeW_,
                          .depthM = worldSizeD_,
                          .heightM = worldSizeH_,
                          .radiusM = worldRadiusM_};
  // Without a room there is nothing to be far from, move through or bounce off.
  if (!worldShape_.empty()) {
    state.dopplerOn = physDoppler_;
    state.delayOn = physDelay_;
    // The attenuation the user gives in dB as a linear rolloff factor.
    if (physDistance_ && physDistanceDB_ > 0)
      state.rolloff = static_cast<float>(std::pow(10.0, physDistanceDB_ / 20) - 1);
    talvenLog(TALVENLogLevel::info, "Physik: doppler=" + truth(physDoppler_) + " dist=" + truth(physDistance_) + " " +
                                        talvenShortestText(physDistanceDB_) +
                                        "dB -> rolloff=" + talvenShortestText(state.rolloff));
  }
  context_.world.setPhysics(state);
  const auto reverb = context_.world.autoReverbFromRoom(worldShape_, worldMaterial_, physReverbAuto_, worldRadiusM_,
                                                        worldSizeW_, worldSizeD_, worldSizeH_);
  if (reverb && *reverb) context_.world.setReverb((*reverb)->preset, std::clamp((*reverb)->wetMix, 0.0f, 1.0f));
}

void EditProject::applyPhysicsPreset() {
  checkThread();
  if (presetLoading_) return;
  if (worldPhysics_ != "custom") {
    // Each flag's observer sees presetLoading and only marks dirty and pushes.
    presetLoading_ = true;
    const TALVENPhysicsPreset preset = physicsPresetFlags(worldPhysics_);
    setPhysDoppler(preset.doppler);
    setPhysDistance(preset.distance);
    setPhysDistanceDB(preset.distanceLevelDB);
    setPhysDelay(preset.delay);
    setPhysReverbAuto(preset.autoReverb);
    presetLoading_ = false;
  }
  pushWorld();
}

void EditProject::physicsChanged() {
  checkThread();
  if (!presetLoading_ && worldPhysics_ != "custom") {
    // A flag changed by hand: the preset no longer describes the physics.
    presetLoading_ = true;
    setWorldPhysics("custom");
    presetLoading_ = false;
  }
  pushWorld();
  markDirtyAndPush();
}

void EditProject::applyPrefsDefaults() {
  // Without settings (a detached project) the initial values stay; an opened
  // package brings its own.
  if (!context_.prefs) return;
  setFps(parseSettingReal(context_.prefs->defaultFPS().toStdString()).value_or(25.0));
  setSmpteStartOffset(context_.prefs->smpteStart().toStdString());
}

void EditProject::pickCover() {
  checkThread();
  if (!context_.callbacks.pickCoverImage(projectDir_, title_, author_).value_or(false)) return;
  setCoverStamp(coverStamp_ + 1);
  markDirtyAndPush();
}

void EditProject::updateTimecodeCache() {
  checkThread();
  *context_.player.timecodeFPS = fps_;
  *context_.player.timecodeStartOffset = parseTimecode(smpteStartOffset_, fps_).value_or(0);
}
