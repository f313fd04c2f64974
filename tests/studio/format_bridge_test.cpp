// The format bridge pane as the Convert tab shows it: a fresh pane, sources
// setting the from-format, the pair's state, the to-do pairs that write
// nothing, ADM BWF to IAMF run as a job (read back by the IAMF reader) while
// the main thread goes on, an unreadable source, a cancel of the encoder, and
// a theme without the warning colour.
#include "app/job_bar.h"
#include "app/theme_manager.h"
#include "core/jobs.h"
#include "core/localized_text.h"
#include "core/scripted_dialogs.h"
#include "export/format_bridge_model.h"
#include "export/format_bridge_view.h"
#include "formats/adm/adm_bwf_writer.h"
#include "formats/formats_fixtures.h"
#include "formats/iamf/iamf_file.h"
#include "formats/iamf/tool_runner.h"
#include "mainwindow/tab_views.h"
#include "studio/wiring.h"
#include "support/file_text.h"
#include "support/test_env.h"
#include "syscheck/convert_tab_view.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace format_bridge_test {

namespace fs = std::filesystem;

namespace {

QString scratch(const QString& name) {
  const QString path = QString::fromStdString(testenv::scratchFolder("format_bridge")) + QLatin1Char('/') + name;
  QDir(path).removeRecursively();
  QDir().mkpath(path);
  return path;
}

// An ADM BWF file of one moving object, by the program's own writer.
QString admFile(const QString& folder) {
  const std::string mono = (folder + QStringLiteral("/tone.wav")).toStdString();
  std::vector<float> tone(24000);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.25f * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
  testenv::writeFloatWav(mono, {tone});
  TALVENNeutralScene scene = fmt_test::sceneOf({}, 0.5);
  TALVENNeutralElement object = fmt_test::element("voice", "object", mono);
  object.trajectory = {{0, -1, 0, 1, 0}, {0.5, 1, 0, 1, 0}};
  scene.elements.push_back(object);
  const QString path = folder + QStringLiteral("/mix.wav");
  EXPECT_TRUE(writeADMBWF(scene, path.toStdString(), false));
  return path;
}

struct Pane {
  ScriptedDialogs::Script script;
  std::unique_ptr<ConvertTabView> host;
  FormatBridgeView* view = nullptr;

  Pane() {
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
    wireConvertTab();
    host.reset(qobject_cast<ConvertTabView*>(studioTabViews.convert()));
    host->resize(900, 700);
    host->show();
    host->setPane(QStringLiteral("formats"));
    view = qobject_cast<FormatBridgeView*>(host->paneView());
  }
  ~Pane() {
    host.reset();
    studioTabViews.convert = nullptr;
    setTalvenDialogs(nullptr);
  }
  void pickSource(const QString& file) {
    script.fileAnswers.push_back(file);
    QTest::mouseClick(&view->pickSourceButton(), Qt::LeftButton);
  }
  void pickOutput(const QString& folder) {
    script.folderAnswers.push_back(folder);
    QTest::mouseClick(&view->pickOutputButton(), Qt::LeftButton);
  }
  // A picker set by the keyboard: Home, then Down until the code's entry.
  void choose(QComboBox& picker, const char* code) {
    QTest::keyClick(&picker, Qt::Key_Home);
    while (picker.currentData().toString() != QLatin1String(code) && picker.currentIndex() < picker.count() - 1)
      QTest::keyClick(&picker, Qt::Key_Down);
  }
  // Converts and waits for the end of the job; the status shown.
  QString convert() {
    QTest::mouseClick(&view->convertButton(), Qt::LeftButton);
    EXPECT_TRUE(testenv::processEventsUntil([this] { return !view->model().running(); }));
    return view->status().text();
  }
};

QColor colourOf(const QLabel& label, QPalette::ColorRole role = QPalette::WindowText) {
  return label.palette().color(role);
}

// The colour (without its opacity) of the most opaque pixel of a label's symbol.
QColor symbolColour(const QLabel& label) {
  const QImage image = label.pixmap().toImage();
  QColor best(0, 0, 0, 0);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y).alpha() > best.alpha()) best = image.pixelColor(x, y);
  return QColor(best.rgb());
}

