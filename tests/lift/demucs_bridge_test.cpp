// The separation bridge's plain entry points and wrapper over a scripted kit:
// what a failing call leaves untouched, the planar layout and names, the
// worker count and the progress texts, and one separation at a time.
#include "lift/demucs.h"
#include "lift/demucs_bridge.h"
#include "lift/dsp_split_kit.h"
#include "separation_fake_kit.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace demucs_bridge_test {

namespace {

// Holds its own copy of the text, so it does not depend on how long the bridge keeps the
// characters it passes.
struct Message {
  std::string text;
  float fraction;
};

// The user pointer has to be a std::vector<Message>, as the cast cannot check it. Messages are
// kept in the order they arrive.
void collect(const char* message, void* user, float fraction) {
  static_cast<std::vector<Message>*>(user)->push_back({message, fraction});
}

// Owns the loaded model and frees it at the end of the scope, also when loading gave null. It must
// not be copied, since both copies would free the same model.
struct Handle {
  explicit Handle(const char* path) : model(talven_demucs_load(path)) {}
  ~Handle() { talven_demucs_free(model); }
  talven_demucs_model* model;
};

// GoogleTest builds a new fixture for each test, so the fake kit is in place before the body runs.
// The thread count override is global and is cleared afterwards, so that one test's value does not
// reach the next.
class DemucsBridge : public ::testing::Test {
 protected:
  void TearDown() override { separationHardwareThreadsOverride = nullptr; }
  testkit::FakeKitInstalled kit_;
};

TEST_F(DemucsBridge, AFailingCallReturnsZeroAndWritesNothing) {
  const Handle four("fake-4");
  ASSERT_NE(four.model, nullptr);
  const float mix[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  float sentinel = 7;
  // Points at a known local value, so a call that wrote to the pointer, even a null, would be
  // noticed.
  float* stems = &sentinel;
  int32_t sources = -1;
  int64_t frames = -1;
  struct Case {
    const char* name;
    talven_demucs_model* handle;
    const float* mix;
    int64_t frames;
    float** outStems;
    int32_t* outSourceCount;
    int64_t* outFrames;
  };
  // Each row spoils exactly one argument and keeps the others valid, so the zero returned can be
  // put down to that argument.
  const Case cases[] = {
      {"no handle", nullptr, mix, 2, &stems, &sources, &frames},
      {"no mix", four.model, nullptr, 2, &stems, &sources, &frames},
      {"no outStems", four.model, mix, 2, nullptr, &sources, &frames},
      {"no frames", four.model, mix, 0, &stems, &sources, &frames},
      {"negative frames", four.model, mix, -2, &stems, &sources, &frames},
      {"no outSourceCount", four.model, mix, 2, &stems, nullptr, &frames},
      {"no outFrames", four.model, mix, 2, &stems, &sources, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Message> messages;
    EXPECT_EQ(talven_demucs_separate(c.handle, c.mix, c.frames, c.outStems, c.outSourceCount, c.outFrames, collect,
                                     &messages),
              0);
    EXPECT_EQ(stems, &sentinel);
    EXPECT_EQ(sources, -1);
    EXPECT_EQ(frames, -1);
    EXPECT_TRUE(messages.empty());
  }
  // A null handle counts no sources, and both free functions accept null.
  EXPECT_EQ(talven_demucs_source_count(nullptr), 0);
  talven_demucs_free(nullptr);
  talven_demucs_free_output(nullptr);
}

TEST_F(DemucsBridge, AModelFileNoKitReadsGivesNoHandleAndALogLine) {
  const LogCapture log;
  EXPECT_EQ(talven_demucs_load(nullptr), nullptr);
  EXPECT_EQ(talven_demucs_load("htdemucs.th"), nullptr);
  // The log line ends with the path exactly as it was given.
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "Trennung: kein Trennmodell installiert — htdemucs.th"));
  const Handle four("fake-4"), six("fake-6");
  EXPECT_EQ(talven_demucs_source_count(four.model), 4);
  EXPECT_EQ(talven_demucs_source_count(six.model), 6);
}

TEST_F(DemucsBridge, TheDSPSplitLoadsOnlyItsOwnDescriptor) {
  separationKitFactory = nullptr;  // the program's kit
  const LogCapture log;
  const Handle shipped(kDSPSplitDescriptor);
  EXPECT_EQ(talven_demucs_source_count(shipped.model), 4);
  const std::string dir = testenv::scratchFolder("dsp_descriptors");
  // Each text departs from the accepted descriptor in one way; a source count written as text is
  // refused even though its digits are right.
  const std::pair<const char*, const char*> others[] = {
      {"six", R"({"kit": "dsp-split", "sources": 6})"},
      {"other kit", R"({"kit": "htdemucs", "sources": 4})"},
      {"sources as text", R"({"kit": "dsp-split", "sources": "4"})"},
      {"not json", "\x7f" "ELF weights"},
  };
  for (const auto& [name, text] : others) {
    SCOPED_TRACE(name);
    const std::string path = dir + "/" + name + ".json";
    std::ofstream(path) << text;
    // The temporary handle lives to the end of the statement, long enough for its model to be
    // compared.
    EXPECT_EQ(Handle(path.c_str()).model, nullptr);
    EXPECT_TRUE(log.has(TALVENLogLevel::error, "Trennung: kein Trennmodell installiert — " + path));
  }
  EXPECT_EQ(Handle((dir + "/absent.json").c_str()).model, nullptr);
}

TEST_F(DemucsBridge, StemsArePlanarBlocksNamedBySourceIndex) {
  for (const int count : {4, 6}) {
    SCOPED_TRACE(count);
    const std::string path = "fake-" + std::to_string(count);
    const Handle handle(path.c_str());
    // The input is interleaved: left is 0.1, 0.3, 0.5 and right is 0.2, 0.4, 0.6.
    const float mix[6] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    float* stems = nullptr;
    int32_t sources = 0;
    int64_t frames = 0;
    ASSERT_EQ(talven_demucs_separate(handle.model, mix, 3, &stems, &sources, &frames, nullptr, nullptr), 1);
    EXPECT_EQ(sources, count);
    EXPECT_EQ(frames, 3);
    // Each source is a block of left samples followed by a block of right ones. Source 1, right
    // channel, frame 2 lies at (2 * 1 + 1) * 3 + 2 = 11 and holds 1000 + 100 + 0.6, as the fake
    // kit marks its output by source and channel.
    for (int s = 0; s < count; ++s)
      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 3; ++i)
          EXPECT_FLOAT_EQ(stems[(2 * s + c) * 3 + i], static_cast<float>(1000 * s + 100 * c) + mix[i * 2 + c])
              << s << " " << c << " " << i;
    // The stems belong to the caller after a successful call and go back through the bridge's own
    // free function.
    talven_demucs_free_output(stems);
  }

