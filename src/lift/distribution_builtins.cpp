// The built-in distribution presets: one builder per base, parameter p = 0 for
// variant 1 and 1 for variant 2, all arithmetic in 32-bit float.
#include "lift/distribution_preset.h"

#include <array>
#include <cctype>
#include <utility>

namespace {

// The parts that differ between bases. The core is only a centre; builtInDistributions gives it
// radius and span 0, so its items share one point and no circle is drawn for it.
struct BaseZones {
  std::vector<float> core;
  TLVDistZone frontWide;
  TLVDistZone sides;
};

using Builder = BaseZones (*)(float p);

// The order here is the order of the resulting presets. The lambdas capture nothing, which lets
// them convert to plain function pointers in a constant table.
constexpr std::array<std::pair<const char*, Builder>, 8> bases{{
    {"Stage",
     [](float p) {
       // Variant 1 gets 0.4 and variant 2 gets 1.3; the sides follow at nine tenths of that, 0.36
       // and 1.17.
       const float radius = 0.4f + 0.9f * p;
       return BaseZones{{0, 0, 0.3f}, {{0, 0, 0.55f}, radius, 50 + 70 * p, "radial"},
                        {{0, 0.05f, 0.25f}, 0.9f * radius, 0, "linear"}};
     }},
    {"Wide",
     [](float p) {
       // Only the sides depend on p, growing from 0.6 to 1.6.
       return BaseZones{{0, 0, 0.3f}, {{0, 0, 0.5f}, 0.7f, 90, "radial"}, {{0, 0.1f, 0}, 0.6f + p, 0, "linear"}};
     }},
    {"Dome",
     [](float p) {
       // p raises both zones: the front from 0 to 0.48, the sides from 0.2 to 1.
       return BaseZones{{0, 0, 0.3f}, {{0, 0.6f * (0.8f * p), 0.3f}, 0.8f, 140, "radial"},
                        {{0, 0.2f + 0.8f * p, 0}, 0.9f + 0.4f * p, 0, "linear"}};
     }},
    {"Orbit",
     [](float p) {
       // Both zones share one radius, 0.6 or 1.3, so they widen together.
       return BaseZones{{0, 0, 0.3f}, {{0, 0.05f, 0}, 0.6f + 0.7f * p, 360, "radial"},
                        {{0, 0.15f, 0}, 0.6f + 0.7f * p, 0, "linear"}};
     }},
    {"Rear",
     [](float p) {
       // p moves the zones from front to back: the front zone's z goes from 0.4 to −0.6, the
       // sides' from 0.32 to −0.48.
       return BaseZones{{0, 0, 0.3f}, {{0, 0.05f, 0.4f - p}, 0.9f, 160, "radial"},
                        {{0, 0.15f, 0.8f * (0.4f - p)}, 1.1f, 0, "linear"}};
     }},
    {"Lift",
     [](float p) {
       // The front zone is the same in both variants; the sides rise from 0.35 to 0.6 and widen
       // from 0.8 to 1.7.
       return BaseZones{{0, 0, 0.35f}, {{0, 0, 0.5f}, 0.6f, 80, "radial"},
                        {{0, 0.35f + 0.25f * p, 0}, 0.8f + 0.9f * p, 0, "linear"}};
     }},
    {"Cluster",
     [](float p) {
       return BaseZones{{0, 0, 0.3f}, {{0, 0, 0.4f}, 0.2f + 0.4f * p, 40, "radial"},
                        {{0, 0.1f, 0.2f}, 0.2f + 0.4f * p, 0, "linear"}};
     }},
    {"Spiral",
     [](float p) {
       // The one base with stacked sides, so their radius is a height: in variant 1 the items
       // reach from 0.25 up to 0.85.
       return BaseZones{{0, 0, 0.3f}, {{0.1f, 0.5f * p, 0.2f}, 0.6f + 0.8f * p, 200, "radial"},
                        {{0, 0.25f, 0}, 0.6f + 0.8f * p, 0, "stack"}};
     }},
}};

}  // namespace

std::vector<TLVDistributionPreset> builtInDistributions() {
  std::vector<TLVDistributionPreset> presets;
  presets.reserve(bases.size() * 2);
  for (const auto& [base, build] : bases) {
    for (const int variant : {1, 2}) {
      // Maps variants 1 and 2 to p = 0 and 1.
      const BaseZones zones = build(static_cast<float>(variant - 1));
      std::string id = base;
      // tolower is undefined for negative values, so the character goes through unsigned char
      // first.
      for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      const std::string number = std::to_string(variant);
      // The values are positional and must follow the field order of the preset struct. Variant 2
      // of "Stage" gets the id "stage-2" and the name "Stage 2".
      presets.push_back({distributionSchema,
                         id + "-" + number,
                         std::string(base) + " " + number,
                         "normalized",
                         true,
                         {{"center-core", {zones.core, 0, 0, "radial"}},
                          {"front-wide", zones.frontWide},
                          {"sides", zones.sides}}});
    }
  }
  return presets;
}
