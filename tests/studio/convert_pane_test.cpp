// The Convert tab's convert pane as the program wires it, driven by clicks,
// keys and drops: the drop zone until a source is chosen; picking files keeps
// "stems"; the user's own choice of a mode empties the sources; a drop anywhere
// on the pane reaches the model and the log; the rate and format pickers; the
// run button and Ctrl+Return only while a run may start; the job bar's
// "done/total" through a five-file run; the results' chips, action texts and
// colours, and each line's link that shows its file.
#include "app/job_bar.h"
#include "app/theme_manager.h"
#include "core/localized_text.h"
#include "core/open_hooks.h"
#include "core/reveal.h"
#include "export/transform_styles.h"
#include "inspector/inspector_rows.h"
#include "mainwindow/tab_views.h"
#include "studio/wiring.h"
#include "support/log_capture.h"
#include "support/scripted_dialogs.h"
#include "support/test_env.h"
#include "syscheck/convert_hub_model.h"
#include "syscheck/convert_pane.h"
#include "syscheck/convert_tab_view.h"
#include "tools/common/severity.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace convert_pane_test {

namespace {

// A fresh folder of this test file's own.
QString fresh(const char* name) {
  const std::string folder = testenv::scratchFolder("convert-pane") + "/" + name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return QString::fromStdString(folder);
}

// A tenth of a second of a sine written by sox.
void soxTone(const QString& path, int rate, const char* encoding) {
  const std::string line =
      "sox -n -r " + std::to_string(rate) + " " + encoding + " '" + path.toStdString() + "' synth 0.1 sine 440 gain -6";
  ASSERT_EQ(testenv::run(line), 0) << line;
}

// Files or URLs dropped on a widget of the pane, as a drag ending there delivers them.
void dropOn(QWidget& target, const QList<QUrl>& urls) {
  QMimeData dropped;
  dropped.setUrls(urls);
  const QPoint at(10, 10);
  QDragEnterEvent enter(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&target, &enter);
  QDropEvent drop(QPointF(at), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&target, &drop);
}

QList<QUrl> filesAt(const QStringList& paths) {
  QList<QUrl> urls;
  for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
  return urls;
}

struct Pane {
  ScriptedDialogs::Script script;
  std::unique_ptr<ConvertTabView> tab;

  Pane() {
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
    wireConvertTab();
    tab.reset(qobject_cast<ConvertTabView*>(studioTabViews.convert()));
    tab->resize(1000, 800);
    tab->show();
    QTest::keyClick(tab.get(), Qt::Key_2, Qt::ControlModifier);
  }
  ~Pane() {
    tab.reset();
    studioTabViews.convert = nullptr;
    convertTabBuilders = {};
    setTalvenDialogs(nullptr);
  }
  ConvertHubModel& m() const { return tab->model(); }
  ConvertPane& pane() const { return *qobject_cast<ConvertPane*>(tab->paneView()); }
  template <typename T = QWidget>
  T* part(const char* name) const {
    auto* found = pane().findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(found) << name;
    return found;
  }
  void click(const char* name) const { QTest::mouseClick(part<QPushButton>(name), Qt::LeftButton); }
  QString jobText() const {
    return part<TALVENJobBar>("jobBar")->findChild<QLabel*>(QStringLiteral("jobStatus"))->text();
  }
  // Output folder chosen through its button.
  void pickOutput(const QString& folder) {
    script.folderAnswers.push_back(folder);
    click("convh_pick_out");
  }
  // Files chosen through the drop zone's button.
  void pickFiles(const QStringList& files) {
    script.multiFileAnswers.push_back(files);
    click("convh_pick_files");
  }
  void runToEnd() const {
    ASSERT_TRUE(part<QPushButton>("run")->isEnabled());
    click("run");
    ASSERT_TRUE(testenv::processEventsUntil([this] { return !m().running(); }));
  }
  QColor ink(const QWidget& widget) const { return widget.palette().color(QPalette::WindowText); }
};

}  // namespace

