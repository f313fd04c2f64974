/*
 * Checks how lanes of timed values are read, edited and turned into keyframes, and how a
 * trajectory is thinned. Hand-made tables pin down the edge cases. Seeded random data then
 * compares two ways to the same answer: the cursor with the direct lookup, and the C++ thinning
 * with a NumPy one. The helpers build lanes, tracks and samples in the order given and reduce
 * results to plain pairs or times, so a case reads as literals. Thinning tests store a sample's
 * index in its time, which lets the result name the samples that were kept.
 */
#include "project/edit_track.h"
#include "project/lanes.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

namespace lanes_test {
namespace {

// Points go in as listed, without sorting, so callers list times in ascending order; points
// sharing a time keep their listed order, which decides the value read there.
Lane lane(std::initializer_list<std::pair<double, float>> points) {
  Lane l;
  for (const auto& [t, v] : points) l.push_back(Breakpoint{.time = t, .value = v});
  return l;
}

// Leaves the ids out, so lanes compare by time and value alone; ids are checked separately.
std::vector<std::pair<double, float>> pointsOf(const Lane& l) {
  std::vector<std::pair<double, float>> result;
  for (const Breakpoint& p : l) result.emplace_back(p.time, p.value);
  return result;
}

}  // namespace

TEST(Lanes, ValueAtTime) {
  struct Case {
    const char* name;
    Lane lane;
    double t;
    float value;
  };
  // Time 5 is shared: reading at 5 gives the later point's 2, and 7.5 lies halfway from (5, 2) to
  // (10, 3), hence 2.5.
  const Lane equalTimes = lane({{0, 0}, {5, 1}, {5, 2}, {10, 3}});
  // A time not after the first point yields the first point's value. That is why {5, 1}, {5, 2}
  // read at 5 gives 1, while the same pair inside a longer lane gives 2. In the bisection case
  // 3.25 lies a quarter of the way from 30 to 40, so 32.5.
  const Case cases[] = {
      {"empty lane: the default", {}, 3, 0.7f},
      {"one point at any time", lane({{2, 0.4f}}), -1, 0.4f},
      {"one point after it", lane({{2, 0.4f}}), 9, 0.4f},
      {"between two points", lane({{0, 0}, {10, 1}}), 2.5, 0.25f},
      {"before the first", lane({{1, 2}, {3, 4}}), 0, 2},
      {"after the last", lane({{1, 2}, {3, 4}}), 7, 4},
      {"at a shared time: the later point", equalTimes, 5, 2},
      {"after a shared time", equalTimes, 7.5, 2.5f},
      {"two points at one time: the first", lane({{5, 1}, {5, 2}}), 5, 1},
      {"bisection over many points", lane({{0, 0}, {1, 10}, {2, 20}, {3, 30}, {4, 40}, {5, 50}}), 3.25, 32.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Exact equality holds because the interpolated cases use fractions such as 0.25 and 0.5,
    // which binary floats represent exactly.
    EXPECT_EQ(laneValueAt(c.lane, c.t, 0.7f), c.value);
  }
}

// Walking a lane with ascending times gives laneValueAt's value at every time,
// shared times and times on the points included.
TEST(Lanes, CursorAgreesWithBisection) {
  std::mt19937 random(3);
  // Up to 12 points fall on 21 possible times, so shared times come up often; a count of 0 covers
  // the empty lane and its default.
  std::uniform_int_distribution<int> count(0, 12), tick(0, 20);
  std::uniform_real_distribution<float> value(-1, 1);
  for (int round = 0; round < 500; ++round) {
    Lane l;
    for (int i = count(random); i > 0; --i) l.push_back(Breakpoint{.time = 0.5 * tick(random), .value = value(random)});
    // Stable, so points at one time stay in the order drawn.
    std::ranges::stable_sort(l, {}, &Breakpoint::time);
    // A new cursor for each round, since its times must ascend and every round starts again at -1.
    LaneCursor cursor(l, 0.25f);
    // Quarter steps are exact in binary, so t lands precisely on points at multiples of 0.5,
    // between them, and outside the 0 to 10 range on both sides.
    for (double t = -1; t <= 11; t += 0.25) ASSERT_EQ(cursor.valueAt(t), laneValueAt(l, t, 0.25f)) << round << " " << t;
  }
}

TEST(Lanes, UpsertNameAndRemove) {
  Lane l = lane({{1.0, 0.5f}});
  // Kept as a copy, because the edits below change the point's time and its place in the lane.
  const std::string firstID = l[0].id;
  upsertLanePoint(l, 1.03, 0.6f);  // within 0.05 s: the point moves
  EXPECT_EQ(pointsOf(l), (std::vector<std::pair<double, float>>{{1.03, 0.6f}}));
  // A moved point keeps its id, so whoever holds the id can still find it.
  EXPECT_EQ(l[0].id, firstID);
  upsertLanePoint(l, 1.09, 0.7f);  // 0.06 s away: a new point
  upsertLanePoint(l, 0.5, 0.1f);   // sorted in front
  EXPECT_EQ(pointsOf(l), (std::vector<std::pair<double, float>>{{0.5, 0.1f}, {1.03, 0.6f}, {1.09, 0.7f}}));
  EXPECT_NE(l[0].id, l[2].id);

  // Equal times keep the order they were added in.
  Lane same = lane({{2, 1}, {2, 2}});
  upsertLanePoint(same, 0, 0);
  EXPECT_EQ(pointsOf(same), (std::vector<std::pair<double, float>>{{0, 0}, {2, 1}, {2, 2}}));

  // Finds the point by id although it has moved from 1.0 to 1.03 and from index 0 to 1.
  removeLanePoint(l, firstID);
  EXPECT_EQ(pointsOf(l), (std::vector<std::pair<double, float>>{{0.5, 0.1f}, {1.09, 0.7f}}));
  removeLanePoint(l, "bp_none");
  EXPECT_EQ(l.size(), 2u);

  EditTrack t;
  t.laneX = lane({{1, 1}});
  t.laneVol = lane({{2, 2}});
  t.laneDoppler = lane({{3, 3}});
  // Addresses are compared because the lanes for y and z are both empty and equal by value;
  // editing through the result has to reach the track's own lane.
  EXPECT_EQ(&t.lane("x"), &t.laneX);
  EXPECT_EQ(&t.lane("y"), &t.laneY);
  EXPECT_EQ(&t.lane("z"), &t.laneZ);
  EXPECT_EQ(&t.lane("vol"), &t.laneVol);
  EXPECT_EQ(&t.lane("doppler"), &t.laneDoppler);
  // An unknown name yields an empty lane, not one of the three filled above.
  EXPECT_TRUE(t.lane("volume").empty());
}

namespace {

struct KeyframeCase {
  const char* name;
  EditTrack track;
  std::vector<EditKeyframe> keyframes;
};

// An absent position, volume or pitch differs from zero: nullopt means that the keyframe doesn't
// carry the value.
EditKeyframe key(double t, std::optional<TALVENPosition> position, std::optional<float> volume = std::nullopt,
                 std::optional<float> pitch = std::nullopt) {
  EditKeyframe k;
  k.time = t;
  k.position = position;
  k.volume = volume;
  k.pitchShift = pitch;
  return k;
}

// The static position has three different coordinates, so a mixed-up axis shows in the expected
// keyframes.
EditTrack track(const char* type, bool patternOn, const char* motionBy) {
  EditTrack t;
  t.type = type;
  t.patternOn = patternOn;
  t.motionBy = motionBy;
  t.x = 1;
  t.y = 2;
  t.z = 3;
  return t;
}

}  // namespace

TEST(Lanes, KeyframesOfATrack) {
  std::vector<KeyframeCase> cases;
  {
    // Moved by pattern: only volume and Doppler lanes, each keyframe with the static position.
    EditTrack t = track("spatial_object", true, "pattern");
    // Must leave no trace: neither a keyframe at 0.5 nor an x of 9. The times 1 and 2 come from
    // the other two lanes, and each of those, having one point, holds its value at both.
    t.laneX = lane({{0.5, 9}});
    t.laneVol = lane({{1, 0.5f}});
    t.dopplerMode = "free";
    t.laneDoppler = lane({{2, -1}});
    cases.push_back(
        {"pattern", t, {key(1, TALVENPosition{1, 2, 3}, 0.5f, -1), key(2, TALVENPosition{1, 2, 3}, 0.5f, -1)}});
  }
  {
    EditTrack t = track("bed", false, "pattern");
    t.laneVol = lane({{1, 0.5f}, {3, 1}});
    cases.push_back({"bed", t, {key(1, std::nullopt, 0.5f), key(3, std::nullopt, 1)}});
  }
  {
    EditTrack t = track("stage", false, "pattern");
    t.dopplerMode = "real";
    // The only lane with points, so once it is ignored no times remain and the list is empty.
    t.laneDoppler = lane({{1, 2}});
    cases.push_back({"Doppler real writes no pitch", t, {}});
  }
  {
    // Automation: the union of the lane times; a switched-off lane counts as empty.
    EditTrack t = track("spatial_object", true, "automation");
    // At time 1, x is halfway from 0 to 4, so 2, while y stays 5 throughout. The z lane is off, so
    // z is the static 3 and 1.5 adds no keyframe; with the volume lane off, volume is absent.
    t.laneX = lane({{0, 0}, {2, 4}});
    t.laneY = lane({{1, 5}});
    t.laneZ = lane({{1.5, 7}});
    t.laneZOn = false;
    t.laneVol = lane({{2, 0.1f}});
    t.laneVolOn = false;
    cases.push_back(
        {"automation",
         t,
         {key(0, TALVENPosition{0, 5, 3}), key(1, TALVENPosition{2, 5, 3}), key(2, TALVENPosition{4, 5, 3})}});
  }
  {
    EditTrack t = track("spatial_object", false, "automation");
    t.laneX = lane({{0, 0}, {2, 4}});
    cases.push_back({"automation with motion off", t, {}});
  }
  for (const KeyframeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.track.keyframes(), c.keyframes);
  }
}

namespace {

std::vector<TALVENNeutralKey> keys(std::initializer_list<std::array<float, 3>> points) {
  std::vector<TALVENNeutralKey> result;
  double t = 0;
  // The time counts 0, 1, 2 and so on, so the times of the thinned samples are their indices in
  // the input.
  for (const auto& p : points) result.push_back({t++, p[0], p[1], p[2], 0});
  return result;
}

std::vector<double> timesOf(const std::vector<TALVENNeutralKey>& samples) {
  std::vector<double> times;
  for (const auto& s : samples) times.push_back(s.time);
  return times;
}

}  // namespace

TEST(Lanes, ThinningExamples) {
  struct Case {
    const char* name;
    std::vector<TALVENNeutralKey> samples;
    std::vector<double> kept;
  };
  // The second and third samples' offsets of 0.01 m and 0.02 m bracket the 0.015 m tolerance. When
  // both ends coincide there is no line direction, so the distance is taken to that point.
  const Case cases[] = {
      {"two samples", keys({{0, 0, 0}, {1, 1, 1}}), {0, 1}},
      {"collinear", keys({{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}}), {0, 2}},
      {"0.02 m off the line stays", keys({{0, 0, 0}, {0.5f, 0.02f, 0}, {1, 0, 0}}), {0, 1, 2}},
      {"0.01 m off the line goes", keys({{0, 0, 0}, {0.5f, 0, 0.01f}, {1, 0, 0}}), {0, 2}},
      // The line is infinite: a sample on its extension beyond the end is on it.
      {"beyond the end, on the line", keys({{0, 0, 0}, {2, 0, 0}, {1, 0, 0}}), {0, 2}},
      {"ends at one place: distance to the point", keys({{0, 0, 0}, {0, 0.02f, 0}, {0, 0, 0}}), {0, 1, 2}},
      // Samples 1 and 2 lie 1 m off the line; taking 1 puts 2 on the line from 1
      // to the end, taking 2 would keep both.
      {"equal distances: the first wins", keys({{0, 0, 0}, {1, 1, 0}, {7, -1, 0}, {4, 0, 0}}), {0, 1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(timesOf(simplifyTrajectory(c.samples)), c.kept);
  }
}

// Random walks, some ending where they began, thinned here and by a NumPy
// implementation of the same thinning: the kept samples agree.
TEST(Lanes, ThinningEqualsNumPyReference) {
  std::mt19937 random(20240611);
  std::normal_distribution<float> step(0, 0.02f);
  // At least three samples, so each walk has one between its ends that could be dropped.
  std::uniform_int_distribution<int> length(3, 300);
  std::vector<std::vector<TALVENNeutralKey>> walks(1000);
  const std::string path = testenv::scratchFolder("thinning") + "/walks.txt";
  std::ofstream file(path);
  // Nine significant digits bring a float back unchanged, so both sides thin identical
  // coordinates.
  file.precision(9);
  for (size_t w = 0; w < walks.size(); ++w) {
    const int n = length(random);
    float x = 0, y = 0, z = 0;
    for (int i = 0; i < n; ++i) {
      walks[w].push_back({0.1 * i, x, y, z, 0});
      x += step(random);
      y += step(random);
      z += step(random);
    }
    // Every tenth walk ends at its starting point, the origin, which exercises the zero-length
    // line.
    if (w % 10 == 0) walks[w].back() = {walks[w].back().time, 0, 0, 0, 0};
    file << n << '\n';
    for (const auto& k : walks[w]) file << k.x << ' ' << k.y << ' ' << k.z << '\n';
  }
  // Flushes the walks to disk before Python opens the file.
  file.close();

  // Works through spans from a stack; their order doesn't matter, as each span is split by its own
  // samples alone. argmax returns the first of equal maxima, matching the rule that the first
  // wins. It prints one line of kept indices per walk.
  const std::string script = R"(
import numpy as np
def thin(P):
    keep = np.zeros(len(P), bool)
    keep[0] = keep[-1] = True
    spans = [(0, len(P) - 1)]
    while spans:
        a, b = spans.pop()
        if b - a < 2:
            continue
        g = P[b] - P[a]
        gg = g @ g
        Q = P[a + 1:b] - P[a]
        r = (Q @ g) / gg if gg != 0 else np.zeros(len(Q))
        d = np.linalg.norm(Q - np.outer(r, g), axis=1)
        i = int(np.argmax(d))
        if d[i] > 0.015:
            keep[a + 1 + i] = True
            spans += [(a, a + 1 + i), (a + 1 + i, b)]
    return np.nonzero(keep)[0]
lines = open(')" + path + R"(').read().split('\n')
at = 0
while at < len(lines) and lines[at]:
    n = int(lines[at])
    P = np.array([[np.float32(v) for v in l.split()] for l in lines[at + 1:at + 1 + n]], dtype=np.float64)
    at += 1 + n
    print(' '.join(str(i) for i in thin(P)))
)";
  std::string output;
  ASSERT_EQ(testenv::runPython(script, &output), 0);
  std::istringstream lines(output);
  size_t differing = 0;
  for (const auto& walk : walks) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    std::ostringstream mine;
    // Times were 0.1 * i, so rounding time * 10 restores the index. tellp is 0 before the first
    // write, which leaves out the leading space.
    for (const TALVENNeutralKey& k : simplifyTrajectory(walk))
      mine << (mine.tellp() ? " " : "") << std::lround(k.time * 10);
    if (mine.str() != line) ++differing;
  }
  EXPECT_EQ(differing, 0u);
}

// A long trajectory thins without deep recursion, and every dropped sample lies
// within the tolerance of the line through the kept samples around it.
TEST(Lanes, ThinningALongTrajectory) {
  std::mt19937 random(5);
  std::normal_distribution<float> step(0, 0.01f);
  std::vector<TALVENNeutralKey> walk;
  float x = 0, y = 0, z = 0;
  for (int i = 0; i < 100'000; ++i) {
    walk.push_back({static_cast<double>(i), x, y, z, 0});
    x += step(random);
    y += step(random);
    z += step(random);
  }
  const std::vector<TALVENNeutralKey> kept = simplifyTrajectory(walk);
  ASSERT_GE(kept.size(), 2u);
  EXPECT_LT(kept.size(), walk.size());
  for (size_t k = 0; k + 1 < kept.size(); ++k) {
    // The time is the sample's index in the walk, so neighbouring kept samples delimit the run
    // dropped between them.
    const auto first = static_cast<size_t>(kept[k].time), last = static_cast<size_t>(kept[k + 1].time);
    const double ax = kept[k].x, ay = kept[k].y, az = kept[k].z;
    const double gx = kept[k + 1].x - ax, gy = kept[k + 1].y - ay, gz = kept[k + 1].z - az;
    const double gg = gx * gx + gy * gy + gz * gz;
    for (size_t i = first + 1; i < last; ++i) {
      const double px = walk[i].x - ax, py = walk[i].y - ay, pz = walk[i].z - az;
      // r is not clamped to 0..1, because the distance is to the infinite line; with coinciding
      // ends r = 0 measures to the kept point itself.
      const double r = gg == 0 ? 0 : (px * gx + py * gy + pz * gz) / gg;
      const double d = std::hypot(px - r * gx, py - r * gy, pz - r * gz);
      ASSERT_LE(d, 0.015) << i;
    }
  }
}

}  // namespace lanes_test
