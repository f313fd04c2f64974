/*
 * Drives the inspector's rows through their own widgets and checks what the edits leave in the
 * project. A test sets up a track, hands it to an InspectorFixture, opens track "a", then types,
 * picks or clicks and reads the stored track back through f.project. Side effects are checked
 * beside the stored value: mixer calls in the project's call log, position pushes in f.pushes and
 * scene syncs in f.sceneSyncs. Opening must come before a control is looked up, and a log is
 * cleared just before the edit whose calls are counted.
 */
#include "app/editable_slider_row.h"
#include "app/iso_number_field.h"
#include "app/theme_manager.h"
#include "app/value_field.h"
#include "inspector/inspector_rows.h"
#include "inspector/level_bar.h"
#include "inspector/level_rules.h"
#include "inspector_fixture.h"
#include "pick.h"
#include "project/timecode.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace section_rows_test {
namespace {

// Picks the matching entries in call order. Searching backwards from position 0 can only match at
// the very start, so an entry that merely contains the text further on is left out.
std::vector<std::string> mixerFades(const CallLog& log) {
  std::vector<std::string> calls;
  for (const std::string& call : log.calls)
    if (call.rfind("mixer.setFades", 0) == 0) calls.push_back(call);
  return calls;
}

}  // namespace

// A negative length is stored as 0, while 12.5 is stored whole although the track lasts only 4:
// the duration does not cap a fade.
TEST(InspectorObjectRows, FadesAreStoredAndPushed) {
  struct Case {
    const char* field;
    const char* typed;
    // A pointer to member lets one loop body check either fade.
    double EditTrack::*stored;
    double value;
  };
  const Case cases[] = {{"fadeIn", "-2", &EditTrack::fadeIn, 0}, {"fadeOut", "12.5", &EditTrack::fadeOut, 12.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EditTrack t = makeTrack("a", "one", "stage");
    // Both fades start at 1, so neither expected value, 0 or 12.5, can already be there before the
    // commit.
    t.fadeIn = 1, t.fadeOut = 1, t.duration = 4;
    InspectorFixture f({t});
    f.open("a");
    f.project.log.calls.clear();
    typeInto(f.find<IsoNumberField>(c.field)->field(), QLatin1String(c.typed));
    EXPECT_EQ(f.project.at(0).*c.stored, c.value);
    EXPECT_EQ(mixerFades(f.project.log).size(), 1u);
    EXPECT_TRUE(f.project.p().dirty());
  }
}

// The mixer call carries both lengths and both curves although only one curve changed, so the
// other three values have to reach it as they were.
TEST(InspectorObjectRows, CurveChoiceWritesOneFieldAndPushesAll) {
  EditTrack t = makeTrack("a", "one", "stage");
  t.fadeIn = 0.5, t.fadeOut = 2;
  InspectorFixture f({t});
  f.open("a");
  f.project.log.calls.clear();
  pick(f.find<QComboBox>("fadeOutCurve"), QStringLiteral("S-Curve"));
  const EditTrack& after = f.project.at(0);
  EXPECT_EQ(after.fadeOutCurve, "scurve");
  EXPECT_EQ(after.fadeInCurve, "linear");
  EXPECT_EQ(after.fadeIn, 0.5);
  EXPECT_EQ(after.fadeOut, 2);
  EXPECT_EQ(mixerFades(f.project.log), std::vector<std::string>{"mixer.setFades a 0.5 2 linear scurve"});
}

TEST(InspectorObjectRows, PropertiesStoreWhatTheControlGives) {
  EditTrack t = makeTrack("a", "one", "stage");
  t.group = "imported";  // outside the list: kept, no entry shown
  InspectorFixture f({t});
  f.open("a");
  // An index of -1 is Qt's "nothing selected": a group the list lacks must not be shown as some
  // other entry.
  EXPECT_EQ(f.find<QComboBox>("category")->currentIndex(), -1);
  pick(f.find<QComboBox>("priority"), QStringLiteral("Lead"));
  EXPECT_EQ(f.project.at(0).genreRole, "lead");
  // Writing the priority must not write the category picker's empty selection back over the
  // unlisted group.
  EXPECT_EQ(f.project.at(0).group, "imported");
  // The tracks are replaced while the inspector is open. The picker has to follow from the
  // project's change alone, as open is not called again.
  f.project.p().setTracks({makeTrack("a", "one", "stage")});
  EXPECT_EQ(f.find<QComboBox>("category")->currentText(), "—");
  pick(f.find<QComboBox>("category"), QStringLiteral("atmo"));
  EXPECT_EQ(f.project.at(0).group, "atmo");
  // The dash entry stands for no group and is stored as empty text, not as the dash.
  pick(f.find<QComboBox>("category"), QStringLiteral("—"));
  EXPECT_EQ(f.project.at(0).group, "");
  // Comparing the whole track with this copy shows that the checkbox changes locked and nothing
  // else.
  const EditTrack beforeFlags = f.project.at(0);
  QTest::mouseClick(f.find<QCheckBox>("locked"), Qt::LeftButton);
  EditTrack expected = beforeFlags;
  expected.locked = true;
  EXPECT_EQ(f.project.at(0), expected);
  auto* emoji = f.find<QLineEdit>("emoji");
  EXPECT_EQ(emoji->width(), 50);
  EXPECT_EQ(emoji->placeholderText(), "🔔");
  emoji->setFocus();
  int writes = 0;
  // Counts one change per typed character: three keys give three writes, with no Return key or
  // loss of focus needed.
  QObject::connect(&f.project.p(), &EditProject::tracksChanged, [&] { ++writes; });
  QTest::keyClicks(emoji, "ab!");
  EXPECT_EQ(writes, 3);
  EXPECT_EQ(f.project.at(0).emoji, "ab!");
}

// Only x is typed. The stored y and z become 2 and 3, the values the inspector took when it
// opened, and not the 6 and 7 the project holds by then.
TEST(InspectorPositionRows, CommitTakesTheOtherAxesFromTheCopy) {
  EditTrack t = makeTrack("a", "one", "spatial_object");
  t.x = 1, t.y = 2, t.z = 3;
  InspectorFixture f({t});
  f.open("a");
  // The project moves on without the inspector seeing it (as between a write and a refresh).
  f.project.p().blockSignals(true);
  f.project.p().setTrackPosition("a", 5, 6, 7);
  f.project.p().blockSignals(false);
  typeInto(f.find<IsoNumberField>("posX")->field(), QStringLiteral("-4"));
  EXPECT_EQ(f.project.at(0).x, -4);
  EXPECT_EQ(f.project.at(0).y, 2);
  EXPECT_EQ(f.project.at(0).z, 3);
  // Exactly one push, from the typed commit; the direct position write above adds none.
  EXPECT_EQ(f.pushes, std::vector<std::string>{"a"});
  pick(f.find<QComboBox>("interpolation"), QStringLiteral("step"));
  EXPECT_EQ(f.project.at(0).interpolation, "step");
  // Choosing an interpolation stores the mode alone and creates no keyframe.
  EXPECT_TRUE(f.project.at(0).laneX.empty());
}

// The playhead at 12.34 gives a key at 12.3, so the time is rounded to a tenth. The old key at
// 12.27 lies 0.03 from it and is replaced; the one at 12.2 lies a whole tenth away and stays. The
// lane therefore still holds two keys, the new one with the track's x of 1.
TEST(InspectorPositionRows, KeyframeAtThePlayhead) {
  EditTrack t = makeTrack("a", "one", "spatial_object");
  t.x = 1;
  t.laneX = {Breakpoint{.time = 12.2, .value = 9}, Breakpoint{.time = 12.27, .value = 9}};
  t.laneY = t.laneX, t.laneZ = t.laneX;
  InspectorFixture f({t});
  f.project.p().setMarkerTime(12.34);
  f.open("a");
  QTest::mouseClick(f.find<QPushButton>("setKeyframe"), Qt::LeftButton);
  const Lane& lane = f.project.at(0).laneX;
  ASSERT_EQ(lane.size(), 2u);
  EXPECT_DOUBLE_EQ(lane[0].time, 12.2);
  EXPECT_EQ(lane[0].value, 9);
  EXPECT_DOUBLE_EQ(lane[1].time, 12.3);
  EXPECT_EQ(lane[1].value, 1);
  EXPECT_TRUE(f.pushes.empty());
  // The tooltip is the playhead as timecode, with the project's start offset.
  const double offset = timecodeStartOffset;
  // The offset is shared state: it is zeroed so the text depends on the marker alone, and put back
  // at the end for the tests that follow.
  timecodeStartOffset = 0;
  f.project.p().setMarkerTime(3725.5);
  f.project.p().setFps(25);
  f.open("a");
  // 3725.5 s is 1 h 2 min 5.5 s. Half a second at 25 fps is 12.5 frames, shown as the whole frame
  // 12.
  EXPECT_EQ(f.find<QPushButton>("setKeyframe")->toolTip(), "01:02:05.500  12F");
  timecodeStartOffset = offset;
}

// Pressing the dot on "free" gives "off", and the next press gives "real": the earlier "free" is
// not remembered.
TEST(InspectorPhysics, DotModesAndReset) {
  EditTrack t = makeTrack("a", "one", "spatial_object");
  t.dopplerMode = "free";
  InspectorFixture f({t});
  f.open("a");
  // This pointer and the slider's are fetched once and used to the end, so an edit has to update
  // the section in place rather than build new widgets.
  InspectorSection* physics = f.section("physics");
  EXPECT_TRUE(physics->dotLit());
  EXPECT_EQ(physics->dotButton()->toolTip(), "On: click to switch off");
  auto* intensity = f.find<EditableSliderRow>("dopplerIntensity");
  // The dot is lit in "free" as well, yet the intensity slider shows only in "real".
  EXPECT_FALSE(intensity->isVisible());
  const std::pair<const char*, bool> presses[] = {{"off", false}, {"real", true}};
  for (const auto& [mode, lit] : presses) {
    SCOPED_TRACE(mode);
    QTest::mouseClick(physics->dotButton(), Qt::LeftButton);
    EXPECT_EQ(f.project.at(0).dopplerMode, mode);
    EXPECT_EQ(physics->dotLit(), lit);
    EXPECT_EQ(intensity->isVisible(), lit);
  }
  EXPECT_EQ(physics->dotButton()->toolTip(), "On: click to switch off");
  // 7 is above the range and is stored as its upper end, 4.
  typeInto(intensity->field(), QStringLiteral("7"));
  EXPECT_EQ(f.project.at(0).dopplerIntensity, 4.0f);
  f.project.p().setTrackDopplerIntensity("a", 3.2f);
  QTest::mouseClick(physics->resetButton(), Qt::LeftButton);
  EXPECT_EQ(f.project.at(0).dopplerMode, "off");
  EXPECT_EQ(f.project.at(0).dopplerIntensity, 1.0f);
  EXPECT_FALSE(intensity->isVisible());
  EXPECT_EQ(physics->dotButton()->toolTip(), "Off: click to switch on");
  // The mode and intensity edits, the reset included, ask for neither a scene sync nor a position
  // push.
  EXPECT_EQ(f.sceneSyncs, 0);
  EXPECT_TRUE(f.pushes.empty());
}

// Checks the level's colour role first as a plain function, with values on both sides of each
// change of role, then as pixels of the painted bar.
TEST(InspectorLevel, MeterColoursFollowTheLevel) {
  const std::pair<float, const char*> cases[] = {{0, "ok"}, {0.6f, "ok"}, {0.7f, "accent2"}, {0.9f, "accent2"},
                                                 {0.95f, "warn"}, {1.3f, "warn"}};
  for (const auto& [level, role] : cases) EXPECT_STREQ(levelColorRole(level), role) << level;
  InspectorFixture f({makeTrack("a", "one", "stage")});
  f.open("a");
  auto* bar = f.find<LevelBar>("levelBar");
  for (const auto& [level, role] : {std::pair{0.7f, "accent2"}, {0.95f, "warn"}, {1.3f, "warn"}}) {
    SCOPED_TRACE(level);
    f.level = level;
    // The bar takes up a new level while events run, not at once. The exact comparison works only
    // because it ends on precisely the value given.
    ASSERT_TRUE(testenv::processEventsUntil([&] { return bar->shownLevel() == level; }, 5000));
    QImage image(bar->size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    bar->render(&image);
    const QColor expected = themeColor(QLatin1String(role));
    // Samples five pixels inside the filled end. On a bar 200 pixels wide, level 0.7 gives pixel
    // 135 and 1.3 gives 195; without the cap at 1 the latter would fall outside the image.
    const int filledUpTo = int(bar->width() * std::min(level, 1.0f)) - 5;
    const QColor inside = image.pixelColor(filledUpTo, bar->height() / 2);
    EXPECT_NEAR(inside.red(), expected.red(), 3);
    EXPECT_NEAR(inside.green(), expected.green(), 3);
    EXPECT_NEAR(inside.blue(), expected.blue(), 3);
  }
}

TEST(InspectorLevel, FocusVolumeAndReset) {
  EditTrack t = makeTrack("a", "one", "stage");
  InspectorFixture f({t});
  f.project.p().setDbapFocus(2.5f);
  f.open("a");
  auto* focus = f.find<EditableSliderRow>("focus");
  // The track has no focus of its own yet, so the field shows the project's 2.5.
  EXPECT_EQ(focus->field()->text(), "2.50");
  // 2.505 is so close to the project's 2.5 that 0 is stored, which keeps the track following the
  // project; 3 differs clearly and is stored as typed.
  const std::pair<const char*, float> typed[] = {{"2.505", 0.0f}, {"3", 3.0f}};
  for (const auto& [text, stored] : typed) {
    typeInto(focus->field(), QLatin1String(text));
    EXPECT_EQ(f.project.at(0).focus, stored) << text;
  }
  // With its own focus of 3 the track no longer follows the project, so the field must not move to
  // 2.
  f.project.p().setDbapFocus(2.0f);
  EXPECT_EQ(focus->field()->text(), "3.00");
  typeInto(f.find<EditableSliderRow>("volume")->field(), QStringLiteral("1.7"));
  EXPECT_EQ(f.project.at(0).volume, 1.0f);
  // The one push comes from the volume, which is held at 1; the two focus edits pushed nothing.
  EXPECT_EQ(f.pushes.size(), 1u);
  // Moves both values off what the reset gives, so that the reset has something to change.
  f.project.p().setTrackVolume("a", 0.4f);
  f.project.p().setTrackSpread("a", 0.8f);
  f.pushes.clear();
  // The reset restores volume and spread with a single push and leaves the track's own focus
  // alone.
  QTest::mouseClick(f.section("level")->resetButton(), Qt::LeftButton);
  EXPECT_EQ(f.project.at(0).volume, 1.0f);
  EXPECT_EQ(f.project.at(0).spread, 0.0f);
  EXPECT_EQ(f.project.at(0).focus, 3.0f);
  EXPECT_EQ(f.pushes, std::vector<std::string>{"a"});
}

// Going back to stereo lifts a spread of 0 to 0.7 but leaves 0.4 as it is, although that is below
// 0.7: only a narrower spread is raised.
TEST(InspectorChannel, StereoRaisesANarrowSpread) {
  struct Case {
    float spread;
    float after;
  };
  for (const Case& c : {Case{0, 0.7f}, Case{0.4f, 0.4f}}) {
    SCOPED_TRACE(c.spread);
    EditTrack t = makeTrack("a", "one", "stage", 2);
    t.spread = c.spread;
    InspectorFixture f({t});
    f.open("a");
    auto* mode = f.find<InspectorSegments>("channelMode");
    QTest::mouseClick(mode->segment(QStringLiteral("mono")), Qt::LeftButton);
    EXPECT_TRUE(f.project.at(0).foldMono);
    QTest::mouseClick(mode->segment(QStringLiteral("stereo")), Qt::LeftButton);
    EXPECT_FALSE(f.project.at(0).foldMono);
    EXPECT_FLOAT_EQ(f.project.at(0).spread, c.after);
    QTest::mouseClick(f.section("channel")->resetButton(), Qt::LeftButton);
    EXPECT_FALSE(f.project.at(0).foldMono);
  }
}

}  // namespace section_rows_test
