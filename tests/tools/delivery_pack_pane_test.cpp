// The delivery pack pane driven as a user drives it: stems dropped and
// picked, the base name, the vocal chips, the versions table's ticks,
// suffixes, ranges and contents, the reset, exports into a chosen folder with
// their results, the job bar's cancel, clear during an export, and the report.
// Stems are float WAVs of constant levels written by the system's own writer.
#include "app/job_bar.h"
#include "core/jobs.h"
#include "core/localized_text.h"
#include "export/transform_styles.h"
#include "support/float_wav.h"
#include "support/log_capture.h"
#include "support/pane_driver.h"
#include "support/scripted_dialogs.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "tools/delivery/delivery_pack_model.h"
#include "tools/delivery/delivery_pack_rows.h"
#include "tools/delivery/delivery_pack_rules.h"
#include "tools/delivery/delivery_pack_view.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

#include <cmath>
#include <filesystem>
#include <memory>

namespace delivery_pack_pane_test {

namespace {

// Empties and recreates the folder on each call, so files from an earlier run cannot turn up among
// a test's stems or exports. The path comes back without a trailing slash, which callers add.
std::string freshFolder(const std::string& name) {
  const std::string folder = testenv::scratchFolder("delivery_pane") + "/" + name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// A mono float stem holding `level` for `seconds`.
std::string stem(const std::string& path, double seconds, float level = 0.1f) {
  // The outer braces hold one vector, hence one channel. The sample count is the seconds times
  // 48000, so 2 s gives 96000 samples.
  testenv::writeFloatWav(path, {std::vector<float>(size_t(seconds * 48000), level)});
  return path;
}

// Writes the bytes up to the terminating null and returns the path, so a call can stand directly
// in a drop list. The QFile closes as it leaves scope, which puts the contents on disk before the
// pane sees the path.
std::string put(const std::string& path, const char* bytes) {
  QFile file(QString::fromStdString(path));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
  return path;
}

// The lookup follows the current language, so expected texts match the pane's while a Pane holds
// that language.
QString text(const char* key) { return talvenLocalized(QLatin1String(key)); }

// Owns one shown pane with everything it depends on. Members are destroyed in reverse order, so
// the script and the language outlive the model and the view. Tests queue answers in the script
// after construction and read its counters, so the dialogs and the test must share that one
// object.
struct Pane {
  testenv::BundleLanguage language{QStringLiteral("en")};
  ScriptedDialogs::Script script;
  std::unique_ptr<DeliveryPackModel> paneModel;
  std::unique_ptr<DeliveryPackView> view;

  Pane() {
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
    paneModel = std::make_unique<DeliveryPackModel>();
    view = std::make_unique<DeliveryPackView>(*paneModel);
    testenv::showPane(*view, QSize(1100, 760));
    view->setFocus();
  }
  // The order matters: the view goes while its model still lives, then pool jobs finish before the
  // model member is destroyed. The dialogs and the cancel flag are global, so both are put back
  // for the next test.
  ~Pane() {
    view.reset();
    QThreadPool::globalInstance()->waitForDone();
    setTalvenDialogs(nullptr);
    jobCancelRequested = false;
  }
  DeliveryPackModel& model() const { return view->model(); }
  template <class Widget = QWidget>
  Widget* part(const QString& name) const {
    return testenv::part<Widget>(*view, name);
  }
  // Finds a button by its localized label among the visible ones. A miss adds a failure naming the
  // key, so the log tells which button was sought.
  QPushButton* button(const char* key) const {
    for (QPushButton* b : view->findChildren<QPushButton*>())
      if (b->text() == text(key) && b->isVisible()) return b;
    ADD_FAILURE() << key;
    return nullptr;
  }
  void drop(const std::vector<std::string>& paths) { testenv::dropOn(*view, testenv::fileURLs(paths)); }
  // Picks the items with the bottom bar's pick button.
  void pick(const std::vector<std::string>& paths) {
    QStringList items;
    for (const std::string& path : paths) items << QString::fromStdString(path);
    // The answer is queued before the click, because the click is what makes the pane ask for
    // files. The load is only started here; callers settle before they look at the stems.
    script.itemAnswers.push_back(items);
    QTest::mouseClick(button("dp_pick"), Qt::LeftButton);
  }
  // Runs until the model reports no job. This works straight after a click because the busy text
  // is already set when the click returns; otherwise the condition would hold before the work
  // began.
  void settle() const {
    EXPECT_TRUE(testenv::settle([this] { return model().busy().isEmpty(); }));
  }
  // Visible chips from left to right. findChildren follows the object tree and not the layout, so
  // the sort by x is what lets tests use an index as a position. Take a new list after a chip
  // click, since the old pointers belong to the earlier chips.
  std::vector<DeliveryStemChip*> chips() const {
    std::vector<DeliveryStemChip*> shown;
    for (auto* chip : view->findChildren<DeliveryStemChip*>())
      if (chip->isVisible()) shown.push_back(chip);
    std::sort(shown.begin(), shown.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    return shown;
  }
  // The unchecked cast relies on every item of the table carrying a DeliveryVersionRow; an index
  // past the end has no item to look up.
  DeliveryVersionRow* row(int i) const {
    return static_cast<DeliveryVersionRow*>(view->versionsTable().itemWidget(view->versionsTable().item(i)));
  }
  // A cell's text as shown, with its row scrolled into view and laid out.
  QString cell(int i, const char* name) const {
    view->versionsTable().scrollToItem(view->versionsTable().item(i));
    QCoreApplication::processEvents();
    return row(i)->findChild<QLabel*>(QLatin1String(name))->text();
  }
  // Matches the suffix as it stands in the field now, so a row whose suffix was retyped must be
  // found before the typing. A miss adds a failure and falls back to row 0, which keeps callers on
  // an existing row.
  int rowOf(const char* suffix) const {
    for (int i = 0; i < view->versionsTable().count(); ++i)
      if (row(i)->suffix().text() == QLatin1String(suffix)) return i;
    ADD_FAILURE() << suffix;
    return 0;
  }
  // A real click, so it toggles: calling it on a ticked version unticks it.
  void tick(const char* suffix) const { QTest::mouseClick(&row(rowOf(suffix))->tick(), Qt::LeftButton); }
  // Queues the folder before the click that asks for it, and returns with the export still
  // running. Callers settle to see results, or act at once to catch it midway.
  void exportInto(const std::string& folder) {
    script.folderAnswers.push_back(QString::fromStdString(folder));
    QTest::mouseClick(button("dp_export"), Qt::LeftButton);
  }
  // Result rows from top to bottom, the order in which the tests index them. Visibility is judged
  // relative to the view, so it does not depend on the state of the window above it.
  std::vector<QWidget*> resultRows() const {
    std::vector<QWidget*> rows;
    for (QWidget* w : view->findChildren<QWidget*>(QStringLiteral("resultRow")))
      if (w->isVisibleTo(view.get())) rows.push_back(w);
    std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
    return rows;
  }
};

}  // namespace

TEST(DeliveryPackPane, LoadsReplaceTheStemsAndFillOnlyAnEmptyBaseName) {
  Pane pane;
  const std::string f = freshFolder("loads");
  put(f + "/a.mp3", "not read");
  put(f + "/b.m4a", "not read");
  pane.drop({f + "/a.mp3", f + "/b.m4a"});
  // No load is expected here, so there is no busy state to wait on. Draining the pool and then the
  // event queue gives a wrongly started load the chance to show its stems before the checks.
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::processEvents();
  EXPECT_TRUE(pane.model().busy().isEmpty());
  EXPECT_TRUE(pane.model().stems().empty());
  EXPECT_TRUE(pane.part(QStringLiteral("deliveryContent"))->isHidden());
  EXPECT_FALSE(pane.button("dp_export")->isEnabled());
  EXPECT_FALSE(pane.button("dp_presets")->isEnabled());

  // A drop of the song's folder: its stems in file-name order, the folder's name as the base name.
  const std::string song = f + "/Night Drive";
  std::filesystem::create_directories(song);
  // Written in reverse name order, so finding bass first shows that the pane sorts. The mp3 beside
  // them must not raise the count above two.
  stem(song + "/drums.wav", 2);
  stem(song + "/bass.wav", 2);
  put(song + "/notes.mp3", "not read");
  pane.drop({song});
  pane.settle();
  ASSERT_EQ(pane.model().stems().size(), 2u);
  EXPECT_EQ(pane.model().stems()[0].name, "bass");
  EXPECT_EQ(pane.part<QLineEdit>(QStringLiteral("baseName"))->text(), QStringLiteral("Night Drive"));
  // The second number counts ticked versions. With 2 s stems and no vocal, only the main version
  // is there to tick.
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("counts"))->text(), QStringLiteral("2 stems · 1 versions"));
  EXPECT_TRUE(pane.part(QStringLiteral("deliveryContent"))->isVisible());

