// The club check pane driven as a user drives it: drops take a file by its
// extension (others ignored without a word); the cards and band rows show the
// thresholds' severities, ranges and correlation bars; the badge counts the
// findings; a recommended crossover becomes the mono-below version's, and none
// keeps the one chosen; Clear while playing stops the sound and keeps the
// slots; a run held back and overtaken by a new file shows nothing; a report
// that cannot be written says so.
#include "analysis/ab_player.h"
#include "app/theme_manager.h"
#include "core/localized_text.h"
#include "support/float_wav.h"
#include "support/log_capture.h"
#include "support/pane_driver.h"
#include "support/scripted_dialogs.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "tools/checks/club_check_model.h"
#include "tools/checks/club_check_rows.h"
#include "tools/checks/club_check_view.h"
#include "tools/common/ab_listen_panel.h"
#include "tools/common/severity.h"
#include "tools/common/tool_verdict_badge.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace club_check_pane_test {

namespace {

std::string folder() { return testenv::scratchFolder("club_pane"); }
QString text(const char* key) { return talvenLocalized(QString::fromLatin1(key)); }

// One second of stereo noise at 48 kHz.
QUrl mixFile(const std::string& name) {
  std::vector<float> left(48000), right(48000);
  unsigned seed = 5;
  for (size_t i = 0; i < left.size(); ++i) {
    // The seed fixes the sequence and the product wraps modulo 2^32, so a repeated call writes the
    // same samples. seed >> 9 keeps 23 bits; less 2^22 and divided by 2^23 that runs from -0.5 to
    // just under 0.5, so with the 0.3 the left channel stays within 0.15 of zero.
    seed = seed * 1664525u + 1013904223u;
    left[i] = float(int(seed >> 9) - (1 << 22)) / float(1 << 23) * 0.3f;
    // A scaled copy: the channels correlate at 1, yet a side signal of a quarter of the left
    // remains.
    right[i] = 0.5f * left[i];
  }
  const std::string path = folder() + "/" + name;
  testenv::writeFloatWav(path, {left, right});
  return QUrl::fromLocalFile(QString::fromStdString(path));
}

TLVClubBand band(const char* key, double lo, double hi, float corr, float energy) {
  TLVClubBand b;
  b.nameKey = key;
  b.loHz = lo;
  b.hiHz = hi;
  b.corr = corr;
  b.energyPct = energy;
  return b;
}

// A result of seven bands with the given measures; its findings are the engine's.
TLVClubResult resultOf(float corr, float crest, double recommend, std::vector<TLVClubBand> bands = {}) {
  TLVClubResult r;
  r.corrOverall = corr;
  r.monoLossDB = 1.25f;
  r.subPct = 20;
  r.bassCrestDB = crest;
  r.recommendMonoHz = recommend;
  r.peakDB = -1;
  r.truePeakDB = -0.5f;
  // An empty list stands for the seven bands below, whose values sit on and beside the severity
  // limits; a list given by the caller replaces them whole.
  r.bands = bands.empty() ? std::vector<TLVClubBand>{band("club_b_subsonic", 0, 25, 0.9f, 0.1f),
                                                      band("club_b_sub", 25, 60, 0.3f, 1),
                                                      band("club_b_bass", 60, 120, 0.3f, 0.5f),
                                                      band("club_b_lowmid", 120, 300, 0.3f, 2),
                                                      band("club_b_mid", 300, 2000, 0, 40),
                                                      band("club_b_high", 2000, 8000, -1, 30),
                                                      band("club_b_air", 8000, 20000, 0.95f, 5)}
                          : std::move(bands);
  // Must come last: the rules read the measures and bands set above, so a field changed after this
  // would no longer match its findings.
  r.findings = clubFindings(r, "mix.wav");
  return r;
}

// Runs of a file wait while the file's name is held.
struct Gate {
  // Guards the set, which the test's thread changes while a waiting run reads it.
  std::mutex lock;
  std::condition_variable opened;
  std::set<std::string> held;
  // Call it before the drop; a run that has already got through pass() is not called back.
  void hold(const std::string& name) {
    std::lock_guard guard(lock);
    held.insert(name);
  }
  void release(const std::string& name) {
    {
      // The inner scope gives the lock up before the waiters are woken, so they can take it at
      // once. All are woken because several runs may wait on different names.
      std::lock_guard guard(lock);
      held.erase(name);
    }
    opened.notify_all();
  }
  void pass(const std::string& path) {
    std::unique_lock guard(lock);
    // The test is repeated after each wake-up, so a release of another name leaves this run
    // waiting. The leading slash makes the whole file name count: "old.wav" holds "/x/old.wav" but
    // not "/x/bold.wav". A held name has to be released, or its run stays here for good.
    opened.wait(guard, [&] {
      return std::ranges::none_of(held, [&](const std::string& name) { return path.ends_with("/" + name); });
    });
  }
};

// One pane with its model, player and scripted dialogs. The order of the members matters: the
// language is set before anything that shows text, and the player is declared before the view, so
// it outlives the view and the model that use it.
struct Pane {
  testenv::BundleLanguage language{QStringLiteral("en")};
  ScriptedDialogs::Script script;
  // The factory hands back an empty list of backends, so playback in these tests needs no sound
  // hardware.
  TALVENABPlayer player{TLVABOutput{[] { return std::vector<std::unique_ptr<AudioBackend>>{}; },
                                    NullDevicePace::realTime, {}}};
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();
  // Results by file name; a file without one runs through the engine.
  std::shared_ptr<std::map<std::string, TLVClubResult>> results = std::make_shared<std::map<std::string, TLVClubResult>>();
  // Not owned here: the constructor makes it a child of the view, so the pointer is good until the
  // view is reset.
  ClubCheckModel* model = nullptr;
  std::unique_ptr<ClubCheckView> view;