TEST(ConvertPane, PickingAFileKeepsStemsAndTheUsersModeChoiceEmptiesTheSources) {
  Pane p;
  ASSERT_TRUE(p.tab->paneView());
  EXPECT_TRUE(p.part("dropZone")->isVisible());
  EXPECT_FALSE(p.part("sourceCard")->isVisible());
  EXPECT_FALSE(p.part("sourceText")->isVisible());
  EXPECT_FALSE(p.part<QPushButton>("run")->isEnabled());
  // No output folder: its text in the warn colour.
  EXPECT_EQ(static_cast<MiddleElidedLabel*>(p.part<QLabel>("outputText"))->fullText(),
            talvenLocalized(QStringLiteral("convh_out_none")));
  EXPECT_EQ(p.ink(*p.part("outputText")), severityColor(QStringLiteral("warn")));

  const QString folder = fresh("pick");
  p.pickFiles({folder + QStringLiteral("/one.wav")});
  EXPECT_EQ(p.m().srcMode(), "stems");
  EXPECT_EQ(p.m().srcFiles(), QStringList{folder + QStringLiteral("/one.wav")});
  EXPECT_FALSE(p.part("dropZone")->isVisible());
  EXPECT_TRUE(p.part("sourceCard")->isVisible());
  EXPECT_TRUE(p.part("sourceText")->isVisible());
  EXPECT_EQ(static_cast<MiddleElidedLabel*>(p.part<QLabel>("sourceText"))->fullText(), p.m().sourceText());
  EXPECT_EQ(p.part<QPushButton>("pickSource")->text(), talvenLocalized(QStringLiteral("convh_pick_files")));

  // The user's own choice of "folder" empties the files and brings back the drop zone.
  QTest::mouseClick(p.part<InspectorSegments>("srcMode")->segment(QStringLiteral("folder")), Qt::LeftButton);
  EXPECT_EQ(p.m().srcMode(), "folder");
  EXPECT_TRUE(p.m().srcFiles().isEmpty());
  EXPECT_TRUE(p.part("dropZone")->isVisible());
  EXPECT_FALSE(p.part("sourceText")->isVisible());

  // The zone's folder button picks a folder; the card's button then names it; the clear link empties it.
  p.script.folderAnswers.push_back(folder);
  p.click("convh_pick_folder");
  EXPECT_EQ(p.m().srcFolder(), std::optional<QString>(folder));
  EXPECT_EQ(p.part<QPushButton>("pickSource")->text(), talvenLocalized(QStringLiteral("convh_pick_folder")));
  p.click("convh_clear_src");
  EXPECT_FALSE(p.m().srcFolder());
  EXPECT_EQ(p.m().srcMode(), "folder");
  EXPECT_TRUE(p.part("dropZone")->isVisible());
}

TEST(ConvertPane, DropsAnywhereReachTheModelAndTheLog) {
  Pane p;
  const QString folder = fresh("drops");
  const QString tree = folder + QStringLiteral("/tree");
  QDir().mkpath(tree);
  QStringList audio;
  for (const char* name : {"c.wav", "a.flac", "b.mp3"}) audio << folder + QLatin1Char('/') + QLatin1String(name);
  const QString text = folder + QStringLiteral("/notes.txt");
  LogCapture log;
  const std::string logged = "Convert: ";

  // A folder dropped on the settings card, not on the drop zone.
  dropOn(*p.part("settingsCard"), filesAt({tree}));
  EXPECT_EQ(p.m().srcMode(), "folder");
  EXPECT_EQ(p.m().srcFolder(), std::optional<QString>(tree));
  EXPECT_EQ(log.startingWith(logged), std::vector<std::string>{"Convert: 1 Objekte per Drop uebernommen"});
  p.click("convh_clear_src");
  log.clear();

  // Three audio files and a text file: four logged, the three taken as stems in file-name order.
  dropOn(*p.part("dropZone"), filesAt({audio[0], text, audio[1], audio[2]}));
  EXPECT_EQ(log.startingWith(logged), std::vector<std::string>{"Convert: 4 Objekte per Drop uebernommen"});
  EXPECT_EQ(p.m().srcMode(), "stems");
  EXPECT_EQ(p.m().srcFiles(), (QStringList{audio[1], audio[2], audio[0]}));
  log.clear();

  // Items that yield no file: nothing logged, nothing changed.
  dropOn(*p.part("outputCard"), {QUrl(QStringLiteral("https://example.org/a.wav"))});
  EXPECT_TRUE(log.startingWith(logged).empty());
  EXPECT_EQ(p.m().srcFiles().size(), 3);
}

