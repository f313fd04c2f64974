// The play tab's transport buttons and options under QtTest: what each
// control shows of the model (glyph, size, colour, help) and what clicks,
// keys and the crossfade menu do to it.
#include "app/theme_manager.h"
#include "app/lang.h"
#include "player/player_tab_fixture.h"
#include "player/player_transport_groups.h"
#include "support/screens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <QToolButton>

namespace player_transport_groups_test {

namespace {

// The colour of the glyph's most opaque pixel.
QColor glyphColour(const QToolButton* button) {
  // ARGB32 keeps each colour unmultiplied by its alpha, so a glyph drawn in translucent white
  // reads as full white with a low alpha, which is what white() builds for the comparison.
  const QImage image = button->icon().pixmap(button->iconSize()).toImage().convertToFormat(QImage::Format_ARGB32);
  // The start value is fully transparent and the comparison is strict, so the first of several
  // equally opaque pixels wins and an empty image gives transparent black. Antialiased edges lose
  // to the glyph's solid inside.
  QColor best(0, 0, 0, 0);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (const QColor c = image.pixelColor(x, y); c.alpha() > best.alpha()) best = c;
  return best;
}

// Allows 2 steps per channel for rounding in the rendering. Alpha counts too, because the white
// glyphs differ in nothing else: white(0.8) has alpha 204 and white(0.75) has 191, so they still
// compare as different.
bool sameColour(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2 &&
         std::abs(a.alpha() - b.alpha()) <= 2;
}

QColor white(double opacity) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity)); }

}  // namespace

class PlayerTransportGroupsTest : public PlayerTabTest {
 protected:
  void SetUp() override {
    PlayerTabTest::SetUp();
    // The ticker is stopped before the controls exist, so no timed update can change the model
    // between a step and its check.
    PlayerTabModel& model = makeModel();
    model.ticker().stop();
    auto* row = new QHBoxLayout(&host_);
    buttons_ = new PlayerTransportButtons(model, &host_);
    options_ = new PlayerOptionsGroup(model, &host_);
    row->addWidget(buttons_);
    row->addStretch(1);
    row->addWidget(options_);
    host_.setStyleSheet(QStringLiteral("background: #1c1c1e;"));
    host_.resize(560, 52);
    host_.show();
  }
  void TearDown() override {
    // Both groups hold on to the model, so they go before the base class tears down its fixture.
    // Deleting a child also takes it out of host_, which therefore does not delete it a second
    // time.
    delete buttons_;
    delete options_;
    PlayerTabTest::TearDown();
  }
  QWidget host_;
  PlayerTransportButtons* buttons_ = nullptr;
  PlayerOptionsGroup* options_ = nullptr;
};