  Pane() {
    // The dialogs are replaced before the view exists. Answers are pushed to the script later,
    // just before the step that opens a panel.
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
    ClubCheckWork work;
    // The captures copy the shared pointers, so a run that ends after the pane is gone still finds
    // its gate and results. It runs away from the test's thread, which must stay free to release
    // the gate. The map has no lock: add results while no run is under way.
    work.run = [gate = gate, results = results](const std::string& path, double seconds, const ToolProgress& progress) {
      gate->pass(path);
      // The key is the bare file name, "a.wav" for "/tmp/x/a.wav", so tests need not know the
      // scratch folder.
      const auto known = results->find(std::filesystem::path(path).filename().string());
      return known != results->end() ? known->second : runClubCheck(path, seconds, progress);
    };
    model = new ClubCheckModel(player, nullptr, std::move(work));
    view = std::make_unique<ClubCheckView>(*model);
    // The view takes the model by reference, so the model is made first and handed over
    // afterwards; Qt then deletes it with the view's other children.
    model->setParent(view.get());
    // The view has to be on screen, since isVisible() is false for a child of a hidden window and
    // the bars have no laid-out width before that.
    testenv::showPane(*view, QSize(1100, 900));
    view->setFocus();
  }
  ~Pane() {
    // The view and its model go first, while the player and the script they work with still exist;
    // then the scripted dialogs are taken out before the script itself is destroyed.
    view.reset();
    setTalvenDialogs(nullptr);
  }
  // Finds a widget by object name. Names such as "bar" and "value" occur once per row or card, so
  // pass that row or card to get the right one.
  template <class Widget = QWidget>
  Widget* part(const QString& name, QWidget* in = nullptr) const {
    return testenv::part<Widget>(in ? *in : *view, name);
  }
  void click(const QString& name) const { testenv::click(*view, name); }
  // As the window system delivers a drop on the pane.
  void drop(const QList<QUrl>& urls) const { testenv::dropOn(*view, urls); }
  // Waits for the analysis to be shown. A drop makes the model busy at once, so an earlier file's
  // result cannot end the wait early.
  bool settled() const {
    return testenv::processEventsUntil([this] { return model->busy().isEmpty() && model->resultShown(); });
  }
  bool listening() const {
    // Five names alone would prove nothing, as the player may still hold the versions of an
    // earlier file; the model must have finished as well.
    return testenv::processEventsUntil([this] { return model->busy().isEmpty() && player.names().size() == 5; });
  }
  std::vector<QWidget*> bandRows() const {
    // The rows share one object name; the tests take row i to be band i.
    const QList<QWidget*> rows = part(QStringLiteral("results"))->findChildren<QWidget*>(QStringLiteral("bandRow"));
    return {rows.begin(), rows.end()};
  }
  QString cell(QWidget* row, const char* name) const { return part<QLabel>(QLatin1String(name), row)->text(); }
  ClubMetricCard* card(const char* key) const { return part<ClubMetricCard>(QLatin1String(key)); }
};

TEST(ClubPane, FilesAreTakenByTheirExtensionAloneAndRunAtOnce) {
  Pane pane;
  EXPECT_TRUE(pane.part(QStringLiteral("dropZone"))->isVisible());
  EXPECT_FALSE(pane.part(QStringLiteral("results"))->isVisible());
  EXPECT_FALSE(pane.part<ToolVerdictBadge>(QStringLiteral("verdictBadge"))->isVisible());
  // With no file there is nothing to run, save or clear.
  for (const char* button : {"cc_run", "sd_json", "cc_clear"})
    EXPECT_FALSE(pane.part<QPushButton>(QLatin1String(button))->isEnabled()) << button;
  EXPECT_EQ(pane.model->maxSeconds(), 60);
  EXPECT_EQ(pane.model->monoHz(), 100);

  // An MP3 changes nothing and says nothing.
  {
    LogCapture log;
    const std::string song = folder() + "/song.mp3";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // drop. Its content is no audio: had it been opened, an error would have followed.
    std::ofstream(song) << "x";
    pane.drop({QUrl::fromLocalFile(QString::fromStdString(song))});
    // A folder has no extension to match and is ignored in the same way.
    pane.drop({QUrl::fromLocalFile(QString::fromStdString(folder()))});
    EXPECT_TRUE(pane.model->url().isEmpty());
    EXPECT_TRUE(pane.model->busy().isEmpty());
    EXPECT_TRUE(log.startingWith("Club Check").empty());
  }
  // A WAV in capitals runs at once, through the engine.
  const QUrl capitals = mixFile("MIX.WAV");
  pane.drop({capitals});
  EXPECT_EQ(pane.model->url(), capitals);
  // Asked before any events are processed, so the drop itself must have started the run.
  EXPECT_FALSE(pane.model->busy().isEmpty());
  EXPECT_FALSE(pane.part<QPushButton>(QStringLiteral("cc_run"))->isEnabled());
  ASSERT_TRUE(pane.settled());
  EXPECT_FALSE(pane.part(QStringLiteral("dropZone"))->isVisible());
  EXPECT_TRUE(pane.part(QStringLiteral("results"))->isVisible());
  EXPECT_EQ(pane.bandRows().size(), 7u);
  EXPECT_TRUE(pane.part<QPushButton>(QStringLiteral("sd_json"))->isEnabled());
  // Correlated, no low end to fold: the five versions at the chosen crossover.
  ASSERT_TRUE(pane.listening());
  // The mono-below version is the last of the five and carries the default crossover checked
  // above.
  EXPECT_EQ(pane.player.names().back(), QStringLiteral("Mono below 100 Hz"));
  EXPECT_TRUE(pane.part<QPushButton>(QStringLiteral("cc_run"))->isEnabled());

  // The report of the shown result under the file's name.
  const QString report = QString::fromStdString(folder() + "/club.json");
  pane.script.fileAnswers.push_back(report);
  // The key goes to a button inside the pane, so the shortcut has to work while a child has the
  // focus.
  QTest::keyClick(pane.part<QPushButton>(QStringLiteral("pickSource")), Qt::Key_S, Qt::ControlModifier);
  QFile saved(report);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  // The report names the file without its folder.
  EXPECT_EQ(nlohmann::json::parse(saved.readAll().toStdString())["file"], "MIX.WAV");
  EXPECT_EQ(pane.script.savePanelsShown.back().proposedName, QStringLiteral("talven_clubcheck.json"));
  EXPECT_FALSE(pane.part(QStringLiteral("warning"))->isVisible());
  // A report that cannot be written says so.
  pane.script.fileAnswers.push_back(QString::fromStdString(folder() + "/missing/folder/club.json"));
  // The parent folders do not exist, so the write fails; this time the save starts from the button
  // instead of the shortcut.
  pane.click(QStringLiteral("sd_json"));
  EXPECT_TRUE(pane.part(QStringLiteral("warning"))->isVisible());
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("warning"))->text(), text("tool_report_failed"));
}

