// The null test pane driven as a user drives it, over the engine on float
// files and over a made-up test where the figures must be exact: A alone runs
// nothing, B starts the test; a switch reruns; an error hides the listening;
// the lift shows at once and reaches the difference slot at the next test;
// the tiles' thresholds; the worst spots seek; 1, 2, 3 and Space listen;
// clear stops the player; the newest of two tests publishes; the report.
#include "analysis/ab_player.h"
#include "core/localized_text.h"
#include "support/float_wav.h"
#include "support/pane_driver.h"
#include "support/scripted_dialogs.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "tools/common/stepped_slider.h"
#include "tools/filetools/null_test_model.h"
#include "tools/filetools/null_test_result_parts.h"
#include "tools/filetools/null_test_slot.h"
#include "tools/filetools/null_test_view.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

namespace null_test_pane_test {

namespace {

std::string folder() { return testenv::scratchFolder("null_pane"); }

// A linear congruential generator: the unsigned product wraps at 32 bits by definition, so one
// seed gives the same wave on any run.
std::vector<float> noise(size_t frames, unsigned seed) {
  std::vector<float> wave(frames);
  for (size_t i = 0; i < frames; ++i) {
    seed = seed * 1664525u + 1013904223u;
    // The top 23 bits of the seed, 0 to 8388607, less 4194304 and over 8388608 give -0.5 up to
    // just under 0.5, and the last factor halves that. The wave therefore stays within ±0.25; a
    // file's scale must be read against this, so 3.6 peaks near 0.9.
    wave[i] = float(int(seed >> 9) - (1 << 22)) / float(1 << 23) * 0.5f;
  }
  return wave;
}

// A file of one second of noise in each channel, scaled.
QUrl noiseFile(const std::string& name, int channels, float scale) {
  // The seed is fixed, so files differ only in name, channel count and scale. That is what lets a
  // half-level or inverted file null against the reference once gain and polarity are matched.
  std::vector<float> wave = noise(48000, 17);
  for (float& x : wave) x *= scale;
  const std::string path = folder() + "/" + name + ".wav";
  testenv::writeFloatWav(path, std::vector<std::vector<float>>(size_t(channels), wave));
  return QUrl::fromLocalFile(QString::fromStdString(path));
}

// The window under test with what it needs around it. Members are built from the top down, so the
// language and the player exist before the model and the view that use them, and the view,
// declared last, never outlives them.
struct Pane {
  testenv::BundleLanguage language{QStringLiteral("en")};
  // Shared with the installed dialogs: a test queues answers here after the pane is built and
  // afterwards reads which panels were shown.
  ScriptedDialogs::Script script;
  // The list of audio backends is empty, so no sound device takes part. A test that needs the
  // samples calls the player's render itself.
  TALVENABPlayer player{TLVABOutput{[] { return std::vector<std::unique_ptr<AudioBackend>>{}; },
                                    NullDevicePace::realTime, {}}};
  // Atomic because the work runs away from the test's thread while the test reads the count.
  std::atomic<int> runs{0};
  NullTestModel* model = nullptr;
  std::unique_ptr<NullTestView> view;