  // A typed base name stays through the next load, which replaces the stems and empties the results.
  pane.exportInto(freshFolder("loads-out"));
  pane.settle();
  ASSERT_EQ(pane.model().results().size(), 1u);
  auto* base = pane.part<QLineEdit>(QStringLiteral("baseName"));
  base->selectAll();
  QTest::keyClicks(base, QStringLiteral("My Song"));
  EXPECT_EQ(pane.model().baseName(), QStringLiteral("My Song"));
  const std::string other = f + "/Other";
  std::filesystem::create_directories(other);
  // The pick goes through the file panel where the earlier load was a drop, so both ways in are
  // held to the same rule of replacing stems and results.
  pane.pick({stem(other + "/vox.wav", 2)});
  pane.settle();
  ASSERT_EQ(pane.model().stems().size(), 1u);
  EXPECT_EQ(pane.model().stems()[0].name, "vox");
  EXPECT_TRUE(pane.model().results().empty());
  EXPECT_EQ(base->text(), QStringLiteral("My Song"));

  // With the name emptied, the next load may fill it again. A single picked file gives the name of
  // its folder, so vox.wav yields "Other".
  base->selectAll();
  QTest::keyClick(base, Qt::Key_Backspace);
  EXPECT_TRUE(pane.model().baseName().isEmpty());
  pane.pick({other + "/vox.wav"});
  pane.settle();
  EXPECT_EQ(pane.model().baseName(), QStringLiteral("Other"));
}

TEST(DeliveryPackPane, AChipClickMarksAVocalAndResetKeepsTheTickedSuffixes) {
  Pane pane;
  const std::string f = freshFolder("chips");
  // The calls write the files while the list is being built, before the drop. In file-name order
  // the chips become bass, broken, drums, lead, pad, which fixes the indexes 0 to 4 used below.
  pane.drop({stem(f + "/bass.wav", 40), stem(f + "/lead.wav", 40), stem(f + "/pad.wav", 40),
             stem(f + "/drums.wav", 40), put(f + "/broken.wav", "not audio")});
  pane.settle();
  // "lead" reads as a vocal stem; the others not.
  std::vector<DeliveryStemChip*> chips = pane.chips();
  ASSERT_EQ(chips.size(), 5u);
  EXPECT_EQ(chips[0]->text(), QStringLiteral("bass"));
  // An unreadable file keeps its chip and shows the error there. It also stays in the stem count,
  // which is why the label further down says 5 stems.
  EXPECT_EQ(chips[1]->secondLine(), text("dp_err_unreadable"));
  EXPECT_EQ(chips[3]->symbol(), QStringLiteral("mic.fill"));
  EXPECT_EQ(chips[3]->secondLine(), text("dp_is_vocal"));
  EXPECT_EQ(chips[4]->symbol(), QStringLiteral("waveform"));
  EXPECT_EQ(chips[4]->toolTip(), text("dp_toggle_vocal"));
  EXPECT_TRUE(pane.part(QStringLiteral("noVocal"))->isHidden());
  // Main, the five versions that need a vocal (_inst, _acap, _vocup, _vocdn, _tv) and the 30 s
  // edit make seven. The 60 s edit does not appear with 40 s stems.
  EXPECT_EQ(pane.view->versionsTable().count(), 7);

  // Unmarked: no vocal stem, the warning, and the table falls back to main and the edit.
  QTest::mouseClick(chips[3], Qt::LeftButton);
  EXPECT_TRUE(pane.part(QStringLiteral("noVocal"))->isVisible());
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("dp_no_vocal"))->text(), text("dp_no_vocal"));
  ASSERT_EQ(pane.view->versionsTable().count(), 2);
  EXPECT_EQ(pane.row(1)->suffix().text(), QStringLiteral("_30s"));
  // Marked again: six more rows.
  chips = pane.chips();
  // The chips were fetched again because the click replaced them. The mark is gone, so the symbol
  // is now the plain waveform.
  EXPECT_EQ(chips[3]->symbol(), QStringLiteral("waveform"));
  QTest::mouseClick(chips[3], Qt::LeftButton);
  EXPECT_TRUE(pane.part(QStringLiteral("noVocal"))->isHidden());
  ASSERT_EQ(pane.view->versionsTable().count(), 7);

  // Main unticked, the instrumental ticked, a suffix typed: the reset ticks both and brings the suffix back.
  pane.tick("_main");
  pane.tick("_inst");
  // The row is looked up before the typing, since afterwards no field reads "_tv". The reference
  // stays usable as long as the table is not rebuilt.
  QLineEdit& suffix = pane.row(pane.rowOf("_tv"))->suffix();
  suffix.selectAll();
  QTest::keyClicks(&suffix, QStringLiteral("_broadcast"));
  EXPECT_EQ(pane.model().versions()[5].suffix, "_broadcast");
  // Main went off and the instrumental on, so one version remains enabled. The label counts that
  // one and not the seven rows.
  EXPECT_EQ(pane.model().enabledVersionCount(), 1);
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("counts"))->text(), QStringLiteral("5 stems · 1 versions"));
  // Focus leaves the suffix field, so the shortcut is given to the pane and not to a text editor.
  pane.view->setFocus();
  QTest::keyClick(pane.view.get(), Qt::Key_R, Qt::ControlModifier);
  std::vector<std::string> ticked;
  for (const auto& v : pane.model().versions())
    if (v.enabled) ticked.push_back(v.suffix);
  EXPECT_EQ(ticked, (std::vector<std::string>{"_main", "_inst"}));
  EXPECT_EQ(pane.row(5)->suffix().text(), QStringLiteral("_tv"));
  EXPECT_TRUE(pane.row(0)->tick().isChecked());
  EXPECT_TRUE(pane.row(1)->tick().isChecked());
  EXPECT_FALSE(pane.row(2)->tick().isChecked());
}

