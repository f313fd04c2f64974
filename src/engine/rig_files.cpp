#include "engine/rig_files.h"

#include "core/json_lenient.h"
#include "core/number_text.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

using nlohmann::json;

namespace {

constexpr size_t maxStagesPerSpeaker = 5;

// A number a rig keeps as a 32-bit float: a JSON number (not a truth value)
// inside the float range. Anything else counts as absent.
std::optional<float> rigNumber(const json& object, const char* key) {
  const auto found = object.is_object() ? object.find(key) : object.end();
  if (found == object.end() || !found->is_number()) return std::nullopt;
  const double value = found->get<double>();
  if (!(std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max()))) return std::nullopt;
  return static_cast<float>(value);
}

std::optional<TALVENFilterSpec> decodeFilter(const json& entry) {
  TALVENFilterSpec stage;
  const std::optional<std::string> type = lenientText(entry, "type");
  const std::optional<float> freq = rigNumber(entry, "freq");
  if (!type || *type == "off" || !freq) return std::nullopt;
  stage.type = *type;
  stage.freq = *freq;
  stage.q = rigNumber(entry, "q").value_or(0.707f);
  stage.gainDB = rigNumber(entry, "gain_db").value_or(0.0f);
  return stage;
}

// A channel number: any JSON number (not a truth value) with its fraction cut
// off. A number outside the integer range is no channel at all.
std::optional<int64_t> decodeChannel(const json& speaker) {
  const auto found = speaker.is_object() ? speaker.find("channel") : speaker.end();
  if (found == speaker.end() || !found->is_number()) return std::nullopt;
  const double value = found->get<double>();
  if (!(std::abs(value) < 9.0e18)) return std::nullopt;
  return static_cast<int64_t>(std::trunc(value));
}

// The shortest decimal text that reads back as the same float, as a JSON number,
// so that a stored 1.7320509f is written "1.7320509" rather than as its double.
json floatNumber(float value) { return shortestWidened(value); }

TALVENRigSpeaker speaker(const char* name, int64_t channel, float x, float y, float z) {
  return {name, channel, x, y, z};
}

}  // namespace

std::optional<TALVENRigFile> decodeRigFile(std::string_view bytes) {
  const std::optional<json> document = parseLenientObject(bytes);
  if (!document) return std::nullopt;
  TALVENRigFile rig;
  const auto number = [&](const char* key, float fallback) { return rigNumber(*document, key).value_or(fallback); };
  rig.cutX = number("cut_x", 0);
  rig.cutY = number("cut_y", 0);
  rig.cutZ = number("cut_z", 0);
  rig.dimDB = number("dim_db", -10);
  rig.focus = number("focus", 2);
  const json* speakers = lenientArray(*document, "speakers");
  if (speakers == nullptr) return rig;
  for (const json& entry : *speakers) {
    const std::optional<std::string> name = lenientText(entry, "name");
    const std::optional<int64_t> channel = decodeChannel(entry);
    const std::optional<float> x = rigNumber(entry, "x"), y = rigNumber(entry, "y"), z = rigNumber(entry, "z");
    if (!name || !channel || !x || !y || !z) continue;
    rig.speakers.push_back({*name, *channel, *x, *y, *z});
    std::vector<TALVENFilterSpec> stages;
    if (const json* filters = lenientArray(entry, "filters"))
      for (const json& filter : *filters)
        if (stages.size() < maxStagesPerSpeaker)
          if (std::optional<TALVENFilterSpec> stage = decodeFilter(filter)) stages.push_back(std::move(*stage));
    // A later speaker on the same channel replaces the stages; one without any leaves them.
    if (!stages.empty()) rig.filters[*channel] = std::move(stages);
  }
  return rig;
}

