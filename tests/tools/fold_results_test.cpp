// The fold pane after a run, driven as a user drives it: the verdict and
// note boundaries, the verdict line and colours following a changed setup
// while the verdict word keeps the run's aim, the before/after slots on the
// A/B player (with its keys, seek and range), the action row's enabled
// states, the report and the folded file, the level match of the plain
// fold-down, and jobs that end after another file was taken or the pane was
// cleared. The player plays on the null device; a scripted run stands in for
// the fold where its figures must be exact, a gate holds it where its timing
// matters.
#include "analysis/ab_player.h"
#include "analysis/analysis_routines.h"
#include "analysis/channel_layout.h"
#include "analysis/ref_profile_store.h"
#include "analysis/weighted_loudness.h"
#include "core/localized_text.h"
#include "core/number_text.h"
#include "core/reveal.h"
#include "inspector/inspector_rows.h"
#include "support/float_wav.h"
#include "support/scripted_dialogs.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "tools/common/ab_listen_panel.h"
#include "tools/common/stepped_slider.h"
#include "tools/common/tool_pane_parts.h"
#include "tools/fold/fold_model.h"
#include "tools/fold/fold_result_rules.h"
#include "tools/fold/fold_view.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <nlohmann/json.hpp>

#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace fold_results_test {

namespace {

TLVABOutput offline() {
  return {[] { return std::vector<std::unique_ptr<AudioBackend>>{}; }, NullDevicePace::asFastAsPossible, {}};
}

// The run's work as a test scripts it: the outcome given, reported half-way
// once the gate is open (it is open unless held).
class ScriptedFold {
 public:
  TLVFoldRunOutcome outcome;

  TLVFoldRunWork work() {
    return [state = state_](const std::string&, const TLVFoldSetup&, const TLVFoldProgress& progress) {
      TLVFoldRunOutcome given;
      {
        std::unique_lock held(state->lock);
        ++state->started;
        state->changed.notify_all();
        state->changed.wait(held, [&] { return !state->held; });
        given = state->outcome;
      }
      progress(QStringLiteral("scripted"), 0.5);
      return given;
    };
  }
  void set(TLVFoldRunOutcome given) {
    std::lock_guard held(state_->lock);
    state_->outcome = std::move(given);
  }
  void hold() {
    std::lock_guard held(state_->lock);
    state_->held = true;
  }
  void release() {
    {
      std::lock_guard held(state_->lock);
      state_->held = false;
    }
    state_->changed.notify_all();
  }
  // Waits until the job has begun its work.
  void awaitStarts(int count) {
    std::unique_lock held(state_->lock);
    state_->changed.wait(held, [&] { return state_->started >= count; });
  }

 private:
  struct State {
    std::mutex lock;
    std::condition_variable changed;
    bool held = false;
    int started = 0;
    TLVFoldRunOutcome outcome;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// A finished run's outcome: a 2-channel result near its aim, with audio.
TLVFoldRunOutcome outcomeOf(int channels, size_t frames = 4800, bool raw = false) {
  TLVFoldRunOutcome made;
  TLVFoldResult& res = made.run.result;
  res = {-18.0f, -14.2f, -3.0f, -1.5f, -1.2f, 12.0f, 10.0f, 3.1f, 0.4f, 3.8f, 1.2f, 0.86f, channels, "5.1", 2, "",
         -1.0f, -14.0f};
  made.run.samples.assign(frames * 2, 0.25f);
  made.run.sampleRate = 48000;
  if (raw) made.rawFold.assign(frames * 2, 0.5f);
  return made;
}

std::string scratch(const std::string& name) { return testenv::scratchFolder("fold_results") + "/" + name; }

// A file of `channels` channels of a 997 Hz tone at `amplitude`, `seconds` long.
QString toneFile(const std::string& name, int channels, float amplitude, double seconds = 1.0) {
  std::vector<float> tone(size_t(seconds * 48000));
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = amplitude * std::sin(float(2 * M_PI * 997.0 * double(i) / 48000));
  const std::string path = scratch(name);
  testenv::writeFloatWav(path, std::vector<std::vector<float>>(size_t(channels), tone));
  return QString::fromStdString(path);
}

// The pane as the Tools tab shows it, with its own player and the given work.
struct Pane {
  testenv::BundleLanguage language{QStringLiteral("en")};
  TALVENABPlayer player{offline()};
  FoldModel model;
  FoldView view{model, player};