  // Without work the engine runs.
  explicit Pane(NullTestWork work = runNullTest) {
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
    model = new NullTestModel(
        player, nullptr, [this, work](const std::string& a, const std::string& b, bool gain, bool pol) {
          // Counted before the work begins, so a test still held inside its work is already in the
          // number.
          ++runs;
          return work(a, b, gain, pol);
        });
    view = std::make_unique<NullTestView>(*model);
    // The view is built on the model first and only then becomes its parent. From here Qt deletes
    // the model with the view, which is why the plain pointer is never deleted by hand.
    model->setParent(view.get());
    testenv::showPane(*view, QSize(1100, 800));
    view->setFocus();
  }
  // The view, and the model with it, goes first, while the dialogs, the player and the run counter
  // still exist. Left to the member order, the view would go only after the dialogs had been taken
  // away.
  ~Pane() {
    view.reset();
    setTalvenDialogs(nullptr);
  }
  // Finds a child by object name. Both slots hold children of the same names, such as "fileName"
  // and "nt_choose", so a part of a slot needs that slot passed as the place to search.
  template <class Widget = QWidget>
  Widget* part(const QString& name, QWidget* in = nullptr) const {
    return testenv::part<Widget>(in ? *in : *view, name);
  }
  // Qt calls a widget visible only when its parents are too, so a part inside a hidden group
  // counts as not shown.
  bool shows(const char* name) const { return part(QLatin1String(name))->isVisible(); }
  bool enabled(const char* button) const { return part<QPushButton>(QLatin1String(button))->isEnabled(); }
  void click(const char* button) const { testenv::click(*view, QLatin1String(button)); }
  NullTestSlot* slot(const char* letter) const { return part<NullTestSlot>(QStringLiteral("slot") + QLatin1String(letter)); }
  // Gives what a user could read from a label: an empty string when it is hidden, else the tooltip
  // when there is one, else the text. After a drop on A, "fileName" gives "reference.wav" and
  // "nt_drop_here" gives an empty string.
  QString slotText(const char* letter, const char* label) const {
    QLabel* shown = part<QLabel>(QLatin1String(label), slot(letter));
    return shown->isVisible() ? shown->toolTip().isEmpty() ? shown->text() : shown->toolTip() : QString();
  }
  // As the window system delivers a drop on a slot.
  bool drop(const char* letter, const QList<QUrl>& urls) const { return testenv::dropOn(*slot(letter), urls); }
  // The answer has to be queued before the click, because the click opens the panel and the panel
  // takes its answer from the queue.
  void choose(const char* letter, const QUrl& file) {
    script.fileAnswers.push_back(file.toLocalFile());
    QTest::mouseClick(part<QPushButton>(QStringLiteral("nt_choose"), slot(letter)), Qt::LeftButton);
  }
  // Runs the event loop until there is a result and no test is in progress. Both halves matter:
  // with A alone nothing is busy but nothing is done, and after a switch the earlier result must
  // not pass for the rerun's. False means the wait ran out.
  bool settled() const {
    return testenv::processEventsUntil([this] { return model->done() && model->busy().isEmpty(); });
  }
  NullMeasureTile& tile(const char* key) const { return *part<NullMeasureTile>(QLatin1String(key) + QStringLiteral("_tile")); }
  QString badge() const { return part<NullVerdictBadge>(QStringLiteral("verdictBadge"))->text(); }
};

// A made-up test: the given result, and two seconds of stereo for each slot.
NullTestWork answering(const TLVNullResult& result) {
  // The result is captured by value, so the function may outlive the caller's copy. The paths are
  // ignored, so tests can name files such as /a.wav that need not exist. Each buffer is 2 s ×
  // 48000 frames × 2 channels = 192000 interleaved samples, the third one silent.
  return [result](const std::string&, const std::string&, bool, bool) {
    return TLVNullRun{result, std::vector<float>(192000, 0.1f), std::vector<float>(192000, 0.1f),
                      std::vector<float>(192000, 0.0f)};
  };
}

// The null depth is A's level less the residual's: -20 - (-100) = 80 dB, which the pane rates
// "warn", not "ok". The 96000 frames match the two seconds that answering() supplies.
TLVNullResult goodResult() {
  TLVNullResult r;
  r.rmsDB = -100;
  r.peakDB = -90;
  r.aRMSdB = -20;
  r.bRMSdB = -20;
  r.corr = 0.99f;
  r.frames = 96000;
  return r;
}

}  // namespace

TEST(NullPane, AAloneRunsNothingThenBStartsTheTestAndItsReportSaves) {
  Pane pane;
  for (const char* hidden : {"verdictBadge", "lift", "tiles", "listening", "errorRow", "statusLine"})
    EXPECT_FALSE(pane.shows(hidden)) << hidden;
  EXPECT_EQ(pane.slotText("A", "nt_drop_here"), talvenLocalized(QStringLiteral("nt_drop_here")));
  for (const char* button : {"cc_clear", "sd_json", "cc_run"}) EXPECT_FALSE(pane.enabled(button)) << button;

  // Of two files dropped on A the first is taken; nothing runs with A alone.
  const QUrl a = noiseFile("reference", 2, 1);
  ASSERT_TRUE(pane.drop("A", {a, noiseFile("other", 2, 1)}));
  EXPECT_EQ(pane.model->urlA(), a);
  EXPECT_EQ(pane.slotText("A", "fileName"), QStringLiteral("reference.wav"));
  EXPECT_EQ(pane.slotText("A", "nt_drop_here"), QString());
  EXPECT_TRUE(pane.enabled("cc_clear"));
  EXPECT_FALSE(pane.enabled("cc_run"));
  // An empty drop is refused.
  EXPECT_FALSE(pane.drop("A", {}));
  // The event loop runs for a moment, so a test started by mistake would have time to be counted
  // before the next check.
  QTest::qWait(50);
  EXPECT_EQ(pane.runs, 0);
  EXPECT_FALSE(pane.model->done());

  // B by the panel (one audio file) starts the test without Run.
  const QUrl b = noiseFile("half level", 2, 0.5f);
  pane.choose("B", b);
  // Checked before settled() runs the event loop: the status line stands in for the tiles while
  // the test is under way.
  EXPECT_TRUE(pane.shows("statusLine"));
  EXPECT_FALSE(pane.shows("tiles"));
  ASSERT_TRUE(pane.settled());
  EXPECT_EQ(pane.runs, 1);
  ASSERT_EQ(pane.script.openPanelsShown.size(), 1u);
  EXPECT_TRUE(pane.script.openPanelsShown[0].nameFilters.join(QLatin1Char(' ')).contains(QStringLiteral("*.wav")));
  for (const char* shown : {"verdictBadge", "lift", "tiles", "listening"}) EXPECT_TRUE(pane.shows(shown)) << shown;
  EXPECT_FALSE(pane.shows("statusLine"));
  EXPECT_FALSE(pane.shows("errorRow"));
  // Matched in level, B nulls (exactly or below hearing, as the float gain falls).
  EXPECT_EQ(pane.part<NullVerdictBadge>(QStringLiteral("verdictBadge"))->role(), "ok");
  EXPECT_TRUE(pane.badge() == talvenLocalized(QStringLiteral("nt_v_inaudible")) ||
              pane.badge() == talvenLocalized(QStringLiteral("nt_v_identical")))
      << pane.badge().toStdString();
  // B is at half level, so matching it takes 20·log10(2) = 6.02 dB. That is beyond the tile's 0.1
  // dB and warns, although the verdict above is "ok": the tiles are rated one by one, apart from
  // the badge.
  EXPECT_EQ(pane.tile("nt_m_gain").value(), QStringLiteral("+6.02 dB"));
  EXPECT_EQ(pane.tile("nt_m_gain").status(), "warn");
  // With no offset the tile shows a bare 0, without the milliseconds that follow other values.
  EXPECT_EQ(pane.tile("nt_m_offset").value(), QStringLiteral("0"));
  EXPECT_EQ(pane.tile("nt_m_polarity").value(), talvenLocalized(QStringLiteral("nt_same")));
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("liftValue"))->text(), QStringLiteral("+40 dB"));
  // The player holds A, matched B and the lifted difference, stopped.
  EXPECT_EQ(pane.player.names(), QStringList({"A", "B", "Difference +40 dB"}));
  EXPECT_FALSE(pane.player.playing());
  EXPECT_TRUE(pane.enabled("sd_json"));

  // Ctrl+S: the report's panel and the two names.
  const QString report = QString::fromStdString(folder() + "/talven_nulltest.json");
  // A report left by an earlier run must go, or the comparison below could pass without anything
  // being saved.
  QFile::remove(report);
  pane.script.fileAnswers.push_back(report);
  // The key is sent to a button inside the pane, so this also shows that the shortcut works while
  // a child has the focus.
  QTest::keyClick(pane.part<QPushButton>(QStringLiteral("cc_run")), Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(pane.script.savePanelsShown.size(), 1u);
  EXPECT_EQ(pane.script.savePanelsShown[0].proposedName, QStringLiteral("talven_nulltest.json"));
  // jq prints the four fields as one compact line with a newline at its end. The report gives the
  // gain to three decimals, 6.021, where the tile shows two.
  EXPECT_EQ(testenv::commandOutput("jq -c '[.file_a, .file_b, .verdict, .gain_applied_db]' '" + report.toStdString() + "'"),
            "[\"reference.wav\",\"half level.wav\",\"ok\",6.021]\n");
}