  const TALVENDemucs six(talven_demucs_load("fake-6"));
  const std::vector<float> five{0.1f, 0.2f, 0.3f, 0.4f, 0.5f};  // two frames and a stray sample
  const auto separated = six.separate(five);
  ASSERT_TRUE(separated);
  std::vector<std::string> names;
  for (const auto& stem : *separated) names.push_back(stem.id);
  EXPECT_EQ(names, (std::vector<std::string>{"drums", "bass", "other", "vocals", "guitar", "piano"}));
  // Index 3 is the vocals. The left channel has samples 0 and 2 of the input, the right has 1 and
  // 3; the fifth sample is dropped.
  EXPECT_EQ((*separated)[3].left, (std::vector<float>{3000.1f, 3000.3f}));
  EXPECT_EQ((*separated)[3].right, (std::vector<float>{3100.2f, 3100.4f}));
  // An index past the six known names falls back to "stem" and the number.
  EXPECT_EQ(demucsSourceName(6), "stem6");
  EXPECT_FALSE(six.separate(std::vector<float>{0.5f}));  // one sample: no frame
  EXPECT_FALSE(six.separate({}));
  // A wrapper built without a model gives no result, even for a usable mix.
  EXPECT_FALSE(TALVENDemucs().separate(five));
}

TEST_F(DemucsBridge, ProgressNamesTheWorkersAndReportsTheirMean) {
  struct Case {
    unsigned hardware;
    int workers;
  };
  // The worker count is the hardware's, at most 8. A count of 0, which the standard library gives
  // when it does not know, leads to 4 workers.
  for (const Case c : {Case{12, 8}, Case{0, 4}, Case{3, 3}, Case{1, 1}}) {
    SCOPED_TRACE(c.hardware);
    separationHardwareThreadsOverride = [c] { return c.hardware; };
    testkit::fakeKitScript().reports = {{0, 0.5f}};
    const TALVENDemucs model(talven_demucs_load("fake-4"));
    std::vector<std::pair<float, std::string>> messages;
    ASSERT_TRUE(model.separate(std::vector<float>(8, 0.f), [&](float f, const std::string& m) {
      messages.emplace_back(f, m);
    }));
    EXPECT_EQ(testkit::fakeKitScript().workersSeen, c.workers);
    // One message at the start, one for the scripted report and one at the end.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].second, "threaded inference (" + std::to_string(c.workers) + " threads)");
    EXPECT_FLOAT_EQ(messages[0].first, 0.02f);
    EXPECT_EQ(messages[1].second, "[T0] 50%");
    // The mean runs over all workers, also those that have not reported: with 8 workers, one at
    // 0.5 gives 0.0625.
    EXPECT_FLOAT_EQ(messages[1].first, 0.5f / static_cast<float>(c.workers));
    EXPECT_EQ(messages[2].second, "done");
    EXPECT_FLOAT_EQ(messages[2].first, 1.0f);
  }

  // Eight workers; an index outside them is reported but not kept.
  separationHardwareThreadsOverride = [] { return 8u; };
  // The mean grows from 0.427 / 8 to (0.427 + 1.0) / 8 and then stands still, because 99 and -1
  // belong to no worker. The percentage is cut, not rounded: 0.427 reads 42%.
  testkit::fakeKitScript().reports = {{3, 0.427f}, {7, 1.0f}, {99, 0.7f}, {-1, 0.9f}};
  const Handle handle("fake-4");
  std::vector<Message> messages;
  float* stems = nullptr;
  int32_t sources = 0;
  int64_t frames = 0;
  const float mix[2] = {0, 0};
  ASSERT_EQ(talven_demucs_separate(handle.model, mix, 1, &stems, &sources, &frames, collect, &messages), 1);
  talven_demucs_free_output(stems);
  ASSERT_EQ(messages.size(), 6u);
  EXPECT_EQ(messages[1].text, "[T3] 42%");
  EXPECT_FLOAT_EQ(messages[1].fraction, 0.427f / 8);
  EXPECT_EQ(messages[2].text, "[T7] 100%");
  EXPECT_FLOAT_EQ(messages[2].fraction, 1.427f / 8);
  EXPECT_EQ(messages[3].text, "[T99] 70%");
  EXPECT_FLOAT_EQ(messages[3].fraction, 1.427f / 8);
  EXPECT_EQ(messages[4].text, "[T-1] 90%");
  EXPECT_FLOAT_EQ(messages[4].fraction, 1.427f / 8);

  // Without a progress function the reports reach no one and nothing breaks.
  ASSERT_EQ(talven_demucs_separate(handle.model, mix, 1, &stems, &sources, &frames, nullptr, &messages), 1);
  talven_demucs_free_output(stems);
  // The user pointer was passed here too, but without a function to call nothing is added to it.
  EXPECT_EQ(messages.size(), 6u);
}

