// The reference comparison pane driven as a user drives it: the chart and
// card arithmetic at their edges, the own master and the references taken by
// panel and drop (eight at most, no duplicates, each change measured anew),
// the status while the files are measured, the hint and the settings, the
// compared reference as chips are clicked and references removed, the report,
// the listening slots brought to the master's rate and to stereo (sox hears
// the pitch), and analyses that end after a newer one or after "clear". The
// player plays on the null device.
#include "analysis/ab_player.h"
#include "analysis/file_loudness.h"
#include "core/number_text.h"
#include "support/float_wav.h"
#include "support/pane_driver.h"
#include "support/scripted_dialogs.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "tools/common/tool_pane_parts.h"
#include "tools/reference/ref_compare.h"
#include "tools/reference/reference_chips.h"
#include "tools/reference/reference_listening.h"
#include "tools/reference/reference_model.h"
#include "tools/reference/reference_rules.h"
#include "tools/reference/reference_view.h"
#include "tools/reference/third_octave.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <cmath>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>

namespace reference_pane_test {

namespace {

TLVABOutput offline() {
  return {[] { return std::vector<std::unique_ptr<AudioBackend>>{}; }, NullDevicePace::asFastAsPossible, {}};
}

std::string folder() { return testenv::scratchFolder("reference_pane"); }

// A 2-second tone file of the given channels and rate.
QString tone(const std::string& name, int channels = 2, double rate = 48000, float amplitude = 0.2f, double hz = 440) {
  std::vector<float> samples(size_t(2 * rate));
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = amplitude * std::sin(float(2 * M_PI * hz * double(i) / rate));
  const std::string path = folder() + "/" + name + ".wav";
  testenv::writeFloatWav(path, std::vector<std::vector<float>>(size_t(channels), samples), rate);
  return QString::fromStdString(path);
}

// A file that is no audio.
QString notAudio(const std::string& name) {
  const std::string path = folder() + "/" + name + ".wav";
  std::ofstream(path) << "not audio";
  return QString::fromStdString(path);
}

// Analyses that each wait until the test lets them through, by the order they started in.
struct HeldMeasure {
  std::mutex lock;
  std::condition_variable changed;
  std::set<int> released;
  int started = 0;
  TLVRefMeasure measure() {
    return [this](const std::optional<std::string>& master, const std::vector<std::string>& references,
                  const std::optional<TLVCodecPreset>& codec, const TLVRefProgress& progress, float target) {
      std::vector<TLVRefTrack> tracks = measureReferenceSet(master, references, codec, {}, target);
      std::unique_lock held(lock);
      const int mine = started++;
      changed.notify_all();
      changed.wait(held, [&] { return released.contains(mine); });
      held.unlock();
      progress(QStringLiteral("late.wav"), 0.5);
      return tracks;
    };
  }
  void awaitStarts(int count) {
    std::unique_lock held(lock);
    changed.wait(held, [&] { return started >= count; });
  }
  void release(int which) {
    {
      std::lock_guard held(lock);
      released.insert(which);
    }
    changed.notify_all();
  }
};

struct Pane {
  testenv::BundleLanguage language{QStringLiteral("en")};
  TALVENABPlayer player{offline()};
  ReferenceView view;

  explicit Pane(TLVRefMeasure measure = measureReferenceSet)
      : view(*new ReferenceModel(player, nullptr, std::move(measure))) {
    view.model().setParent(&view);
    view.resize(1100, 900);
    view.show();
    view.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
  }
  ~Pane() { player.stop(); }
  ReferenceModel& model() const { return view.model(); }
  template <class Widget = QWidget>
  Widget* part(const QString& name) const {
    auto* found = view.findChild<Widget*>(name);
    EXPECT_TRUE(found) << name.toStdString();
    return found;
  }
  QString text(const QString& name) const { return part<QLabel>(name)->text(); }
  bool enabled(const char* name) const { return part<QPushButton>(QLatin1String(name))->isEnabled(); }
  void click(const QString& name) const { QTest::mouseClick(part<QAbstractButton>(name), Qt::LeftButton); }
  // An analysis's last progress call (1.0) empties `busy` one hop before its tracks arrive and
  // return `prog` to 0, so idle is both.
  void settle() const {
    ASSERT_TRUE(testenv::processEventsUntil([this] { return model().busy().isEmpty() && model().prog() == 0; }));
  }
  // The compared reference's name as the header shows it.
  QString versus(const char* reference) const {
    return talvenLocalizedFormat(QStringLiteral("rf_vs"), {QStringLiteral("master"), QLatin1String(reference)});
  }
  // "Remove" from the chip's context menu.
  void remove(const QString& chip) const {
    QTimer::singleShot(0, [] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_TRUE(menu);
      ASSERT_EQ(menu->actions().size(), 1);
      EXPECT_EQ(menu->actions()[0]->text(), talvenLocalized(QStringLiteral("rf_remove")));
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions()[0]).center());
    });
    QWidget* target = part(chip);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(target, &event);
  }
};

