// User role presets: one JSON file per preset in the presets folder, read anew
// whenever the presets are listed.
#include "core/folders.h"
#include "core/json_strict.h"
#include "project/dist_preset_library.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <limits>

using nlohmann::json;

// Lets a StrictObject read a route as one value, so the "mod" list of a placement decodes route by
// route. The specialisation has to stand before the placement decoder that uses it, since C++
// requires it declared before the first use that would instantiate the general template.
template <>
struct StrictValue<TALVENModRouteDTO> {
  static TALVENModRouteDTO decode(const json& v, const JsonPath& at) {
    const StrictObject o(v, at);
    // The values fill the struct by position, so their order must stay that of its members.
    return {o.required<std::string>("src"), o.required<std::string>("dst"), o.required<float>("amt")};
  }
};

namespace {

// A number of the placement: a wrong type fails the file; a value a float
// cannot hold counts as missing.
float placementNumber(const StrictObject& o, std::string_view key, float fallback) {
  const std::optional<double> value = o.optional<double>(key);
  // The range is tested on the double before narrowing, since converting a double beyond the float
  // range is undefined. For example 1e39 exceeds the limit of about 3.4e38 and gives the fallback,
  // and so does -1e39 because of fabs.
  if (!value || std::fabs(*value) > std::numeric_limits<float>::max()) return fallback;
  return static_cast<float>(*value);
}

}  // namespace

template <>
struct StrictValue<TALVENPlacement> {
  static TALVENPlacement decode(const json& v, const JsonPath& at) {
    const StrictObject o(v, at);
    // Starts with the struct's own default values; each line below falls back to the value already
    // in p, so the defaults are kept in the struct and not here.
    TALVENPlacement p;
    p.zone = o.optional<std::string>("zone").value_or(p.zone);
    p.motion = o.optional<std::string>("motion").value_or(p.motion);
    p.speed = placementNumber(o, "speed", p.speed);
    p.gainDB = placementNumber(o, "gainDB", p.gainDB);
    p.mod = o.optional<std::vector<TALVENModRouteDTO>>("mod").value_or(p.mod);
    return p;
  }
};

std::optional<TALVENDistPreset> decodeDistPreset(std::string_view bytes) {
  try {
    const JsonPath root("preset");
    const json document = parseStrictDocument(bytes, root);
    const StrictObject o(document, root);
    return TALVENDistPreset{o.required<std::string>("id"), o.required<std::string>("name"),
                            o.required<std::string>("kind"),
                            o.required<std::map<std::string, TALVENPlacement>>("roles")};
  } catch (const TALVENDecodingError&) {
    return std::nullopt;
  }
}

QString distPresetsFolder() {
  const QString folder = talvenStudioFolder() + QStringLiteral("/presets");
  QDir().mkpath(folder);
  return folder;
}

std::vector<TALVENDistPreset> allDistPresets() {
  std::vector<TALVENDistPreset> presets = builtInDistPresets();
  // Taken before any user preset is added, so ids are compared with the built-ins alone: two user
  // files sharing an id both stay in the list.
  const size_t builtInCount = presets.size();
  const QDir folder(distPresetsFolder());
  for (const QString& entry : folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted)) {
    if (!entry.endsWith(QStringLiteral(".json"), Qt::CaseSensitive)) continue;
    QFile file(folder.filePath(entry));
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QByteArray bytes = file.readAll();
    // The view borrows the buffer of bytes, which has to stay alive during the call; the explicit
    // size keeps a zero byte from cutting the text short.
    std::optional<TALVENDistPreset> preset = decodeDistPreset(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (!preset) continue;
    const auto builtIn = [&](const TALVENDistPreset& b) { return b.id == preset->id; };
    // The range is built afresh for each file because push_back may reallocate the vector and
    // invalidate earlier iterators.
    if (std::any_of(presets.begin(), presets.begin() + static_cast<std::ptrdiff_t>(builtInCount), builtIn)) continue;
    presets.push_back(std::move(*preset));
  }
  return presets;
}