TEST(ClubPane, CardsBandsAndBadgeAtTheirThresholds) {
  Pane pane;
  (*pane.results)["a.wav"] = resultOf(0, 5.9f, 0);
  pane.drop({mixFile("a.wav")});
  ASSERT_TRUE(pane.settled());
  // 1.25 is exact in binary and a tie at one decimal, which rounds to the even digit: "1.2 dB".
  // Correlation 0 is under the card's 0.5, the crest of 5.9 under 6, and -0.5 above the peak limit
  // of -1.
  const struct {
    const char* card;
    const char* severity;
    const char* value;
  } cards[] = {{"club_m_corr", "warn", "0.00"},  {"club_m_loss", "ok", "1.2 dB"},   {"club_m_sub", "ok", "20 %"},
               {"club_m_crest", "warn", "5.9 dB"}, {"club_m_tp", "warn", "-0.50"}};
  for (const auto& each : cards) {
    SCOPED_TRACE(each.card);
    EXPECT_EQ(pane.card(each.card)->severity(), QLatin1String(each.severity));
    EXPECT_EQ(pane.card(each.card)->value(), QLatin1String(each.value));
    // A value that is "ok" keeps the ordinary text colour; the others take the colour of their
    // severity.
    EXPECT_EQ(pane.part<QLabel>(QStringLiteral("value"), pane.card(each.card))->palette().color(QPalette::WindowText),
              each.severity == std::string("ok") ? themeColor(QStringLiteral("textPrimary"))
                                                 : severityColor(QLatin1String(each.severity)));
  }

  const std::vector<QWidget*> rows = pane.bandRows();
  ASSERT_EQ(rows.size(), 7u);
  // The second and third band differ in share alone: 1 % at correlation 0.30 fails, exactly 0.5 %
  // passes and prints as "0%". The rows also warn for the two bands from 300 to 8000 Hz, which
  // yield no finding, so row colours and badge counts need not agree. The last band shows its
  // lower edge with a plus.
  const struct {
    const char* severity;
    const char* range;
    const char* corr;
    const char* share;
  } bands[] = {{"ok", "0–25", "+0.90", "0%"},      {"fail", "25–60", "+0.30", "1%"},
               {"ok", "60–120", "+0.30", "0%"},    {"warn", "120–300", "+0.30", "2%"},
               {"warn", "300–2000", "+0.00", "40%"}, {"warn", "2000–8000", "-1.00", "30%"},
               {"ok", "8000+", "+0.95", "5%"}};
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i]->property("severity").toString(), QLatin1String(bands[i].severity));
    // The range holds an en dash, which Latin-1 cannot carry, hence the UTF-8 conversion.
    EXPECT_EQ(pane.cell(rows[i], "bandRange"), QString::fromUtf8(bands[i].range));
    EXPECT_EQ(pane.cell(rows[i], "bandCorr"), QLatin1String(bands[i].corr));
    EXPECT_EQ(pane.cell(rows[i], "bandShare"), QLatin1String(bands[i].share));
  }
  EXPECT_EQ(pane.cell(rows[0], "bandName"), text("club_b_subsonic"));
  // Correlation 0: 2 wide from the centre; -1: the whole left half.
  const auto* zero = pane.part<ClubCorrelationBar>(QStringLiteral("bar"), rows[4]);
  // Makes sure the layout has given the bar a real width, without which the half-width checks
  // would say little.
  EXPECT_GT(zero->width(), 100);
  EXPECT_EQ(zero->barRect(), QRectF(zero->width() / 2.0, 0, 2, 14));
  const auto* inverted = pane.part<ClubCorrelationBar>(QStringLiteral("bar"), rows[5]);
  EXPECT_EQ(inverted->barRect(), QRectF(0, 0, inverted->width() / 2.0, 14));

  // One failure (25-60 Hz) and two warnings (120-300 Hz, the flat bass): the badge counts them.
  auto* badge = pane.part<ToolVerdictBadge>(QStringLiteral("verdictBadge"));
  EXPECT_TRUE(badge->isVisible());
  EXPECT_EQ(badge->verdict(), QStringLiteral("fail"));
  EXPECT_EQ(badge->text(), talvenLocalizedFormat(QStringLiteral("club_v_fail"), {1, 2}));
  // The literal pins the wording and the order of the two numbers, which the formatted comparison
  // above would miss if the bundle text changed.
  EXPECT_EQ(badge->text(), QStringLiteral("1 failures · 2 warnings"));
  const QList<QLabel*> severities = pane.part(QStringLiteral("findings"))->findChildren<QLabel*>(QStringLiteral("findingSeverity"));
  ASSERT_EQ(severities.size(), 3);
  // The labels follow the order of the findings: the failing band, the warning band, then the flat
  // bass.
  EXPECT_EQ(severities[0]->text(), text("sd_sev_fail"));
  EXPECT_EQ(severities[1]->text(), text("sd_sev_warn"));

  // Correlation exactly 0.5 and a crest of exactly 6 are fine: only the clean finding, "ok".
  (*pane.results)["b.wav"] = resultOf(0.5f, 6, 0, {band("club_b_bass", 60, 120, 0.9f, 30)});
  pane.drop({mixFile("b.wav")});
  ASSERT_TRUE(pane.settled());
  EXPECT_EQ(pane.card("club_m_corr")->severity(), QStringLiteral("ok"));
  EXPECT_EQ(pane.card("club_m_crest")->severity(), QStringLiteral("ok"));
  // The true peak above -1 dBTP is the card's warning, not a finding's.
  EXPECT_EQ(pane.card("club_m_tp")->severity(), QStringLiteral("warn"));
  EXPECT_EQ(badge->verdict(), QStringLiteral("ok"));
  EXPECT_EQ(badge->text(), text("club_v_ok"));
}

