// The feed test: the synthetic slice as another reader sees it, the ladder's
// counts and reasons under a step clock the test sets, the blob decoding per
// codec, and the steps that fail.
#include "analysis/opus_blob.h"
#include "support/log_capture.h"
#include "support/test_env.h"
#include "syscheck/feed_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <new>

namespace feed_check_test {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr double kSeconds = 0.01;  // 480 frames per object
// Must equal the budget the ladder works with: the loads, the logged percentages and the step that
// goes over are all worked out from it below.
constexpr double kBudgetMs = 7.5;

// Matches by the prefix of the slice's name, so it depends on that name staying as it is.
std::vector<std::string> leftovers(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().starts_with("talven_feed_")) names.push_back(entry.path().string());
  return names;
}

// A step clock: each step takes the time stepMs gives for its count. The
// ladder tells the count before each step; a step reads the clock at its start
// and at its end.
struct StepClock {
  // May be changed between steps, but must be set before the first step ends, as calling an empty
  // function throws.
  std::function<double(int64_t objects)> stepMs;
  int64_t objects = 0;
  int64_t reads = 0;
  std::vector<int64_t> counts;
  std::vector<double> fractions;

  // The setup keeps a pointer to this clock, so the clock must stay in place while the ladder
  // runs.
  void install(TALVENFeedSetup& setup) {
    // Even reads return 0 and odd reads the step's length in seconds, so end minus start is
    // exactly stepMs. This needs two reads per step: a third would swap start and end for the
    // steps after it.
    setup.clock = [this] { return reads++ % 2 == 0 ? 0.0 : stepMs(objects) / 1000.0; };
  }
  std::function<void(int64_t, double)> progress() {
    // The count is stored before the step reads the clock; the end reading then uses it to look up
    // the right time.
    return [this](int64_t n, double fraction) {
      objects = n;
      counts.push_back(n);
      fractions.push_back(fraction);
    };
  }
};

TALVENFeedSetup setupIn(const std::string& folder) {
  TALVENFeedSetup setup;
  setup.folder = folder;
  return setup;
}

std::vector<int64_t> curveObjects(const json& curve) {
  std::vector<int64_t> objects;
  for (const auto& point : curve) objects.push_back(point["objects"].get<int64_t>());
  return objects;
}

}  // namespace

TEST(FeedTest, TheSliceReadsBackWithPythonsStructAndJson) {
  const std::string path = testenv::scratchFolder("feed-slice") + "/slice.tlvs";
  // Three blobs of 0.02 s at 48,000 samples a second are 960 samples, or 1,920 bytes, each. The
  // offsets in the script below follow from this.
  const auto entry = writeCheckSlice(path, 3, 0.02, {});
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->len, int64_t(fs::file_size(path)));
  EXPECT_EQ(entry->l0, entry->len);
  EXPECT_EQ(entry->index, 0);
  EXPECT_EQ(entry->off, 0);
  // The fixed part is 12 bytes, little-endian without padding: 4 of magic, 2 of version, 2 of
  // flags, 4 of header length. The header is compared twice, first as values and then as text, so
  // key order, separators and the form of numbers such as 0.0 must match what Python would write.
  // The payload must be exactly the three blobs, with no padding after the header.
  const std::string script = R"(
import json, struct, sys
data = open(sys.argv[1], 'rb').read()
magic, version, flags, n = struct.unpack_from('<4sHHI', data, 0)
assert (magic, version, flags) == (b'TLVS', 1, 0), (magic, version, flags)
text = data[12:12 + n].decode('utf-8')
header = json.loads(text)
blobs = [{'in': 0.0, 'l': 0, 'len': 1920, 'o': 'chk/%d' % i, 'off': i * 1920, 'out': 0.02} for i in range(3)]
expected = {'auto': [], 'blobs': blobs, 'codec': 'pcm16', 'd': 0.02, 'i': 0, 'layers': [3], 'snap': {},
            'sr': 48000, 't': 0.0}
assert header == expected, header
assert text == json.dumps(expected, sort_keys=True, separators=(',', ':')), text
payload = data[12 + n:]
assert len(payload) == 3 * 1920 and set(payload) == {0x5A}, len(payload)
print('ok')
)";
  const std::string scriptPath = testenv::scratchFolder("feed-slice") + "/check.py";
  std::ofstream(scriptPath) << script;
  std::string out;
  // A failed assert ends the script with a non-zero code, and what it printed becomes the message.
  EXPECT_EQ(testenv::runPythonFile(scriptPath, path, &out), 0) << out;
  EXPECT_EQ(out, "ok\n");
}

