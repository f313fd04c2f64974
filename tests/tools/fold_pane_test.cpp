// The fold pane up to a run, driven as a user drives it: files taken by drop
// and by the open panel (the first of a drop, anything dropped, audio only in
// the panel), the chosen profile applied on a file, a target and a profile
// but never by multiband or the expert switch, the loudness slider's ends and
// steps, the expert rows' ranges, formats and stored values (off the grid,
// beyond the range), a profile vanishing from the store, and a theme lacking
// a role.
#include "analysis/ab_player.h"
#include "analysis/ref_profile_store.h"
#include "app/theme_manager.h"
#include "inspector/inspector_rows.h"
#include "support/pane_driver.h"
#include "support/scripted_dialogs.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "tools/common/stepped_slider.h"
#include "tools/fold/fold_model.h"
#include "tools/fold/fold_view.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>

#include <memory>

namespace fold_pane_test {

namespace {

std::string fixtureFolder() {
  const std::string folder = testenv::scratchFolder("fold_pane");
  QDir().mkpath(QString::fromStdString(folder));
  return folder;
}

QString touched(const QString& name) {
  const QString path = QString::fromStdString(fixtureFolder()) + QLatin1Char('/') + name;
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write("x");
  return path;
}

// The pane over the shared profile store, shown as the Tools tab shows it.
struct ShownPane {
  testenv::BundleLanguage language{QStringLiteral("en")};
  FoldModel model{TALVENRefProfileStore::shared()};
  FoldView view{model, TALVENABPlayer::shared()};