  explicit Pane(TLVFoldRunWork work = foldRunJob) : model(TALVENRefProfileStore::shared(), nullptr, std::move(work)) {
    view.resize(1100, 900);
    view.show();
    view.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
  }
  ~Pane() { player.stop(); }
  template <class Widget = QWidget>
  Widget* part(const QString& name) const {
    auto* found = view.findChild<Widget*>(name);
    EXPECT_TRUE(found) << name.toStdString();
    return found;
  }
  bool shows(const QString& name) const { return part(name)->isVisible(); }
  QString text(const QString& name) const { return part<QLabel>(name)->text(); }
  QColor colour(const QString& name) const { return part<QLabel>(name)->palette().color(QPalette::WindowText); }
  bool enabled(const char* button) const { return part<QPushButton>(QLatin1String(button))->isEnabled(); }
  void click(const QString& name) const { QTest::mouseClick(part<QAbstractButton>(name), Qt::LeftButton); }
  // A key typed with the focus on the pane's pick button.
  void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
    auto* inside = part<QPushButton>(QStringLiteral("fo_pick"));
    inside->setFocus();
    QTest::keyClick(inside, key, modifiers);
  }
  void take(const QString& path) { model.takeFile(QUrl::fromLocalFile(path)); }
  void runToEnd() {
    click(QStringLiteral("cc_run"));
    // The fold's last report has no text: the end proper is "done".
    ASSERT_TRUE(testenv::processEventsUntil([this] { return model.done() && model.busy().isEmpty(); }));
  }
  QStringList enabledButtons() const {
    QStringList on;
    for (const char* each : {"fo_pick", "cc_clear", "sd_json", "fo_write", "cc_run"})
      if (enabled(each)) on << QLatin1String(each);
    return on;
  }
};

}  // namespace

TEST(FoldResultRules, VerdictColumnsLinesAndNotesKeepTheirBoundaries) {
  const TLVFoldSetup setup;  // -14 LUFS under -1 dBTP
  const struct Case {
    const char* name;
    std::function<void(TLVFoldResult&)> edit;
    int row;                 // 0: the verdict card's columns
    std::string afterRole;   // the row's after cell, or the second column's value
    std::string noteKey;
    std::string lineKey;
  } cases[] = {
      {"exactly 1 LU short: line ok, to warn", [](TLVFoldResult& r) { r.outLUFS = -15; }, 0, "warn", "fo_limited_by", "fo_v_ok"},
      {"just short of 1 LU: to ok", [](TLVFoldResult& r) { r.outLUFS = -14.9f; }, 0, "ok", "fo_limited_by", "fo_v_ok"},
      {"more than 1 LU short", [](TLVFoldResult& r) { r.outLUFS = -15.2f; }, 0, "warn", "fo_limited_by", "fo_v_short"},
      {"true peak at the ceiling", [](TLVFoldResult& r) { r.outTruePeak = -1; }, 3, "textPrimary", "", "fo_v_ok"},
      {"true peak above the ceiling", [](TLVFoldResult& r) { r.outTruePeak = -0.9f; }, 3, "warn", "fo_n_over", "fo_v_peak"},
      {"crest exactly 3 lost", [](TLVFoldResult& r) { r.outCrest = 9; }, 4, "textPrimary", "", "fo_v_ok"},
      {"crest more than 3 lost", [](TLVFoldResult& r) { r.outCrest = 8.9f; }, 4, "warn", "fo_n_crest", "fo_v_ok"},
      {"limiting of exactly 4", [](TLVFoldResult& r) { r.limitedDB = 4; }, 5, "textPrimary", "", "fo_v_ok"},
      {"limiting above 4", [](TLVFoldResult& r) { r.limitedDB = 4.1f; }, 5, "warn", "fo_n_limit", "fo_v_ok"},
      {"correlation of exactly 0.2", [](TLVFoldResult& r) { r.correlation = 0.2f; }, 6, "textPrimary", "", "fo_v_ok"},
      {"correlation below 0.2", [](TLVFoldResult& r) { r.correlation = 0.19f; }, 6, "warn", "fo_n_corr", "fo_v_ok"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    TLVFoldResult res = outcomeOf(2).run.result;
    res.outLUFS = -14;
    each.edit(res);
    EXPECT_EQ(foldVerdictLine(res, setup).key, each.lineKey);
    if (each.row == 0) {
      const auto columns = foldVerdictColumns(res, setup);
      EXPECT_EQ(columns[1].role, each.afterRole);
      EXPECT_EQ(columns[1].noteKey, each.noteKey);
      continue;
    }
    const FoldResultRow row = foldResultRows(res, setup)[size_t(each.row - 1)];
    EXPECT_EQ(row.afterRole, each.afterRole);
    EXPECT_EQ(row.noteKey, each.noteKey);
    EXPECT_EQ(row.noteRole, each.noteKey.empty() ? "textDim" : "warn");
  }
  // 1 LU from the aim is still no warning of the run itself.
  TLVFoldResult edge = outcomeOf(2).run.result;
  edge.outLUFS = -15;
  edge.outTruePeak = -1;
  EXPECT_EQ(edge.verdict(), "ok");
}

TEST(FoldResultRules, BassColumnsForEveryCountButTwoAndTheBeforeCells) {
  const TLVFoldSetup setup;
  const struct {
    float raw, done;
    const char* rawRole;
    const char* doneRole;
  } bass[] = {{2.0f, 1.4f, "textDim", "ok"}, {2.1f, 1.5f, "warn", "warn"}, {-3.0f, -1.5f, "textDim", "warn"},
              {0.0f, -1.4f, "textDim", "ok"}};
  for (const int channels : {1, 3, 6}) {
    for (const auto& each : bass) {
      SCOPED_TRACE(testing::Message() << channels << " ch, raw " << each.raw << ", done " << each.done);
      TLVFoldResult res = outcomeOf(channels).run.result;
      res.bassGainRaw = each.raw;
      res.bassGainDone = each.done;
      const auto columns = foldVerdictColumns(res, setup);
      EXPECT_EQ(columns[0].labelKey, "fo_bass_raw");
      EXPECT_EQ(columns[0].role, each.rawRole);
      EXPECT_EQ(columns[1].labelKey, "fo_bass_done");
      EXPECT_EQ(columns[1].role, each.doneRole);
      EXPECT_EQ(columns[0].noteKey, "fo_bass_raw_note");
    }
  }
  TLVFoldResult res = outcomeOf(6).run.result;
  res.bassGainRaw = 3.04f;
  res.bassGainDone = -0.26f;
  EXPECT_EQ(foldVerdictColumns(res, setup)[0].value, "+3.0 dB");
  EXPECT_EQ(foldVerdictColumns(res, setup)[1].value, "-0.3 dB");

  // A missing measurement reads as a dash; a silent source's -120 is a number.
  res.inLUFS = -144;
  res.inPeak = -120;
  res.inCrest = -150;
  const auto rows = foldResultRows(res, setup);
  const char* const before[] = {"\u2014", "-120.00", "\u2014", "\u2014", "0.0", "0.00"};
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].before, before[i]) << i;
  EXPECT_EQ(rows[0].label, "LUFS");
  EXPECT_FALSE(rows[0].labelIsKey);
  EXPECT_EQ(rows[0].noteKey, "fo_n_gain");
  EXPECT_EQ(rows[0].noteNumber, "+3.8");
  EXPECT_EQ(rows[2].label, "dBTP");
  EXPECT_FALSE(rows[2].labelIsKey);
}