TEST(FeedTest, TheLadderClimbsThenNarrowsByTheEnvelope) {
  const std::string folder = testenv::scratchFolder("feed-ladder");
  struct Case {
    const char* name;
    int64_t cap;
    // Only this one count is slow. The counts tried after it are fast on the clock and go over
    // through the envelope alone.
    int64_t firstOver;  // the first count over budget; 0 for none
    std::vector<int64_t> counts;
    int64_t best;
    std::string reason;
  };
  // The climb goes by 1,024 and the narrowing by multiples of 128. With cap 3000, 3,072 is too
  // many, so the search closes in from 2,048 and ends at 2,944, as 128 more would pass the cap.
  // With an excess at 4,096 it tries 3,584, 3,328 and 3,200, all over, and falls back to 3,072;
  // the reason names the last count tried, not the first one over. The first step is 1,024 even
  // when the cap is lower.
  const Case cases[] = {
      {"cap 3000, all within", 3000, 0, {1024, 2048, 2432, 2688, 2816, 2944}, 2944, "ladder_maxed"},
      {"cap 10000, over from 4096", 10000, 4096, {1024, 2048, 3072, 4096, 3584, 3328, 3200}, 3072, "budget_at_3200"},
      {"cap below 1024, within", 500, 0, {1024}, 1024, "ladder_maxed"},
      {"cap below 1024, over", 500, 1024, {1024, 512, 256, 128}, 0, "budget_at_128"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    StepClock clock;
    // Steps at or past the first excess take twice the budget once; every
    // later step is fast, yet the envelope keeps it over.
    clock.stepMs = [&](int64_t n) { return c.firstOver && n == c.firstOver ? 2 * kBudgetMs : 1.25; };
    TALVENFeedSetup setup = setupIn(folder);
    clock.install(setup);
    const TALVENFeedLadder ladder = feedLadder(c.cap, clock.progress(), kSeconds, setup);
    EXPECT_EQ(clock.counts, c.counts);
    EXPECT_EQ(curveObjects(ladder.curve), c.counts);
    EXPECT_EQ(ladder.best, c.best);
    EXPECT_EQ(ladder.reason, c.reason);
    // The time of the best step itself, unrounded, not the 15 ms of the step that went over; 0
    // when no count passed.
    EXPECT_EQ(ladder.bestMs, c.best ? 1.25 : 0.0);
    // The number of narrowing steps depends on how the run goes, so the fraction has to stay
    // within 1 however many there are.
    for (double f : clock.fractions) EXPECT_LE(f, 1.0);
    EXPECT_EQ(log.startingWith("CHECK Feed Ergebnis: "),
              std::vector<std::string>{"CHECK Feed Ergebnis: " + std::to_string(c.best) + " Objekte · " + c.reason});
    EXPECT_TRUE(leftovers(folder).empty());
  }
}

TEST(FeedTest, CurvePointsAndLogLinesRoundTheirOwnWay) {
  const std::string folder = testenv::scratchFolder("feed-curve");
  LogCapture log;
  StepClock clock;
  clock.stepMs = [](int64_t n) { return n == 1024 ? 1.25 : 6.45; };
  TALVENFeedSetup setup = setupIn(folder);
  clock.install(setup);
  // The cap equals the second count, so there is nothing to narrow and the ladder ends after two
  // steps.
  const TALVENFeedLadder ladder = feedLadder(2048, clock.progress(), kSeconds, setup);
  // 1.25 ms: halves away from zero to 1.3; 1.25 / 7.5 = 0.1667 → 0.17; 6.45 / 7.5 = 0.86.
  EXPECT_EQ(ladder.curve, json::parse(R"([{"objects":1024,"ms":1.3,"env_ms":1.3,"load":0.17},
                                          {"objects":2048,"ms":6.5,"env_ms":6.5,"load":0.86}])"));
  // The log cuts decimals off where the curve rounds them: 7.5 becomes 7 and 16.67 % becomes 16 %.
  // The prefix with the digit 1 finds only the step of 1,024, as the result line goes on with a
  // word.
  EXPECT_EQ(log.startingWith("CHECK Feed 1"),
            (std::vector<std::string>{"CHECK Feed 1024: 1ms (Huelle 1ms) von 7ms Budget (16%)"}));
  EXPECT_EQ(log.startingWith("CHECK Feed 2"),
            (std::vector<std::string>{"CHECK Feed 2048: 6ms (Huelle 6ms) von 7ms Budget (86%)"}));
  // The second step starts at 1/6, not 1/2: the fraction is measured against more steps than this
  // run needs.
  EXPECT_EQ(clock.fractions, (std::vector<double>{0.0, 1.0 / 6}));
}

TEST(FeedTest, AFailingStepEndsTheLadderWithItsCount) {
  const std::string folder = testenv::scratchFolder("feed-fail");
  struct Case {
    const char* name;
    std::function<void(TALVENFeedSetup&)> inject;
    int64_t best;
    std::string reason;
    // Blob length. Only the last case changes it: 0.00001 s at 48,000 samples a second is 0.48 of
    // a sample, so the blobs hold nothing to decode.
    double seconds = kSeconds;
  };
  const Case cases[] = {
      {"memory runs out at the first step",
       [](TALVENFeedSetup& s) { s.onAllocate = [](int64_t) { throw std::bad_alloc(); }; }, 0, "feed_failed_at_1024"},
      {"memory runs out at the second step",
       [](TALVENFeedSetup& s) {
         // The first step goes through, so its result has to survive the failure of the second.
         s.onAllocate = [](int64_t n) {
           if (n == 2048) throw std::bad_alloc();
         };
       },
       1024, "feed_failed_at_2048"},
      {"folder without room",
       [](TALVENFeedSetup& s) { s.io.freeBytes = [](const std::string&) { return std::optional<uint64_t>(1000); }; },
       0, "feed_failed_at_1024"},
      {"slice cannot be created",
       [](TALVENFeedSetup& s) {
         s.io.open = [](const std::string&, int, int) {
           errno = EIO;
           return -1;
         };
       },
       0, "feed_failed_at_1024"},
      // Blobs too short for one frame decode to nothing, as blobs of a codec
      // the reader does not know do: the step fails rather than time nothing.
      {"blobs decode to nothing", [](TALVENFeedSetup&) {}, 0, "feed_failed_at_1024", 0.00001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StepClock clock;
    // Far below the budget, so only the injected failure can end the ladder.
    clock.stepMs = [](int64_t) { return 1.0; };
    TALVENFeedSetup setup = setupIn(folder);
    clock.install(setup);
    // After install, so that a case may replace anything in the setup; none of them touches the
    // clock.
    c.inject(setup);
    const TALVENFeedLadder ladder = feedLadder(3000, clock.progress(), c.seconds, setup);
    EXPECT_EQ(ladder.best, c.best);
    EXPECT_EQ(ladder.reason, c.reason);
    // Works because best is only 0 or 1,024 in these cases, giving 0 or 1 points.
    EXPECT_EQ(int64_t(ladder.curve.size()), c.best / 1024);  // a failed step adds no point
    EXPECT_TRUE(leftovers(folder).empty());
  }
}

TEST(FeedTest, BlobLanesDecodeByCodecIntoTheirOwnSlots) {
  // Payload at offset 4: a 16-bit blob (32767, −32767), a 24-bit blob
  // (8388607, −8388607), an Opus blob, then one reaching past the end.
  std::vector<uint8_t> slice = {0, 0, 0, 0, 0xFF, 0x7F, 0x01, 0x80, 0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x80};
  std::vector<float> tone(1920);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.3f * float(std::sin(0.05 * double(i)));
  const auto opus = encodeOpusBlob(tone, {}, 96, 48'000);
  ASSERT_TRUE(opus);
  // Blob offsets count from the start of the payload, hence the 4 taken off: 14 − 4 = 10. It has
  // to be read before the insert below makes the slice longer.
  const int64_t opusOff = int64_t(slice.size()) - 4;
  slice.insert(slice.end(), opus->begin(), opus->end());
  const auto blob = [](int64_t off, int64_t len) {
    TLVSliceBlob b;
    b.off = off;
    b.len = len;
    return b;
  };
  // The fourth blob has a single byte, less than one sample, and the fifth has none. The sixth
  // starts like the Opus blob but claims one byte more than the slice holds, so it must give
  // nothing instead of a shortened result.
  const std::vector<TLVSliceBlob> blobs = {blob(0, 4),    blob(4, 6), blob(opusOff, int64_t(opus->size())),
                                           blob(0, 1),    blob(0, 0), blob(opusOff, int64_t(opus->size()) + 1)};
  struct Case {
    std::string codec;
    std::vector<size_t> sizes;  // samples per slot
  };
  // The PCM codecs take any bytes by length: 4 bytes are 2 samples of 16 bits but only 1 of 24
  // bits, with the odd byte dropped. Opus refuses the PCM bytes, and a codec the decoder does not
  // know leaves all slots empty.
  const Case cases[] = {
      {"pcm16", {2, 3, opus->size() / 2, 0, 0, 0}},
      {"pcm24", {1, 2, opus->size() / 3, 0, 0, 0}},
      {"opus", {0, 0, 1920, 0, 0, 0}},
      {"flac", {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codec);
    std::vector<std::vector<float>> slots(blobs.size());
    // Both lanes run one after the other on this thread; together they cover all the blobs.
    for (size_t lane = 0; lane < 2; ++lane) decodeBlobLane(lane, blobs, slice, 4, c.codec, slots, 2);
    std::vector<size_t> sizes;
    for (const auto& slot : slots) sizes.push_back(slot.size());
    EXPECT_EQ(sizes, c.sizes);
    if (c.codec == "pcm16") {
      // Exact equality holds because 32,767 maps to 1.0; dividing by 32,768 would give slightly
      // less.
      EXPECT_EQ(slots[0], (std::vector<float>{1.0f, -1.0f}));
    }
    if (c.codec == "pcm24") {
      EXPECT_EQ(slots[1], (std::vector<float>{1.0f, -1.0f}));
    }
  }
  // A lane writes only the slots of its own blobs.
  std::vector<std::vector<float>> slots(3);
  // Lane 1 of 2 has only the middle one of three blobs. As no slot belongs to two lanes, lanes
  // running side by side need no lock for the slots.
  decodeBlobLane(1, {blob(0, 4), blob(0, 4), blob(0, 4)}, slice, 4, "pcm16", slots, 2);
  EXPECT_TRUE(slots[0].empty());
  EXPECT_EQ(slots[1].size(), 2u);
  EXPECT_TRUE(slots[2].empty());
}

}  // namespace feed_check_test
