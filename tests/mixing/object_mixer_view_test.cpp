// The per-object desk over a project fixture, driven by clicks: its strips,
// meters, fader and switches, the selection both ways, and the info line with
// its five-second hide on a fake timer.
#include "mixing/object_mixer_view.h"

#include "app/fader_vertical.h"
#include "app/iso_slider.h"
#include "mixer/mixer_fixture.h"
#include "mixing/object_mixer_info.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "project/row_chip.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QTest>

#include <functional>
#include <memory>

namespace object_mixer_view_test {
namespace {

// Fields not named here keep their defaults, which tests rely on: the summary lines expect a
// volume of 0.80 without setting it.
EditTrack track(const std::string& id, int64_t number, const std::string& name, const std::string& type = "spatial_object") {
  EditTrack t;
  t.id = id;
  t.number = number;
  t.name = name;
  t.type = type;
  return t;
}

// Delayed calls the test runs when it says time has passed.
struct FakeTimer {
  struct Call {
    // The moment on the fake clock, not the delay: a call of 5000 ms made at 3000 is due at 8000.
    int64_t due;
    std::function<void()> call;
  };
  int64_t now = 0;
  std::vector<Call> calls;
  // The returned function keeps a pointer to this timer, so the timer must outlive the view that
  // holds it. The fixture declares it before the view for that.
  ObjectMixerView::DelayedCall later() {
    return [this](int delayMs, std::function<void()> call) { calls.push_back({now + delayMs, std::move(call)}); };
  }
  void advance(int64_t ms) {
    now += ms;
    // Goes by index, because a call that runs may add another one and so move the vector's
    // storage. Due calls run in the order they were added, and each entry is emptied before it
    // runs, so it runs once only.
    for (size_t i = 0; i < calls.size(); ++i)
      if (calls[i].due <= now && calls[i].call) std::exchange(calls[i].call, {})();
  }
};

// The order of the members matters: the project is built from the context and the view from the
// project, so they are destroyed in the reverse order.
struct ObjectMixerFixture : ::testing::Test {
  EditProjectContext context = makeDetachedEditContext();
  TALVENVoiceMixer mixer;
  FakeTimer timer;
  std::vector<std::string> selections;
  std::unique_ptr<EditProject> edit;
  std::unique_ptr<ObjectMixerView> view;