TEST(ConvertPane, RateAndFormatPickersOfferTheTargets) {
  Pane p;
  auto* rate = p.part<QComboBox>("rate");
  QStringList rates;
  for (int i = 0; i < rate->count(); ++i) rates << rate->itemText(i);
  EXPECT_EQ(rates, (QStringList{"44.1 kHz", "48 kHz", "88.2 kHz", "96 kHz", "192 kHz"}));
  EXPECT_EQ(rate->currentText(), "48 kHz");
  auto* format = p.part<QComboBox>("format");
  QStringList formats;
  for (int i = 0; i < format->count(); ++i) formats << format->itemText(i);
  EXPECT_EQ(formats, (QStringList{"16-bit", "24-bit", "32-bit int", "32-bit float"}));
  EXPECT_EQ(format->currentText(), "24-bit");

  // Chosen by the keyboard, as a user steps through a pop-up.
  rate->setFocus();
  QTest::keyClick(rate, Qt::Key_End);
  EXPECT_EQ(p.m().targetRate(), 192000);
  QTest::keyClick(rate, Qt::Key_Home);
  EXPECT_EQ(p.m().targetRate(), 44100);
  format->setFocus();
  QTest::keyClick(format, Qt::Key_End);
  EXPECT_EQ(p.m().targetFmt(), "32f");
  QTest::mouseClick(p.part<InspectorSegments>("dither")->segment(QStringLiteral("off")), Qt::LeftButton);
  EXPECT_EQ(p.m().dither(), "off");
}

