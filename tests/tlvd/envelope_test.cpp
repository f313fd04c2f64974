// Keyframe interpolation of package tracks and the energy envelope: column
// arithmetic, directions, byte scaling (sizes and magic judged by xxd) and the reader.
#include "tlvd/envelope.h"
#include "tlvd/package_keyframes.h"
#include "tlvd/stored_zip.h"
#include "tlvd_fixture.h"

#include <gtest/gtest.h>

namespace envelope_test {

using namespace tlvdtest;

namespace {

TALVENKeyframe key(double time, std::optional<TALVENPosition> p, std::optional<float> v = std::nullopt) {
  TALVENKeyframe k;
  k.time = time;
  k.position = p;
  k.volume = v;
  return k;
}

TALVENTrack track(const std::string& id, TALVENTrackType type = TALVENTrackType::spatialObject) {
  TALVENTrack t;
  t.id = id;
  t.type = type;
  t.initialVolume = 1.0f;
  return t;
}

std::vector<float> bytesAsValues(const std::vector<uint8_t>& file, size_t column) {
  std::vector<float> v;
  for (size_t k = 0; k < 7; ++k) v.push_back(file[12 + column * 7 + k]);
  return v;
}

}  // namespace

TEST(PackageKeyframes, InterpolationRules) {
  TALVENTrack t = track("a");
  t.initialVolume = 0.25f;
  const std::vector<TALVENKeyframe> none;
  EXPECT_EQ(interpolatedPosition(t, none, 3), (TALVENPosition{0, 0, 0}));
  EXPECT_EQ(interpolatedVolume(t, none, 3), 0.25f);
  t.initialPosition = TALVENPosition{1, 2, 3};
  EXPECT_EQ(interpolatedPosition(t, none, 3), (TALVENPosition{1, 2, 3}));

  // Volume-only keyframes do not move the position, position-only ones not the volume.
  const std::vector<TALVENKeyframe> keys{key(1, TALVENPosition{0, 0, 0}), key(1.5, std::nullopt, 0.5f),
                                         key(2, TALVENPosition{2, 0, -4}), key(3, TALVENPosition{4, 4, 4}),
                                         key(4, std::nullopt, 1.0f)};
  struct Case {
    double time;
    TALVENPosition p;
    float v;
  };
  for (const Case& c : {Case{0.0, {0, 0, 0}, 0.5f}, Case{1.5, {1, 0, -2}, 0.5f}, Case{2.0, {2, 0, -4}, 0.6f},
                        Case{2.5, {3, 2, 0}, 0.7f}, Case{3.0, {4, 4, 4}, 0.8f}, Case{9.0, {4, 4, 4}, 1.0f}}) {
    SCOPED_TRACE(c.time);
    EXPECT_EQ(interpolatedPosition(t, keys, c.time), c.p);
    EXPECT_FLOAT_EQ(interpolatedVolume(t, keys, c.time), c.v);
  }
}

TEST(Envelope, ColumnsAndAccumulation) {
  TALVENSpatial spatial;
  spatial.tracks = {track("a")};
  for (const int64_t asked : {0, 1, 2, 400})
    EXPECT_EQ(TALVENEnvelope(spatial, asked, 10).columns(), std::max<int64_t>(asked, 2));
  EXPECT_EQ(TALVENEnvelope(spatial, 4, 0).colSec(), 1.0);
  EXPECT_EQ(TALVENEnvelope(spatial, 4, -3).colSec(), 1.0);

  // 48,000 samples at 48 kHz from 0 s with 0.5 s columns fill columns 0 and 1 alike.
  TALVENEnvelope even(spatial, 4, 2.0);
  even.accumulate("a", std::vector<float>(48000, 0.5f), 0.0, 48000);
  const std::vector<uint8_t> evenFile = even.write();
  EXPECT_EQ(bytesAsValues(evenFile, 0), bytesAsValues(evenFile, 1));
  EXPECT_EQ(evenFile[12 + 6], 255);
  EXPECT_EQ(evenFile[12 + 2 * 7 + 6], 0);

  // Samples between −colSec and 0 count into column 0; those at −colSec or
  // earlier are skipped; those past the last column are ignored.
  TALVENEnvelope early(spatial, 2, 2.0);  // columns of 1 s
  std::vector<float> samples(4, 0.0f);
  samples[0] = 1.0f;  // at −1.0 s: skipped
  samples[1] = 0.5f;  // at −0.5 s: column 0
  early.accumulate("a", samples, -1.0, 2.0);
  early.accumulate("a", std::vector<float>{1.0f}, 5.0, 1.0);
  const std::vector<uint8_t> earlyFile = early.write();
  EXPECT_EQ(earlyFile[12 + 6], 255);
  EXPECT_EQ(earlyFile[12 + 7 + 6], 0);
}

TEST(Envelope, DirectionsAndScaling) {
  TALVENSpatial spatial;
  TALVENTrack lfe = track("lfe", TALVENTrackType::bed);
  lfe.bedLabel = "LFE";
  TALVENTrack side = track("side", TALVENTrackType::bed);
  side.bedLabel = "Lss";
  TALVENTrack object = track("obj");
  object.initialPosition = TALVENPosition{3, 0, 4};
  TALVENTrack origin = track("origin");
  TALVENTrack muted = track("muted");
  muted.muted = true;
  TALVENTrack disabled = track("disabled");
  disabled.enabled = false;
  spatial.tracks = {lfe, side, object, origin, muted, disabled};
  TALVENMovement move;
  move.trackId = "origin";
  move.keyframes = {key(0, TALVENPosition{0, 0, 0}, 0.5f)};
  spatial.movements = {move};

  // Five columns of 1 s; each track sounds alone in its own column, the object
  // twice as loud as the others.
  TALVENEnvelope e(spatial, 5, 5.0);
  const std::vector<float> one(100, 0.5f);
  const std::vector<float> two(100, 1.0f);
  e.accumulate("lfe", one, 0.0, 100);
  e.accumulate("side", one, 1.0, 100);
  e.accumulate("obj", two, 2.0, 100);
  e.accumulate("origin", two, 3.0, 100);
  e.accumulate("muted", two, 4.0, 100);
  e.accumulate("disabled", two, 4.0, 100);
  e.accumulate("unknown", two, 4.0, 100);
  const std::vector<uint8_t> file = e.write();
  ASSERT_EQ(file.size(), 12u + 5 * 7);
  using V = std::vector<float>;
  EXPECT_EQ(bytesAsValues(file, 0), (V{0, 0, 0, 0, 0, 0, 128}));      // LFE: total only; half of the top
  EXPECT_EQ(bytesAsValues(file, 1), (V{128, 0, 0, 0, 0, 0, 128}));    // Lss: from −x
  EXPECT_EQ(bytesAsValues(file, 2), (V{0, 153, 0, 204, 0, 0, 255}));  // (3, 0, 4): 0.6 and 0.8
  EXPECT_EQ(bytesAsValues(file, 3), (V{0, 0, 0, 0, 0, 0, 128}));      // at the origin, volume 0.5
  EXPECT_EQ(bytesAsValues(file, 4), (V{0, 0, 0, 0, 0, 0, 0}));        // muted, disabled, unknown

  TALVENEnvelope silent(spatial, 400, 60);
  const std::vector<uint8_t> nothing = silent.write();
  EXPECT_EQ(nothing.size(), 2812u);
  EXPECT_TRUE(std::all_of(nothing.begin() + 12, nothing.end(), [](uint8_t b) { return b == 0; }));
}

TEST(Envelope, FileIsReadBackAndCheckedByXxd) {
  const std::string folder = freshFolder("envelope-file");
  TALVENSpatial spatial;
  spatial.tracks = {track("a")};
  TALVENEnvelope e(spatial, 400, 40);
  e.accumulate("a", toneBetween(40, 10, 20), 0.0, 48000);
  const std::vector<uint8_t> bytes = e.write();
  writeFile(folder + "/envelope.bin", bytes);
  EXPECT_EQ(testenv::commandOutput("xxd -l 12 -p " + quoted(folder + "/envelope.bin")), "544c56450100900107000000\n");
  EXPECT_EQ(testenv::commandOutput("xxd -p -c 1 " + quoted(folder + "/envelope.bin") + " | wc -l"), "2812\n");

  ASSERT_TRUE(writeStoredZip({TLVZipEntry::fromBytes("envelope.bin", bytes)}, folder + "/p.tlvd"));
  for (const std::string& url : {folder + "/p.tlvd", folder, folder + "/"}) {
    SCOPED_TRACE(url);
    const auto back = loadDeliveryEnvelope(url);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->columns, 400);
    ASSERT_EQ(back->v.size(), 2800u);
    EXPECT_EQ(back->v[7 * 150 + 6], 1.0f);
    EXPECT_EQ(back->v[7 * 50 + 6], 0.0f);
  }

  struct Case {
    const char* name;
    size_t at;
    uint8_t value;
    bool reads;
  };
  for (const Case& c : {Case{"eight values", 8, 8, false}, Case{"zero columns", 6, 0, false},
                        Case{"version 2", 4, 2, true}, Case{"bad magic", 0, 'X', false}}) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> changed = bytes;
    changed[c.at] = c.value;
    if (c.at == 6) changed[7] = 0;
    writeFile(folder + "/envelope.bin", changed);
    EXPECT_EQ(loadDeliveryEnvelope(folder).has_value(), c.reads);
  }
  writeFile(folder + "/envelope.bin", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1));
  EXPECT_FALSE(loadDeliveryEnvelope(folder));
}

}  // namespace envelope_test