TEST_F(PlayerTransportGroupsTest, EachControlShowsItsGlyphSizeColourAndHelp) {
  const QColor accent = themeColor(QStringLiteral("accent")), accent2 = themeColor(QStringLiteral("accent2"));
  struct Case {
    QToolButton* button;
    const char* glyph;
    int size;
    QColor colour;
    const char* help;
  };
  // The table describes an untouched model: repeat and shuffle are off and so drawn at 0.35, and
  // the sound is on. A null help means that the tooltip must be empty.
  const std::vector<Case> cases = {
      {buttons_->goToStartButton(), "backward.end.fill", 16, white(0.8), nullptr},
      {buttons_->previousButton(), "backward.fill", 16, white(0.8), nullptr},
      {buttons_->playButton(), "play.circle.fill", 34, accent, nullptr},
      {buttons_->stopButton(), "stop.fill", 13, white(0.75), "player_stop"},
      {buttons_->nextButton(), "forward.fill", 16, white(0.8), nullptr},
      {options_->repeatButton(), "repeat", 14, white(0.35), "player_repeat"},
      {options_->shuffleButton(), "shuffle", 14, white(0.35), "player_shuffle"},
      {options_->muteButton(), "speaker.wave.2.fill", 13, accent2, "player_mute"},
      {options_->spaceMonitorButton(), "globe", 15, accent, "space_monitor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.glyph);
    // The accessible name carries the glyph's name, which lets the tests tell icons apart without
    // comparing pictures.
    EXPECT_EQ(c.button->accessibleName(), c.glyph);
    EXPECT_EQ(c.button->iconSize(), QSize(c.size, c.size));
    EXPECT_TRUE(sameColour(glyphColour(c.button), c.colour)) << glyphColour(c.button).name(QColor::HexArgb).toStdString();
    EXPECT_EQ(c.button->toolTip(), c.help ? localized(QString::fromLatin1(c.help)) : QString());
  }
  EXPECT_EQ(buttons_->layout()->spacing(), 12);
  EXPECT_EQ(options_->layout()->spacing(), 10);
  EXPECT_EQ(options_->crossfadeMenu()->toolTip(), localized(QStringLiteral("player_crossfade")));
  EXPECT_EQ(options_->crossfadeMenu()->width(), 54);
  EXPECT_EQ(options_->volumeSlider()->width(), 80);
  EXPECT_EQ(options_->volumeSlider()->palette().color(QPalette::Highlight), accent2);
  EXPECT_EQ(options_->muteButton()->width(), 16);
  testenv::saveScreen(host_, QStringLiteral("player-transport-groups"));

  model_->setPlaying(true);
  EXPECT_EQ(buttons_->playButton()->accessibleName(), "pause.circle.fill");
}

// One model runs through the whole test, so the steps build on each other and their order matters.
TEST_F(PlayerTransportGroupsTest, ClicksKeysAndTheMenuChangeTheModelAndWhatItShows) {
  PlayerTabModel& model = *model_;
  const QColor accent2 = themeColor(QStringLiteral("accent2"));
  QToolButton* repeat = options_->repeatButton();
  struct Repeat {
    const char* mode;
    const char* glyph;
    QColor colour;
  };
  // Each click moves one mode on, from off to all to one and back to off. The expected values hold
  // only because the model starts at off.
  for (const Repeat& r : {Repeat{"all", "repeat", accent2}, Repeat{"one", "repeat.1", accent2},
                          Repeat{"off", "repeat", white(0.35)}}) {
    SCOPED_TRACE(r.mode);
    QTest::mouseClick(repeat, Qt::LeftButton);
    EXPECT_EQ(model.repeatMode(), r.mode);
    EXPECT_EQ(repeat->accessibleName(), r.glyph);
    EXPECT_TRUE(sameColour(glyphColour(repeat), r.colour));
  }
  QTest::mouseClick(options_->shuffleButton(), Qt::LeftButton);
  EXPECT_TRUE(model.shuffleOn());
  EXPECT_TRUE(sameColour(glyphColour(options_->shuffleButton()), accent2));
  model.setRepeatMode(QStringLiteral("one"));
  model.setShuffleOn(true);
  testenv::saveScreen(host_, QStringLiteral("player-transport-options-on"));

  // The crossfade menu: 4 s at first, the four lengths, a choice shows at once.
  EXPECT_EQ(options_->crossfadeLabel()->text(), "4s");
  QStringList items;
  for (const QAction* action : options_->crossfadeMenu()->menu()->actions()) items << action->text();
  EXPECT_EQ(items, (QStringList{"2 s", "3 s", "4 s", "5 s"}));
  options_->crossfadeMenu()->menu()->actions().front()->trigger();
  EXPECT_EQ(model.crossfadeSec(), 2);
  EXPECT_EQ(options_->crossfadeLabel()->text(), "2s");

  // Volume: the slider drives it; below 0.01 the muted glyph shows, muted or not.
  QSlider* slider = options_->volumeSlider();
  QToolButton* mute = options_->muteButton();
  slider->setFocus();
  QTest::keyClick(slider, Qt::Key_Home);
  EXPECT_EQ(model.volume(), 0.0);
  // Volume zero and muted are separate states that share the slashed glyph.
  EXPECT_FALSE(model.muted());
  EXPECT_EQ(mute->accessibleName(), "speaker.slash.fill");
  EXPECT_TRUE(sameColour(glyphColour(mute), white(0.4)));
  QTest::keyClick(slider, Qt::Key_End);
  EXPECT_EQ(model.volume(), 1.0);
  // A level below full is needed here: after unmuting, it shows that the earlier volume came back
  // and not simply the maximum.
  QTest::keyClick(slider, Qt::Key_PageDown);
  const double lowered = model.volume();
  EXPECT_LT(lowered, 1.0);
  QTest::mouseClick(mute, Qt::LeftButton);
  EXPECT_TRUE(model.muted());
  // Muting moves the slider to 0 while the model must keep its volume. If that move were written
  // back as a new volume, the unmute below could not restore the lowered value.
  EXPECT_EQ(slider->value(), 0);
  EXPECT_EQ(mute->accessibleName(), "speaker.slash.fill");
  QTest::mouseClick(mute, Qt::LeftButton);
  EXPECT_FALSE(model.muted());
  EXPECT_DOUBLE_EQ(model.volume(), lowered);
  EXPECT_EQ(mute->accessibleName(), "speaker.wave.2.fill");

  QTest::mouseClick(options_->spaceMonitorButton(), Qt::LeftButton);
  // Looks at the last recorded call only, as the earlier steps may have recorded others.
  EXPECT_EQ(calls_->taken(calls_->calls).back(), "openWindow spaceMonitor");
}

}  // namespace player_transport_groups_test
