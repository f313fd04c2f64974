// Where the capsules of a turned array lie: the vectors the owners give, a
// grid of turns beside scipy's rotations, and the direction convention beside
// a first-order Ambisonics encoder (ACN/SN3D), for which positive azimuth
// turns left.
#include "arrays/mic_array.h"
#include "arrays/zylia.h"

#include "support/test_env.h"

#include <gtest/gtest.h>
#include <spatialaudio/Ambisonics.h>

#include <cmath>
#include <sstream>

namespace geometry_test {

namespace {

// Pins how an azimuth, an elevation and a turn become x, y and z. Without a turn, a direction at
// radius 1 lies at (-sin az cos el, sin el, cos az cos el), so azimuth 90 gives (-1, 0, 0). The
// tests get positions from capsulePositions or the ZM-1 import, and the tolerant comparisons meet
// in expectNear. Built-in arrays are picked by index here, so the order of builtIns() matters to
// the expected values.
const TALVENMicArray& builtIn(size_t index) { return TALVENMicArray::builtIns()[index]; }
constexpr size_t kZM1 = 0, kTetra = 1;

// The tolerance bounds each axis by itself, not the distance between the points, and a miss on one
// axis still lets the others report.
void expectNear(const TALVENPosition& got, const TALVENPosition& expected, double tolerance) {
  EXPECT_NEAR(got.x, expected.x, tolerance);
  EXPECT_NEAR(got.y, expected.y, tolerance);
  EXPECT_NEAR(got.z, expected.z, tolerance);
}

// The fields are filled by position, so a field added or moved in TALVENMicArray shifts these
// values. The channel count of 1 matches the single capsule.
TALVENMicArray oneCapsule(double az, double el) { return {"one", "one", "", 1, {{az, el}}, 0, 0, "exact", {}, ""}; }

}  // namespace

TEST(ArrayGeometry, TheOwnersVectors) {
  struct Row {
    const char* what;
    TALVENPosition got, expected;
    double tolerance;
  };
  // front() needs at least one capsule, which holds for the arrays passed below.
  const auto first = [](const TALVENMicArray& a, double yaw, double pitch, double roll, double r) {
    return TALVENMicArray::capsulePositions(a, yaw, pitch, roll, r).front();
  };
  // The tolerances follow the digits given: 1e-3 where the vector has three decimals, 1e-6 where
  // the angles land on an axis. For the tetra, azimuth 45 and elevation 35.26 give x = -sin 45 *
  // cos 35.26 * 2 = -1.1548.
  const Row rows[] = {
      {"ZM-1 capsule 1, r 2", first(builtIn(kZM1), 0, 0, 0, 2), {0, 2, 0}, 1e-6},
      {"tetra capsule 1", first(builtIn(kTetra), 0, 0, 0, 2), {-1.1548f, 1.1546f, 1.1548f}, 1e-4},
      {"az 90", first(oneCapsule(90, 0), 0, 0, 0, 1), {-1, 0, 0}, 1e-6},
      {"yaw 90", first(oneCapsule(0, 0), 90, 0, 0, 1), {1, 0, 0}, 1e-6},
      {"pitch 90", first(oneCapsule(0, 0), 0, 90, 0, 1), {0, -1, 0}, 1e-6},
      {"roll 90", first(oneCapsule(0, 90), 0, 0, 90, 1), {1, 0, 0}, 1e-6},
      {"ZM-1 r 5 capsule 1", TALVENZylia::positions(0, 0, 0, 5)[0], {0, 5, 0}, 1e-5},
      {"ZM-1 r 5 capsule 2", TALVENZylia::positions(0, 0, 0, 5)[1], {0, 3.716f, 3.346f}, 1e-3},
      {"ZM-1 r 5 capsule 5", TALVENZylia::positions(0, 0, 0, 5)[4], {4.682f, 1.628f, 0.658f}, 1e-3},
      {"ZM-1 yaw 90 capsule 2", TALVENZylia::positions(90, 0, 0, 1)[1], {0.669f, 0.743f, 0}, 1e-3},
      {"ZM-1 pitch 90 capsule 1", TALVENZylia::positions(0, 90, 0, 1)[0], {0, 0, 1}, 1e-6},
      {"ZM-1 roll 90 capsule 1", TALVENZylia::positions(0, 0, 90, 1)[0], {1, 0, 0}, 1e-6},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    expectNear(row.got, row.expected, row.tolerance);
  }
  // The ZM-1 import turns its table as the general array turns the built-in.
  EXPECT_EQ(TALVENZylia::positions(30, -20, 10, 3), TALVENMicArray::capsulePositions(builtIn(kZM1), 30, -20, 10, 3));
  // An array without directions has no positions.
  EXPECT_TRUE(TALVENMicArray::capsulePositions(TALVENMicArray{}, 0, 0, 0, 1).empty());
}

TEST(ArrayGeometry, TurnsAgreeWithScipyRotationsOnAGrid) {
  // Yaw about y, pitch about x, roll about z against x: scipy's extrinsic
  // "yxz" rotation by (yaw, pitch, -roll).
  const double radius = 2.5;
  const std::vector<double> yaws = {-180, -135, -60, 0, 37.5, 90, 180};
  const std::vector<double> pitches = {-90, -45, 0, 30, 90};
  const std::vector<double> rolls = {-90, -20, 0, 45, 135};
  for (const size_t index : {kZM1, size_t(5)}) {  // a documented table and a 64-capsule spiral
    const TALVENMicArray& array = builtIn(index);
    SCOPED_TRACE(array.id);
    // Both lists end in a comma, which Python accepts inside brackets, so the loops need no
    // special case for the last entry.
    std::string directions, turns;
    for (const TALVENCapsule& c : array.capsuleDirections())
      directions += "(" + testenv::fixedText(c.az, 10) + "," + testenv::fixedText(c.el, 10) + "),";
    // The nesting yaw, pitch, roll sets the order of the printed points. The comparing loop below
    // must nest the same way, or points of different turns would be paired.
    for (double yaw : yaws)
      for (double pitch : pitches)
        for (double roll : rolls)
          turns += "(" + testenv::fixedText(yaw, 3) + "," + testenv::fixedText(pitch, 3) + "," +
                   testenv::fixedText(roll, 3) + "),";
    std::string out;
    ASSERT_EQ(testenv::runPython("import numpy as np\n"
                                 "from scipy.spatial.transform import Rotation\n"
                                 "dirs = np.radians(np.array([" + directions + "]))\n"
                                 "v = np.stack([-np.sin(dirs[:,0])*np.cos(dirs[:,1]), np.sin(dirs[:,1]),"
                                 " np.cos(dirs[:,0])*np.cos(dirs[:,1])], axis=1)\n"
                                 "for yaw, pitch, roll in [" + turns + "]:\n"
                                 "  p = Rotation.from_euler('yxz', [yaw, pitch, -roll], degrees=True).apply(v) * " +
                                 testenv::fixedText(radius, 3) + "\n"
                                 "  for x, y, z in p: print(repr(x), repr(y), repr(z))\n",
                                 &out),
              0);
    // One line per point, three tokens each, in the order turn by turn and capsule by capsule.
    std::istringstream lines(out);
    size_t compared = 0;
    for (double yaw : yaws)
      for (double pitch : pitches)
        for (double roll : rolls)
          for (const TALVENPosition& p : TALVENMicArray::capsulePositions(array, yaw, pitch, roll, radius)) {
            // Read as text first: newer NumPy prints repr of a scalar as np.float64(...), which a
            // stream would not read into a double.
            std::string x, y, z;
            ASSERT_TRUE(lines >> x >> y >> z);
            expectNear(p, {float(testenv::numberIn(x)), float(testenv::numberIn(y)), float(testenv::numberIn(z))},
                       1e-5 * radius);
            ++compared;
          }
    // Guards against a pass without comparisons, as an empty result from capsulePositions would
    // give. The grid has 7 * 5 * 5 = 175 turns, so 19 capsules make 3325 points.
    EXPECT_EQ(compared, yaws.size() * pitches.size() * rolls.size() * array.capsuleDirections().size());
  }
}

TEST(ArrayGeometry, DirectionsAgreeWithAFirstOrderAmbisonicsEncoder) {
  // ACN/SN3D first order: Y (left), Z (up), X (front) point where -x, y, z do.
  for (const TALVENMicArray& array : TALVENMicArray::builtIns()) {
    const std::vector<TALVENCapsule> directions = array.capsuleDirections();
    // No turn and radius 1, so the positions are unit vectors and can be held against the
    // encoder's normalised ones.
    const std::vector<TALVENPosition> positions = TALVENMicArray::capsulePositions(array, 0, 0, 0, 1);
    for (size_t i = 0; i < directions.size(); ++i) {
      SCOPED_TRACE(array.id + " capsule " + std::to_string(i + 1));
      CAmbisonicEncoder encoder;
      ASSERT_TRUE(encoder.Configure(1, true, 0));
      // The encoder takes radians, the capsule tables hold degrees.
      encoder.SetPosition({float(directions[i].az * M_PI / 180), float(directions[i].el * M_PI / 180), 1.0f});
      // Refresh works the coefficients out from the position, so it has to come before they are
      // read.
      encoder.Refresh();
      const double y = encoder.GetCoefficient(kY), z = encoder.GetCoefficient(kZ), x = encoder.GetCoefficient(kX);
      // Dividing by the length leaves the direction alone, so the check does not hang on the
      // encoder's gain.
      const double length = std::sqrt(x * x + y * y + z * z);
      ASSERT_GT(length, 0);
      expectNear({-positions[i].x, positions[i].y, positions[i].z},
                 {float(y / length), float(z / length), float(x / length)}, 1e-5);
    }
  }
}

}  // namespace geometry_test