  void SetUp() override {
    // These three hooks carry the project's switches into a real mixer, so a click can be judged
    // by what the mixer would play. The fader is judged by the project's tracks instead.
    context.mixer.setMuted.fill([this](const std::string& k, bool on) { mixer.setMuted(k, on); });
    context.mixer.setSolo.fill([this](const std::string& k, bool on) { mixer.setSolo(k, on); });
    context.mixer.setEnabled.fill([this](const std::string& k, bool on) { mixer.setEnabled(k, on); });
    context.callbacks.selectionChanged.fill([this](const std::string& id) { selections.push_back(id); });
    edit = std::make_unique<EditProject>(context);
  }
  void open() {
    // The meters ask the mixer by key, and the delayed hide goes to the fake timer, so no test
    // waits five real seconds.
    view = std::make_unique<ObjectMixerView>(*edit, [this](const std::string& k) { return mixer.level(k); }, nullptr,
                                             timer.later());
    view->resize(480, 420);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  }
  ObjectMixerStrip* strip(size_t i) const { return view->strips().at(i); }
  // Clicks the strip itself at half its width, 4 pixels below its top edge, and not one of its
  // controls.
  void tap(size_t i) const { QTest::mouseClick(strip(i), Qt::LeftButton, {}, {strip(i)->width() / 2, 4}); }
};

}  // namespace

TEST_F(ObjectMixerFixture, EmptyProjectShowsHeadingAndTextOnly) {
  open();
  EXPECT_TRUE(view->emptyText()->isVisible());
  EXPECT_EQ(view->emptyText()->text(), QStringLiteral("No tracks in the project."));
  EXPECT_TRUE(view->strips().empty());
  // Without tracks there is no scale at all, while the scroll area exists and is only hidden.
  EXPECT_EQ(view->scale(), nullptr);
  EXPECT_FALSE(view->findChild<QScrollArea*>()->isVisible());
}

TEST_F(ObjectMixerFixture, BadgesAndMetersPerTrack) {
  EditTrack stereo = track("s", 1, "Pad");
  stereo.sourceChannels = 2;
  EditTrack folded = track("f", 2, "Keys");
  folded.sourceChannels = 2;
  folded.foldMono = true;
  edit->setTracks({stereo, folded, track("st", 0, "Room", "stage")});
  open();
  // A stereo track has a second meter under its id with "#R" added; folded to mono it keeps the
  // plain id alone. A stage track shows "St" in place of its number.
  const struct {
    const char* badge;
    std::vector<std::string> keys;
  } strips[] = {{"1", {"s", "s#R"}}, {"2", {"f"}}, {"St", {"st"}}};
  // Stops here on a wrong count, since strip(i) would throw on an index past the end.
  ASSERT_EQ(view->strips().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(strip(i)->badge()->text(), QString::fromLatin1(strips[i].badge));
    EXPECT_EQ(strip(i)->meterKeys(), strips[i].keys);
    EXPECT_EQ(strip(i)->meters().size(), strips[i].keys.size());
  }
  EXPECT_NE(view->scale(), nullptr);
}

// The project's setters change a shown strip in place: its meters follow the
// fold to mono, its badge the type and its name the track's, and the strip
// beside it stays the one it was.
TEST_F(ObjectMixerFixture, AStripFollowsItsTracksFoldTypeAndName) {
  EditTrack stereo = track("s", 1, "Pad");
  stereo.sourceChannels = 2;
  edit->setTracks({stereo, track("o", 2, "Lead")});
  open();
  // Kept to compare addresses: a row that was rebuilt as a whole would normally put another strip
  // here.
  ObjectMixerStrip* neighbour = strip(1);
  // The cases build on each other: the stage case comes after the unfolding and so still has both
  // meters.
  const struct {
    const char* name;
    std::function<void()> change;
    const char* badge;
    std::vector<std::string> keys;
  } cases[] = {
      {"folded", [&] { edit->setTrackFoldMono("s", true); }, "1", {"s"}},
      {"unfolded", [&] { edit->setTrackFoldMono("s", false); }, "1", {"s", "s#R"}},
      {"stage", [&] { edit->setTrackType("s", "stage"); }, "St", {"s", "s#R"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    EXPECT_EQ(strip(0)->badge()->text(), QString::fromLatin1(c.badge));
    EXPECT_EQ(strip(0)->meterKeys(), c.keys);
    EXPECT_EQ(strip(0)->meters().size(), c.keys.size());
    EXPECT_EQ(strip(1), neighbour);
  }
  edit->renameTrack("s", "Strings");
  EXPECT_EQ(strip(0)->face().name, QStringLiteral("Strings"));
  EXPECT_EQ(strip(1), neighbour);
}

TEST(ObjectMixerInfo, SummaryLines) {
  EditTrack bass = track("b", 3, "Bass");
  bass.duration = 65.4;
  bass.x = 1;
  bass.y = 0.5f;
  bass.z = -2;
  bass.volume = 0.8f;
  bass.spread = 0.25f;
  // Neither the "#" nor a number appears in the line of a stage track, whose number here is 0.
  EditTrack stage = track("st", 0, "Room", "stage");
  stage.duration = 5;
  EditTrack broken = track("n", 2, "Lost");
  // A duration that is not a number must give dashes instead of being turned into minutes and
  // seconds.
  broken.duration = std::numeric_limits<double>::quiet_NaN();
  const struct {
    EditTrack track;
    const char* text;
  } cases[] = {
      {bass, "#3 Bass \u00B7 object \u00B7 01:05 \u00B7 x 1.00  y 0.50  z -2.00 \u00B7 vol 0.80 \u00B7 spread 0.25"},
      {stage, "Room \u00B7 stage \u00B7 00:05 \u00B7 x 0.00  y 0.00  z 0.00 \u00B7 vol 0.80 \u00B7 spread 0.00"},
      {broken, "#2 Lost \u00B7 object \u00B7 --:-- \u00B7 x 0.00  y 0.00  z 0.00 \u00B7 vol 0.80 \u00B7 spread 0.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(objectMixerInfo(c.track).toStdString(), c.text);
}

TEST_F(ObjectMixerFixture, TapsSelectAndTheInfoLineHidesFiveSecondsAfterTheLast) {
  edit->setTracks({track("a", 1, "Kick"), track("b", 2, "Snare")});
  open();
  tap(0);
  EXPECT_EQ(edit->selectedID(), std::optional<std::string>("a"));
  // The callback has to come exactly once for the tap.
  EXPECT_EQ(selections, (std::vector<std::string>{"a"}));
  EXPECT_TRUE(strip(0)->selected());
  EXPECT_TRUE(view->infoVisible());
  EXPECT_TRUE(view->infoText().startsWith(QStringLiteral("#1 Kick")));
  // The first tap's hide is due at 5000 ms on the fake clock. The second tap falls at 3000, so its
  // own hide is due at 8000.
  timer.advance(3000);
  tap(1);
  EXPECT_TRUE(view->infoText().startsWith(QStringLiteral("#2 Snare")));
  timer.advance(2500);  // 5.5 s after the first tap
  // The clock stands at 5500, so the first tap's hide has already run. It must leave the line up,
  // because a later tap has taken it over.
  EXPECT_TRUE(view->infoVisible());
  timer.advance(2500);  // 5 s after the second
  EXPECT_FALSE(view->infoVisible());
  // The stamp counts the taps, one each, and the hide does not raise it.
  EXPECT_EQ(view->infoStamp(), 2);
  // A selection made elsewhere moves the outline.
  edit->setSelectedID("a");
  EXPECT_TRUE(strip(0)->selected());
  EXPECT_FALSE(strip(1)->selected());
}

TEST_F(ObjectMixerFixture, FaderAndSwitchesReachTheProjectAndTheMixer) {
  edit->setTracks({track("a", 1, "Kick"), track("b", 2, "Snare")});
  // The objects carry the ids of the tracks, because the project's hooks and the lookup in
  // audible() find them by that key.
  for (const char* key : {"a", "b"}) mixertest::addObject(mixer, key, mixertest::ramp(4800), 0, 0, 1);
  open();
  IsoSlider* slider = strip(0)->fader()->slider();
  QTest::mouseClick(slider, Qt::LeftButton, {}, {slider->width() / 2, 0});
  EXPECT_EQ(edit->tracks()[0].volume, 1.0f);
  QTest::mouseClick(slider, Qt::LeftButton, {}, {slider->width() / 2, slider->height() - 1});
  EXPECT_EQ(edit->tracks()[0].volume, 0.0f);

  // The mixer works out its audibility anew first, so that wantAudible reflects the latest click.
  // The key must belong to an object, or at() throws.
  auto audible = [&](const char* key) {
    mixer.updateAudibility();
    return mixer.object(mixer.objectSlots().at(key)).wantAudible;
  };
  QTest::mouseClick(strip(1)->soloButton(), Qt::LeftButton);
  EXPECT_TRUE(edit->tracks()[1].solo);
  // The track was not touched itself: the solo of its neighbour silences it.
  EXPECT_FALSE(audible("a"));
  EXPECT_TRUE(audible("b"));
  QTest::mouseClick(strip(1)->muteButton(), Qt::LeftButton);  // muted stays silent though soloed
  EXPECT_FALSE(audible("b"));
  // Unmuted again, so that the silence checked next can only come from the enabled switch. The
  // solo is still on, and a disabled track stays silent in spite of it.
  QTest::mouseClick(strip(1)->muteButton(), Qt::LeftButton);
  QTest::mouseClick(strip(1)->enabledButton(), Qt::LeftButton);
  EXPECT_FALSE(edit->tracks()[1].enabled);
  EXPECT_FALSE(audible("b"));
  QTest::mouseClick(strip(1)->soloButton(), Qt::LeftButton);
  // With the last solo gone the other track is heard again, although the soloed one was disabled
  // in the meantime.
  EXPECT_TRUE(audible("a"));
  // The strip shows the project's switches.
  EXPECT_FALSE(edit->tracks()[1].solo);
  EXPECT_EQ(view->strips().size(), 2u);
}

}  // namespace object_mixer_view_test