bool dropOn(QWidget& target, const QStringList& paths) { return testenv::dropOn(target, testenv::fileURLs(paths)); }

}  // namespace

TEST(ReferenceRules, ChartsLabelsCardsAndTargetsAtTheirEdges) {
  const struct {
    double level, y;
  } heights[] = {{-50, 65}, {-20, 0}, {-10, 0}, {-80, 130}, {-100, 130}, {-21, 130 * (1 - 59.0 / 60)}};
  for (const auto& each : heights) EXPECT_DOUBLE_EQ(spectrumY(each.level, 130), each.y) << each.level;

  // A band at -140 dB or below leaves the curve, which runs on from its neighbour.
  std::vector<float> levels(31, -50.0f);
  levels[1] = -140;
  levels[2] = -150;
  const std::vector<ChartPoint> curve = spectrumCurve(levels, 300, 130);
  ASSERT_EQ(curve.size(), 29u);
  EXPECT_DOUBLE_EQ(curve[0].x, 0);
  EXPECT_DOUBLE_EQ(curve[1].x, 30);
  EXPECT_DOUBLE_EQ(curve.back().x, 300);
  EXPECT_DOUBLE_EQ(curve.back().y, 65);
  EXPECT_TRUE(spectrumCurve(std::vector<float>(30, -50.0f), 300, 130).empty());

  std::vector<float> diff(31, 0.0f);
  diff[0] = 12;    // clamped to 8: half the panel, warn
  diff[1] = 3.9f;  // accent
  diff[2] = 0.1f;  // 0.34 high: no bar
  diff[3] = -4;    // down, warn
  const std::vector<DifferenceBar> bars = differenceBars(diff, 310, 54);
  ASSERT_EQ(bars.size(), 3u);
  EXPECT_EQ(bars[0].band, 0);
  EXPECT_DOUBLE_EQ(bars[0].height, 27);
  EXPECT_DOUBLE_EQ(bars[0].top, 0);
  EXPECT_TRUE(bars[0].warn);
  EXPECT_FALSE(bars[1].warn);
  EXPECT_DOUBLE_EQ(bars[1].x, 11);
  EXPECT_DOUBLE_EQ(bars[1].width, 8);
  EXPECT_EQ(bars[2].band, 3);
  EXPECT_DOUBLE_EQ(bars[2].top, 27);
  EXPECT_TRUE(bars[2].warn);
  EXPECT_TRUE(differenceBars(std::vector<float>(30, 5.0f), 310, 54).empty());

  QStringList labels;
  for (size_t i = 0; i < referenceBandCentres.size(); ++i)
    if (const std::string text = bandLabelText(int(i), referenceBandCentres[i]); !text.empty())
      labels << QString::fromStdString(text);
  EXPECT_EQ(labels, QStringList({"20", "40", "80", "160", "315", "630", "1k", "2k", "5k", "10k", "20k"}));

  TLVRefTrack mine, against;
  mine.lufs = -11;
  against.lufs = -14;
  TLVRefDiff difference;
  const struct {
    float lufs, width;
    const char* lufsSeverity;
    const char* widthSeverity;
    const char* shown;
  } cards[] = {{3.0f, 0, "ok", "ok", "+3.0"},
               {3.1f, -0.6f, "warn", "warn", "+3.1"},
               {0, 0.5f, "ok", "ok", "+0.0"},
               {-2.4f, 0, "ok", "ok", "-2.4"}};
  for (const auto& each : cards) {
    difference.lufs = each.lufs;
    difference.width = each.width;
    const auto made = metricCards(mine, against, difference);
    EXPECT_EQ(made[0].severity, each.lufsSeverity);
    EXPECT_EQ(made[4].severity, each.widthSeverity);
    EXPECT_EQ(made[0].difference, each.shown);
    EXPECT_EQ(made[0].value, "-11.0");
    EXPECT_EQ(made[0].reference, -14.0f);
  }
  EXPECT_EQ(normaliseTarget(false, "apple"), 0.0f);
  EXPECT_EQ(normaliseTarget(true, "apple"), -16.0f);
  EXPECT_EQ(normaliseTarget(true, ""), -14.0f);
  EXPECT_EQ(normaliseTarget(true, "spotify_normal"), -14.0f);
}