// Shows that the polarity tile reports what was found, not what was applied: it reads "flipped"
// both with the match on and with it off. Only the depth and the verdict change.
TEST(NullPane, UntickingPolarityRerunsAndAnInvertedBThenFails) {
  Pane pane;
  pane.model->setURLA(noiseFile("ref", 2, 1));
  pane.model->setURLB(noiseFile("inverted", 2, -1));
  ASSERT_TRUE(pane.settled());
  EXPECT_EQ(pane.tile("nt_m_polarity").value(), talvenLocalized(QStringLiteral("nt_flipped")));
  EXPECT_EQ(pane.tile("nt_m_polarity").status(), "warn");
  EXPECT_EQ(pane.tile("nt_m_depth").status(), "ok");
  // Taken now, because the rerun replaces the model's result.
  const float matchedDepth = pane.model->res().aRMSdB - pane.model->res().rmsDB;

  pane.click("nt_match_pol");
  EXPECT_FALSE(pane.model->matchPol());
  ASSERT_TRUE(pane.settled());
  EXPECT_EQ(pane.runs, 2);
  EXPECT_EQ(pane.tile("nt_m_polarity").value(), talvenLocalized(QStringLiteral("nt_flipped")));
  EXPECT_EQ(pane.tile("nt_m_polarity").status(), "warn");
  const float depth = pane.model->res().aRMSdB - pane.model->res().rmsDB;
  // Unmatched, the residual is A - (-A) = 2A, about 6 dB above A, so the depth is near -6 dB. The
  // matched null must therefore have been deeper than about 94 dB.
  EXPECT_LT(depth, matchedDepth - 100);
  EXPECT_EQ(pane.tile("nt_m_depth").status(), "fail");
  // The verdict text takes the depth with its sign, here a negative number.
  EXPECT_EQ(pane.badge(), talvenLocalizedFormat(QStringLiteral("nt_v_different"), {double(depth)}));
  // The level switch reruns too.
  pane.click("nt_match_gain");
  ASSERT_TRUE(pane.settled());
  EXPECT_EQ(pane.runs, 3);
}