TEST(ConvertPane, RunBarFollowsAFiveFileRunAndCtrlReturnOnlyWhileItMayRun) {
  Pane p;
  const QString in = fresh("five-in");
  QStringList files;
  for (int i = 1; i <= 5; ++i) {
    files << in + QStringLiteral("/take %1.wav").arg(i);
    soxTone(files.back(), 44100, "-b 16");
  }
  p.pickFiles(files);
  // No output folder yet: Ctrl+Return starts nothing.
  QTest::keyClick(p.tab.get(), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_FALSE(p.m().running());
  EXPECT_FALSE(p.part("jobBar")->isVisible());

  p.pickOutput(fresh("five-out"));
  ASSERT_TRUE(p.part<QPushButton>("run")->isEnabled());
  // What the job bar shows after each update of the model (the pane redraws first).
  QStringList shown;
  const auto note = [&p, &shown] {
    const QString now = p.part("jobBar")->isVisible() ? p.jobText() : QStringLiteral("hidden");
    if (shown.isEmpty() || shown.back() != now) shown << now;
  };
  QObject::connect(&p.m(), &ConvertHubModel::changed, p.tab.get(), note);
  QObject::connect(&p.m(), &ConvertHubModel::runProgress, p.tab.get(), note);
  QTest::keyClick(p.tab.get(), Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(p.m().running());
  EXPECT_FALSE(p.part<QPushButton>("run")->isEnabled());
  // A second Ctrl+Return while running starts no second run.
  QTest::keyClick(p.tab.get(), Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(testenv::processEventsUntil([&p] { return !p.m().running(); }));
  EXPECT_EQ(p.m().rows().size(), 5);
  EXPECT_TRUE(p.part<QPushButton>("run")->isEnabled());
  EXPECT_FALSE(p.part("jobBar")->isVisible());
  ASSERT_GE(shown.size(), 4);
  EXPECT_EQ(shown.front(), "0/0");
  EXPECT_TRUE(shown.contains("0/5"));
  EXPECT_TRUE(shown.contains("2/5"));
  EXPECT_LT(shown.indexOf("0/5"), shown.indexOf("2/5"));
  EXPECT_EQ(shown.back(), "hidden");
}

TEST(ConvertPane, ResultsShowChipsActionsAndRevealEachFile) {
  Pane p;
  QStringList revealed;
  revealInFinder.fill([&revealed](const QString& path) { revealed << path; });
  const QString in = fresh("mixed-in");
  const QString copied = in + QStringLiteral("/a copy.wav");
  const QString converted = in + QStringLiteral("/b convert.wav");
  soxTone(copied, 48000, "-b 24");
  soxTone(converted, 44100, "-b 24");
  p.pickFiles({copied, converted});
  const QString out = fresh("mixed-out");
  p.pickOutput(out);
  EXPECT_FALSE(p.part("results")->isVisible());
  p.runToEnd();
  ASSERT_TRUE(p.part("results")->isVisible());

  // Every file passed: chip 1 the count, chip 2 zero, both "textPrimary" with the check mark.
  const QColor primary = themeColor(QStringLiteral("textPrimary"));
  const auto chipValue = [&p](const char* key) { return p.part(key)->findChild<QLabel*>(QStringLiteral("value")); };
  EXPECT_EQ(chipValue("convh_m_ok")->text(), "2");
  EXPECT_EQ(p.ink(*chipValue("convh_m_ok")), primary);
  EXPECT_EQ(p.part("convh_m_ok")->property("status").toString(), "ok");
  EXPECT_EQ(chipValue("convh_m_failed")->text(), "0");
  EXPECT_EQ(p.ink(*chipValue("convh_m_failed")), primary);
  EXPECT_EQ(chipValue("convh_m_copied")->text(), "1");
  EXPECT_EQ(chipValue("convh_m_time")->text(), convTotalTimeText(p.m().totalMs()));

  // The lines: copied in "glow", converted in "textDim"; each link shows its own file.
  const QList<QWidget*> lines = p.part("results")->findChildren<QWidget*>(QStringLiteral("resultLine"));
  ASSERT_EQ(lines.size(), 2);
  const struct {
    const char* actionKey;
    const char* role;
  } expected[] = {{"convh_act_copied", "glow"}, {"convh_act_converted", "textDim"}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    auto* action = lines[i]->findChild<QLabel*>(QStringLiteral("action"));
    EXPECT_EQ(action->text(), talvenLocalized(QLatin1String(expected[i].actionKey)));
    EXPECT_EQ(p.ink(*action), themeColor(QLatin1String(expected[i].role)));
    EXPECT_EQ(lines[i]->findChild<QLabel*>(QStringLiteral("time"))->text(), convMsText(p.m().rows()[i].ms));
    EXPECT_EQ(lines[i]->findChild<QLabel*>(QStringLiteral("verified"))->text(), "48 kHz / 24-bit");
    QTest::mouseClick(lines[i]->findChild<QPushButton*>(QStringLiteral("convh_reveal")), Qt::LeftButton);
  }
  EXPECT_EQ(revealed, (QStringList{out + QStringLiteral("/a copy.wav"), out + QStringLiteral("/b convert.wav")}));

  // A run in which every file fails: chip 1 zero in "warn" with the triangle, chip 2 the count in the fail colour.
  const QString broken = in + QStringLiteral("/broken.wav");
  std::ofstream(broken.toStdString()) << "no audio";
  QTest::mouseClick(p.part<InspectorSegments>("srcMode")->segment(QStringLiteral("single")), Qt::LeftButton);
  p.script.fileAnswers.push_back(broken);
  p.click("pickSource");
  ASSERT_EQ(p.m().srcFiles(), QStringList{broken});
  p.runToEnd();
  EXPECT_EQ(chipValue("convh_m_ok")->text(), "0");
  EXPECT_EQ(p.part("convh_m_ok")->property("status").toString(), "warn");
  EXPECT_EQ(p.ink(*chipValue("convh_m_ok")), severityColor(QStringLiteral("warn")));
  EXPECT_EQ(chipValue("convh_m_failed")->text(), "1");
  EXPECT_EQ(p.part("convh_m_failed")->property("status").toString(), "fail");
  EXPECT_EQ(p.ink(*chipValue("convh_m_failed")), severityColor(QStringLiteral("fail")));
  auto* failed = p.part("results")->findChild<QWidget*>(QStringLiteral("resultLine"));
  auto* action = failed->findChild<QLabel*>(QStringLiteral("action"));
  EXPECT_EQ(action->text(), talvenLocalized(QStringLiteral("convh_act_failed")));
  EXPECT_EQ(p.ink(*action), severityColor(QStringLiteral("fail")));
  EXPECT_EQ(failed->findChild<QWidget*>(QStringLiteral("status"))->property("symbol").toString(), "xmark.octagon.fill");
  revealInFinder.clear();
}

TEST(ConvertPane, TimesChangeUnitOnTheUnroundedTotal) {
  const struct {
    double ms;
    const char* total;
  } cases[] = {{999, "999 ms"}, {1000, "1.0 s"}, {999.6, "1000 ms"}, {0.4, "0 ms"}};
  for (const auto& each : cases) {
    SCOPED_TRACE(each.ms);
    EXPECT_EQ(convTotalTimeText(each.ms), QLatin1String(each.total));
  }
  EXPECT_EQ(convMsText(0.4), "0 ms");
}

TEST(ConvertPane, TheTestLinkAsksForItsWindow) {
  Pane p;
  QStringList asked;
  openWindowHook.fill([&asked](const QString& id) { asked << id; });
  p.click("convh_verify");
  EXPECT_EQ(asked, QStringList{"convertTest"});
  openWindowHook.clear();
}

}  // namespace convert_pane_test