std::string encodeRigFile(const TALVENRigFile& rig) {
  json speakers = json::array();
  for (const TALVENRigSpeaker& s : rig.speakers) {
    json entry = {{"name", s.name}, {"channel", s.channel}, {"x", floatNumber(s.x)}, {"y", floatNumber(s.y)},
                  {"z", floatNumber(s.z)}};
    json stages = json::array();
    if (const auto it = rig.filters.find(s.channel); it != rig.filters.end())
      for (const TALVENFilterSpec& stage : it->second)
        if (stage.type != "off")
          stages.push_back({{"type", stage.type}, {"freq", floatNumber(stage.freq)}, {"q", floatNumber(stage.q)},
                            {"gain_db", floatNumber(stage.gainDB)}});
    if (!stages.empty()) entry["filters"] = std::move(stages);
    speakers.push_back(std::move(entry));
  }
  const json document = {{"cut_x", floatNumber(rig.cutX)}, {"cut_y", floatNumber(rig.cutY)},
                         {"cut_z", floatNumber(rig.cutZ)}, {"dim_db", floatNumber(rig.dimDB)},
                         {"focus", floatNumber(rig.focus)}, {"speakers", std::move(speakers)}};
  return document.dump(2);  // nlohmann::json keeps its keys sorted
}

bool isOutputMode(std::string_view mode) { return mode == "auto" || mode == "rig" || mode == "binaural"; }

TALVENActiveRigChoice decodeActiveRig(std::string_view text) {
  TALVENActiveRigChoice choice{std::string(text), "auto"};
  if (const size_t lf = text.find('\n'); lf != std::string_view::npos) {
    choice.rigName = std::string(text.substr(0, lf));
    const std::string_view rest = text.substr(lf + 1);
    const std::string_view mode = rest.substr(0, rest.find('\n'));
    if (isOutputMode(mode)) choice.outputMode = std::string(mode);
  }
  return choice;
}

std::string encodeActiveRig(std::string_view rigName, std::string_view outputMode) {
  std::string text(rigName);
  text += '\n';
  text += outputMode;
  return text;
}

bool isValidRigName(std::string_view name) {
  return !name.empty() && name.front() != '.' && name.find('/') == std::string_view::npos &&
         name.find("..") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

const TALVENRigSpeakerList& builtinRig916() {
  static const TALVENRigSpeakerList rig = {
      speaker("L", 1, -0.99999994f, 0, 1.7320509f),
      speaker("R", 2, 0.99999994f, 0, 1.7320509f),
      speaker("C", 3, 0, 0, 2),
      speaker("LFE", 4, 0, -0.6840402f, 1.8793852f),
      speaker("Lss", 5, -1.9696156f, 0, -0.34729615f),
      speaker("Rss", 6, 1.9696156f, 0, -0.34729615f),
      speaker("Lrs", 7, -1.2313232f, 0, -1.5760212f),
      speaker("Rrs", 8, 1.2313232f, 0, -1.5760212f),
      speaker("Lw", 9, -1.7320508f, 0, 1.0000001f),
      speaker("Rw", 10, 1.7320508f, 0, 1.0000001f),
      speaker("Ltf", 11, -1, 1.4142135f, 1.0000001f),
      speaker("Rtf", 12, 1, 1.4142135f, 1.0000001f),
      speaker("Ltm", 13, -1.147153f, 1.638304f, 0.00000008660764f),
      speaker("Rtm", 14, 1.147153f, 1.638304f, 0.00000008660764f),
      speaker("Ltr", 15, -1, 1.4142135f, -1),
      speaker("Rtr", 16, 1, 1.4142135f, -1),
  };
  return rig;
}

const TALVENRigSpeakerList& builtinRig714() {
  static const TALVENRigSpeakerList rig = [] {
    // The 9.1.6 speakers of the same names, renumbered 1 … 12.
    TALVENRigSpeakerList speakers;
    for (const char* name : {"L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs", "Ltf", "Rtf", "Ltr", "Rtr"})
      for (const TALVENRigSpeaker& s : builtinRig916())
        if (s.name == name) speakers.push_back({s.name, static_cast<int64_t>(speakers.size()) + 1, s.x, s.y, s.z});
    return speakers;
  }();
  return rig;
}