TEST(ReferencePane, FilesComeInEightAtMostAndEveryChangeIsMeasured) {
  ScriptedDialogs::Script script;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  Pane pane;
  EXPECT_TRUE(pane.part(QStringLiteral("dropZone"))->isVisible());
  EXPECT_FALSE(pane.enabled("cc_run"));
  EXPECT_FALSE(pane.enabled("cc_clear"));
  EXPECT_FALSE(pane.enabled("sd_json"));
  // The own master by drop (the first item only): no reference yet, so no analysis.
  const QString master = tone("master");
  ASSERT_TRUE(dropOn(pane.view, {master, tone("second")}));
  EXPECT_EQ(pane.model().mineURL(), QUrl::fromLocalFile(master));
  EXPECT_FALSE(pane.part(QStringLiteral("dropZone"))->isVisible());
  EXPECT_TRUE(pane.model().busy().isEmpty());
  EXPECT_FALSE(pane.enabled("cc_run"));
  EXPECT_TRUE(pane.enabled("cc_clear"));
  EXPECT_FALSE(pane.part(QStringLiteral("results"))->isVisible());
  EXPECT_EQ(pane.part<RefFileChip>(QStringLiteral("mineChip"))->text(), QStringLiteral("master"));
  // The first reference from the add chip's panel starts one.
  script.multiFileAnswers.push_back({tone("ref1")});
  pane.click(QStringLiteral("addChip"));
  EXPECT_EQ(pane.model().busy(), talvenLocalized(QStringLiteral("rf_running")));
  EXPECT_FALSE(pane.enabled("cc_run"));
  EXPECT_FALSE(pane.part(QStringLiteral("rf_vs"))->isVisible());
  pane.settle();
  ASSERT_EQ(pane.model().tracks().size(), 2u);
  EXPECT_TRUE(pane.enabled("sd_json"));
  EXPECT_TRUE(pane.enabled("cc_run"));
  EXPECT_TRUE(pane.part(QStringLiteral("rf_vs"))->isVisible());
  EXPECT_EQ(pane.text(QStringLiteral("rf_vs")), pane.versus("ref1"));

  // What the results show: the cards of the master against the reference, one row per finding.
  const TLVRefTrack& mine = *pane.model().mineTrack();
  const TLVRefTrack& against = *pane.model().againstTrack();
  const TLVRefDiff diff = *pane.model().currentDiff();
  auto* loudness = pane.part(QStringLiteral("metric1"));
  EXPECT_EQ(loudness->findChild<QLabel*>(QStringLiteral("title"))->text(), QStringLiteral("LUFS"));
  EXPECT_EQ(loudness->findChild<QLabel*>(QStringLiteral("value"))->text(),
            QString::fromStdString(formatC("%.1f", double(mine.lufs))));
  EXPECT_EQ(loudness->findChild<QLabel*>(QStringLiteral("difference"))->text(),
            QString::fromStdString(formatC("%+.1f", double(diff.lufs))));
  EXPECT_EQ(loudness->findChild<QLabel*>(QStringLiteral("reference"))->text(),
            talvenLocalizedFormat(QStringLiteral("rf_ref_is"), {double(against.lufs)}));
  EXPECT_EQ(pane.part(QStringLiteral("metric4"))->findChild<QLabel*>(QStringLiteral("title"))->text(),
            talvenLocalized(QStringLiteral("rf_m_crest")).toUpper());
  EXPECT_FALSE(pane.view.findChild<QWidget*>(QStringLiteral("metric6")));
  const std::vector<TLVDocFinding> advice = referenceAdvice(diff);
  const QList<QLabel*> rows = pane.part(QStringLiteral("adviceList"))->findChildren<QLabel*>(QStringLiteral("text"));
  ASSERT_EQ(rows.size(), qsizetype(advice.size()));
  EXPECT_EQ(rows[0]->text(), QString::fromStdString(advice[0].text));

  // Nine more dropped on the file row (one already listed): eight in all, the add chip gone.
  QStringList more;
  for (int i = 1; i <= 9; ++i) more << tone("ref" + std::to_string(i));
  ASSERT_TRUE(dropOn(*pane.part(QStringLiteral("fileRow")), more));
  EXPECT_EQ(pane.model().refURLs().size(), 8u);
  EXPECT_EQ(pane.model().refURLs()[1], QUrl::fromLocalFile(more[1]));
  EXPECT_EQ(pane.model().refURLs()[7], QUrl::fromLocalFile(more[7]));
  EXPECT_FALSE(pane.view.findChild<QWidget*>(QStringLiteral("addChip")));
  pane.settle();
  EXPECT_EQ(pane.model().tracks().size(), 9u);
  // A listed file again from the panel: not added, measured anew all the same.
  script.multiFileAnswers.push_back({tone("ref3")});
  pane.click(QStringLiteral("rf_add_ref"));
  EXPECT_EQ(pane.model().refURLs().size(), 8u);
  EXPECT_EQ(pane.model().busy(), talvenLocalized(QStringLiteral("rf_running")));
  pane.settle();

  // The last one compared, then removed: the new last is compared and the add chip is back.
  pane.click(QStringLiteral("refChip8"));
  EXPECT_EQ(pane.model().against(), 7);
  EXPECT_EQ(pane.part<RefFileChip>(QStringLiteral("refChip8"))->look(), QStringLiteral("selected"));
  EXPECT_EQ(pane.part<RefFileChip>(QStringLiteral("refChip1"))->look(), QStringLiteral("other"));
  EXPECT_EQ(pane.text(QStringLiteral("rf_vs")), pane.versus("ref8"));
  pane.remove(QStringLiteral("refChip8"));
  EXPECT_EQ(pane.model().refURLs().size(), 7u);
  EXPECT_EQ(pane.model().against(), 6);
  pane.settle();
  EXPECT_TRUE(pane.part(QStringLiteral("addChip"))->isVisible());

  // Ctrl+S in the pane saves the report: the first codec entry is "none", every track is in.
  const QString report = QString::fromStdString(folder() + "/report.json");
  QFile::remove(report);
  script.fileAnswers.push_back(report);
  auto* inside = pane.part<QPushButton>(QStringLiteral("rf_pick_mine"));
  inside->setFocus();
  QTest::keyClick(inside, Qt::Key_S, Qt::ControlModifier);
  ASSERT_FALSE(script.savePanelsShown.empty());
  EXPECT_EQ(script.savePanelsShown.back().proposedName, QStringLiteral("talven_reference.json"));
  std::ifstream written(report.toStdString());
  ASSERT_TRUE(written.good());
  const nlohmann::json saved = nlohmann::json::parse(written);
  EXPECT_EQ(saved.at("codec"), "none");
  EXPECT_EQ(saved.at("tracks").size(), 8u);
  EXPECT_FALSE(pane.part(QStringLiteral("warning"))->isVisible());
  // A report that cannot be written says so, until one is written again.
  script.fileAnswers.push_back(QString::fromStdString(folder() + "/missing/folder/report.json"));
  QTest::keyClick(inside, Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(pane.part(QStringLiteral("warning"))->isVisible());
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("warning"))->text(), talvenLocalized(QStringLiteral("tool_report_failed")));
  script.fileAnswers.push_back(report);
  QTest::keyClick(inside, Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(pane.part(QStringLiteral("warning"))->isVisible());
  setTalvenDialogs(nullptr);
}