TEST(DeliveryPackPane, TheTableShowsRangesAndContents) {
  Pane pane;
  const std::string f = freshFolder("table");
  // The letters fix the order for the index checks below: stems[0] is the keys, stems[1] the lead,
  // stems[2] the bass. "lead vox" and "singer" are the two taken as vocals, and 70 s is long
  // enough for both the 30 s and the 60 s edit.
  pane.drop({stem(f + "/a keys.wav", 70), stem(f + "/b lead vox.wav", 70), stem(f + "/c bass.wav", 70),
             stem(f + "/d singer.wav", 70), stem(f + "/e drums.wav", 70)});
  pane.settle();
  ASSERT_EQ(pane.model().vocalStemCount(), 2);
  ASSERT_EQ(pane.view->versionsTable().count(), 8);
  // With two vocals among five stems, the instrumental mutes two and shows 3 of 5, while the a
  // cappella mutes three and shows 2 of 5. The vocal up and down versions mute nothing, so only
  // their gain appears.
  const struct {
    const char* suffix;
    QString range, content;
  } rows[] = {{"_main", text("dp_full"), text("dp_content_all")},
              {"_inst", text("dp_full"), QStringLiteral("3 of 5 stems")},
              {"_acap", text("dp_full"), QStringLiteral("2 of 5 stems")},
              {"_vocup", text("dp_full"), QStringLiteral("vocals +1.5 dB")},
              {"_vocdn", text("dp_full"), QStringLiteral("vocals -1.5 dB")},
              {"_30s", QStringLiteral("0 – 30 s"), text("dp_content_all")},
              {"_60s", QStringLiteral("0 – 60 s"), text("dp_content_all")}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.suffix);
    const int i = pane.rowOf(r.suffix);
    EXPECT_EQ(pane.cell(i, "range"), r.range);
    EXPECT_EQ(pane.cell(i, "content"), r.content);
  }
  // Every stem vocal: the instrumental holds none. (Each click builds the chips anew.)
  for (int i = 0; i < 5; ++i)
    if (DeliveryStemChip* chip = pane.chips()[size_t(i)]; !chip->vocal()) QTest::mouseClick(chip, Qt::LeftButton);
  ASSERT_EQ(pane.model().vocalStemCount(), 5);
  // All five stems are muted, and the cell shows its own text for that instead of "0 of 5 stems".
  EXPECT_EQ(pane.cell(pane.rowOf("_inst"), "content"), text("dp_content_none"));

  // The range rules beyond the defaults' ranges, and a count with a gain.
  TLVDeliveryPackVersion v;
  // An end of 0 means open: 30 to 0 shows an infinite end, and 0 to 0 is the full length. Negative
  // bounds count as unset, so -2 to -1 also reads as full.
  const struct {
    double from, to;
    QString shown;
  } ranges[] = {{0, 30, QStringLiteral("0 – 30 s")}, {30, 0, QStringLiteral("30 – ∞ s")}, {0, 0, text("dp_full")},
                {-2, -1, text("dp_full")}};
  for (const auto& r : ranges) {
    v.fromSec = r.from;
    v.toSec = r.to;
    EXPECT_EQ(deliveryRangeText(v), r.shown) << r.from << " " << r.to;
  }
  const std::vector<TLVDeliveryPackStem>& stems = pane.model().stems();
  TLVDeliveryPackVersion both;
  // One muted stem of five gives "4 of 5 stems". The 0 dB gain on stems[1] is passed over, and the
  // -6 dB on stems[2] supplies the second part.
  both.muted = {stems[0].id};
  both.gains = {{stems[1].id, 0.0f}, {stems[2].id, -6.0f}};
  EXPECT_EQ(deliveryContentText(both, stems), QStringLiteral("4 of 5 stems · vocals -6.0 dB"));
  TLVDeliveryPackVersion zero;
  zero.gains = {{stems[1].id, 0.0f}};
  // A gain entry of 0 dB with nothing muted gives an empty text, not the "all" text of a version
  // without entries.
  EXPECT_EQ(deliveryContentText(zero, stems), QString());
}

