// What every scene render reads of a scene: positions and gains at a time, the
// channel map, the render length, and the remaining-time text of its progress.
#include "core/localized_text.h"
#include "formats/render/channel_map.h"
#include "formats/render/element_eval.h"
#include "formats/render/eta_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace scene_views_test {

namespace {

// Sets only what the evaluation of positions and gains needs. A key is written as time, x, y, z
// and gain in dB; the element's own gain comes on top of the key's.
TALVENNeutralElement withKeys(std::vector<TALVENNeutralKey> keys, float gainDB = 0) {
  TALVENNeutralElement e;
  e.kind = "object";
  e.trajectory = std::move(keys);
  e.gainDB = gainDB;
  return e;
}

}  // namespace

TEST(ElementEval, PositionAt) {
  const TALVENNeutralElement two = withKeys({{1, 0, 0, 0, 0}, {3, 1, 0.5f, -1, 0}});
  struct Case {
    const char* what;
    // A reference, so several rows can share one element; the elements are named constants
    // declared before the table.
    const TALVENNeutralElement& element;
    double t;
    TALVENPosition expected;
  };
  const TALVENNeutralElement none = withKeys({});
  const TALVENNeutralElement one = withKeys({{5, 0.25f, 0.5f, 0.75f, 0}});
  const TALVENNeutralElement close = withKeys({{1, 0, 0, 0, 0}, {1.00005, 1, 0, 0, 0}});
  const TALVENNeutralElement same = withKeys({{1, 0, 0, 0, 0}, {1, 1, 0, 0, 0}, {2, 2, 0, 0, 0}});
  // Outside the keys the nearest key's position holds, and a time that is not a number still gives
  // a finite position. For the two close keys the share is 0.000025 / 0.0001 = 0.25, where their
  // real distance would give 0.5. With two keys at time 1 the first one counts at exactly 1, and
  // the second starts the way to the next: 1.5 at time 1.5.
  const Case cases[] = {
      {"no keys", none, 1, {0, 0, 0}},
      {"one key", one, 0, {0.25f, 0.5f, 0.75f}},
      {"before the first", two, 0, {0, 0, 0}},
      {"at the first", two, 1, {0, 0, 0}},
      {"halfway", two, 2, {0.5f, 0.25f, -0.5f}},
      {"at the last", two, 3, {1, 0.5f, -1}},
      {"after the last", two, 9, {1, 0.5f, -1}},
      {"not a number", two, std::numeric_limits<double>::quiet_NaN(), {0, 0, 0}},
      // keys 0.00005 s apart: interpolated over the 0.0001 s floor
      {"closer than the floor", close, 1.000025, {0.25f, 0, 0}},
      {"two keys at one time", same, 1, {0, 0, 0}},
      {"after two keys at one time", same, 1.5, {1.5f, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TALVENPosition p = positionAt(c.element, c.t);
    EXPECT_NEAR(p.x, c.expected.x, 1e-6);
    EXPECT_NEAR(p.y, c.expected.y, 1e-6);
    EXPECT_NEAR(p.z, c.expected.z, 1e-6);
  }
}

TEST(ElementEval, GainAt) {
  EXPECT_EQ(gainAt(withKeys({}), 1), 1.0f);  // exactly unity at 0 dB
  EXPECT_EQ(gainAt(withKeys({{0, 0, 0, 0, 0}}), 1), 1.0f);
  EXPECT_FLOAT_EQ(gainAt(withKeys({}, -6), 0), std::pow(10.0f, -6.0f / 20));
  // Element and key gains add up in dB before the conversion to a linear factor: -1 - 6 = -7 dB
  // before the first key, and -1 + 0 = -1 dB after the last.
  const TALVENNeutralElement ramp = withKeys({{0, 0, 0, 0, -6}, {2, 0, 0, 0, 0}}, -1);
  EXPECT_FLOAT_EQ(gainAt(ramp, 1), std::pow(10.0f, -4.0f / 20));  // −1 dB element, −3 dB halfway
  EXPECT_FLOAT_EQ(gainAt(ramp, -1), std::pow(10.0f, -7.0f / 20));
  EXPECT_EQ(gainAt(ramp, 5), std::pow(10.0f, -1.0f / 20));
  // Two keys at one time must not lead to a division by zero. At that time the first key's -10 dB
  // counts, after it the last key's 0 dB.
  const TALVENNeutralElement same = withKeys({{1, 0, 0, 0, -10}, {1, 0, 0, 0, 0}});
  EXPECT_TRUE(std::isfinite(gainAt(same, 1)));
  EXPECT_EQ(gainAt(same, 1), std::pow(10.0f, -10.0f / 20));
  EXPECT_EQ(gainAt(same, 1.5), 1.0f);
}

TEST(ChannelMap, OrderAndLength) {
  TALVENNeutralScene scene;
  scene.meta.duration = 2;
  EXPECT_TRUE(channelMap(scene).empty());
  EXPECT_EQ(renderLength(scene), 2);
  // A scene of no length still renders 0.001 s, so the length is never zero.
  scene.meta.duration = 0;
  EXPECT_EQ(renderLength(scene), 0.001);

  TALVENNeutralElement object = withKeys({{0, 0, 0, 0, 0}, {12, 0, 0, 0, 0}});
  object.audio.channels = {3};
  object.audio.clipLen = 0;  // plays to the file's end: adds nothing but its keys
  // Were the offset counted despite the clip length of 0, the render would last at least 50 s;
  // only the last key at 12 s may count.
  object.audio.startOffset = 50;
  TALVENNeutralElement bed;
  bed.kind = "bed";
  bed.audio.channels = {0, -1, 1};
  bed.audio.startOffset = 4;
  bed.audio.clipLen = 10;
  // Has no channels, so it adds no row to the map but still takes an index: the bed after it is
  // element 2.
  TALVENNeutralElement empty;
  scene.elements = {object, empty, bed};
  // A row holds the output channel, the source channel, the element's index and the place within
  // that element's channel list. Output channels are numbered through all elements, and the bed's
  // source channel -1 keeps its row.
  EXPECT_EQ(channelMap(scene), (std::vector<TALVENADMChannelMap>{
                                   {0, 3, 0, 0}, {1, 0, 2, 0}, {2, -1, 2, 1}, {3, 1, 2, 2}}));
  // The longest of the duration 0, the object's last key at 12 and the bed's end at 4 + 10 = 14.
  EXPECT_EQ(renderLength(scene), 14);
  scene.meta.duration = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(renderLength(scene), 14);
}

TEST(EtaText, Remaining) {
  // The lookup is shared by the whole process, so it is filled with a fixed word here and cleared
  // at the end of the test.
  languageLookup.fill([](const QString& key) { return key == QStringLiteral("eta_left") ? QStringLiteral("left") : key; });
  // The same instant is passed to every call, so the results do not depend on how fast the test
  // runs.
  const auto now = std::chrono::steady_clock::now();
  const auto start = now - std::chrono::seconds(30);
  EXPECT_EQ(etaText(start, 0.01, now), QString());
  EXPECT_EQ(etaText(start, 0.02, now), QString());
  // The rest is the elapsed time times (1 - p) / p. After 30 s, half done leaves 30 s and a
  // quarter done leaves 90 s, written 1:30. At a progress of 0.02 or less, and with a second or
  // less to go, the text stays empty.
  EXPECT_EQ(etaText(start, 0.5, now), QStringLiteral("30s left"));
  EXPECT_EQ(etaText(start, 0.25, now), QStringLiteral("1:30 left"));
  EXPECT_EQ(etaText(now - std::chrono::milliseconds(1500), 0.6, now), QString());  // one second left
  EXPECT_EQ(etaText(now - std::chrono::seconds(605), 0.5, now), QStringLiteral("10:05 left"));
  EXPECT_EQ(etaText(start, 1.0, now), QString());
  languageLookup.clear();
}

}  // namespace scene_views_test
