// The checks of the user controls against the keys the reactive objects use:
// each finding per control in the checks' order, then the "app." keys without
// a control; texts from the language of the moment.
#include "core/localized_text.h"
#include "react/control_checks.h"
#include "support/strings_bundle.h"

#include <gtest/gtest.h>

namespace control_checks_test {

namespace {

TlvControl control(const std::string& id, const std::string& kind = "button") {
  TlvControl c;
  c.id = id;
  c.label = id;
  c.kind = kind;
  return c;
}

EditTrack listening(std::vector<std::string> keys, bool reactive = true) {
  EditTrack t;
  t.name = "Obj";
  t.type = "spatial_object";
  t.reactive = reactive;
  for (const std::string& k : keys) t.actions[k] = {};
  return t;
}

// The findings as "id: key of the text".
std::vector<std::string> findings(const std::vector<TlvControl>& controls, const std::vector<EditTrack>& tracks) {
  std::vector<std::string> out;
  for (const TlvControlWarning& w : controlWarnings(controls, tracks)) out.push_back(w.id + ": " + w.text.toStdString());
  return out;
}

}  // namespace

TEST(ControlChecks, EachCheckOfAControlInOrderThenTheOrphans) {
  TlvControl window = control("app.a");
  window.from = 5;
  window.to = 3;
  TlvControl open = control("app.b");
  open.from = 5;  // no end
  TlvControl instant = control("app.c");
  instant.from = 3;
  instant.to = 3;
  TlvControl negative = control("app.d");
  negative.from = 5;
  negative.to = -1;  // no end either
  const std::vector<EditTrack> tracks{listening({"app.a", "app.b", "app.c", "app.d", "sensor.tilt", "app.zz", "app.m"})};
  struct Case {
    const char* what;
    std::vector<TlvControl> controls;
    std::vector<std::string> expected;
  };
  TlvControl unnamed = control("app.a");
  unnamed.label.clear();
  const Case cases[] = {
      {"windows", {window, open, instant, negative}, {"app.a: ctrl_warn_window", "app.m: ctrl_warn_orphan", "app.zz: ctrl_warn_orphan"}},
      {"kinds",
       {control("app.a", "slider"), control("app.b", "toggle"), control("app.c", "pad"), control("sensor.tilt", "button"),
        control("app.d", "button")},
       {"app.a: ctrl_warn_kind", "app.b: ctrl_warn_kind", "sensor.tilt: ctrl_warn_kind", "app.m: ctrl_warn_orphan",
        "app.zz: ctrl_warn_orphan"}},
      {"three of one id", {control("app.a"), control("app.a"), control("app.a")},
       {"app.a: ctrl_warn_dupe", "app.a: ctrl_warn_dupe", "app.b: ctrl_warn_orphan", "app.c: ctrl_warn_orphan",
        "app.d: ctrl_warn_orphan", "app.m: ctrl_warn_orphan", "app.zz: ctrl_warn_orphan"}},
      {"all at once, in the checks' order", {unnamed, control("app.a", "slider")},
       {"app.a: ctrl_warn_nolabel", "app.a: ctrl_warn_kind", "app.a: ctrl_warn_dupe", "app.b: ctrl_warn_orphan",
        "app.c: ctrl_warn_orphan", "app.d: ctrl_warn_orphan", "app.m: ctrl_warn_orphan", "app.zz: ctrl_warn_orphan"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(findings(c.controls, tracks), c.expected);
  }
}

// A key used only while the object's reactions are off is used by nobody: its
// control is deaf, and without a control nothing is missing.
TEST(ControlChecks, OnlyReactiveObjectsUseKeys) {
  const std::vector<EditTrack> off{listening({"app.custom"}, false)};
  EXPECT_EQ(findings({control("app.custom")}, off), std::vector<std::string>{"app.custom: ctrl_warn_deaf"});
  EXPECT_TRUE(findings({}, off).empty());
}

// A sequence stored under another key reaches the control's id through its
// definition; a used key of another family without a control is no finding.
TEST(ControlChecks, ASourceReachedThroughADefinitionCountsAndOnlyAppKeysAreOrphans) {
  EditTrack t = listening({"myShake", "sensor.shake"});
  t.triggers["myShake"].src = "app.shake";
  t.react.push_back({.src = "app.rule"});
  t.defaultTrigger = "app.default";
  EXPECT_EQ(findings({control("app.shake")}, {t}),
            (std::vector<std::string>{"app.default: ctrl_warn_orphan", "app.rule: ctrl_warn_orphan"}));
  // The stored entry's name itself is not used.
  EXPECT_EQ(findings({control("myShake")}, {t})[0], "myShake: ctrl_warn_deaf");
}

// The texts are the language's at the time of the check.
TEST(ControlChecks, TextsComeFromTheLanguageOfTheMoment) {
  const testenv::BundleLanguage german(QStringLiteral("de"));
  const std::vector<TlvControlWarning> found = controlWarnings({control("app.x")}, {});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].text, talvenLocalized(QStringLiteral("ctrl_warn_deaf")));
  EXPECT_NE(found[0].text, QStringLiteral("ctrl_warn_deaf"));
}

TEST(ControlChecks, KindIcons) {
  const std::pair<const char*, const char*> cases[] = {{"toggle", "switch.2"},
                                                       {"pad", "hand.point.up.left"},
                                                       {"slider", "slider.horizontal.3"},
                                                       {"button", "button.programmable"},
                                                       {"other", "button.programmable"}};
  for (const auto& [kind, icon] : cases) EXPECT_EQ(kindIcon(kind), icon) << kind;
}

}  // namespace control_checks_test
