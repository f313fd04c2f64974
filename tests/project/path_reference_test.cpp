// Path positions against a slow NumPy float32 reference (path_reference.py) on
// random node sets covering every way, easing, corner and unit.
#include "project/path.h"
#include "support/test_env.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>

namespace path_reference_test {
namespace {

// Every value comes from the one generator, so adding, removing or reordering a draw changes all
// the nodes and cases that follow it.
TALVENPath::Nodes randomNodes(std::mt19937& rng) {
  const auto pick = [&](std::initializer_list<const char*> options) {
    // The distribution includes its upper bound, hence the size minus one.
    return std::string(options.begin()[std::uniform_int_distribution<size_t>(0, options.size() - 1)(rng)]);
  };
  std::uniform_real_distribution<float> coordinate(-3, 3), unit(0, 1);
  TALVENPath::Nodes nodes(std::uniform_int_distribution<size_t>(2, 6)(rng));
  for (TALVENPathNode& n : nodes) {
    n.x = coordinate(rng);
    n.y = coordinate(rng);
    n.z = coordinate(rng);
    n.hold = unit(rng) < 0.5f ? 0.0 : unit(rng);  // corners shape only nodes without a hold
    // About one leg in ten takes no time at all; the others last between 0.2 and 2.2 seconds or
    // beats.
    n.travel = unit(rng) < 0.1f ? 0.0 : 0.2 + 2 * unit(rng);
    n.unit = pick({"sec", "beats"});
    n.way = pick({"line", "arc"});
    // "other" is none of the known easings, and likewise for the corners, so the treatment of
    // unknown words is compared too.
    n.ease = pick({"lin", "in", "out", "inout", "other"});
    n.arcRadius = 0.2f + 3 * unit(rng);
    n.arcAxis = pick({"x", "y", "z"});
    n.arcAngle = unit(rng) < 0.5f ? 0.0f : 360 * unit(rng) - 180;
    n.arcFlip = unit(rng) < 0.5f;
    n.corner = pick({"sharp", "round", "ease", "overshoot", "snap", "other"});
    n.cornerRadius = 0.05f + unit(rng);
    // 0.0005 lies below the 0.001 at which a corner starts to shape the leg, and 0.8 goes past the
    // 0.5 where the amount is capped, so both limits are crossed.
    n.cornerAmount = unit(rng) < 0.2f ? 0.0005f : 0.8f * unit(rng);
  }
  return nodes;
}

}  // namespace

TEST(PathReference, PositionsAgreeWithNumPy) {
  // A fixed seed repeats the same cases on each run with the same standard library, so a reported
  // case number can be found again.
  std::mt19937 rng(20261214);
  struct Case {
    bool loop;
    double bpm;
    TALVENPath::Nodes nodes;
    std::vector<double> times;
  };
  std::vector<Case> cases;
  nlohmann::json input = nlohmann::json::array();
  for (int i = 0; i < 300; ++i) {
    Case c{i % 2 == 1, std::uniform_real_distribution<double>(40, 180)(rng), randomNodes(rng), {}};
    const double duration = TALVENPath::duration(c.loop, c.nodes, c.bpm);
    // Reaches two seconds beyond both ends, where an open path rests on its first or last node and
    // a looped one wraps around.
    std::uniform_real_distribution<double> time(-2, duration + 2);
    for (int k = 0; k < 40; ++k) c.times.push_back(time(rng));
    // The dictionary writes each 32-bit value as the text that reads back as the same float.
    input.push_back({{"loop", c.loop},
                     {"bpm", c.bpm},
                     {"nodes", TALVENPath::toDictionary("", c.loop, c.nodes)["nodes"]},
                     {"times", c.times}});
    cases.push_back(std::move(c));
  }
  const std::string file = testenv::scratchFolder("path_reference") + "/cases.json";
  // The temporary stream closes at the end of this statement, so the file is complete before
  // Python opens it.
  std::ofstream(file) << input.dump();

  std::string printed;
  ASSERT_EQ(testenv::runPythonFile(testenv::sourceFile("tests/project/path_reference.py"), "'" + file + "'", &printed), 0);
  const nlohmann::json reference = nlohmann::json::parse(printed);
  ASSERT_EQ(reference.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    for (size_t k = 0; k < c.times.size(); ++k) {
      const TALVENPosition got = TALVENPath::position(c.loop, c.nodes, c.times[k], c.bpm);
      const auto& want = reference[i][k];
      // The worst of the three axes decides, not the distance.
      const double error = std::max({std::fabs(got.x - want[0].get<double>()), std::fabs(got.y - want[1].get<double>()),
                                     std::fabs(got.z - want[2].get<double>())});
      // Around 3, neighbouring 32-bit floats are about 2.4e-7 apart, so the tolerance leaves room
      // for some forty rounding steps.
      if (error > 1e-5)
        ADD_FAILURE() << "case " << i << " bpm " << c.bpm << " t=" << c.times[k] << ": (" << got.x << ", " << got.y << ", " << got.z
                      << ") against " << want.dump() << "\nnodes " << input[i]["nodes"].dump();
    }
  }
}

}  // namespace path_reference_test
