// Pattern definitions: their strict JSON form, and the registry's teardown on
// the main thread.
#include "core/json_strict.h"
#include "project/pattern_def.h"
#include "project/theme_pattern_registry.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QThread>

#include <thread>

namespace pattern_def_test {
namespace {

// Holds the ten keys the decoder requires plus "comment", which it ignores. 16.000000000000004 is
// the next double after 16, so a beats value passed through a float would come back as 16 and fail
// the comparison.
const nlohmann::json kComplete = nlohmann::json::parse(R"({
  "id": "verse", "base": "liss23", "beats": 16.000000000000004, "radius": 0.7, "height": 0.25,
  "dir": -1, "a": 3, "b": 2, "offX": 0.1, "offZ": -0.2, "comment": "ignored"})");

}  // namespace

TEST(PatternDef, DecodesOnlyCompleteRecordsOfTheRightTypes) {
  const TLVPatternDef def = decodePatternDef(kComplete);
  EXPECT_EQ(def, (TLVPatternDef{"verse", "liss23", 16.000000000000004, 0.7f, 0.25f, -1, 3, 2, 0.1f, -0.2f}));

  for (const char* key : {"id", "base", "beats", "radius", "height", "dir", "a", "b", "offX", "offZ"}) {
    SCOPED_TRACE(key);
    nlohmann::json missing = kComplete, null = kComplete, wrong = kComplete;
    missing.erase(key);
    null[key] = nullptr;
    // The wrong value has the opposite type: a number for the two text keys, the text "7" for the
    // others, so a decoder that converts numeric text is caught too.
    const bool text = std::string_view(key) == "id" || std::string_view(key) == "base";
    wrong[key] = text ? nlohmann::json(7) : nlohmann::json("7");
    EXPECT_THROW(decodePatternDef(missing), TALVENDecodingError);
    EXPECT_THROW(decodePatternDef(null), TALVENDecodingError);
    EXPECT_THROW(decodePatternDef(wrong), TALVENDecodingError);
  }
  nlohmann::json tooLarge = kComplete;
  // 1e40 fits a double but lies above the largest float, about 3.4e38; it must be refused instead
  // of turning into infinity.
  tooLarge["radius"] = 1e40;
  EXPECT_THROW(decodePatternDef(tooLarge), TALVENDecodingError);
  EXPECT_THROW(decodePatternDef(nlohmann::json::array()), TALVENDecodingError);
}

// beats keeps 64-bit precision, the other numbers 32-bit; exactly ten keys.
TEST(PatternDef, RoundTripKeepsEveryValue) {
  const TLVPatternDef def{"x", "circle", 1.0 / 3.0, 1.0f / 3.0f, 0.1f, 0, -2.5f, 1e-7f, 3.4e38f, -0.0f};
  const nlohmann::json encoded = encodePatternDef(def);
  EXPECT_EQ(encoded.size(), 10u);
  const TLVPatternDef back = decodePatternDef(nlohmann::json::parse(encoded.dump()));
  EXPECT_EQ(back, def);
  EXPECT_EQ(back.beats, 1.0 / 3.0);
  // 1.0f / 3.0f widened to a double would print as 0.3333333432674408; the search finds that
  // prefix.
  EXPECT_EQ(encoded.dump().find("0.333333343267"), std::string::npos) << "floats are written at their own precision";
}

TEST(ThemePatternRegistry, LastReleaseOnAnotherThreadTearsDownOnTheMainThread) {
  auto registry = TALVENThemePatternRegistry::create();
  registry->defs["verse"] = decodePatternDef(kComplete);
  QThread* destroyedOn = nullptr;
  // Connected without a receiver object, the lambda runs in whichever thread emits destroyed, so
  // currentThread names the thread of the teardown.
  QObject::connect(registry.get(), &QObject::destroyed, [&] { destroyedOn = QThread::currentThread(); });

  // The move leaves the worker with the last reference. The join comes before destroyedOn is read,
  // so the two threads never touch it at once.
  std::thread worker([held = std::move(registry)]() mutable { held.reset(); });
  worker.join();
  EXPECT_EQ(destroyedOn, nullptr) << "not torn down on the worker";
  // No event loop runs here, so the posted deletion has to be delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(destroyedOn, QCoreApplication::instance()->thread());

  auto local = TALVENThemePatternRegistry::create();
  bool gone = false;
  QObject::connect(local.get(), &QObject::destroyed, [&] { gone = true; });
  local.reset();
  EXPECT_TRUE(gone) << "released on the main thread, it goes at once";
}

}  // namespace pattern_def_test