TEST(FoldPaneResults, AChangedSetupMovesTheLineAndColoursButNotTheRunsVerdict) {
  ScriptedFold fold;
  Pane pane(fold.work());
  pane.take(toneFile("mix.wav", 2, 0.1f));
  // A run 0.2 LU short of the profile's target, its true peak 0.2 dB under the ceiling.
  const float target = pane.model.setup().targetLUFS;
  TLVFoldRunOutcome outcome = outcomeOf(2);
  outcome.run.result.outLUFS = target - 0.2f;
  outcome.run.result.wantedLUFS = target;
  fold.set(outcome);
  pane.runToEnd();
  const QString lufs = QString::fromStdString(formatC("%.1f", double(target - 0.2f)));
  for (const char* shown : {"verdictCard", "resultTable", "listenColumn"}) EXPECT_TRUE(pane.shows(QLatin1String(shown)));
  EXPECT_FALSE(pane.shows(QStringLiteral("errorBanner")));
  EXPECT_EQ(pane.text(QStringLiteral("column1_value")), QStringLiteral("-18.0 LUFS"));
  EXPECT_EQ(pane.text(QStringLiteral("column2_value")), lufs + QStringLiteral(" LUFS"));
  EXPECT_EQ(pane.text(QStringLiteral("column2_note")),
            talvenLocalizedFormat(QStringLiteral("fo_limited_by"), {QStringLiteral("1.2")}));
  EXPECT_EQ(pane.text(QStringLiteral("column1_label")), talvenLocalized(QStringLiteral("fo_lufs_from")).toUpper());
  EXPECT_EQ(pane.text(QStringLiteral("verdictLine")), talvenLocalizedFormat(QStringLiteral("fo_v_ok"), {lufs}));
  EXPECT_EQ(pane.text(QStringLiteral("passes")), talvenLocalizedFormat(QStringLiteral("fo_passes"), {2}));
  EXPECT_EQ(pane.text(QStringLiteral("row3_after")), QStringLiteral("-1.20"));
  EXPECT_EQ(pane.text(QStringLiteral("row1_note")), talvenLocalizedFormat(QStringLiteral("fo_n_gain"), {QStringLiteral("+3.8")}));
  EXPECT_EQ(pane.text(QStringLiteral("row2_label")), talvenLocalized(QStringLiteral("fo_r_peak")));
  const QColor ok = pane.colour(QStringLiteral("verdictLine"));
  auto* icon = pane.part(QStringLiteral("verdictIcon"));
  EXPECT_EQ(icon->property("symbol").toString(), QStringLiteral("checkmark.circle.fill"));

  // The ceiling down to -3 by its slider: the line and the dBTP row judge against it, the icon keeps the run's.
  pane.click(QStringLiteral("fo_expert"));
  QTest::keyClick(pane.part<SteppedSlider>(QStringLiteral("fo_ceiling")), Qt::Key_Home);
  ASSERT_EQ(pane.model.setup().ceilingDB, -3.0f);
  EXPECT_EQ(pane.text(QStringLiteral("verdictLine")), talvenLocalized(QStringLiteral("fo_v_peak")));
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("row3_after"))->property("role").toString(), QStringLiteral("warn"));
  EXPECT_EQ(pane.text(QStringLiteral("row3_note")), talvenLocalized(QStringLiteral("fo_n_over")));
  EXPECT_EQ(icon->property("symbol").toString(), QStringLiteral("checkmark.circle.fill"));
  EXPECT_EQ(pane.colour(QStringLiteral("verdictLine")), ok);
  // Back above the peak, and the loudness target up to -6: short of it, the "to" value warns.
  QTest::keyClick(pane.part<SteppedSlider>(QStringLiteral("fo_ceiling")), Qt::Key_End);
  QTest::keyClick(pane.part<SteppedSlider>(QStringLiteral("foldLufs")), Qt::Key_End);
  ASSERT_EQ(pane.model.setup().targetLUFS, -6.0f);
  EXPECT_EQ(pane.text(QStringLiteral("verdictLine")), talvenLocalizedFormat(QStringLiteral("fo_v_short"), {lufs}));
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("column2_value"))->property("role").toString(), QStringLiteral("warn"));
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("row3_after"))->property("role").toString(), QStringLiteral("textPrimary"));
  EXPECT_EQ(icon->property("symbol").toString(), QStringLiteral("checkmark.circle.fill"));
}

