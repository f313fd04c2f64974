// The speaker filter editor driven by real mouse and key events: band padding,
// typed values held to their ranges, the LFE preset and clear with the badge,
// the curve's colour and the live EQ after each edit, no edit of a channel
// without a speaker,
// apply writing the rig file (judged by jq), the curve against SciPy's freqz of
// the cookbook biquads, and where a +6 dB peak lands in the drawn graph.
#include "mixing/rig_fx_view.h"

#include "app/iso_number_field.h"
#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/value_field.h"
#include "engine/speaker_rig.h"
#include "mixing/rig_fx_band_row.h"
#include "mixing/rig_fx_graph.h"
#include "mixing/rig_fx_speaker_list.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <sstream>

namespace rig_fx_view_test {
namespace {

TALVENRigSpeaker speaker(const char* name, int64_t channel) { return {name, channel, 0, 0, 1}; }

// published holds the last EQ the view handed out and publishes how often it did so; tests use the
// count to show that an edit was not sent on.
struct RigFXFixture : ::testing::Test {
  SpeakerRig rig;
  std::shared_ptr<TALVENChannelFX> published;
  int publishes = 0;
  std::unique_ptr<RigFXView> view;

  void open(const TALVENRigSpeakerList& speakers) {
    rig.setSpeakers(speakers);
    view = std::make_unique<RigFXView>(rig, [this](const std::shared_ptr<TALVENChannelFX>& eq) {
      published = eq;
      ++publishes;
    });
    // The tests find buttons by their English text, so the language is fixed here whatever ran
    // before.
    TALVENLang::shared().setLanguage(QStringLiteral("en"));
    view->resize(760, 540);
    view->show();
    view->activateWindow();
    // Waits for the active window and not just a visible one, because the pickers and fields need
    // keyboard focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
  }
  // Channel 3 is missing, so a row's place and its channel differ from the third row on. Channel
  // 20 lies beyond what the live EQ covers.
  void SetUp() override { open({speaker("Left", 1), speaker("Right", 2), speaker("Sub", 4), speaker("Top far", 20)}); }

