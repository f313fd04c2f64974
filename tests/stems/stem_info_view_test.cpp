// The stem information window over the shared holder: the dash without a
// stem, the classification rows, the loading text without features, the
// format line with its 48 kHz warning, the metric rows with their bars and
// the motion recommendation as tables of the boundary cases, play (the player's
// window before the file) and close, and the pictures of scripts/screens.sh.
#include "stems/stem_info_view.h"

#include "stems/stem_info.h"
#include "stem_import_fixture.h"
#include "support/screens.h"

#include "app/dark_appearance.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace stem_info_view_test {

using namespace stemfixture;

namespace {

// Drives one stem information view through the process-wide holder that it listens to, then reads
// back what its labels, bars and buttons show. Each test builds its own fixture, which starts and
// ends with an empty holder, since the holder outlives a test and a stem left in it would show up
// in the next one. Tests put a stem into the holder and check the open view straight away, without
// pumping events in between. Clicks on play land in a recorded list of service calls, so their
// order can be compared.
struct InfoFixture {
  explicit InfoFixture(const char* language = "en") : dialogs(language) {
    TALVENStemInfo::shared().setStem(std::nullopt);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    view = new StemInfoView(TALVENStemInfo::shared(), {events.services().openWindow, events.services().loadPreview},
                            &window);
    layout->addWidget(view);
    applyDarkAppearance(&window);  // as the program's window shows it
    window.show();
    // Lets the show and the layout take effect, so that the first checks see final sizes and
    // visibility.
    QCoreApplication::processEvents();
  }
  // The body runs before the members are destroyed, so the view is still there when the holder
  // empties.
  ~InfoFixture() { TALVENStemInfo::shared().setStem(std::nullopt); }