TEST(FoldPaneResults, SlotsFollowTheSourceAndThePlayerWithKeysSeekAndRange) {
  Pane pane;
  // A stereo source: the result alone, slot 1.
  pane.take(toneFile("stereo.wav", 2, 0.1f));
  pane.runToEnd();
  ASSERT_TRUE(pane.model.res().err.empty()) << pane.model.res().err;
  EXPECT_TRUE(pane.model.rawFold().empty());
  EXPECT_TRUE(pane.shows(QStringLiteral("rf_load_audio")));
  EXPECT_FALSE(pane.shows(QStringLiteral("abSlots")));
  pane.click(QStringLiteral("rf_load_audio"));
  EXPECT_EQ(pane.player.names(), QStringList{talvenLocalized(QStringLiteral("fo_slot_done"))});
  EXPECT_FALSE(pane.shows(QStringLiteral("rf_load_audio")));
  EXPECT_TRUE(pane.part<ABSlotButton>(QStringLiteral("abSlot1"))->selected());
  EXPECT_EQ(pane.text(QStringLiteral("abPosition")), QStringLiteral("0.0 / 1.0 s"));

  // A 5.1 source: the plain fold-down (1), then the result (2); the keys choose them.
  pane.take(toneFile("surround.wav", 6, 0.1f));
  pane.runToEnd();
  ASSERT_FALSE(pane.model.rawFold().empty());
  // The stereo run's slots stay loaded until this pane loads again: no load button.
  EXPECT_FALSE(pane.part(QStringLiteral("rf_load_audio"))->isVisibleTo(&pane.view));
  pane.player.load({}, 2, 48000);
  pane.click(QStringLiteral("rf_load_audio"));
  EXPECT_EQ(pane.player.names(), (QStringList{talvenLocalized(QStringLiteral("fo_slot_raw")),
                                              talvenLocalized(QStringLiteral("fo_slot_done"))}));
  pane.key(Qt::Key_2);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.player.current() == 1; }));
  EXPECT_TRUE(pane.part<ABSlotButton>(QStringLiteral("abSlot2"))->selected());
  EXPECT_FALSE(pane.part<ABSlotButton>(QStringLiteral("abSlot1"))->selected());
  pane.key(Qt::Key_3);  // no third slot
  pane.key(Qt::Key_1);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.player.current() == 0; }));
  // Space plays and pauses.
  pane.key(Qt::Key_Space);
  EXPECT_TRUE(pane.player.playing());
  EXPECT_EQ(pane.part(QStringLiteral("abPlay"))->property("symbol").toString(), QStringLiteral("pause.fill"));
  pane.key(Qt::Key_Space);
  EXPECT_FALSE(pane.player.playing());
  EXPECT_EQ(pane.part(QStringLiteral("abPlay"))->property("symbol").toString(), QStringLiteral("play.fill"));

  // The slider's end seeks to the last frame through the player.
  auto* slider = pane.part<QSlider>(QStringLiteral("abSlider"));
  EXPECT_EQ(slider->maximum(), 1000);
  slider->setFocus();
  QTest::keyClick(slider, Qt::Key_End);
  EXPECT_EQ(pane.player.readPosition(), pane.player.frames() - 1);
  EXPECT_EQ(pane.text(QStringLiteral("abPosition")), QStringLiteral("1.0 / 1.0 s"));
  // Another tool's slots are shown as they are, however short: the range stays 0 … 0.1 s.
  pane.player.load({{QStringLiteral("Mine"), std::vector<float>(48, 0.1f), 0},
                    {QStringLiteral("Ref"), std::vector<float>(48, 0.2f), 0}},
                   2, 48000);
  EXPECT_EQ(pane.part<ABSlotButton>(QStringLiteral("abSlot2"))->text(), QStringLiteral("Ref"));
  EXPECT_EQ(slider->maximum(), 100);
  EXPECT_FALSE(pane.part(QStringLiteral("rf_load_audio"))->isVisibleTo(&pane.view));
}