TEST(ReferencePane, StatusFollowsEveryFileAndTheHintFollowsTheSettings) {
  Pane pane;
  struct Shown {
    QString busy;
    int progress;
    bool visible;
    bool operator==(const Shown&) const = default;
  };
  std::vector<Shown> seen;
  QObject::connect(&pane.model(), &ReferenceModel::changed, &pane.view, [&] {
    auto* status = pane.part<ToolStatusLine>(QStringLiteral("statusLine"));
    const Shown now{status->text(), status->progress(), status->isVisible()};
    if (seen.empty() || !(seen.back() == now)) seen.push_back(now);
  });
  dropOn(pane.view, {tone("master")});
  ASSERT_TRUE(dropOn(*pane.part(QStringLiteral("fileRow")), {tone("r1"), tone("r2")}));
  pane.settle();
  const auto analysing = [](const char* file) {
    return talvenLocalizedFormat(QStringLiteral("rf_analysing"), {QLatin1String(file)});
  };
  EXPECT_EQ(seen, (std::vector<Shown>{{QString(), 0, false},
                                      {talvenLocalized(QStringLiteral("rf_running")), 0, true},
                                      {analysing("master.wav"), 0, true},
                                      {analysing("r1.wav"), 333, true},
                                      {analysing("r2.wav"), 667, true},
                                      {QString(), 1000, false},
                                      {QString(), 0, false}}));

  // Every change of the codec or the switch measures anew; the hint reads "raw" only for the files as stored.
  auto* codec = pane.part<QComboBox>(QStringLiteral("codecMenu"));
  ASSERT_EQ(codec->count(), 13);
  EXPECT_EQ(codec->itemText(0), talvenLocalized(QStringLiteral("rf_originals")));
  auto* normalise = pane.part<QCheckBox>(QStringLiteral("rf_normalise"));
  const int apple = codec->findData(QStringLiteral("apple"));
  ASSERT_GT(apple, 0);
  const int other = apple == 1 ? 2 : 1;
  const struct {
    int codecIndex;
    bool normalise;
    float target;
    const char* hint;
  } settings[] = {{0, false, 0, "rf_hint_raw"},
                  {other, false, 0, "rf_hint_platform"},
                  {other, true, -14, "rf_hint_platform"},
                  {apple, true, -16, "rf_hint_platform"},
                  {apple, false, 0, "rf_hint_platform"},
                  {0, false, 0, "rf_hint_raw"},
                  {0, true, -14, "rf_hint_platform"}};
  for (const auto& each : settings) {
    SCOPED_TRACE(each.codecIndex);
    const bool change = codec->currentIndex() != each.codecIndex || normalise->isChecked() != each.normalise;
    codec->setFocus();
    while (codec->currentIndex() != each.codecIndex)
      QTest::keyClick(codec, codec->currentIndex() < each.codecIndex ? Qt::Key_Down : Qt::Key_Up);
    if (normalise->isChecked() != each.normalise) QTest::mouseClick(normalise, Qt::LeftButton);
    EXPECT_EQ(pane.model().codecID(), codec->currentData().toString().toStdString());
    EXPECT_EQ(pane.model().normalise(), each.normalise);
    EXPECT_EQ(pane.model().normaliseTarget(), each.target);
    EXPECT_EQ(pane.text(QStringLiteral("rf_hint")), talvenLocalized(QLatin1String(each.hint)));
    EXPECT_EQ(pane.model().busy().isEmpty(), !change);
    pane.settle();
  }
  // Clearing keeps the codec and the switch, and goes back to the drop zone.
  pane.click(QStringLiteral("cc_clear"));
  EXPECT_TRUE(pane.model().mineURL().isEmpty());
  EXPECT_TRUE(pane.model().tracks().empty());
  EXPECT_TRUE(pane.model().normalise());
  EXPECT_TRUE(pane.part(QStringLiteral("dropZone"))->isVisible());
  EXPECT_FALSE(pane.enabled("sd_json"));
}