TEST(ClubPane, RecommendedCrossoversAndTheMenu) {
  Pane pane;
  (*pane.results)["none.wav"] = resultOf(0.9f, 9, 0);
  (*pane.results)["low.wav"] = resultOf(0.9f, 9, 40);
  auto* menu = pane.part<QComboBox>(QStringLiteral("crossover"));
  QStringList entries;
  for (int i = 0; i < menu->count(); ++i) entries << menu->itemText(i);
  // The default of 100 Hz is the third entry, which the two key presses below start from.
  EXPECT_EQ(entries, QStringList({"60 Hz", "80 Hz", "100 Hz", "120 Hz", "150 Hz", "200 Hz"}));

  // The user picks 150 Hz; a run recommending nothing keeps it.
  pane.drop({mixFile("none.wav")});
  ASSERT_TRUE(pane.listening());
  menu->setFocus();
  QTest::keyClick(menu, Qt::Key_Down);  // 100 → 120
  QTest::keyClick(menu, Qt::Key_Down);  // 120 → 150
  EXPECT_EQ(pane.model->monoHz(), 150);
  // A new crossover rebuilds the versions, so the last name is read after that has finished.
  ASSERT_TRUE(pane.listening());
  EXPECT_EQ(pane.player.names().back(), QStringLiteral("Mono below 150 Hz"));
  QTest::keyClick(pane.part<QPushButton>(QStringLiteral("pickSource")), Qt::Key_R, Qt::ControlModifier);
  // The run recommends 0, which means no crossover, so the chosen 150 Hz stands.
  ASSERT_TRUE(pane.listening());
  EXPECT_EQ(pane.model->monoHz(), 150);

  // 40 Hz is taken though the menu does not list it; the menu shows it as its text.
  pane.drop({mixFile("low.wav")});
  ASSERT_TRUE(pane.listening());
  EXPECT_EQ(pane.model->monoHz(), 40);
  EXPECT_EQ(pane.player.names().back(), QStringLiteral("Mono below 40 Hz"));
  // No entry is selected and none is added: the 40 Hz appears as the placeholder and the count
  // stays at six.
  EXPECT_EQ(menu->currentIndex(), -1);
  EXPECT_EQ(menu->currentText(), QString());
  EXPECT_EQ(menu->placeholderText(), QStringLiteral("40 Hz"));
  EXPECT_EQ(menu->count(), 6);
}

