#include "formats_fixtures.h"

#include "core/speaker_labels.h"

namespace fmt_test {

TALVENNeutralElement bedOf(const std::string& id, const std::string& file, const std::vector<std::string>& labels) {
  TALVENNeutralElement e = element(id, "bed", file, static_cast<int>(labels.size()));
  e.speakerLabels = labels;
  for (const auto& label : labels) e.bedPositions.push_back(neutralKeyForSpeakerLabel(label));
  return e;
}

}  // namespace fmt_test
