/*
 * Shows the chip rows of a track as real widgets, clicks them and checks both the project and the
 * pixels that result. chip() finds a button by its object name; drawn() paints it over black, and
 * fillOf() and labelRange() sample that picture for the fill and the label. A click travels from
 * the button to the EditProject, and the row then redraws from the project's track, so the colours
 * show that the way back works too. The last test saves a picture of all the row states for people
 * to look at.
 */
#include "call_log.h"
#include "project/doppler_mode_switch.h"
#include "project/edit_project.h"
#include "project/mute_solo_buttons.h"
#include "recording_context.h"
#include "support/strings_bundle.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include "support/test_env.h"

namespace track_row_controls_test {
namespace {

using Calls = std::vector<std::string>;

// The expected call texts contain this id. The tests also rely on the defaults: enabled, no other
// flag set, and Doppler mode "off".
EditTrack plainTrack() {
  EditTrack t;
  t.id = "trk_a";
  t.type = "spatial_object";
  return t;
}

// Reports a missing chip but still returns null, as an ASSERT cannot be used in a function that
// returns a value. A caller that wants to stop there has to check the pointer itself.
QAbstractButton* chip(QWidget& row, const char* name) {
  auto* found = row.findChild<QAbstractButton*>(QLatin1String(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}

// The chip as drawn over black.
QImage drawn(QWidget* widget) {
  QImage image(widget->size(), QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, and translucent fills need a known ground: white at 8 %
  // over black gives about 20 in each channel.
  image.fill(Qt::black);
  widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);  // no window background
  return image;
}

// The fill at the chip's left edge, clear of the corners and of the label.
QColor fillOf(QWidget* widget) {
  const QImage image = drawn(widget);
  return image.pixelColor(3, image.height() / 2);
}

// The darkest and brightest grey level inside the label area.
std::pair<int, int> labelRange(QWidget* widget) {
  const QImage image = drawn(widget);
  // Starts at the opposite ends, so the first pixel sets both. For a chip of 26 × 22 the loops
  // cover 14 columns and 12 rows.
  int darkest = 255, brightest = 0;
  for (int y = 5; y < image.height() - 5; ++y)
    for (int x = 6; x < image.width() - 6; ++x) {
      const int level = qGray(image.pixel(x, y));
      darkest = std::min(darkest, level), brightest = std::max(brightest, level);
    }
  return {darkest, brightest};
}

// A colour over black, as 8-bit channels.
QColor overBlack(const QColor& c) {
  // Black adds nothing, so blending is just each channel times alpha. The result is opaque and can
  // be compared with a drawn pixel.
  return QColor::fromRgbF(c.redF() * c.alphaF(), c.greenF() * c.alphaF(), c.blueF() * c.alphaF());
}

// Two steps of tolerance per channel absorb the rounding of blending and of 8-bit colours.
void expectColour(const QColor& seen, const QColor& expected) {
  EXPECT_NEAR(seen.red(), expected.red(), 2) << seen.name().toStdString() << " vs " << expected.name().toStdString();
  EXPECT_NEAR(seen.green(), expected.green(), 2);
  EXPECT_NEAR(seen.blue(), expected.blue(), 2);
}

}  // namespace

// Every chip calls its operation for the track; the row then shows the new state.
TEST(TrackRowControls, MuteSoloChipsSwitchTheTrack) {
  struct Case {
    const char* chip;
    int width;
    // True once the click has taken effect; for the enabled chip that means the track is now off.
    std::function<bool(const EditTrack&)> flag;
    QColor lit;
    Calls calls;
    const char* tip;
  };
  // The ball chips only announce a project change, while mute and solo reach the engine and then
  // the mixer.
  const Case cases[] = {
      {"enabled", 34, [](const EditTrack& t) { return !t.enabled; }, QColor::fromRgbF(0.36f, 0.88f, 0.88f),
       {"mixer.setEnabled trk_a 0"}, "tip_enabled"},
      {"ballMuted", 26, [](const EditTrack& t) { return t.ballMuted; }, QColor::fromRgbF(0.55f, 0.45f, 1.0f),
       {"projectChanged"}, "tip_ball_hide"},
      {"ballSolo", 26, [](const EditTrack& t) { return t.ballSolo; }, QColor::fromRgbF(0.45f, 1.0f, 0.6f),
       {"projectChanged"}, "tip_ball_solo"},
      {"muted", 26, [](const EditTrack& t) { return t.muted; }, QColor::fromRgbF(0.95f, 0.25f, 0.25f),
       {"engine.setMuted trk_a 1", "mixer.setMuted trk_a 1"}, "tip_mute"},
      {"solo", 26, [](const EditTrack& t) { return t.solo; }, QColor::fromRgbF(1.0f, 0.82f, 0.2f),
       {"engine.setSolo trk_a 1", "mixer.setSolo trk_a 1"}, "tip_solo"},
  };
  // Set before any row is built, so that the tool tips come out in the language they are compared
  // with.
  testenv::BundleLanguage english(QStringLiteral("en"));
  const QMap<QString, QString> texts = testenv::readStringsBundle(QStringLiteral("en"));
  const QColor unlitFill = overBlack(QColor::fromRgbF(1, 1, 1, 0.08f));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chip);
    // A new project for each chip, so the flag set by one click is not there for the next.
    RecordedProject f({plainTrack()});
    MuteSoloButtons row(f.p(), "trk_a");
    row.show();
    QAbstractButton* button = chip(row, c.chip);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->size(), QSize(c.width, 22));
    EXPECT_EQ(button->toolTip(), texts.value(QLatin1String(c.tip)));
    // A key missing from the bundle reads as an empty text, so the comparison above could pass
    // with both sides empty.
    EXPECT_FALSE(button->toolTip().isEmpty());
    // The enabled chip starts lit (tracks start enabled), every other one dark.
    const bool enabledChip = std::string(c.chip) == "enabled";
    expectColour(fillOf(button), enabledChip ? c.lit : unlitFill);

