// dj.json: what a file from elsewhere does to the six values, and how they are written.
#include "dj/dj_prefs.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <QFile>
#include <gtest/gtest.h>

namespace dj_prefs_test {

namespace {

// A copy of the six preference globals, so that one comparison covers them together. The speed is
// compared exactly, with no tolerance, so expected speeds have to be the very float the loader
// ends up with.
struct Values {
  std::string crate, bookmark, mode;
  bool guard, autoSlot;
  float speed;
  bool operator==(const Values&) const = default;
};

Values current() {
  return {djCrate.toStdString(), djCrateBookmark.toStdString(), djDetentMode.toStdString(), djLoadGuard, djAutoSlot,
          djDetentSpeed};
}

void set(const Values& v) {
  djCrate = QString::fromStdString(v.crate);
  djCrateBookmark = QString::fromStdString(v.bookmark);
  djDetentMode = QString::fromStdString(v.mode);
  djLoadGuard = v.guard;
  djAutoSlot = v.autoSlot;
  djDetentSpeed = v.speed;
}

// GoogleTest finds this by argument-dependent lookup and prints it when a comparison fails. The
// two flags stand side by side: "10" means the guard is on and the automatic slot off.
void PrintTo(const Values& v, std::ostream* os) {
  *os << v.crate << "|" << v.bookmark << "|" << v.mode << "|" << v.guard << v.autoSlot << "|" << v.speed;
}

const Values kDefaults{"library", "", "glide", true, true, 0.8f};
// Every value away from its default.
const Values kOwn{"/srv/crate", "L3Nydi9jcmF0ZQ==", "snap", false, false, 1.5f};

void writeDJFile(const char* text) {
  QFile file(djPrefsFileURL());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text);
}

// The filter goes to the shell inside single quotes, so it can't hold one itself. tr removes the
// newline jq ends with, which lets callers compare with an exact string.
std::string jq(const std::string& filter) {
  return testenv::commandOutput("jq -c '" + filter + "' '" + djPrefsFileURL().toStdString() + "' | tr -d '\\n'");
}

struct DJPrefsTest : ::testing::Test {
  void SetUp() override { QFile::remove(djPrefsFileURL()); }
  void TearDown() override {
    QFile::remove(djPrefsFileURL());
    set(kDefaults);
  }
};

}  // namespace

TEST_F(DJPrefsTest, WhatAFileDoesToTheValues) {
  // Each case starts from kOwn, so the expected values tell reset from kept. With a lone speed of
  // 2 the crate goes from "/srv/crate" to "library", while a missing or non-numeric speed stays at
  // 1.5 and does not return to 0.8.
  const struct {
    const char* name;
    const char* file;  // null: no file
    Values expected;
    bool complains;
  } cases[] = {
      {"no file keeps everything", nullptr, kOwn, false},
      {"a lone speed resets the rest", R"({"detent_speed": 2})", {"library", "", "glide", true, true, 2.0f}, false},
      {"a wrongly typed guard is its default", R"({"load_guard": "no", "auto_slot": false})",
       {"library", "", "glide", true, false, 1.5f}, true},
      {"a missing speed keeps the speed", R"({"crate": "/x", "detent_mode": "snap", "load_guard": false})",
       {"/x", "", "snap", false, true, 1.5f}, false},
      {"a speed outside the slider's range is brought into it", R"({"detent_speed": -3})",
       {"library", "", "glide", true, true, 0.1f}, false},
      {"a speed that is no number keeps the speed", R"({"detent_speed": "fast"})",
       {"library", "", "glide", true, true, 1.5f}, true},
      {"unknown keys are passed over", R"({"crate": "/y", "volume": 11})", {"/y", "", "glide", true, true, 1.5f}, true},
      {"broken JSON changes nothing", R"({"crate": "/z",)", kOwn, true},
      {"a list changes nothing", R"([{"crate": "/z"}])", kOwn, true},
      {"deep nesting changes nothing", nullptr, kOwn, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set(kOwn);
    // The case without a file would otherwise read the one the case before it wrote.
    QFile::remove(djPrefsFileURL());
    if (c.file) writeDJFile(c.file);
    // The deep case is null in the table and gets its text here: 300 opening and 300 closing
    // brackets, balanced, so the syntax is valid and only the content can be refused.
    if (std::string(c.name).starts_with("deep")) writeDJFile((std::string(300, '[') + std::string(300, ']')).c_str());
    LogCapture log;
    loadDJPrefs();
    EXPECT_EQ(current(), c.expected);
    bool complained = false;
    for (const std::string& line : log.lines()) complained = complained || line.find("DJ: dj.json") != std::string::npos;
    EXPECT_EQ(complained, c.complains);
  }
}

TEST_F(DJPrefsTest, TheFileHoldsTheSixKeysSortedAndIndented) {
  set(kOwn);
  saveDJPrefs();
  // keys_unsorted gives the keys in file order; jq's plain keys would sort them itself and hide a
  // wrong order.
  EXPECT_EQ(jq("keys_unsorted"), R"(["auto_slot","crate","crate_bm","detent_mode","detent_speed","load_guard"])");
  EXPECT_EQ(jq("[.auto_slot, .crate, .crate_bm, .detent_mode, .load_guard]"),
            R"([false,"/srv/crate","L3Nydi9jcmF0ZQ==","snap",false])");
  EXPECT_EQ(jq(".detent_speed"), "1.5");
  // jq parses the file and so can't show its layout; the indentation is checked on the raw bytes.
  QFile file(djPrefsFileURL());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains("\n  \"crate\": \"/srv/crate\""));
  // The float speed widened: 0.8 is written with the digits of the float.
  set(kDefaults);
  saveDJPrefs();
  EXPECT_EQ(jq(".detent_speed"), "0.800000011920929");
  // What was written reads back whole.
  set(kOwn);
  // The defaults are set between saving and loading, and each differs from kOwn, so a key that was
  // not written or not read back shows up as a difference.
  saveDJPrefs();
  set(kDefaults);
  loadDJPrefs();
  EXPECT_EQ(current(), kOwn);
}

}  // namespace dj_prefs_test