TEST(ReferencePane, TheComparedReferenceFollowsChipsAndRemovals) {
  HeldMeasure held;
  Pane pane(held.measure());
  const QString second = tone("ref2");
  dropOn(pane.view, {tone("master")});
  dropOn(*pane.part(QStringLiteral("fileRow")), {tone("ref1")});
  held.release(0);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.model().tracks().size() == 2; }));
  // A chip added since the analysis: drawn as chosen, while the first measured reference is compared.
  dropOn(*pane.part(QStringLiteral("fileRow")), {second});
  held.awaitStarts(2);
  pane.click(QStringLiteral("refChip2"));
  EXPECT_EQ(pane.model().against(), 1);
  EXPECT_EQ(pane.part<RefFileChip>(QStringLiteral("refChip2"))->look(), QStringLiteral("selected"));
  EXPECT_EQ(pane.model().againstTrack()->name, "ref1");
  EXPECT_EQ(pane.text(QStringLiteral("rf_vs")), pane.versus("ref1"));
  held.release(1);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.model().tracks().size() == 3; }));
  EXPECT_EQ(pane.text(QStringLiteral("rf_vs")), pane.versus("ref2"));

  // Removing the first moves the chosen one's index down with the list's end.
  pane.remove(QStringLiteral("refChip1"));
  EXPECT_EQ(pane.model().against(), 0);
  EXPECT_EQ(pane.model().refURLs(), std::vector<QUrl>{QUrl::fromLocalFile(second)});
  held.release(2);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.model().tracks().size() == 2; }));
  // The only one removed: nothing to measure, the last results stay.
  pane.remove(QStringLiteral("refChip1"));
  EXPECT_TRUE(pane.model().refURLs().empty());
  EXPECT_EQ(pane.model().against(), 0);
  EXPECT_TRUE(pane.model().busy().isEmpty());
  EXPECT_EQ(pane.model().tracks().size(), 2u);
  EXPECT_TRUE(pane.part(QStringLiteral("results"))->isVisible());
  EXPECT_FALSE(pane.enabled("cc_run"));
}