// The theme role's colour without its opacity, which the symbol's pixels carry.
QColor roleColour(const char* role) { return QColor(themeColor(QLatin1String(role)).rgb()); }

::testing::AssertionResult sameColour(const QColor& a, const QColor& b) {
  if (std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a.name().toStdString() << " is not " << b.name().toStdString();
}

}  // namespace

TEST(FormatBridge, SourcesFormatsAndPairsThatWriteNothing) {
  Pane pane;
  ASSERT_TRUE(pane.view);
  FormatBridgeView& view = *pane.view;
  EXPECT_EQ(view.fromPicker().currentText(), "ADM-BWF");
  EXPECT_EQ(view.toPicker().currentText(), "TLV");
  EXPECT_EQ(view.fromPicker().width(), 150);
  EXPECT_EQ(view.sourceText(), talvenLocalized(QStringLiteral("convh_src_none")));
  EXPECT_EQ(view.outputText(), talvenLocalized(QStringLiteral("convh_out_none")));
  EXPECT_FALSE(view.convertButton().isEnabled());
  EXPECT_TRUE(view.status().isHidden());

  // A new source sets the from-format by its extension; the to-format stays.
  const QString dir = scratch(QStringLiteral("sources"));
  for (const auto& [name, code] : std::vector<std::pair<const char*, const char*>>{
           {"show.iamf", "iamf"}, {"mix.bw64", "adm"}, {"take.TLV", "tlv"}, {"mix.WAV", "adm"}, {"film.iab", "iab"},
           {"mix.xyz", "adm"}}) {
    pane.pickSource(dir + QLatin1Char('/') + QLatin1String(name));
    EXPECT_EQ(view.model().fromFmt(), QLatin1String(code)) << name;
    EXPECT_EQ(view.fromPicker().currentData().toString(), QLatin1String(code)) << name;
    EXPECT_EQ(view.sourceText(), QLatin1String(name));
  }
  EXPECT_EQ(view.model().toFmt(), "tlv");
  EXPECT_FALSE(view.convertButton().isEnabled());  // no output folder yet
  const QString out = scratch(QStringLiteral("out"));
  pane.pickOutput(out);
  EXPECT_EQ(view.outputText(), out);
  EXPECT_TRUE(view.convertButton().isEnabled());

  // Equal formats: the same-format state, and no conversion.
  pane.choose(view.fromPicker(), "iab");
  pane.choose(view.toPicker(), "iab");
  EXPECT_EQ(view.model().fromFmt(), "iab");
  EXPECT_EQ(view.stateText(), talvenLocalized(QStringLiteral("fb_same")));
  EXPECT_TRUE(sameColour(symbolColour(view.stateSymbol()), roleColour("textDim")));
  EXPECT_FALSE(view.convertButton().isEnabled());

  // The pairs not built answer with their texts in orange and write nothing.
  for (const auto& [from, to, key] : std::vector<std::tuple<const char*, const char*, const char*>>{
           {"adm", "tlv", "fb_todo_adm_tlv"}, {"tlv", "iamf", "fb_todo_iamf"}, {"adm", "iab", "fb_todo_iab"}}) {
    SCOPED_TRACE(key);
    pane.choose(view.fromPicker(), from);
    pane.choose(view.toPicker(), to);
    EXPECT_EQ(view.stateText(), talvenLocalized(QStringLiteral("fb_notbuilt")));
    EXPECT_EQ(pane.convert(), talvenLocalized(QLatin1String(key)));
    EXPECT_FALSE(view.status().isHidden());
    EXPECT_EQ(colourOf(view.status()), QColor::fromRgb(255, 149, 0));
    EXPECT_TRUE(QDir(out).isEmpty());
  }

  // A theme without the warning colour draws the not-built mark in magenta.
  const TLVTheme before = ThemeManager::shared().theme();
  TLVTheme noWarn = before;
  noWarn.id = QStringLiteral("noWarn");
  noWarn.roles.remove(QStringLiteral("warn"));
  ThemeManager::shared().setTheme(noWarn);
  EXPECT_TRUE(sameColour(symbolColour(view.stateSymbol()), QColor(255, 0, 255)));
  ThemeManager::shared().setTheme(before);
}