  ShownPane() {
    view.resize(1100, 800);
    view.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
  }
  template <class Widget = QWidget>
  Widget* part(const QString& name) const {
    return testenv::part<Widget>(view, name);
  }
  bool shows(const QString& name) const { return part(name)->isVisible(); }
  QString text(const QString& name) const { return part<QLabel>(name)->text(); }
  SteppedSlider& slider(const QString& key) const { return *part<SteppedSlider>(key); }
  void click(const QString& name) const { testenv::click(view, name); }
  void clickTarget(const QString& target) const {
    QTest::mouseClick(part<InspectorSegments>(QStringLiteral("foldTarget"))->segment(target), Qt::LeftButton);
  }
};

// As the window system delivers a drop: whether the pane took it.
bool drop(QWidget& pane, const QList<QUrl>& urls) { return testenv::dropOn(pane, urls); }

QList<QUrl> urls(const QStringList& paths) { return testenv::fileURLs(paths); }

}  // namespace

TEST(FoldPane, FilesComeByDropAnyKindAndByThePanelAudioOnly) {
  ScriptedDialogs::Script script;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  ShownPane pane;
  // Fresh: the header without its file block, the drop zone, the action row; nothing of a file.
  EXPECT_TRUE(pane.shows(QStringLiteral("dropZone")));
  EXPECT_TRUE(pane.shows(QStringLiteral("bottomBar")));
  for (const char* hidden : {"fileBlock", "settingsCard", "expertCard", "readyNote", "verdictCard", "resultTable",
                             "listenColumn", "errorBanner", "statusLine"})
    EXPECT_FALSE(pane.shows(QLatin1String(hidden))) << hidden;

  // The drop zone's button opens the panel for one audio file; a cancel changes nothing.
  script.fileAnswers.push_back(std::nullopt);
  QTest::mouseClick(pane.part<QPushButton>(QStringLiteral("pick")), Qt::LeftButton);
  ASSERT_EQ(script.openPanelsShown.size(), 1u);
  const QString filter = script.openPanelsShown[0].nameFilters.join(QLatin1Char(' '));
  for (const char* type : {"*.wav", "*.aiff", "*.caf", "*.flac", "*.m4a", "*.mp3"})
    EXPECT_TRUE(filter.contains(QLatin1String(type))) << type;
  EXPECT_FALSE(filter.contains(QLatin1String("*.txt")));
  EXPECT_TRUE(pane.model.url().isEmpty());
  EXPECT_TRUE(pane.shows(QStringLiteral("dropZone")));

  // Three files dropped: the first is the source.
  const QString first = touched(QStringLiteral("first.wav"));
  ASSERT_TRUE(drop(pane.view, urls({first, touched(QStringLiteral("second.wav")), touched(QStringLiteral("third.wav"))})));
  EXPECT_EQ(pane.model.url(), QUrl::fromLocalFile(first));
  EXPECT_FALSE(pane.shows(QStringLiteral("dropZone")));
  for (const char* shown : {"fileBlock", "settingsCard", "readyNote", "bottomBar"})
    EXPECT_TRUE(pane.shows(QLatin1String(shown))) << shown;
  EXPECT_EQ(pane.text(QStringLiteral("foldFile")), QStringLiteral("first.wav"));
  QCoreApplication::processEvents();
  EXPECT_EQ(pane.part(QStringLiteral("fileBlock"))->width(), pane.part(QStringLiteral("foldFile"))->width());
  EXPECT_FALSE(pane.shows(QStringLiteral("foldLayout")));  // no run yet
  // No run yet: an em dash stands for the layout.
  EXPECT_EQ(pane.text(QStringLiteral("foldMode")),
            talvenLocalizedFormat(QStringLiteral("fo_from_to"),
                                  {QStringLiteral("\u2014"), talvenLocalized(QStringLiteral("fo_t_stereo"))}));
  EXPECT_TRUE(pane.text(QStringLiteral("foldMode")).startsWith(QChar(0x2014)));

  // A folder, and a text file, are taken as they are: the run will say what they are.
  const QString folder = QString::fromStdString(fixtureFolder());
  ASSERT_TRUE(drop(pane.view, urls({folder})));
  EXPECT_EQ(pane.model.url(), QUrl::fromLocalFile(folder));
  const QString notes = touched(QStringLiteral("notes.txt"));
  ASSERT_TRUE(drop(pane.view, urls({notes})));
  EXPECT_EQ(pane.model.url(), QUrl::fromLocalFile(notes));
  // An empty drop is refused and changes nothing.
  EXPECT_FALSE(drop(pane.view, {}));
  EXPECT_FALSE(pane.view.handleDrop({}));
  EXPECT_EQ(pane.model.url(), QUrl::fromLocalFile(notes));

  // The action row's button takes the panel's file.
  const QString picked =
      touched(QStringLiteral("A very long name of a concert mix that cannot fit in the header, final master.wav"));
  script.fileAnswers.push_back(picked);
  pane.click(QStringLiteral("fo_pick"));
  EXPECT_EQ(pane.model.url(), QUrl::fromLocalFile(picked));
  // On one line, shortened in its middle, at most 300 wide.
  auto* name = pane.part<QLabel>(QStringLiteral("foldFile"));
  EXPECT_LE(name->width(), 300);
  EXPECT_TRUE(name->text().startsWith(QStringLiteral("A very")));
  EXPECT_TRUE(name->text().endsWith(QStringLiteral("master.wav")));
  EXPECT_TRUE(name->text().contains(QChar(0x2026)));
  EXPECT_EQ(script.openPanelsShown.size(), 2u);
  setTalvenDialogs(nullptr);
}

TEST(FoldPane, TargetAndProfileApplyTheProfileMultibandAndExpertOnlyShow) {
  ShownPane pane;
  // Before any file the pane's own initial settings hold.
  EXPECT_FLOAT_EQ(pane.model.setup().targetLUFS, -14.0f);
  ASSERT_TRUE(drop(pane.view, urls({touched(QStringLiteral("mix.wav"))})));
  const TLVRefProfile standard = TALVENRefProfileStore::defaultProfile();
  EXPECT_EQ(pane.model.setup().targetLUFS, standard.stereoLUFS);
  EXPECT_EQ(pane.model.setup().profileID, "default");
  EXPECT_FALSE(pane.shows(QStringLiteral("expertCard")));

  pane.click(QStringLiteral("fo_expert"));
  EXPECT_TRUE(pane.model.expert());
  ASSERT_TRUE(pane.shows(QStringLiteral("expertCard")));
  for (int row = 1; row <= 5; ++row)
    EXPECT_EQ(pane.shows(QStringLiteral("expertRow%1").arg(row)), row <= 3) << row;

  // Expert edits of bass mono and ceiling; the multiband switch hides rows 2-3 and touches nothing else.
  QTest::keyClick(&pane.slider(QStringLiteral("fo_bassmono")), Qt::Key_End);
  QTest::keyClick(&pane.slider(QStringLiteral("fo_ceiling")), Qt::Key_Home);
  QTest::keyClick(&pane.slider(QStringLiteral("fo_lim_high")), Qt::Key_Home);
  EXPECT_EQ(pane.model.setup().bassMonoHz, 250);
  EXPECT_EQ(pane.model.setup().ceilingDB, -3.0f);
  const TLVFoldSetup edited = pane.model.setup();
  pane.click(QStringLiteral("fo_multiband"));
  EXPECT_FALSE(pane.shows(QStringLiteral("expertRow2")));
  EXPECT_FALSE(pane.shows(QStringLiteral("expertRow3")));
  TLVFoldSetup expected = edited;
  expected.limitBands = false;
  EXPECT_EQ(pane.model.setup(), expected);
  pane.click(QStringLiteral("fo_multiband"));
  EXPECT_EQ(pane.model.setup(), edited);
  EXPECT_TRUE(pane.shows(QStringLiteral("expertRow2")));
  EXPECT_EQ(pane.text(QStringLiteral("fo_lim_high_value")), QStringLiteral("1500"));
  // The expert switch off and on changes no setting either.
  pane.click(QStringLiteral("fo_expert"));
  EXPECT_FALSE(pane.shows(QStringLiteral("expertCard")));
  pane.click(QStringLiteral("fo_expert"));
  EXPECT_EQ(pane.model.setup(), edited);

  // Binaural: the profile's binaural loudness and its values again; ceiling and multiband kept.
  pane.clickTarget(QStringLiteral("binaural"));
  const TLVFoldSetup& now = pane.model.setup();
  EXPECT_EQ(now.target, "binaural");
  EXPECT_EQ(now.targetLUFS, standard.binauralLUFS);
  EXPECT_EQ(now.bassMonoHz, standard.bassMonoHz);
  EXPECT_EQ(now.limitHighHz, standard.limitHighHz);
  EXPECT_EQ(now.ceilingDB, -3.0f);
  EXPECT_TRUE(now.limitBands);
  EXPECT_EQ(now.iterations, 4);
  for (int row = 1; row <= 5; ++row) EXPECT_TRUE(pane.shows(QStringLiteral("expertRow%1").arg(row))) << row;
  EXPECT_TRUE(pane.text(QStringLiteral("foldMode")).contains(talvenLocalized(QStringLiteral("fo_t_binaural"))));
  EXPECT_EQ(pane.text(QStringLiteral("fo_bassmono_value")), QStringLiteral("120"));
  EXPECT_EQ(pane.text(QStringLiteral("fo_ceiling_value")), QStringLiteral("-3.0"));
  // Clicking the chosen target again is no change and applies nothing.
  QTest::keyClick(&pane.slider(QStringLiteral("fo_bassmono")), Qt::Key_Home);
  pane.clickTarget(QStringLiteral("binaural"));
  EXPECT_EQ(pane.model.setup().bassMonoHz, 40);
}

TEST(FoldPane, SlidersMoveInTheirStepsAndShowTheStoredValue) {
  ShownPane pane;
  ASSERT_TRUE(drop(pane.view, urls({touched(QStringLiteral("mix.wav"))})));
  pane.click(QStringLiteral("fo_expert"));
  pane.clickTarget(QStringLiteral("binaural"));

  // Loudness target: -24 … -6 in 36 steps of 0.5, one decimal always.
  SteppedSlider& lufs = pane.slider(QStringLiteral("foldLufs"));
  EXPECT_EQ(lufs.maximum(), 36);
  const struct {
    Qt::Key key;
    float stored;
    const char* shown;
  } moves[] = {{Qt::Key_End, -6.0f, "-6.0"}, {Qt::Key_Home, -24.0f, "-24.0"}, {Qt::Key_Right, -23.5f, "-23.5"},
               {Qt::Key_Right, -23.0f, "-23.0"}};
  for (const auto& move : moves) {
    SCOPED_TRACE(move.shown);
    QTest::keyClick(&lufs, move.key);
    EXPECT_EQ(pane.model.setup().targetLUFS, move.stored);
    EXPECT_EQ(pane.text(QStringLiteral("foldLufsValue")), QLatin1String(move.shown));
  }

  // Every expert control: its first text (the default profile), its unit, and its two ends.
  const struct {
    const char* key;
    const char* first;
    const char* unit;
    const char* lowest;
    const char* highest;
  } controls[] = {
      {"fo_bassmono", "120", "Hz", "40", "250"},        {"fo_ceiling", "-1.0", "dBTP", "-3.0", "-0.1"},
      {"fo_lim_low", "180", "Hz", "60", "400"},         {"fo_lim_high", "3000", "Hz", "1500", "8000"},
      {"fo_lim_lowc", "0.72", "\u00D7", "0.50", "1.00"}, {"fo_lim_midc", "0.85", "\u00D7", "0.50", "1.00"},
      {"fo_lim_highc", "0.85", "\u00D7", "0.50", "1.00"}, {"fo_height", "2.5", "dB", "0.0", "6.0"},
      {"fo_lowmid", "2.0", "dB", "0.0", "6.0"},         {"fo_itd", "1.00", "\u00D7", "0.00", "1.60"},
      {"fo_shadow", "1.00", "\u00D7", "0.00", "1.60"},   {"fo_head", "8.75", "cm", "7.00", "11.00"},
  };
  for (const auto& control : controls) {
    SCOPED_TRACE(control.key);
    const QString key = QLatin1String(control.key);
    const QString valueName = key + QStringLiteral("_value");
    EXPECT_EQ(pane.text(valueName), QLatin1String(control.first));
    QWidget* line = pane.part<QLabel>(valueName)->parentWidget();
    bool unitShown = false;
    for (QLabel* label : line->findChildren<QLabel*>()) unitShown |= label->text() == QString::fromUtf8(control.unit);
    EXPECT_TRUE(unitShown);
    QTest::keyClick(&pane.slider(key), Qt::Key_Home);
    EXPECT_EQ(pane.text(valueName), QLatin1String(control.lowest));
    QTest::keyClick(&pane.slider(key), Qt::Key_End);
    EXPECT_EQ(pane.text(valueName), QLatin1String(control.highest));
  }
  EXPECT_EQ(pane.model.setup().ceilingDB, -0.1f);

  // A stored value between two steps reads as stored until its slider moves.
  pane.clickTarget(QStringLiteral("stereo"));
  EXPECT_EQ(pane.text(QStringLiteral("fo_lim_midc_value")), QStringLiteral("0.85"));
  QTest::keyClick(&pane.slider(QStringLiteral("fo_lim_midc")), Qt::Key_Left);
  EXPECT_EQ(pane.model.setup().limitMidCeil, 0.84f);
  EXPECT_EQ(pane.text(QStringLiteral("fo_lim_midc_value")), QStringLiteral("0.84"));
  // The head model's scale from 0 to 0.85 in steps of 0.05 stores the float 0.85.
  pane.clickTarget(QStringLiteral("binaural"));
  SteppedSlider& itd = pane.slider(QStringLiteral("fo_itd"));
  QTest::keyClick(&itd, Qt::Key_Home);
  for (int step = 0; step < 17; ++step) QTest::keyClick(&itd, Qt::Key_Right);
  EXPECT_EQ(pane.model.setup().itdScale, 0.85f);
  EXPECT_EQ(pane.text(QStringLiteral("fo_itd_value")), QStringLiteral("0.85"));
}

TEST(FoldPane, ThePickerFollowsTheStoreAndAVanishedProfileAppliesTheDefault) {
  TALVENRefProfileStore& store = TALVENRefProfileStore::shared();
  const QString file = TALVENRefProfileStore::profilesFolder() + QStringLiteral("/pane_custom.json");
  ShownPane pane;
  ASSERT_TRUE(drop(pane.view, urls({touched(QStringLiteral("mix.wav"))})));
  pane.click(QStringLiteral("fo_expert"));
  auto* picker = pane.part<InspectorMenuPicker>(QStringLiteral("foldProfile"));
  EXPECT_EQ(picker->count(), store.profiles().size());
  EXPECT_EQ(picker->shownTag(), QStringLiteral("default"));

  // A profile file added and the store reloaded: listed at once, by its own name.
  const nlohmann::json custom = {
      {"id", "pane_custom"},
      {"name", "Live Hall 300"},
      {"schema", "1"},
      {"fold", {{"bass_mono_hz", 300}, {"stereo_lufs", -12}, {"binaural_lufs", -16}}}};
  {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray::fromStdString(custom.dump()));
  }
  store.loadAll();
  const int index = picker->findData(QStringLiteral("pane_custom"));
  ASSERT_GE(index, 0);
  EXPECT_EQ(picker->itemText(index), QStringLiteral("Live Hall 300"));