TEST(ReferencePane, ListeningSlotsPlayAtTheMastersRateInStereo) {
  Pane pane;
  dropOn(pane.view, {tone("master48")});
  dropOn(*pane.part(QStringLiteral("fileRow")), {tone("mono441", 1, 44100), notAudio("broken")});
  pane.settle();
  // The unreadable file is measured as such.
  ASSERT_EQ(pane.model().tracks().size(), 3u);
  EXPECT_FALSE(pane.model().tracks()[2].err.empty());
  ASSERT_TRUE(pane.part(QStringLiteral("rf_load_audio"))->isVisible());
  pane.click(QStringLiteral("rf_load_audio"));
  EXPECT_EQ(pane.model().busy(), talvenLocalized(QStringLiteral("rf_preparing")));
  pane.settle();
  // One slot fewer than files: the broken one has none.
  ASSERT_EQ(pane.player.names(), (QStringList{talvenLocalized(QStringLiteral("rf_slot_mine")), QStringLiteral("mono441")}));
  // Two seconds each at 48 kHz: the 44.1 kHz reference lasts its own two seconds.
  EXPECT_EQ(pane.player.frames(), 96000);
  EXPECT_DOUBLE_EQ(pane.player.duration(), 2.0);
  EXPECT_TRUE(pane.part(QStringLiteral("abSlots"))->isVisible());
  // Keys 1-9 and Space while the focus is in the pane.
  auto* inside = pane.part<QPushButton>(QStringLiteral("rf_pick_mine"));
  inside->setFocus();
  QTest::keyClick(inside, Qt::Key_2);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.player.current() == 1; }));
  QTest::keyClick(inside, Qt::Key_Space);
  EXPECT_TRUE(pane.player.playing());
  QTest::keyClick(inside, Qt::Key_Space);
  EXPECT_FALSE(pane.player.playing());
  // A new analysis stops the player and keeps its slots.
  pane.player.start();
  pane.click(QStringLiteral("cc_run"));
  EXPECT_FALSE(pane.player.playing());
  pane.settle();
  EXPECT_EQ(pane.player.names().size(), 2);
}