// A file against its inverse, polarity left as it is: the residual is twice
// the file, peaking near +5 dBFS, so the difference slot must play lower, not
// 40 dB higher; its name says by how much.
TEST(NullPane, TheDifferenceNeverPlaysAboveMinusOneDBFS) {
  // The peak is measured by sox, outside the program, so the test cannot run without it.
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  Pane pane;
  // Switched off before any file is set, so the first test already runs without the polarity match
  // and no rerun is needed.
  pane.model->setMatchPol(false);
  pane.model->setURLA(noiseFile("loud", 2, 3.6f));
  pane.model->setURLB(noiseFile("loud inverted", 2, -3.6f));
  ASSERT_TRUE(pane.settled());
  ASSERT_TRUE(pane.model->res().err.empty());
  // The label keeps showing the lift the user asked for; only the slot's name tells what was
  // really applied.
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("liftValue"))->text(), QStringLiteral("+40 dB"));
  const float residualPeakDB = pane.model->res().peakDB;
  // Guards the premise: 0.9 against -0.9 leaves a residual of 1.8, about +5.1 dBFS. A much lower
  // peak would not put the limit to the test.
  EXPECT_GT(residualPeakDB, 4.5f);
  // The cast drops the fraction towards zero: -1 - 5.1 = -6.1 is named "Difference -6 dB". The
  // audio must use the unrounded gain, since -6 dB alone would leave the peak near -0.9 dBFS and
  // miss the limit below.
  EXPECT_EQ(pane.player.names().value(2), QStringLiteral("Difference %1 dB").arg(int(-1 - residualPeakDB)));

  // Key 3 chooses the difference; the render callback plays the whole slot.
  QWidget* inside = pane.part<QPushButton>(QStringLiteral("cc_run"));
  inside->setFocus();
  QTest::keyClick(inside, Qt::Key_3);
  // The slot does not change at the key press itself, so the test waits for the player to report
  // it.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.player.current() == 2; }, 5000));
  // The switch's crossfade from A first, then the whole slot from its start.
  std::vector<std::vector<float>> played(2, std::vector<float>(size_t(pane.player.frames())));
  float* outputs[2] = {played[0].data(), played[1].data()};
  // This first stretch only uses up the crossfade, and the full render below overwrites it. A
  // itself peaks near -0.9 dBFS, so any of it left in the recording would break the limit by
  // itself.
  pane.player.render(outputs, 2, uint32_t(pane.player.fadeLength()));
  pane.player.seek(0);
  pane.player.render(outputs, 2, uint32_t(played[0].size()));
  const std::string recording = folder() + "/difference_played.wav";
  testenv::writeFloatWav(recording, played);
  // sox writes its statistics to the error stream, hence the redirection. The label "Pk lev dB" is
  // nine characters long, which is what substr(9) skips below.
  const std::string peak = testenv::commandOutput("sox '" + recording + "' -n stats 2>&1 | grep '^Pk lev dB'");
  EXPECT_LE(testenv::numberIn(peak.substr(9)), -1.0) << peak;
  // The lower bound shows that the slot plays as loud as the limit allows and is not simply turned
  // far down.
  EXPECT_GT(testenv::numberIn(peak.substr(9)), -1.1) << peak;
}

