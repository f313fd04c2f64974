#include "formats_fixtures.h"

#include "core/speaker_labels.h"
#include "formats/render/element_eval.h"

#include <algorithm>
#include <cmath>

namespace fmt_test {

TALVENNeutralElement bedOf(const std::string& id, const std::string& file, const std::vector<std::string>& labels) {
  TALVENNeutralElement e = element(id, "bed", file, static_cast<int>(labels.size()));
  e.speakerLabels = labels;
  for (const auto& label : labels) e.bedPositions.push_back(neutralKeyForSpeakerLabel(label));
  return e;
}

nlohmann::json bs2076Reading(const std::string& path, bool positions) {
  std::string out;
  testenv::runPythonFile(testenv::sourceFile("tests/formats/bs2076_check.py"),
                         "'" + path + "'" + (positions ? " --positions" : ""), &out);
  const nlohmann::json reading = nlohmann::json::parse(out, nullptr, false);
  EXPECT_TRUE(reading.is_object() && reading.contains("problems")) << out.substr(0, 2000);
  return reading.is_object() ? reading : nlohmann::json::object();
}

std::string bs2076Problems(const std::string& path) {
  std::string lines;
  for (const auto& problem : bs2076Reading(path).value("problems", nlohmann::json::array()))
    lines += problem.get<std::string>() + "\n";
  return lines;
}

double largestPositionError(const nlohmann::json& object, const TALVENNeutralElement& element) {
  constexpr double kRoom = 5.0;  // the project's extent that BS.2076's ±1 stands for
  double largest = 0;
  const nlohmann::json& positions = object.at("positions");
  for (size_t k = 0; k < positions.size(); ++k) {
    const TALVENPosition expected = positionAt(element, static_cast<double>(k) / 100.0);
    const nlohmann::json& p = positions[k];  // X right, Y front, Z up
    largest = std::max({largest, std::fabs(kRoom * p[0].get<double>() - expected.x),
                        std::fabs(kRoom * p[2].get<double>() - expected.y),
                        std::fabs(kRoom * p[1].get<double>() - expected.z)});
  }
  return largest;
}

}  // namespace fmt_test