TEST(DeliveryPackPane, ExportIsOfferedOnlyWithStemsATickedVersionAndNoJob) {
  Pane pane;
  EXPECT_FALSE(pane.button("dp_export")->isEnabled());
  const std::string f = freshFolder("offered");
  std::vector<bool> exportDuringLoad;
  // Samples the export button at every change signalled while a job runs, which a check after
  // settling could not see. With the view as context, the connection ends when the view is
  // destroyed.
  QObject::connect(&pane.model(), &DeliveryPackModel::changed, pane.view.get(), [&] {
    if (!pane.model().busy().isEmpty()) exportDuringLoad.push_back(pane.button("dp_export")->isEnabled());
  });
  pane.drop({stem(f + "/a.wav", 1)});
  pane.settle();
  // Without at least one sample, the count of enabled states below would be zero and pass without
  // having tested anything.
  ASSERT_FALSE(exportDuringLoad.empty());
  EXPECT_EQ(std::count(exportDuringLoad.begin(), exportDuringLoad.end(), true), 0);
  EXPECT_TRUE(pane.button("dp_export")->isEnabled());
  EXPECT_TRUE(pane.part<TALVENJobBar>(QStringLiteral("jobBar"))->isHidden());

  pane.tick("_main");
  EXPECT_FALSE(pane.button("dp_export")->isEnabled());
  // Ctrl+E does nothing then: no folder panel.
  QTest::keyClick(pane.view.get(), Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(pane.script.panelsShown, 0);
  pane.tick("_main");
  EXPECT_TRUE(pane.button("dp_export")->isEnabled());

  // A cancelled folder panel changes nothing.
  pane.script.folderAnswers.push_back(std::nullopt);
  QTest::keyClick(pane.view.get(), Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(pane.script.panelsShown, 1);
  EXPECT_TRUE(pane.model().busy().isEmpty());

  // Drops the samples from the load, so the check below speaks for the export alone.
  exportDuringLoad.clear();
  pane.exportInto(freshFolder("offered-out"));
  EXPECT_TRUE(pane.part<TALVENJobBar>(QStringLiteral("jobBar"))->isVisible());
  pane.settle();
  ASSERT_FALSE(exportDuringLoad.empty());
  EXPECT_EQ(std::count(exportDuringLoad.begin(), exportDuringLoad.end(), true), 0);
  EXPECT_TRUE(pane.button("sd_json")->isEnabled());
}

TEST(DeliveryPackPane, TheResultsShowTheProtectionOrTheErrorAndTheReportTakesTheFallbackName) {
  Pane pane;
  const std::string f = freshFolder("results");
  // keys peaks at -0.994 dBFS (lowered by 0.006 dB), the vocal at -0.5 dBFS (lowered by 0.5 dB).
  pane.drop({stem(f + "/keys.wav", 1, std::pow(10.0f, -0.994f / 20.0f)),
             stem(f + "/vocals.wav", 1, std::pow(10.0f, -0.5f / 20.0f))});
  pane.settle();
  auto* base = pane.part<QLineEdit>(QStringLiteral("baseName"));
  base->selectAll();
  QTest::keyClick(base, Qt::Key_Backspace);
  // Main is ticked from the start, so this click removes it. The three that follow leave exactly
  // the instrumental, the a cappella and the TV version, in table order.
  pane.tick("_main");
  pane.tick("_inst");
  pane.tick("_acap");
  pane.tick("_tv");
  const std::string out = freshFolder("results-out");
  pane.exportInto(out);
  pane.settle();
  ASSERT_EQ(pane.model().results().size(), 3u);
  EXPECT_TRUE(pane.part(QStringLiteral("results"))->isVisible());
  const std::vector<QWidget*> rows = pane.resultRows();
  ASSERT_EQ(rows.size(), 3u);
  const auto noteOf = [](QWidget* row) { return row->findChild<QLabel*>(QStringLiteral("note"))->text(); };
  const auto protectedMark = [](QWidget* row) { return row->findChild<QWidget*>(QStringLiteral("protected")); };
  // The instrumental, lowered 0.006 dB: its (empty) error, no note.
  EXPECT_EQ(rows[0]->findChild<MiddleElidedLabel*>(QStringLiteral("file"))->fullText(), QStringLiteral("delivery_inst.wav"));
  EXPECT_EQ(noteOf(rows[0]), QString());
  EXPECT_FALSE(protectedMark(rows[0]));
  // The peak shown is the one before the lowering: -0.994 rounds to -0.99, while the lowered
  // signal would read -1.00.
  EXPECT_EQ(rows[0]->findChild<QLabel*>(QStringLiteral("peak"))->text(), QStringLiteral("-0.99 dB"));
  EXPECT_EQ(rows[0]->findChild<QLabel*>(QStringLiteral("seconds"))->text(), QStringLiteral("1.0 s"));
  // The a cappella, lowered 0.5 dB: the protection note.
  EXPECT_EQ(noteOf(rows[1]), talvenLocalizedFormat(QStringLiteral("dp_protected"), {QStringLiteral("-0.50")}));
  EXPECT_TRUE(protectedMark(rows[1]));
  EXPECT_TRUE(std::filesystem::exists(out + "/delivery_acap.wav"));

  // The report saved afterwards names "delivery".
  const std::string report = out + "/talven_delivery.json";
  pane.script.fileAnswers.push_back(QString::fromStdString(report));
  pane.view->setFocus();
  QTest::keyClick(pane.view.get(), Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(pane.script.savePanelsShown.size(), 1u);
  // The report is read back with jq as one compact line. Index 1 is the a cappella, whose applied
  // gain is -0.5, and the stem count is that of the loaded stems, not of the versions.
  EXPECT_EQ(testenv::commandOutput("jq -c '[.base_name, [.files[].file], .stem_count, .files[1].gain_applied]' '" +
                                   report + "'"),
            "[\"delivery\",[\"delivery_inst.wav\",\"delivery_acap.wav\",\"delivery_tv.wav\"],2,-0.5]\n");
}

TEST(DeliveryPackPane, TheJobBarsCancelEndsTheExportBetweenVersions) {
  Pane pane;
  const std::string f = freshFolder("cancel");
  pane.drop({stem(f + "/vocals.wav", 70), stem(f + "/bass.wav", 70), stem(f + "/drums.wav", 70)});
  pane.settle();
  // Main is already ticked, so these seven bring the count to all eight. That many renders leave
  // work to be cut off when the cancel comes during the first.
  for (const char* s : {"_inst", "_acap", "_vocup", "_vocdn", "_tv", "_30s", "_60s"}) pane.tick(s);
  ASSERT_EQ(pane.model().enabledVersionCount(), 8);
  auto* bar = pane.part<TALVENJobBar>(QStringLiteral("jobBar"));
  // The signal fires many times in a run, and the click may cause it to fire again. The flag is
  // therefore set before the click, so the cancel is pressed once.
  bool pressed = false;
  QObject::connect(&pane.model(), &DeliveryPackModel::changed, pane.view.get(), [&] {
    // The first version's progress: the user presses the bar's cancel.
    if (!pressed && pane.model().busy().startsWith(QStringLiteral("Rendering"))) {
      pressed = true;
      QTest::mouseClick(bar->findChild<QToolButton*>(), Qt::LeftButton);
    }
  });
  LogCapture log;
  const std::string out = freshFolder("cancel-out");
  pane.exportInto(out);
  // The main thread stays free for the run's progress and the click.
  ASSERT_TRUE(testenv::processEventsUntil(
      [&] { return pane.model().busy().isEmpty() && !pane.model().results().empty(); }));
  ASSERT_TRUE(pressed);
  const std::vector<TLVDeliveryPackResult>& results = pane.model().results();
  ASSERT_FALSE(results.empty());
  // The list holds what ran before the stop, and its last entry is the version that was aborted.
  // That entry carries the error, and no file of its name remains in the folder.
  EXPECT_LT(results.size(), 8u);
  EXPECT_EQ(results.back().err, text("job_aborted").toStdString());
  EXPECT_FALSE(std::filesystem::exists(out + "/" + results.back().file));
  EXPECT_TRUE(log.contains(text("job_aborted").toStdString()));
  EXPECT_TRUE(pane.model().busy().isEmpty());
  EXPECT_EQ(pane.model().prog(), 0);
  EXPECT_TRUE(bar->isHidden());
  // The request is taken back once the run has ended; left set, the global flag would reach into
  // the next job.
  EXPECT_FALSE(jobCancelRequested.load());
}

TEST(DeliveryPackPane, ClearDuringAnExportLeavesThePaneEmpty) {
  Pane pane;
  const std::string f = freshFolder("clear");
  pane.drop({stem(f + "/vocals.wav", 70), stem(f + "/bass.wav", 70)});
  pane.settle();
  for (const char* s : {"_inst", "_acap", "_vocup", "_vocdn", "_tv"}) pane.tick(s);
  const std::string out = freshFolder("clear-out");
  pane.exportInto(out);
  // Shows that the clear below meets a running export; on an idle pane the test would prove
  // nothing.
  ASSERT_FALSE(pane.model().busy().isEmpty());
  QTest::mouseClick(pane.button("cc_clear"), Qt::LeftButton);
  EXPECT_TRUE(pane.model().busy().isEmpty());
  // The run goes on to its end; what it returns is not shown.
  QThreadPool::globalInstance()->waitForDone();
  // Delivers whatever the finished run queued for the main thread. Without this the checks below
  // would pass before the late results had a chance to appear.
  QCoreApplication::processEvents();
  EXPECT_TRUE(pane.model().stems().empty());
  EXPECT_TRUE(pane.model().results().empty());
  EXPECT_TRUE(pane.model().baseName().isEmpty());
  EXPECT_TRUE(pane.part(QStringLiteral("deliveryContent"))->isHidden());
  EXPECT_FALSE(pane.button("cc_clear")->isEnabled());
  EXPECT_FALSE(jobCancelRequested.load());
}

}  // namespace delivery_pack_pane_test