  // Chosen by keys in the pop-up: applied at once; 300 Hz shows as stored, beyond the slider.
  picker->setFocus();
  for (int guard = 0; guard < picker->count() && picker->currentIndex() != index; ++guard)
    QTest::keyClick(picker, picker->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
  ASSERT_EQ(pane.model.profileID(), "pane_custom");
  EXPECT_EQ(pane.model.setup().profileID, "pane_custom");
  EXPECT_EQ(pane.model.setup().targetLUFS, -12.0f);
  EXPECT_EQ(pane.text(QStringLiteral("fo_bassmono_value")), QStringLiteral("300"));
  EXPECT_EQ(pane.slider(QStringLiteral("fo_bassmono")).value(), pane.slider(QStringLiteral("fo_bassmono")).maximum());

  // The file goes and the store reloads: the picker keeps its choice, the next application takes "default".
  ASSERT_TRUE(QFile::remove(file));
  store.loadAll();
  EXPECT_EQ(picker->findData(QStringLiteral("pane_custom")), -1);
  EXPECT_EQ(pane.model.profileID(), "pane_custom");
  pane.clickTarget(QStringLiteral("binaural"));
  EXPECT_EQ(pane.model.setup().profileID, "default");
  EXPECT_EQ(pane.model.setup().targetLUFS, TALVENRefProfileStore::defaultProfile().binauralLUFS);
  EXPECT_EQ(pane.model.setup().bassMonoHz, 120);
  EXPECT_EQ(pane.model.profileID(), "pane_custom");
}

TEST(FoldPane, ARoleTheThemeLacksShowsMagenta) {
  ThemeManager& themes = ThemeManager::shared();
  const TLVTheme kept = themes.theme();
  ShownPane pane;
  ASSERT_TRUE(drop(pane.view, urls({touched(QStringLiteral("mix.wav"))})));
  TLVTheme lacking = kept;
  lacking.roles.remove(QStringLiteral("accent"));
  themes.setTheme(lacking);
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("foldFile"))->palette().color(QPalette::WindowText),
            QColor(QStringLiteral("#FF00FF")));
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("foldLufsValue"))->palette().color(QPalette::WindowText),
            QColor(QStringLiteral("#FF00FF")));
  themes.setTheme(kept);
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("foldFile"))->palette().color(QPalette::WindowText),
            themeColor(QStringLiteral("accent")));
}

}  // namespace fold_pane_test