TEST(ReferenceListening, EveryFileBecomesStereoAtTheFirstFilesRate) {
  // The first file sets the rate; every slot is two channels at it and keeps its pitch and length.
  const struct {
    const char* name;
    int channels;
    double rate;
  } files[] = {{"first48", 2, 48000}, {"mono44", 1, 44100}, {"six96", 6, 96000}, {"stereo44", 2, 44100}};
  std::vector<std::string> paths;
  std::vector<QString> names;
  for (const auto& each : files) {
    paths.push_back(tone(each.name, each.channels, each.rate).toStdString());
    names.push_back(QLatin1String(each.name));
  }
  const TLVListeningSlots made = buildListeningSlots(paths, names, std::nullopt, -14);
  EXPECT_EQ(made.rate, 48000);
  ASSERT_EQ(made.slots.size(), 4u);
  for (size_t i = 0; i < made.slots.size(); ++i) {
    const TLVABSlot& slot = made.slots[i];
    SCOPED_TRACE(files[i].name);
    EXPECT_EQ(slot.name, names[i]);
    ASSERT_EQ(slot.pcm.size(), 2u * 96000u);
    // The gain brings the stored file to the target.
    EXPECT_FLOAT_EQ(slot.gainDB, -14 - measureFileLoudness(paths[i]).lufs);
    std::vector<float> left(96000), right(96000);
    for (size_t f = 0; f < left.size(); ++f) {
      left[f] = slot.pcm[2 * f];
      right[f] = slot.pcm[2 * f + 1];
    }
    EXPECT_EQ(left, right);
    const std::string written = folder() + "/slot_" + files[i].name + ".wav";
    testenv::writeFloatWav(written, {left, right}, made.rate);
    const std::string stat = testenv::commandOutput("sox '" + written + "' -n remix 1 stat 2>&1 | grep 'Rough'");
    EXPECT_NEAR(testenv::numberIn(stat.substr(stat.find(':') + 1)), 440, 5) << stat;
  }
  // Without a target the gains stay 0 dB; an unreadable first file leaves the rate to the next.
  const TLVListeningSlots plain =
      buildListeningSlots({notAudio("nothing").toStdString(), paths[1]}, {QStringLiteral("a"), QStringLiteral("b")},
                          std::nullopt, 0);
  ASSERT_EQ(plain.slots.size(), 1u);
  EXPECT_EQ(plain.rate, 44100);
  EXPECT_EQ(plain.slots[0].gainDB, 0);
  EXPECT_EQ(plain.slots[0].pcm.size(), 2u * 88200u);
}

TEST(ReferencePane, AnOlderAnalysisOrOneBeforeClearShowsNothing) {
  HeldMeasure held;
  Pane pane(held.measure());
  dropOn(pane.view, {tone("master")});
  dropOn(*pane.part(QStringLiteral("fileRow")), {tone("first", 2, 48000, 0.2f, 440)});
  held.awaitStarts(1);
  dropOn(*pane.part(QStringLiteral("fileRow")), {tone("second", 2, 48000, 0.05f, 880)});
  held.awaitStarts(2);
  // The newer finishes first; the older one's tracks and late progress never show.
  held.release(1);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.model().tracks().size() == 3; }));
  held.release(0);
  QTest::qWait(50);
  QCoreApplication::processEvents();
  EXPECT_EQ(pane.model().tracks().size(), 3u);
  EXPECT_TRUE(pane.model().busy().isEmpty());

  // Clear during an analysis: it stays clear.
  pane.click(QStringLiteral("cc_run"));
  held.awaitStarts(3);
  pane.click(QStringLiteral("cc_clear"));
  held.release(2);
  QTest::qWait(50);
  QCoreApplication::processEvents();
  EXPECT_TRUE(pane.model().tracks().empty());
  EXPECT_TRUE(pane.model().busy().isEmpty());
  EXPECT_TRUE(pane.part(QStringLiteral("dropZone"))->isVisible());
}

}  // namespace reference_pane_test