  // A channel without an entry and one with an empty list look the same here; ask rig.filters()
  // directly where the difference matters.
  RigFXBands stored(int64_t channel) const {
    const auto it = rig.filters().find(channel);
    return it == rig.filters().end() ? RigFXBands{} : it->second;
  }
  RigFXSpeakerRow* row(int64_t channel) const {
    for (RigFXSpeakerRow* r : view->speakerList()->rows())
      if (r->channel() == channel) return r;
    return nullptr;
  }
  void clickRow(int64_t channel) { QTest::mouseClick(row(channel), Qt::LeftButton, {}, QPoint(60, 8)); }
  // Takes the first button with this text. A missing button is recorded as a failure, and the test
  // runs on without the click.
  void click(const QString& text) {
    for (QPushButton* b : view->findChildren<QPushButton*>())
      if (b->text() == text) return QTest::mouseClick(b, Qt::LeftButton);
    ADD_FAILURE() << "no button " << text.toStdString();
  }
  // Types into a number field and commits with Return.
  static void type(IsoNumberField* field, const QString& text) {
    // Selecting all before typing replaces the old value; otherwise the keys would be added to it.
    // The value counts once Return is pressed.
    ValueField* edit = field->field();
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
  }
  // Picks a kind in a band's picker by key presses from the top.
  static void pick(RigFXBandRow* band, int index) {
    QComboBox* kind = band->kindPicker();
    kind->setFocus();
    QTest::keyClick(kind, Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(kind, Qt::Key_Down);
  }
  // The slots lie channel after channel, and channelIndex counts from 0: channel 4 is index 3, and
  // its first stage is slot 3 * stagesPerChannel. Before the first publish there is no EQ and the
  // answer is false.
  bool liveOn(int channelIndex, int stage) const {
    return published && published->slotOn(channelIndex * TALVENChannelFX::stagesPerChannel + stage);
  }
};

TEST_F(RigFXFixture, ShownOnTheFirstSpeakerAndSelectedByClick) {
  EXPECT_EQ(view->sel(), 1);
  EXPECT_EQ(view->speakerName()->text(), "Left");
  EXPECT_TRUE(row(1)->selected());
  clickRow(2);
  EXPECT_EQ(view->sel(), 2);
  EXPECT_EQ(view->speakerName()->text(), "Right");
  EXPECT_FALSE(row(1)->selected());
  EXPECT_TRUE(row(2)->selected());
}

TEST_F(RigFXFixture, EditingBandThreeOfAnEmptyChannelStoresFourBands) {
  // Bands count from 0, so the list must grow to four entries; those below the edited one are
  // filled with the default band.
  pick(view->bandRow(3), 5);  // "peak"
  const RigFXBands bands = stored(1);
  ASSERT_EQ(bands.size(), 4u);
  for (int n = 0; n < 3; ++n) EXPECT_EQ(bands[size_t(n)], rigFXDefaultBand()) << n;
  EXPECT_EQ(bands[3].type, "peak");
  EXPECT_EQ(bands[3].freq, 1000.0f);
  EXPECT_EQ(view->bandRow(3)->gainOpacity(), 1.0);
  // The gain field of a band still at its default is dimmed, while the peak's is fully visible.
  EXPECT_EQ(view->bandRow(2)->gainOpacity(), 0.25);
  EXPECT_TRUE(liveOn(0, 3));
  // The filled-in bands are stored but do not sound: their stages in the live EQ stay off.
  EXPECT_FALSE(liveOn(0, 0));
}

TEST_F(RigFXFixture, TypedValuesAreHeldToTheirRanges) {
  struct Case {
    int field;  // 0 Hz, 1 Q, 2 dB
    const char* typed;
    float stored;
    const char* shown;
  };
  // The order matters, as all cases type into the same band: "abc" is no number and must leave the
  // 20000 from the second case. The limits are 10 to 20000 Hz, at least 0.1 for Q and 24 dB either
  // way; "1,5" shows that a comma serves as the decimal point.
  const Case cases[] = {
      {0, "5", 10.0f, "10.00"},        {0, "30000", 20000.0f, "20000.00"}, {1, "0", 0.1f, "0.10"},
      {2, "40", 24.0f, "24.00"},       {1, "1,5", 1.5f, "1.50"},           {2, "-30", -24.0f, "-24.00"},
      {0, "abc", 20000.0f, "20000.00"},
  };
  RigFXBandRow* band = view->bandRow(0);
  IsoNumberField* fields[] = {band->freqField(), band->qField(), band->gainField()};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    type(fields[c.field], QString::fromUtf8(c.typed));
    // at(0) throws if the typed value did not store a band.
    const TALVENFilterSpec stored1 = stored(1).at(0);
    const float values[] = {stored1.freq, stored1.q, stored1.gainDB};
    EXPECT_EQ(values[c.field], c.stored);
    EXPECT_EQ(fields[c.field]->field()->text(), c.shown);
  }
}

TEST_F(RigFXFixture, LfePresetAndClearMoveTheBadgeCurveAndLiveEq) {
  clickRow(4);
  click("LFE preset");
  EXPECT_EQ(stored(4), (RigFXBands{{"lowpass", 100.0f, 0.707f, 0.0f}}));
  EXPECT_TRUE(row(4)->badge()->isVisible());
  EXPECT_EQ(row(4)->badge()->text(), "1");
  EXPECT_FALSE(row(1)->badge()->isVisible());
  EXPECT_EQ(view->graph()->curveColour(), themeColor(QStringLiteral("glow")));
  // Index 3 is channel 4, the selected sub.
  EXPECT_TRUE(liveOn(3, 0));
  // The first point lies far below the 100 Hz corner and passes unchanged. The last, index 239 of
  // 240, lies far above it, where a second-order low-pass falls by 12 dB per octave.
  EXPECT_NEAR(view->graph()->response()[0].level_db, 0.0, 0.01);
  EXPECT_LT(view->graph()->response()[239].level_db, -40.0);

  click("Clear");
  ASSERT_EQ(rig.filters().count(4), 1u) << "an empty list is stored as an empty entry";
  EXPECT_TRUE(stored(4).empty());
  EXPECT_FALSE(row(4)->badge()->isVisible());
  // White at a fifth of full opacity marks a channel without bands.
  EXPECT_EQ(view->graph()->curveColour(), QColor::fromRgbF(1, 1, 1, 0.2f));
  for (const TALVENResponsePoint& p : view->graph()->response()) ASSERT_EQ(p.level_db, 0.0);
  EXPECT_FALSE(liveOn(3, 0));
}

// The lowest frequency the field allows counts as a band for the badge and the
// colour, but neither the curve nor the live EQ takes it.
TEST_F(RigFXFixture, PeakAtTenHertzCountsOnlyInTheBadge) {
  pick(view->bandRow(0), 5);
  // The typed 5 is held to 10 Hz, the value the stored band shows below.
  type(view->bandRow(0)->freqField(), "5");
  type(view->bandRow(0)->gainField(), "12");
  EXPECT_EQ(stored(1).at(0), (TALVENFilterSpec{"peak", 10.0f, 0.707f, 12.0f}));
  EXPECT_EQ(row(1)->badge()->text(), "1");
  EXPECT_TRUE(row(1)->badge()->isVisible());
  EXPECT_EQ(view->graph()->curveColour(), themeColor(QStringLiteral("glow")));
  for (const TALVENResponsePoint& p : view->graph()->response()) ASSERT_EQ(p.level_db, 0.0);
  // An EQ was published, so the stage below is off in it; without this check a missing EQ would
  // pass as well.
  ASSERT_TRUE(published);
  EXPECT_FALSE(liveOn(0, 0));
}

TEST_F(RigFXFixture, ChannelsBeyondTheLiveEqAreStoredOnly) {
  // An edit of channel 1 comes first, so the count below is taken after a publish and has to stay
  // there while channel 20 is stored.
  pick(view->bandRow(0), 1);
  const int before = publishes;
  clickRow(20);
  click("LFE preset");
  EXPECT_EQ(stored(20).size(), 1u);
  EXPECT_EQ(publishes, before);
}

// A channel no speaker plays takes no edit: the rig file could not keep it and
// applying the rig would not program it, so the live EQ would disagree.
TEST_F(RigFXFixture, AChannelWithoutASpeakerTakesNoEdit) {
  // SetUp opened a view on the same rig. Without the reset it would still be alive while open()
  // empties the speaker list.
  view.reset();
  open({});
  EXPECT_EQ(view->sel(), 1);
  EXPECT_EQ(view->speakerName()->text(), "—");
  EXPECT_TRUE(view->speakerList()->rows().empty());
  EXPECT_FALSE(view->bandRow(1)->isEnabled());
  pick(view->bandRow(1), 2);
  // Called directly, so the refusal has to come from the method and not from a disabled button.
  view->applyLfePreset();
  EXPECT_TRUE(stored(1).empty());
  // The count also covers the view from SetUp, so opening the editor does not publish anything
  // either.
  EXPECT_EQ(publishes, 0);

  // A speaker on the channel makes it editable; its edit is heard as applied.
  rig.setSpeakers({speaker("Left", 1)});
  // The rig was not applied, yet the band is enabled at once: the editor follows the speaker list
  // itself.
  ASSERT_TRUE(view->bandRow(1)->isEnabled());
  pick(view->bandRow(1), 2);
  ASSERT_EQ(stored(1).size(), 2u);
  EXPECT_TRUE(liveOn(0, 1));
  // Slot 1 is channel 1, band 1. The EQ the view published must agree there with the one built
  // from the rig's speakers and filters.
  EXPECT_EQ(published->slotOn(1), rigChannelEQ(rig.speakers(), rig.filters())->slotOn(1));
}

TEST_F(RigFXFixture, ApplyWritesTheRigFile) {
  // The file is read by a separate tool, so a mistake shared by the rig's own writer and reader
  // cannot hide.
  ASSERT_TRUE(testenv::toolInstalled("jq"));
  QDir().mkpath(SpeakerRig::rigsFolder());
  rig.setActiveRig(QStringLiteral("FX_Test"));
  clickRow(4);
  click("LFE preset");
  const std::string path = (SpeakerRig::rigsFolder() + QStringLiteral("/FX_Test.json")).toStdString();
  // Removed after the preset and just before Apply, so the file read below can only come from this
  // click.
  QFile::remove(QString::fromStdString(path));
  click("Apply");
  // jq gives null both for a missing key and for a stored null, so this does not tell the two
  // apart for speakers without filters. The line break at the end is part of jq's output.
  EXPECT_EQ(testenv::commandOutput("jq -c '[.speakers[] | {channel, filters}]' '" + path + "'"),
            "[{\"channel\":1,\"filters\":null},{\"channel\":2,\"filters\":null},"
            "{\"channel\":4,\"filters\":[{\"freq\":100,\"gain_db\":0,\"q\":0.707,\"type\":\"lowpass\"}]},"
            "{\"channel\":20,\"filters\":null}]\n");
}

// The graph's 240 points against freqz of the cookbook biquads designed in
// Python from the band values alone.
TEST_F(RigFXFixture, CurveMatchesFreqzOfTheCookbookBiquads) {
  // One band each of five kinds, with boosts, a cut and different Q values, so that an error in
  // one formula shows in the sum.
  const RigFXBands bands = {{"peak", 1000, 1.0f, 6},      {"lowshelf", 200, 0.707f, 4}, {"highpass", 40, 0.707f, 0},
                            {"notch", 5000, 4.0f, 0},     {"highshelf", 9000, 0.5f, -8}};
  view->setFilters(bands);
  const auto& curve = view->graph()->response();
  ASSERT_EQ(curve.size(), 240u);
  std::ostringstream script;
  // Nine significant digits carry a float over without loss; the default of six would move the
  // frequencies slightly.
  script.precision(9);
  script << "import numpy as np\nfrom scipy.signal import freqz\nfs = 48000.0\nbands = [";
  for (const TALVENFilterSpec& b : bands) script << "('" << b.type << "'," << b.freq << ',' << b.q << ',' << b.gainDB << "),";
  script << "]\nfreqs = [";
  for (const TALVENResponsePoint& p : curve) script << p.freq_hz << ',';
  // Filters in a row multiply, so their levels in dB are added. The limits of -48 and 24 dB apply
  // to the sum and not to each band.
  script << R"PY(]
def rbj(kind, f0, q, g):
    A = 10 ** (g / 40.0); w = 2 * np.pi * f0 / fs; c = np.cos(w); al = np.sin(w) / (2 * q)
    if kind == 'peak':
        return [1 + al * A, -2 * c, 1 - al * A], [1 + al / A, -2 * c, 1 - al / A]
    if kind == 'lowshelf':
        s = 2 * np.sqrt(A) * al
        return ([A * ((A + 1) - (A - 1) * c + s), 2 * A * ((A - 1) - (A + 1) * c), A * ((A + 1) - (A - 1) * c - s)],
                [(A + 1) + (A - 1) * c + s, -2 * ((A - 1) + (A + 1) * c), (A + 1) + (A - 1) * c - s])
    if kind == 'highshelf':
        s = 2 * np.sqrt(A) * al
        return ([A * ((A + 1) + (A - 1) * c + s), -2 * A * ((A - 1) + (A + 1) * c), A * ((A + 1) + (A - 1) * c - s)],
                [(A + 1) - (A - 1) * c + s, 2 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - s])
    if kind == 'highpass':
        return [(1 + c) / 2, -(1 + c), (1 + c) / 2], [1 + al, -2 * c, 1 - al]
    if kind == 'notch':
        return [1, -2 * c, 1], [1 + al, -2 * c, 1 - al]
total = np.zeros(len(freqs))
for kind, f0, q, g in bands:
    b, a = rbj(kind, f0, q, g)
    _, h = freqz(b, a, worN=np.array(freqs), fs=fs)
    total += 20 * np.log10(np.abs(h))
print(' '.join('%.9f' % v for v in np.clip(total, -48, 24)))
)PY";
  std::string printed;
  // The script has to end without an error before its output is read as numbers.
  ASSERT_EQ(testenv::runPython(script.str(), &printed), 0);
  std::istringstream in(printed);
  for (const TALVENResponsePoint& p : curve) {
    double expected = 0;
    // Stops at the first value that is missing, so a short output cannot pass.
    ASSERT_TRUE(in >> expected);
    EXPECT_NEAR(p.level_db, expected, 0.01) << p.freq_hz << " Hz";
  }
}

// A +6 dB peak at 1 kHz is drawn at a quarter of the height near 0.5663 of the width.
TEST_F(RigFXFixture, PeakIsDrawnWhereTheMappingPutsIt) {
  view->setFilters({{"peak", 1000, 1.0f, 6}});
  RigFXGraph* graph = view->graph();
  const QImage image = graph->grab().toImage();
  // The grabbed image may have several pixels per widget unit, so the column is scaled up by this
  // ratio and the measured row is divided by it again.
  const qreal ratio = image.devicePixelRatio();
  const int x = int(std::lround(0.5663 * graph->width() * ratio));
  const QColor glow = themeColor(QStringLiteral("glow"));
  double sum = 0;
  int hits = 0;
  // Averages the rows in this column whose colour is close to the curve's, which gives the middle
  // of the line. The allowance of 60 over the three colour channels takes in its softened edges.
  for (int y = 0; y < image.height(); ++y) {
    const QColor c = image.pixelColor(x, y);
    if (std::abs(c.red() - glow.red()) + std::abs(c.green() - glow.green()) + std::abs(c.blue() - glow.blue()) < 60) {
      sum += y;
      ++hits;
    }
  }
  // Also keeps the mean below from dividing by zero.
  ASSERT_GT(hits, 0) << "no curve in the column";
  // A scale from 24 dB at the top to -48 dB at the bottom puts +6 dB at (24 - 6) / 72 = 0.25 of
  // the height. The allowance is 1.5 widget units.
  EXPECT_NEAR(sum / hits / ratio, graph->height() / 4.0, 1.5);
  const std::vector<QPointF> points = graph->curve();
  // On a logarithmic axis from 20 Hz to 20 kHz, 1 kHz lies at ln(50) / ln(1000) = 3.91202 /
  // 6.90776 = 0.56632.
  EXPECT_NEAR(RigFXGraph::xOf(1000, graph->width()) / graph->width(), 0.56632, 1e-5);
  EXPECT_NEAR(RigFXGraph::yOf(6, graph->height()), graph->height() / 4.0, 1e-9);
  // The curve has to span the whole width, from the left edge to the right one.
  EXPECT_EQ(points.front().x(), 0.0);
  EXPECT_NEAR(points.back().x(), graph->width(), 1e-9);
}

}  // namespace

}  // namespace rig_fx_view_test