TEST(FormatBridge, ADMToIAMFRunsAsAJob) {
  Pane pane;
  ASSERT_TRUE(pane.view);
  FormatBridgeView& view = *pane.view;
  const QString tools = scratch(QStringLiteral("no-tools"));
  setTalvenToolFolder(tools.toStdString());  // the in-process IAMF layer

  const QString in = scratch(QStringLiteral("in"));
  const QString out = scratch(QStringLiteral("out"));
  pane.pickSource(admFile(in));
  pane.pickOutput(out);
  pane.choose(view.toPicker(), "iamf");
  EXPECT_EQ(view.stateText(), talvenLocalized(QStringLiteral("fb_ready")));
  EXPECT_TRUE(sameColour(symbolColour(view.stateSymbol()), roleColour("accent2")));

  // The click returns with the job running; the main thread's timer ticks until it ends.
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ticks += view.model().running() ? 1 : 0; });
  timer.start(0);
  QTest::mouseClick(&view.convertButton(), Qt::LeftButton);
  EXPECT_TRUE(view.model().running());
  EXPECT_FALSE(view.convertButton().isEnabled());
  EXPECT_FALSE(view.jobBar().isHidden());
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !view.model().running(); }));
  timer.stop();
  EXPECT_GT(ticks, 0);
  EXPECT_EQ(view.status().text(), talvenLocalized(QStringLiteral("fb_ok")));
  EXPECT_EQ(colourOf(view.status()), themeColor(QStringLiteral("accent2")));
  EXPECT_TRUE(view.jobBar().isHidden());
  std::string error;
  const auto reader = TALVENIAMFReader::open((out + QStringLiteral("/mix.iamf")).toStdString(), &error);
  ASSERT_TRUE(reader) << error;
  EXPECT_EQ(reader->channels(), 12);  // the 7.1.4 bed

  // A plain WAV without an ADM description: the reading error, nothing written.
  const QString plain = in + QStringLiteral("/plain.wav");
  testenv::writeFloatWav(plain.toStdString(), {std::vector<float>(4800, 0.1f)});
  pane.pickSource(plain);
  EXPECT_EQ(pane.convert(), talvenLocalized(QStringLiteral("fb_err_admread")));
  EXPECT_FALSE(QFile::exists(out + QStringLiteral("/plain.iamf")));

  // The encoder cancelled while it runs: the abort, and no file.
  const QString marker = in + QStringLiteral("/encoder-started");
  writeText((tools + QStringLiteral("/encoder_main")).toStdString(),
            "#!/bin/sh\ntouch '" + marker.toStdString() + "'\nexec sleep 600\n");
  fs::permissions((tools + QStringLiteral("/encoder_main")).toStdString(), fs::perms::owner_all);
  pane.pickSource(in + QStringLiteral("/mix.wav"));
  QFile::remove(out + QStringLiteral("/mix.iamf"));
  QTest::mouseClick(&view.convertButton(), Qt::LeftButton);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return QFile::exists(marker); }));
  QTest::mouseClick(view.jobBar().findChild<QToolButton*>(), Qt::LeftButton);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !view.model().running(); }));
  EXPECT_EQ(view.status().text(), talvenLocalized(QStringLiteral("job_aborted")));
  EXPECT_FALSE(QFile::exists(out + QStringLiteral("/mix.iamf")));
  EXPECT_FALSE(jobCancelRequested);
  setTalvenToolFolder("");
}

}  // namespace format_bridge_test