TEST(NullPane, AChannelErrorShowsItsRowHidesTheListeningAndSavesNothing) {
  Pane pane;
  pane.model->setURLA(noiseFile("ref", 2, 1));
  pane.model->setURLB(noiseFile("ref copy", 2, 1));
  ASSERT_TRUE(pane.settled());
  EXPECT_TRUE(pane.shows("listening"));
  EXPECT_EQ(pane.badge(), talvenLocalized(QStringLiteral("nt_v_identical")));

  // The drop replaces B in a pane that already shows a result, so the parts checked visible above
  // must disappear again.
  pane.drop("B", {noiseFile("mono", 1, 1)});
  // A test that ends in an error also counts as done, so settled() returns here as it does for a
  // result.
  ASSERT_TRUE(pane.settled());
  EXPECT_TRUE(pane.shows("errorRow"));
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("errorText"))->text(),
            talvenLocalizedFormat(QStringLiteral("nt_err_channels"), {2, 1}));
  // Run stays available after an error, while the report button and its shortcut are both blocked.
  for (const char* hidden : {"verdictBadge", "lift", "tiles", "listening"}) EXPECT_FALSE(pane.shows(hidden)) << hidden;
  EXPECT_FALSE(pane.enabled("sd_json"));
  EXPECT_TRUE(pane.enabled("cc_run"));
  // Ctrl+S does nothing either.
  QTest::keyClick(pane.part<QPushButton>(QStringLiteral("cc_run")), Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(pane.script.savePanelsShown.empty());
}

TEST(NullPane, TheLiftShowsAtOnceAndReachesTheDifferenceAtTheNextTest) {
  Pane pane(answering(goodResult()));
  pane.model->setURLA(QUrl::fromLocalFile(QStringLiteral("/a.wav")));
  pane.model->setURLB(QUrl::fromLocalFile(QStringLiteral("/b.wav")));
  ASSERT_TRUE(pane.settled());
  auto* slider = pane.part<SteppedSlider>(QStringLiteral("liftSlider"));
  EXPECT_EQ(slider->width(), 130);
  // Four steps take the lift from 40 to 60 dB, so one step is 5 dB.
  for (int step = 0; step < 4; ++step) QTest::keyClick(slider, Qt::Key_Right);
  EXPECT_EQ(pane.model->lift(), 60);
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("liftValue"))->text(), QStringLiteral("+60 dB"));
  // Moving the slider starts no test, and the slot keeps the +40 dB it was built with until Run is
  // pressed.
  EXPECT_EQ(pane.runs, 1);
  EXPECT_EQ(pane.player.names().value(2), QStringLiteral("Difference +40 dB"));
  pane.click("cc_run");
  ASSERT_TRUE(pane.settled());
  // The full 60 dB is applied here: a residual peak of -90 dBFS lifted to -30 is still far below
  // the -1 dBFS limit.
  EXPECT_EQ(pane.player.names().value(2), QStringLiteral("Difference +60 dB"));
  QTest::keyClick(slider, Qt::Key_End);
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("liftValue"))->text(), QStringLiteral("+80 dB"));
}

