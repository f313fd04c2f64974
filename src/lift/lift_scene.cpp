/*
 * Turns a stereo file into labelled stems and labelled stems into a scene. The first half converts
 * the source, runs both renderers on the result and translates their tags into role ids; the
 * second looks those roles up in the catalogue to place one fixed object per stem. The role id is
 * the only link between the halves, so a role changed here must also exist in the catalogue or its
 * stem lands in the centre.
 */
#include "lift/lift_scene.h"

#include "core/audio_convert.h"
#include "lift/lrms_render.h"
#include "project/role_catalogue.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>

namespace {

constexpr double kLiftRate_hz = 48000;

// The role a renderer's tag is lifted to; empty for a tag of neither renderer.
std::string_view roleOfTag(std::string_view tag) {
  if (tag == "left") return "lrms.l";
  if (tag == "right") return "lrms.r";
  if (tag == "mid") return "lrms.mid";
  if (tag == "side_l") return "lrms.side.l";
  if (tag == "side_r") return "lrms.side.r";
  return {};
}

// Parts whose tag has no role are dropped. The name stays empty, which makes the scene show the
// role instead.
void appendLifted(std::vector<TALVENLiftStem>& stems, const std::vector<TLVSeparatorPart>& parts) {
  for (const TLVSeparatorPart& part : parts)
    if (const std::string_view role = roleOfTag(part.tag); !role.empty())
      stems.push_back({part.url, std::string(role), ""});
}

}  // namespace

std::vector<TALVENLiftStem> liftStereoToLRMSStems(const std::string& source, const std::string& outputFolder) {
  AudioConvertRequest request;
  request.source = source;
  request.destination = (std::filesystem::path(outputFolder) / kLiftSourceFileName).string();
  request.sampleRate = kLiftRate_hz;
  request.bitDepth = 24;
  request.ditherMode = "tpdf";
  std::string work = request.destination;
  // The converter returns an error text, so a non-empty one means failure and the source itself
  // may stand in, but only at exactly 48000 Hz.
  if (!convertAudioFile(request).empty()) {
    const std::optional<AudioFileInfo> info = audioFileInfo(source);
    if (!info || info->sampleRate != kLiftRate_hz) return {};
    work = source;
  }
  std::vector<TALVENLiftStem> stems;
  appendLifted(stems, renderLRStems(work, outputFolder));
  appendLifted(stems, renderMSStems(work, outputFolder));
  return stems;
}

TALVENNeutralScene makeLiftStemScene(const std::vector<TALVENLiftStem>& stems, const std::string& title) {
  TALVENNeutralScene scene;
  scene.meta.title = title;
  scene.meta.sampleRate = 48000;
  scene.meta.bitDepth = 24;
  scene.meta.frameRate = "24";
  scene.meta.duration = 0;
  for (size_t i = 0; i < stems.size(); ++i) {
    const TALVENLiftStem& stem = stems[i];
    const std::optional<AudioFileInfo> info = audioFileInfo(stem.url);
    TALVENNeutralElement element;
    // The index keeps ids distinct when two stems share a role.
    element.id = "lift_" + std::to_string(i) + "_" + stem.role;
    element.name = stem.name.empty() ? stem.role : stem.name;
    element.kind = "object";
    element.audio.fileURL = stem.url;
    if (info && info->channels >= 1)
      for (int c = 0; c < info->channels; ++c) element.audio.channels.push_back(c);
    else
      element.audio.channels = {0, 1};
    const std::optional<TALVENRole> role = TALVENRole::byID(stem.role);
    const TALVENZonePosition at = placementZonePosition(role ? role->zone : "center");
    element.trajectory = {{0, at.x, at.y, at.z, 0}};
    element.role = stem.role;
    scene.elements.push_back(std::move(element));
    // Stems of 10 and 12 seconds give 12; an unreadable one adds nothing.
    if (info) scene.meta.duration = std::max(scene.meta.duration, info->seconds);
  }
  return scene;
}