    // Leaves only the calls of the click itself to compare.
    f.log.calls.clear();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(c.flag(f.at(0)));
    EXPECT_EQ(f.log.calls, c.calls);
    // The same widget is drawn again, so the row must have followed the change without being
    // rebuilt.
    expectColour(fillOf(button), enabledChip ? unlitFill : c.lit);
    const auto [darkest, brightest] = labelRange(button);
    if (enabledChip) {
      EXPECT_EQ(button->text(), "OFF");
      // The unlit fill is about 20, and 60 % of the remaining 235 on top gives 161. The margin of
      // 12 allows for smoothed glyph edges.
      EXPECT_NEAR(brightest, 20 + 0.6 * 235, 12);  // white 60 % text over the faint fill
    } else {
      EXPECT_LT(darkest, 25);  // black label on the lit fill
    }
  }
}

TEST(TrackRowControls, RowLayoutAndTheEnabledLabel) {
  RecordedProject f({plainTrack()});
  MuteSoloButtons row(f.p(), "trk_a");
  row.show();
  QAbstractButton* enabled = chip(row, "enabled");
  EXPECT_EQ(enabled->text(), "ON");
  const auto [darkest, brightest] = labelRange(enabled);
  EXPECT_LT(darkest, 25);

  // Header symbols 14 wide, everything 5 apart, in the order of the row.
  std::vector<QWidget*> items;
  // The children also include objects that are not widgets, such as a layout, which the cast
  // drops.
  for (QObject* child : row.children())
    if (auto* w = qobject_cast<QWidget*>(child)) items.push_back(w);
  // Five chips and three header symbols. The fixed indices below need exactly this number.
  ASSERT_EQ(items.size(), 8u);
  // Children come in the order they were created, so they are sorted by position to get the order
  // on screen.
  std::ranges::sort(items, {}, [](QWidget* w) { return w->x(); });
  // The symbols stand at 0, 2 and 5, which leaves groups of one, two and two chips.
  for (size_t i : {0u, 2u, 5u}) {
    EXPECT_EQ(items[i]->width(), 14);
    EXPECT_FALSE(qobject_cast<QLabel*>(items[i])->pixmap().isNull());
  }
  for (size_t i = 1; i < items.size(); ++i) EXPECT_EQ(items[i]->x() - (items[i - 1]->x() + items[i - 1]->width()), 5);
  EXPECT_EQ(items[1], enabled);

  // Both ball flags may be lit together; the row follows the project's list.
  f.p().toggleTrackBallMuted("trk_a");
  // Changed through the project and not by a click, so the row has to notice it by itself.
  f.p().toggleTrackBallSolo("trk_a");
  expectColour(fillOf(chip(row, "ballMuted")), QColor::fromRgbF(0.55f, 0.45f, 1.0f));
  expectColour(fillOf(chip(row, "ballSolo")), QColor::fromRgbF(0.45f, 1.0f, 0.6f));
}