TEST(NullPane, TilesWarnAboveTwoFramesAndATenthOfADecibel) {
  // Both limits are inclusive and work on the size, not the sign: 2 frames and 0.10 dB pass, 3
  // frames and 0.11 dB warn, in either direction. 0.10f is slightly more than 0.1 when widened to
  // double, so a comparison against the double 0.1 would turn the second row into a warning.
  const struct {
    int64_t offset;
    float gainDB;
    bool flipped;
    const char* offsetText;
    const char* offsetStatus;
    const char* gainText;
    const char* gainStatus;
  } cases[] = {
      {0, 0.0f, false, "0", "ok", "+0.00 dB", "ok"},
      {2, 0.10f, false, "2 · +0.04 ms", "ok", "+0.10 dB", "ok"},
      {3, 0.11f, false, "3 · +0.06 ms", "warn", "+0.11 dB", "warn"},
      {-3, -0.11f, true, "-3 · -0.06 ms", "warn", "-0.11 dB", "warn"},
      {-2, -0.10f, true, "-2 · -0.04 ms", "ok", "-0.10 dB", "ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offsetText);
    TLVNullResult r = goodResult();
    r.offset = c.offset;
    // At 48 kHz a millisecond is 48 frames: 3 / 48 = 0.0625, shown as 0.06 ms.
    r.offsetMs = double(c.offset) / 48;
    r.gainDB = c.gainDB;
    r.flipped = c.flipped;
    Pane pane(answering(r));
    pane.model->setURLA(QUrl::fromLocalFile(QStringLiteral("/a.wav")));
    pane.model->setURLB(QUrl::fromLocalFile(QStringLiteral("/b.wav")));
    ASSERT_TRUE(pane.settled());
    // The expected texts contain a middle dot, two bytes in UTF-8, so they must not be read as
    // Latin-1.
    EXPECT_EQ(pane.tile("nt_m_offset").value(), QString::fromUtf8(c.offsetText));
    EXPECT_EQ(pane.tile("nt_m_offset").status(), c.offsetStatus);
    EXPECT_EQ(pane.tile("nt_m_gain").value(), QString::fromUtf8(c.gainText));
    EXPECT_EQ(pane.tile("nt_m_gain").status(), c.gainStatus);
    EXPECT_EQ(pane.tile("nt_m_polarity").status(), c.flipped ? "warn" : "ok");
    // The depth and the verdict come from goodResult() and stay the same in each row, so neither
    // offset, gain nor polarity may alter them.
    EXPECT_EQ(pane.tile("nt_m_depth").value(), QStringLiteral("80.0 dB"));
    EXPECT_EQ(pane.tile("nt_m_depth").status(), "warn");
    EXPECT_EQ(pane.tile("nt_m_residual").value(), QStringLiteral("-100.0 dB"));
    EXPECT_EQ(pane.badge(), talvenLocalizedFormat(QStringLiteral("nt_v_small"), {80.0}));
  }
}

TEST(NullPane, SpotsSeekJustBeforeThemAndTheKeysListen) {
  TLVNullResult r = goodResult();
  // A spot is played from 0.2 s before it: 1.3 - 0.2 = 1.1 s, frame 52800 at 48 kHz. For 0.1 s
  // that would be negative, so the seek stops at frame 0.
  r.worst = {{1.3, -60}, {0.1, -70}};
  Pane pane(answering(r));
  pane.model->setURLA(QUrl::fromLocalFile(QStringLiteral("/a.wav")));
  pane.model->setURLB(QUrl::fromLocalFile(QStringLiteral("/b.wav")));
  ASSERT_TRUE(pane.settled());
  EXPECT_EQ(pane.part<QPushButton>(QStringLiteral("spot1"))->text(), QStringLiteral("1.3s"));
  EXPECT_EQ(pane.part<QPushButton>(QStringLiteral("spot2"))->text(), QStringLiteral("0.1s"));
  pane.click("spot1");
  EXPECT_EQ(pane.player.readPosition(), 52800);
  EXPECT_NEAR(pane.player.position(), 1.1, 1e-9);
  pane.click("spot2");
  EXPECT_EQ(pane.player.readPosition(), 0);

  // 1, 2 and 3 choose the slots; Space plays and stops.
  QWidget* inside = pane.part<QPushButton>(QStringLiteral("cc_run"));
  inside->setFocus();
  // Key 1 comes last on purpose: the player begins on A, so pressing it first would prove nothing.
  for (const auto& [key, slot] : {std::pair{Qt::Key_2, 1}, {Qt::Key_3, 2}, {Qt::Key_1, 0}}) {
    QTest::keyClick(inside, key);
    EXPECT_TRUE(testenv::processEventsUntil([&] { return pane.player.current() == slot; }, 5000)) << slot;
  }
  QTest::keyClick(inside, Qt::Key_Space);
  EXPECT_TRUE(pane.player.playing());
  // A spot seeks while playing too, and playback goes on.
  pane.click("spot1");
  EXPECT_TRUE(pane.player.playing());
  EXPECT_NEAR(pane.player.position(), 1.1, 1e-9);
  QTest::keyClick(inside, Qt::Key_Space);
  EXPECT_FALSE(pane.player.playing());

  // Hiding the pane stops the player.
  QTest::keyClick(inside, Qt::Key_Space);
  ASSERT_TRUE(pane.player.playing());
  pane.view->hide();
  EXPECT_FALSE(pane.player.playing());
}

TEST(NullPane, ClearWhilePlayingStopsThePlayerAndEmptiesBothSlots) {
  Pane pane(answering(goodResult()));
  pane.model->setURLA(QUrl::fromLocalFile(QStringLiteral("/a.wav")));
  pane.model->setURLB(QUrl::fromLocalFile(QStringLiteral("/b.wav")));
  ASSERT_TRUE(pane.settled());
  // Started on the player directly, so the test depends on neither the Space key nor the focus.
  pane.player.start();
  ASSERT_TRUE(pane.player.playing());
  pane.click("cc_clear");
  EXPECT_FALSE(pane.player.playing());
  EXPECT_TRUE(pane.model->urlA().isEmpty() && pane.model->urlB().isEmpty());
  // Clearing brings the result back to a default-constructed one, so no figure of the old test
  // remains.
  EXPECT_EQ(pane.model->res(), TLVNullResult{});
  for (const char* button : {"cc_clear", "sd_json", "cc_run"}) EXPECT_FALSE(pane.enabled(button)) << button;
  for (const char* hidden : {"verdictBadge", "tiles", "listening", "lift"}) EXPECT_FALSE(pane.shows(hidden)) << hidden;
  EXPECT_EQ(pane.slotText("B", "nt_drop_here"), talvenLocalized(QStringLiteral("nt_drop_here")));
}

TEST(NullPane, OfASlowTestAndAFastOneStartedAfterItTheFastOnePublishes) {
  // The test function captures these by reference and reads or changes them from its own thread,
  // hence the atomics.
  std::atomic<bool> held{true};
  std::atomic<int> finished{0};
  // However the test ends, the held test ends too.
  struct Release {
    std::atomic<bool>& held;
    ~Release() { held = false; }
  } release{held};
  TLVNullResult slow = goodResult();
  // The offsets 111 and 222 serve only as marks that tell whose result was published.
  slow.offset = 111;
  TLVNullResult fast = goodResult();
  fast.offset = 222;
  Pane pane([&](const std::string& a, const std::string& b, bool gain, bool pol) {
    // The file name decides which test this is: the slow one waits until the flag is released, the
    // other answers at once.
    if (b.find("slow") != std::string::npos) {
      while (held) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      TLVNullRun run = answering(slow)(a, b, gain, pol);
      ++finished;
      return run;
    }
    TLVNullRun run = answering(fast)(a, b, gain, pol);
    ++finished;
    return run;
  });
  pane.model->setURLA(QUrl::fromLocalFile(QStringLiteral("/a.wav")));
  pane.model->setURLB(QUrl::fromLocalFile(QStringLiteral("/slow.wav")));
  EXPECT_FALSE(pane.model->busy().isEmpty());
  EXPECT_FALSE(pane.enabled("cc_run"));
  // A file set while a test runs starts another at once.
  pane.model->setURLB(QUrl::fromLocalFile(QStringLiteral("/fast.wav")));
  // The slow test is still held at this point, so settling shows that the newer test does not wait
  // for it.
  ASSERT_TRUE(pane.settled());
  EXPECT_EQ(pane.model->res().offset, 222);
  held = false;
  // The counter rises inside the work, before its result can reach the model. The pause after this
  // gives the late result time to arrive, so the second check of the offset means something.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return finished == 2; }));
  QTest::qWait(100);
  EXPECT_EQ(pane.model->res().offset, 222);
  EXPECT_EQ(pane.tile("nt_m_offset").value().left(4), QStringLiteral("222 "));
}

}  // namespace null_test_pane_test