TEST(FoldPaneResults, ButtonsFollowTheStateAndTheActionsReportAndWrite) {
  ScriptedDialogs::Script script;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  QStringList revealed;
  revealInFinder.fill([&revealed](const QString& path) { revealed << path; });
  ScriptedFold fold;
  Pane pane(fold.work());
  EXPECT_EQ(pane.enabledButtons(), QStringList{"fo_pick"});
  pane.take(toneFile("Concert.Mix.wav", 6, 0.1f));
  EXPECT_EQ(pane.enabledButtons(), (QStringList{"fo_pick", "cc_clear", "cc_run"}));

  // A failed run: the error banner, the report can be saved, nothing to write.
  TLVFoldRunOutcome failed;
  failed.run.result.err = "unreadable";
  fold.set(failed);
  pane.key(Qt::Key_R, Qt::ControlModifier);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.model.done(); }));
  EXPECT_TRUE(pane.shows(QStringLiteral("errorBanner")));
  EXPECT_EQ(pane.text(QStringLiteral("errorText")), QStringLiteral("unreadable"));
  EXPECT_FALSE(pane.shows(QStringLiteral("verdictCard")));
  EXPECT_EQ(pane.enabledButtons(), (QStringList{"fo_pick", "cc_clear", "sd_json", "cc_run"}));
  pane.key(Qt::Key_E, Qt::ControlModifier);  // disabled: no panel
  EXPECT_TRUE(script.savePanelsShown.empty());

  // A run that ends well, while held: busy, only pick, clear and the report stay enabled.
  fold.set(outcomeOf(6, 4800, true));
  fold.hold();
  pane.click(QStringLiteral("cc_run"));
  EXPECT_EQ(pane.model.busy(), talvenLocalized(QStringLiteral("fo_p_read")));
  EXPECT_EQ(pane.part<ToolStatusLine>(QStringLiteral("statusLine"))->text(), pane.model.busy());
  EXPECT_EQ(pane.enabledButtons(), (QStringList{"fo_pick", "cc_clear"}));
  fold.release();
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.model.done(); }));
  EXPECT_EQ(pane.enabledButtons(), (QStringList{"fo_pick", "cc_clear", "sd_json", "fo_write", "cc_run"}));

  // The folded file takes the target of the moment.
  QTest::mouseClick(pane.part<InspectorSegments>(QStringLiteral("foldTarget"))->segment(QStringLiteral("binaural")),
                    Qt::LeftButton);
  ASSERT_EQ(pane.model.setup().target, "binaural");
  const std::string out = scratch("written/Concert.Mix_binaural.wav");
  QFile::remove(QString::fromStdString(out));
  QDir().mkpath(QString::fromStdString(scratch("written")));
  script.fileAnswers.push_back(QString::fromStdString(out));
  pane.key(Qt::Key_E, Qt::ControlModifier);
  ASSERT_EQ(script.savePanelsShown.size(), 1u);
  EXPECT_EQ(script.savePanelsShown[0].proposedName, QStringLiteral("Concert.Mix_binaural.wav"));
  EXPECT_EQ(script.savePanelsShown[0].nameFilters, QStringList{QStringLiteral("*.wav")});
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !revealed.isEmpty(); }));
  EXPECT_EQ(revealed, QStringList{QString::fromStdString(out)});
  EXPECT_TRUE(pane.model.busy().isEmpty());
  const std::optional<InterleavedPCM> written = readInterleavedPCM(out);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->channels, 2);
  EXPECT_EQ(written->samples.size(), 4800u * 2);

  // A folder that cannot take the file: the banner shows the writer's text, and a report saved then carries it.
  const std::string blocker = scratch("not_a_folder");
  {
    QFile file(QString::fromStdString(blocker));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  script.fileAnswers.push_back(QString::fromStdString(blocker + "/x.wav"));
  pane.click(QStringLiteral("fo_write"));
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !pane.model.res().err.empty(); }));
  const QString failure = talvenLocalized(QStringLiteral("fo_err_write"));
  EXPECT_EQ(pane.text(QStringLiteral("errorText")), failure);
  EXPECT_TRUE(pane.shows(QStringLiteral("errorBanner")));
  EXPECT_FALSE(pane.shows(QStringLiteral("verdictCard")));
  EXPECT_EQ(revealed.size(), 1);
  const std::string report = scratch("talven_fold.json");
  script.fileAnswers.push_back(QString::fromStdString(report));
  pane.key(Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(script.savePanelsShown.size(), 3u);
  EXPECT_EQ(script.savePanelsShown[2].proposedName, QStringLiteral("talven_fold.json"));
  QFile saved(QString::fromStdString(report));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const nlohmann::json json = nlohmann::json::parse(saved.readAll().toStdString());
  EXPECT_EQ(json.at("error"), failure.toStdString());
  EXPECT_EQ(json.at("file"), "Concert.Mix.wav");

  // Clear: only the pick again, the player stopped, its slots kept.
  pane.view.loadABSlots();
  pane.player.start();
  pane.click(QStringLiteral("cc_clear"));
  EXPECT_FALSE(pane.player.playing());
  EXPECT_EQ(pane.player.names().size(), 2);
  EXPECT_EQ(pane.enabledButtons(), QStringList{"fo_pick"});
  EXPECT_TRUE(pane.shows(QStringLiteral("dropZone")));
  revealInFinder.clear();
  setTalvenDialogs(nullptr);
}