TEST(ClubPane, ErrorsClearAndTheKeys) {
  Pane pane;
  // A 5.1 file: the engine's error, verbatim, and no report.
  const std::string surround = folder() + "/mix51.wav";
  testenv::writeFloatWav(surround, std::vector<std::vector<float>>(6, std::vector<float>(4800, 0.1f)));
  pane.drop({QUrl::fromLocalFile(QString::fromStdString(surround))});
  // Waits for the error itself, whereas settled() asks for a shown result.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !pane.model->res().err.empty(); }));
  EXPECT_TRUE(pane.part(QStringLiteral("errorRow"))->isVisible());
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("errorText"))->text(), text("club_err_stereo"));
  EXPECT_FALSE(pane.part(QStringLiteral("results"))->isVisible());
  EXPECT_FALSE(pane.part<ToolVerdictBadge>(QStringLiteral("verdictBadge"))->isVisible());
  EXPECT_FALSE(pane.part<QPushButton>(QStringLiteral("sd_json"))->isEnabled());
  EXPECT_TRUE(pane.player.names().isEmpty());

  pane.drop({mixFile("mix.wav")});
  ASSERT_TRUE(pane.listening());
  EXPECT_FALSE(pane.part(QStringLiteral("errorRow"))->isVisible());
  // Space on a focused button would normally press it, so playback starts below only if the pane
  // takes the key first.
  QWidget* inside = pane.part<QPushButton>(QStringLiteral("pickSource"));
  QTest::keyClick(inside, Qt::Key_5);
  // Keys count from 1 and the player from 0, so key 5 selects slot 4.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.player.current() == 4; }, 5000));
  QTest::keyClick(inside, Qt::Key_Space);
  ASSERT_TRUE(pane.player.playing());
  // Clear: silence, the drop zone, and the slots stay loaded.
  pane.click(QStringLiteral("cc_clear"));
  EXPECT_FALSE(pane.player.playing());
  EXPECT_TRUE(pane.part(QStringLiteral("dropZone"))->isVisible());
  EXPECT_EQ(pane.player.names().size(), 5);
  EXPECT_TRUE(pane.model->url().isEmpty());
  EXPECT_FALSE(pane.model->resultShown());
}