  // Searches the whole tree below the view. The expectation prints the name that was not found,
  // because the failure alone would point here and not at the caller.
  template <class T = QLabel>
  T* find(const char* name) {
    T* w = view->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QString text(const char* name) { return find(name)->text(); }
  // isVisible is true only if the parents are visible too, which is why the constructor shows the
  // window. QWidget as the type lets one helper serve labels and buttons alike.
  bool shows(const char* name) { return find<QWidget>(name)->isVisible(); }

  // Members are destroyed in reverse order: the window, which owns the view, goes before the
  // events whose services the view was given.
  Dialogs dialogs;
  Events events;
  QWidget window;
  StemInfoView* view = nullptr;
};

// A complete stem, with a file and features, so play is enabled and the metric rows appear. Tests
// change their own copy.
TLVStemClass vocal() {
  TLVStemClass stem;
  stem.name = "Song_Lead Vocal_v3.wav";
  stem.url = "/stems/Song_Lead Vocal_v3.wav";
  stem.descriptor = "Lead Vocal";
  stem.role = "vox";
  stem.zone = "center-core";
  stem.confidence = 0.9f;
  stem.reason = "Name contains “lead vocal”";
  stem.features = measured(0.3f, 2400, 14, -18);
  stem.features->relLoud = 0.5f;
  stem.features->sampleRate = 44100;
  // 184.25 is exact in binary and the format line expects 184.2, so rounding halves up to 184.3
  // would fail.
  stem.features->durationSec = 184.25f;
  return stem;
}

}  // namespace

TEST(StemInfoView, ShowsTheHoldersStem) {
  InfoFixture f;
  EXPECT_EQ(f.view->size(), QSize(460, 550));
  // No stem: the strip and a dash only.
  EXPECT_TRUE(f.shows("dash"));
  EXPECT_EQ(f.text("dash"), "—");
  EXPECT_FALSE(f.shows("name"));
  EXPECT_TRUE(f.shows("close"));

  // The classification rows as stored; a stage hides its zone; no features: the loading text.
  struct ClassCase {
    const char* placement;
    const char* role;
    const char* descriptor;
    const char* zone;
    const char* reason;
    const char* shownRole;
    const char* shownDescriptor;
    const char* shownZone;
  };
  // Empty texts differ by row: a missing role or descriptor becomes a dash, while a missing zone
  // or placement stays empty. The zone shows a dash only for the stage row, although one is
  // stored.
  const ClassCase cases[] = {
      {"stage", "pad", "Pad", "ambience-dome", "why", "pad", "Pad", "—"},
      {"object", "", "", "", "", "—", "—", ""},
      {"", "fx", "Riser", "dome-high", "x", "fx", "Riser", "dome-high"},
  };
  for (const ClassCase& c : cases) {
    SCOPED_TRACE(c.placement);
    TLVStemClass stem;
    stem.name = "A.wav";
    stem.placement = c.placement;
    stem.role = c.role;
    stem.descriptor = c.descriptor;
    stem.zone = c.zone;
    stem.reason = c.reason;
    TALVENStemInfo::shared().setStem(stem);
    EXPECT_TRUE(f.shows("name"));
    EXPECT_EQ(f.text("name"), "A.wav");
    EXPECT_EQ(f.text("descriptor"), QString::fromUtf8(c.shownDescriptor));
    EXPECT_EQ(f.text("stem.info.role"), QString::fromUtf8(c.shownRole));
    EXPECT_EQ(f.text("stem.info.type"), QString::fromUtf8(c.placement));
    EXPECT_EQ(f.text("stem.info.zone"), QString::fromUtf8(c.shownZone));
    EXPECT_EQ(f.text("stem.info.reason"), QString::fromUtf8(c.reason));
    EXPECT_TRUE(f.shows("loading"));
    EXPECT_EQ(f.text("loading"), "Computing waveform…");
    EXPECT_FALSE(f.shows("format"));
    // Without a file nothing plays.
    EXPECT_FALSE(f.find<QToolButton>("play")->isEnabled());
    // Qt delivers no click to a disabled button; had the handler run, a service call would stand
    // in the list.
    QTest::mouseClick(f.find<QToolButton>("play"), Qt::LeftButton);
    EXPECT_TRUE(f.events.list.empty());
  }
}

TEST(StemInfoView, FormatMetricsAndMotion) {
  InfoFixture f;
  struct Case {
    const char* what;
    float rate;
    int channels;
    float centroid, activity, onsets, relLoud, crest;
    const char* format;
    bool warning;
    const char* bright;
    std::array<double, 6> bars;
    bool motion;
  };
  // The bars are, in order, activity, loudness, log10(centroid / 20) / 3, onsets / 5, a value
  // these rows leave alone, and crest / 24, held within 0 to 1: 6 onsets give 1.2, shown as 1, and
  // a crest of -3 gives 0. An unknown rate shows a dash and no warning, and 0 channels read as
  // Mono.
  const Case cases[] = {
      {"44.1 kHz, recommended", 44100, 2, 2400, 0.3f, 2, 0.5f, 14, "44.1 kHz · 24 bit · Stereo · 184.2 s", true,
       "2.4 kHz", {0.3, 0.5, std::log10(120.0) / 3, 0.4, 0.4, 14 / 24.0}, true},
      {"48,000.5 Hz truncates to 48 kHz", 48000.5f, 1, 999, 0.3f, 2, 0.8f, 30, "48.0005 kHz · 24 bit · Mono · 184.2 s",
       false, "999 Hz", {0.3, 0.8, std::log10(999 / 20.0) / 3, 0.4, 0.4, 1}, false},
      {"1 kHz, activity at 0.55", 48000, 0, 1000, 0.55f, 6, 0.5f, -3, "48 kHz · 24 bit · Mono · 184.2 s", false,
       "1.0 kHz", {0.55, 0.5, std::log10(50.0) / 3, 1, 0.4, 0}, false},
      {"no rate, activity at 0.02", 0, 2, 20, 0.02f, 2, 0.5f, 24, "— · 24 bit · Stereo · 184.2 s", false, "20 Hz",
       {0.02, 0.5, 0, 0.4, 0.4, 1}, false},
      {"20 kHz", 96000, 2, 20000, 0.3f, 1.3f, 0.69f, 6, "96 kHz · 24 bit · Stereo · 184.2 s", true, "20.0 kHz",
       {0.3, 0.69, 1, 0.26, 0.4, 0.25}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built afresh on each pass, so no row inherits values from the one before.
    TLVStemClass stem = vocal();
    TLVStemFeatures& features = *stem.features;
    features.sampleRate = c.rate;
    features.channels = c.channels;
    features.centroidHz = c.centroid;
    features.activity = c.activity;
    features.onsetRate = c.onsets;
    features.relLoud = c.relLoud;
    features.crestDB = c.crest;
    // Tells truncation from rounding: -18.7 must read -18, not -19.
    features.rmsDB = -18.7f;
    TALVENStemInfo::shared().setStem(stem);  // the open window redraws at once
    EXPECT_FALSE(f.shows("loading"));
    EXPECT_EQ(f.text("format"), QString::fromUtf8(c.format));
    EXPECT_EQ(f.shows("rateWarning"), c.warning);
    // The tolerance absorbs the gap between the view's float inputs and the doubles in the table.
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(f.view->barFraction(i), c.bars[static_cast<size_t>(i)], 1e-6) << "bar " << i;
    const auto labels = f.view->findChildren<QLabel*>();
    // Metric values are matched by text among the visible labels, so a hidden label with the right
    // text does not count.
    const auto shown = [&](const QString& text) {
      return std::ranges::any_of(labels, [&](const QLabel* l) { return l->isVisible() && l->text() == text; });
    };
    EXPECT_TRUE(shown(QString::fromUtf8(c.bright)));
    // The multiplication stays in float: 0.69f * 100.0f rounds to 69, while in double it would
    // fall just below and truncate to 68.
    EXPECT_TRUE(shown(QString::number(int(c.relLoud * 100.0f)) + QStringLiteral("% · -18 dB")));
    // Only the symbol tells the two outcomes apart; the text beside it is the same for both.
    EXPECT_EQ(f.find("motionSymbol")->property("symbol").toString(),
              c.motion ? "checkmark.circle.fill" : "minus.circle");
    EXPECT_EQ(f.text("motionText"), "Motion recommended");
  }
  EXPECT_EQ(f.text("rateWarning"), "Not 48 kHz: the project imports 48 kHz files only, so this stem will be skipped.");
}

TEST(StemInfoView, PlayOpensThePlayerBeforeLoadingAndCloseKeepsTheStem) {
  InfoFixture f;
  TALVENStemInfo::shared().setStem(vocal());
  auto* play = f.find<QToolButton>("play");
  ASSERT_TRUE(play->isEnabled());
  QTest::mouseClick(play, Qt::LeftButton);
  // The list is compared whole, so a swapped order, a repeated call or an extra one fails.
  EXPECT_EQ(f.events.list,
            (std::vector<std::string>{"open stemPlayer", "load /stems/Song_Lead Vocal_v3.wav"}));
  // Close has to hide the window around the view, not just the view itself.
  QTest::mouseClick(f.find<QToolButton>("close"), Qt::LeftButton);
  EXPECT_FALSE(f.window.isVisible());
  // Stops the test here if the stem is gone, since the next line dereferences it.
  ASSERT_TRUE(TALVENStemInfo::shared().stem());
  EXPECT_EQ(TALVENStemInfo::shared().stem()->name, "Song_Lead Vocal_v3.wav");
}

// stem-info.png (a 44.1 kHz vocal with its warning and the motion
// recommendation) and stem-info-empty.png, each with its -de twin.
TEST(StemInfoScreens, Pictures) {
  for (const auto& [language, suffix] : {std::pair{"en", ""}, std::pair{"de", "-de"}}) {
    // A new fixture for each language, because the language is set before the view is built. It
    // also empties the holder again, which the first picture needs.
    InfoFixture f(language);
    testenv::saveScreen(*f.view, QStringLiteral("stem-info-empty") + QString::fromLatin1(suffix));
    TALVENStemInfo::shared().setStem(vocal());
    testenv::saveScreen(*f.view, QStringLiteral("stem-info") + QString::fromLatin1(suffix));
  }
}

}  // namespace stem_info_view_test