TEST(FoldPaneResults, AJobOfAnEarlierFileChangesNoResultAndOneBeforeClearComesBack) {
  ScriptedFold fold;
  Pane pane(fold.work());
  pane.take(toneFile("first.wav", 6, 0.1f));
  fold.set(outcomeOf(6, 4800, true));
  fold.hold();
  pane.click(QStringLiteral("cc_run"));
  fold.awaitStarts(1);
  // Another file while the run is held: the run's end shows nothing of the first file, and the pane is idle again.
  pane.take(toneFile("second.wav", 6, 0.1f));
  fold.release();
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.model.busy().isEmpty(); }));
  QTest::qWait(20);
  QCoreApplication::processEvents();
  EXPECT_FALSE(pane.model.done());
  EXPECT_TRUE(pane.model.out().empty());
  EXPECT_TRUE(pane.model.rawFold().empty());
  EXPECT_EQ(pane.model.res().outLUFS, TLVFoldResult().outLUFS);
  EXPECT_EQ(pane.model.prog(), 0.0);
  EXPECT_TRUE(pane.shows(QStringLiteral("readyNote")));
  EXPECT_TRUE(pane.enabled("cc_run"));

  // Clear during a run stops no job: its result, output and end come back
  // while no file is chosen; the report and the write then do nothing.
  fold.hold();
  pane.click(QStringLiteral("cc_run"));
  fold.awaitStarts(2);
  pane.click(QStringLiteral("cc_clear"));
  EXPECT_TRUE(pane.model.busy().isEmpty());
  EXPECT_EQ(pane.enabledButtons(), QStringList{"fo_pick"});
  fold.release();
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.model.done(); }));
  EXPECT_TRUE(pane.model.url().isEmpty());
  EXPECT_FALSE(pane.model.out().empty());
  EXPECT_EQ(pane.model.res().outLUFS, outcomeOf(6, 4800, true).run.result.outLUFS);
  EXPECT_TRUE(pane.model.busy().isEmpty());
  EXPECT_EQ(pane.enabledButtons(), (QStringList{"fo_pick", "sd_json", "fo_write"}));
  ScriptedDialogs::Script script;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  pane.click(QStringLiteral("sd_json"));
  pane.click(QStringLiteral("fo_write"));
  EXPECT_TRUE(script.savePanelsShown.empty());
  EXPECT_TRUE(pane.model.busy().isEmpty());
  setTalvenDialogs(nullptr);
}