TEST(ClubPane, AHeldRunOvertakenByANewFileIsDropped) {
  Pane pane;
  (*pane.results)["old.wav"] = resultOf(-0.5f, 9, 0);
  (*pane.results)["new.wav"] = resultOf(0.9f, 9, 0);
  // Held before the drop, so the run cannot slip through. The correlations of -0.5 and 0.9 tell
  // which file's result is shown.
  pane.gate->hold("old.wav");
  pane.drop({mixFile("old.wav")});
  pane.drop({mixFile("new.wav")});
  // The new file must get through while the old run is still blocked.
  ASSERT_TRUE(pane.listening());
  EXPECT_FLOAT_EQ(pane.model->res().corrOverall, 0.9f);
  pane.gate->release("old.wav");
  // An absence cannot be polled for, so events are processed for a fixed time in which a late
  // result would arrive.
  QTest::qWait(300);
  EXPECT_FLOAT_EQ(pane.model->res().corrOverall, 0.9f);
  EXPECT_TRUE(pane.model->url().toLocalFile().endsWith(QStringLiteral("/new.wav")));
  EXPECT_TRUE(pane.model->busy().isEmpty());

  // Cleared while a run is held: the run shows nothing when it ends.
  pane.gate->hold("old.wav");
  pane.drop({mixFile("old.wav")});
  pane.click(QStringLiteral("cc_clear"));
  // Released after Clear, so the run ends with no file chosen any more.
  pane.gate->release("old.wav");
  QTest::qWait(300);
  EXPECT_TRUE(pane.model->url().isEmpty());
  EXPECT_FALSE(pane.model->resultShown());
  EXPECT_TRUE(pane.part(QStringLiteral("dropZone"))->isVisible());
}

}  // namespace

}  // namespace club_check_pane_test
