// The reactor panel over a real editing project, driven with real clicks: one
// pad per used source with its symbol, subtitle and number, the empty state,
// pads following the project, the value pad's latch at the amount read at the
// press, and the panel's pictures in both languages for scripts/screens.sh.
#include "core/localized_text.h"
#include "react/control_row.h"
#include "react/react_pad.h"
#include "reactor_fixture.h"
#include "support/screens.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSlider>
#include <QToolButton>

namespace reactor_space_test {

namespace {

using namespace reacttest;

std::optional<float> onBus(const std::string& key) {
  const TALVENReactSnapshot& values = TALVENTriggerBus::shared().snapshot();
  const auto it = values.find(key);
  return it == values.end() ? std::nullopt : std::optional(it->second);
}

}  // namespace

TEST(ReactorSpace, OnePadPerSourceNumberedOneToNine) {
  ReactorFixture f;
  EditTrack kick = listener("Kick", {"session.beat", "app.k1", "app.k2", "app.k3", "app.k4", "app.k5", "app.k6"});
  EditTrack pad = listener("Pad", {"beatA", "sensor.tilt", "gps.fence.venue", "bio.hr"});
  pad.triggers["beatA"].src = "session.beat";
  f.edit.setTracks({kick, pad});
  f.show();
  const std::vector<TALVENReactPad*> pads = f.view->pads();
  ASSERT_EQ(pads.size(), 10u);
  std::vector<std::string> keys;
  std::vector<int> numbers;
  for (const TALVENReactPad* p : pads) {
    keys.push_back(p->record().key);
    numbers.push_back(p->record().number);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"app.k1", "app.k2", "app.k3", "app.k4", "app.k5", "app.k6", "bio.hr",
                                            "gps.fence.venue", "sensor.tilt", "session.beat"}));
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0}));
  const TALVENReactPad::Record& beat = f.view->pad("session.beat")->record();
  EXPECT_EQ(beat.subtitle, QStringLiteral("beatA"));
  EXPECT_EQ(beat.icon, QStringLiteral("metronome"));
  EXPECT_TRUE(beat.isImpulse);
  EXPECT_EQ(f.view->pad("gps.fence.venue")->record().icon, QStringLiteral("mappin.and.ellipse"));
  EXPECT_EQ(f.view->pad("sensor.tilt")->toolTip(), talvenLocalized(QStringLiteral("react_pad_value")));
  EXPECT_EQ(f.view->pad("app.k1")->toolTip(), talvenLocalized(QStringLiteral("react_pad_impulse")));
  EXPECT_FALSE(f.view->emptyState()->isVisible());
  EXPECT_LE(f.view->findChild<QWidget*>(QStringLiteral("reactorPads"))->height(), TALVENReactorSpace::maxListHeight);
}

// Without a used source the panel shows its empty state above the controls
// editor; a reaction added in the project brings the pads at once.
TEST(ReactorSpace, TheEmptyStateGivesWayToPadsAsTheProjectChanges) {
  ReactorFixture f;
  f.edit.setTracks({listener("Off", {"app.custom"}, false)});
  f.show();
  EXPECT_TRUE(f.view->emptyState()->isVisible());
  EXPECT_FALSE(f.view->releaseAllButton()->isVisible());
  EXPECT_FALSE(f.view->amountSlider()->isVisible());
  EXPECT_TRUE(f.view->controlsEditor()->isVisible());
  EXPECT_TRUE(f.view->pads().empty());
  f.edit.setTracks({listener("On", {"app.custom"})});
  EXPECT_FALSE(f.view->emptyState()->isVisible());
  ASSERT_EQ(f.view->pads().size(), 1u);
  EXPECT_TRUE(f.view->pads()[0]->isVisible());
  EXPECT_EQ(f.view->amountText()->text(), QStringLiteral("0.90"));
}

// A value pad latches at the amount of the press; moving the amount later
// leaves the held value as it is.
TEST(ReactorSpace, AValuePadLatchesAtTheAmountOfThePress) {
  ReactorFixture f;
  f.edit.setTracks({listener("Tilt", {"sensor.tilt"})});
  f.show();
  TALVENReactPad* tilt = f.view->pad("sensor.tilt");
  ASSERT_TRUE(tilt);
  QTest::mouseClick(tilt, Qt::LeftButton);
  EXPECT_EQ(onBus("sensor.tilt"), 0.9f);
  EXPECT_TRUE(tilt->record().active);
  EXPECT_TRUE(f.view->releaseAllButton()->isEnabled());
  f.view->amountSlider()->setValue(250);
  EXPECT_EQ(f.view->amountText()->text(), QStringLiteral("0.25"));
  EXPECT_EQ(onBus("sensor.tilt"), 0.9f);
  QTest::mouseClick(tilt, Qt::LeftButton);
  EXPECT_EQ(onBus("sensor.tilt"), std::nullopt);
  EXPECT_FALSE(tilt->record().active);
  EXPECT_FALSE(f.view->releaseAllButton()->isEnabled());
  QTest::mouseClick(tilt, Qt::LeftButton);
  EXPECT_EQ(onBus("sensor.tilt"), 0.25f);
  // The panel going takes the held value with it.
  f.view.reset();
  EXPECT_EQ(onBus("sensor.tilt"), std::nullopt);
}

// reactor-pads.png: a held value pad and a pulsing impulse pad;
// reactor-empty.png; controls-editor-open.png: an open control with a kind
// that misfits and the findings; each with its -de twin.
TEST(ReactScreens, TheReactorWithPadsEmptyAndTheControlsEditorOpen) {
  for (const auto& [language, suffix] : {std::pair{"en", ""}, std::pair{"de", "-de"}}) {
    {
      ReactorFixture f(language);
      EditTrack kick = listener("Kick", {"session.beat", "app.drop"});
      EditTrack pad = listener("Pad", {"beatA", "sensor.tilt"});
      pad.triggers["beatA"].src = "session.beat";
      pad.defaultTrigger = "bio.hr";
      f.edit.setTracks({kick, pad, listener("Lead", {"env.light", "gps.fence.venue"})});
      TlvControl drop;
      drop.id = "app.drop";
      drop.label = "Drop";
      f.edit.setControls({drop});
      f.show();
      QTest::mouseClick(f.view->pad("sensor.tilt"), Qt::LeftButton);
      QTest::mouseClick(f.view->pad("app.drop"), Qt::LeftButton);
      testenv::saveScreen(*f.view, QStringLiteral("reactor-pads") + QString::fromLatin1(suffix));
    }
    {
      ReactorFixture f(language);
      f.show();
      testenv::saveScreen(*f.view, QStringLiteral("reactor-empty") + QString::fromLatin1(suffix));
    }
    ReactorFixture f(language);
    f.edit.setTracks({listener("Kick", {"app.custom", "app.drop"}), listener("Pad", {"sensor.tilt"})});
    TlvControl custom;
    custom.id = "app.custom";
    custom.label = "";
    custom.kind = "slider";
    custom.i18n = {{"de", "Los"}};
    TlvControl tilt;
    tilt.id = "sensor.tilt";
    tilt.label = "Tilt";
    tilt.kind = "slider";
    f.edit.setControls({custom, tilt});
    f.show();
    QTest::mouseClick(f.controls().rows()[0]->header(), Qt::LeftButton);
    QTest::mouseClick(f.controls().rows()[0]->inlineEditor()->translationsToggle(), Qt::LeftButton);
    f.view->resize(320, 1100);
    testenv::saveScreen(*f.view, QStringLiteral("controls-editor-open") + QString::fromLatin1(suffix));
  }
}

}  // namespace reactor_space_test