TEST(TrackRowControls, DopplerChips) {
  RecordedProject f({plainTrack()});
  testenv::BundleLanguage english(QStringLiteral("en"));
  DopplerModeSwitch modes(f.p(), "trk_a", {"off", "real", "free"});
  modes.show();
  // Fainter than in the mute and solo row: 6 % white over black is about 15.
  const QColor unlit = overBlack(QColor::fromRgbF(1, 1, 1, 0.06f));
  // Takes the colour from the switch itself, so this proves which chip is lit but not the colour
  // value; for "off" the value is checked separately below.
  const auto lit = [&](const std::string& mode) { return overBlack(DopplerModeSwitch::modeColor(mode)); };
  // Checks all three chips each time, so a second lit chip fails as well. A name that matches no
  // mode expects all of them dark.
  const auto expectLit = [&](const std::string& shown) {
    for (const char* mode : {"off", "real", "free"}) {
      SCOPED_TRACE(std::string(mode) + " while " + shown);
      expectColour(fillOf(chip(modes, ("doppler_" + std::string(mode)).c_str())), mode == shown ? lit(mode) : unlit);
    }
  };

  // A new track is in mode "off": that chip is white 25 % with a white label
  // (black on that grey would read at 2.8:1 only).
  expectLit("off");
  QAbstractButton* off = chip(modes, "doppler_off");
  EXPECT_EQ(off->text(), "OFF");
  // 25 % of 255 is about 64.
  expectColour(fillOf(off), QColor(64, 64, 64));
  EXPECT_GT(labelRange(off).second, 230);
  EXPECT_EQ(chip(modes, "doppler_real")->x() - (off->x() + off->width()), 3);

  // Connected only now, so the count below covers just the four clicks.
  QSignalSpy announced(&f.p(), &EditProject::tracksChanged);
  // "free" comes twice in order to press a chip that is already lit.
  for (const char* mode : {"real", "free", "free", "off"}) {
    SCOPED_TRACE(mode);
    QTest::mouseClick(chip(modes, ("doppler_" + std::string(mode)).c_str()), Qt::LeftButton);
    EXPECT_EQ(f.at(0).dopplerMode, mode);
    // The player's table has to follow each click along with the track.
    EXPECT_EQ(f.p().context().player.trackDopplerModes->at("trk_a"), mode);
    expectLit(mode);
  }
  EXPECT_EQ(announced.count(), 4);  // pressing the lit chip sets the mode again
  EXPECT_TRUE(f.p().dirty());

  // Keeps the id, so the existing switch finds the replaced track again and redraws from it.
  EditTrack odd = plainTrack();
  odd.dopplerMode = "Real";  // case matters
  f.p().setTracks({odd});
  expectLit("none");
  // An empty mode is not treated as "off"; no chip lights up.
  odd.dopplerMode = "";
  f.p().setTracks({odd});
  expectLit("none");
}

// Every text the rows show has an English and a German wording.
TEST(TrackRowControls, TextsInBothBundles) {
  const QMap<QString, QString> en = testenv::readStringsBundle(QStringLiteral("en"));
  const QMap<QString, QString> de = testenv::readStringsBundle(QStringLiteral("de"));
  // Missing keys read as empty texts, so this catches both an absent entry and a blank one.
  for (const char* key : {"tip_enabled", "tip_ball_hide", "tip_ball_solo", "tip_mute", "tip_solo", "doppler_off",
                          "doppler_real", "doppler_free"}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(en.value(QLatin1String(key)).isEmpty());
    EXPECT_FALSE(de.value(QLatin1String(key)).isEmpty());
  }
}

// The rows as a user sees them: every chip off, every chip lit, each Doppler
// mode lit. Written to build/screens/track-row-controls.png.
TEST(TrackRowControls, ScreenOfTheRows) {
  testenv::BundleLanguage english(QStringLiteral("en"));
  EditTrack off = plainTrack();
  // Each row finds its track by id, so every track on the sheet needs a different one.
  off.id = "trk_off";
  // Tracks start enabled, so this chip must be switched off explicitly to show a row with every
  // chip dark.
  off.enabled = false;
  EditTrack lit = plainTrack();
  lit.id = "trk_lit";
  lit.ballMuted = lit.ballSolo = lit.muted = lit.solo = true;
  EditTracks tracks{off, lit};
  for (const char* mode : {"off", "real", "free"}) {
    EditTrack t = plainTrack();
    t.id = std::string("trk_") + mode;
    t.dopplerMode = mode;
    tracks.push_back(t);
  }
  RecordedProject f(tracks);
  // Declared after the project and so destroyed before it, which matters because the rows on it
  // were given a reference to that project.
  QWidget sheet;
  // Without this a child-style widget need not paint its palette's window colour; here it makes
  // the dark ground part of the picture.
  sheet.setAutoFillBackground(true);
  QPalette dark = sheet.palette();
  dark.setColor(QPalette::Window, QColor(24, 24, 30));
  sheet.setPalette(dark);
  auto* column = new QVBoxLayout(&sheet);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(8);
  // The layout hands each row to the sheet as its parent, and the sheet deletes them.
  column->addWidget(new MuteSoloButtons(f.p(), "trk_off"));
  column->addWidget(new MuteSoloButtons(f.p(), "trk_lit"));
  for (const char* mode : {"off", "real", "free"})
    column->addWidget(new DopplerModeSwitch(f.p(), std::string("trk_") + mode, {"off", "real", "free"}));
  sheet.resize(280, sheet.sizeHint().height());
  sheet.show();

  const QImage image = sheet.grab().toImage();
  // Five rows of chips 22 high need at least 110 pixels, even before margins and spacing.
  EXPECT_GE(image.height(), 5 * 22);
  // The environment variable, when set, replaces the default folder in the source tree.
  const QString screens = qEnvironmentVariableIsSet("TALVEN_SCREENS_DIR")
                              ? qEnvironmentVariable("TALVEN_SCREENS_DIR")
                              : QString::fromStdString(testenv::sourceFile("build/screens"));
  // Creates missing parent folders too; saving an image does not create them and would return
  // false.
  QDir().mkpath(screens);
  EXPECT_TRUE(image.save(screens + QStringLiteral("/track-row-controls.png")));
}

}  // namespace track_row_controls_test