TEST_F(DemucsBridge, ASecondSeparationWhileOneRunsFails) {
  testkit::FakeKitScript& script = testkit::fakeKitScript();
  script.hold = true;
  // Two separate models, so the refusal below shows that the limit holds across models and not per
  // handle.
  const TALVENDemucs first(talven_demucs_load("fake-4")), second(talven_demucs_load("fake-4"));
  const std::vector<float> mix(16, 0.25f);
  // Written by the other thread and read only after join, so it needs no lock.
  std::optional<std::vector<TALVENDemucsStem>> firstResult;
  std::thread running([&] { firstResult = first.separate(mix); });
  // The second call must not start before the first is inside the kit, or it could be the one that
  // gets to run.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return script.inside.load(); }, 20000));
  float* stems = nullptr;
  int32_t sources = 0;
  int64_t frames = 0;
  EXPECT_EQ(talven_demucs_separate(second.handle(), mix.data(), 8, &stems, &sources,
                                   &frames, nullptr, nullptr),
            0);
  EXPECT_EQ(stems, nullptr);
  // Has to come before join: the held separation would otherwise not return and join would wait
  // for good.
  script.hold = false;
  running.join();
  ASSERT_TRUE(firstResult);
  EXPECT_EQ(firstResult->size(), 4u);
  EXPECT_TRUE(second.separate(mix));  // once the first is done
}

}  // namespace

}  // namespace demucs_bridge_test