TEST(FoldRunJob, ThePlainFoldDownIsLevelMatchedToTheResultAboveMinus70) {
  const struct {
    const char* file;
    int channels;
    float amplitude;
    bool matched;
  } cases[] = {{"loud51.wav", 6, 0.05f, true}, {"quiet51.wav", 6, 0.00002f, false}, {"stereo_in.wav", 2, 0.05f, false}};
  for (const auto& each : cases) {
    SCOPED_TRACE(each.file);
    const QString path = toneFile(each.file, each.channels, each.amplitude, 2.0);
    const TLVFoldRunOutcome outcome = foldRunJob(path.toStdString(), TLVFoldSetup(), {});
    ASSERT_TRUE(outcome.run.result.err.empty());
    if (each.channels < 3) {
      EXPECT_TRUE(outcome.rawFold.empty());
      continue;
    }
    const std::vector<float> plain = foldDownToStereo(readInterleavedPCM(path.toStdString())->samples, each.channels);
    ASSERT_EQ(outcome.rawFold.size(), plain.size());
    const float loudness = weightedLoudnessLUFS(plain, 2, 48000);
    EXPECT_EQ(loudness > -70, each.matched);
    const double gain = each.matched ? std::pow(10.0, (outcome.run.result.outLUFS - loudness) / 20.0) : 1.0;
    for (size_t i = 0; i < plain.size(); i += 997)
      ASSERT_NEAR(outcome.rawFold[i], plain[i] * gain, 1e-6 + std::fabs(plain[i] * gain) * 1e-5) << i;
  }
}

}  // namespace fold_results_test
