// The slicer pane driven as a user drives it: recordings and folders dropped
// and picked, the scan's progress and rows, the settings fields and pickers,
// the name example, writing into a chosen folder, saving the three logs and
// clear. Recordings are float WAVs of a few tones between silences.
#include "core/localized_text.h"
#include "core/reveal.h"
#include "export/transform_styles.h"
#include "inspector/inspector_rows.h"
#include "support/float_wav.h"
#include "support/pane_driver.h"
#include "support/scripted_dialogs.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "tools/common/tool_pane_parts.h"
#include "tools/delivery/slicer_model.h"
#include "tools/delivery/slicer_view.h"
#include "tools/delivery/stem_doc_rows.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <memory>

namespace slicer_pane_test {

namespace {

std::string freshFolder(const std::string& name) {
  const std::string folder = testenv::scratchFolder("slicer_pane") + "/" + name;
  // Leftovers of an earlier run would be found by a folder drop and listed as recordings, so the
  // folder is emptied first.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// One second of mono sound per listed start second, at 0.5, in a recording of `seconds`.
std::string tones(const std::string& path, int seconds, std::vector<int> starts) {
  std::vector<float> samples(size_t(seconds) * 48000, 0.0f);
  // Each start fills 24000 samples, which is 0.5 s at 48 kHz. Start 1 covers samples 48000 to
  // 71999; a start must lie early enough for its half second to fit in the recording.
  for (int start : starts)
    for (size_t k = 0; k < 24000; ++k) samples[size_t(start) * 48000 + k] = 0.5f;
  testenv::writeFloatWav(path, {samples});
  return path;
}

// Writes the text up to its terminating zero and makes the parent folders as needed. The file
// closes when the function returns, so the caller can drop the path at once.
std::string put(const std::string& path, const char* bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  QFile file(QString::fromStdString(path));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
  return path;
}

// Member order matters: the language, the script and the list of revealed paths are built before
// the model and view and outlive them. The view refers to the model, so it must go first.
struct Pane {
  testenv::BundleLanguage language{QStringLiteral("en")};
  ScriptedDialogs::Script script;
  QStringList revealed;
  std::unique_ptr<SlicerModel> paneModel;
  std::unique_ptr<SlicerView> view;

  Pane() {
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
    // The hook keeps a pointer to this object, so the destructor clears it; otherwise a later
    // reveal would write into a dead fixture.
    revealInFinder.fill([this](const QString& path) { revealed << path; });
    paneModel = std::make_unique<SlicerModel>();
    view = std::make_unique<SlicerView>(*paneModel);
    // The pane must really be shown, since Qt reports children of a hidden window as not visible
    // and many checks ask for visibility.
    testenv::showPane(*view, QSize(1000, 720));
    // The shortcut tests send their keys to the view itself.
    view->setFocus();
  }
  ~Pane() {
    // The view goes while the hooks and the model still exist.
    view.reset();
    revealInFinder.clear();
    setTalvenDialogs(nullptr);
  }
  SlicerModel& model() const { return view->model(); }
  // Row widgets repeat the same part names, so a lookup inside a row passes that row; without it
  // the whole view is searched.
  template <class Widget = QWidget>
  Widget* part(const QString& name, QWidget* in = nullptr) const {
    return testenv::part<Widget>(in ? *in : *view, name);
  }
  // Finds a button by its localized text and skips hidden ones. No match records a test failure
  // with the key and gives null.
  QPushButton* button(const char* key) const {
    for (QPushButton* b : view->findChildren<QPushButton*>())
      if (b->text() == talvenLocalized(QLatin1String(key)) && b->isVisible()) return b;
    ADD_FAILURE() << key;
    return nullptr;
  }
  void drop(const std::vector<std::string>& paths) { EXPECT_TRUE(testenv::dropOn(*view, testenv::fileURLs(paths))); }
  // An empty busy text is the sign that the model is idle.
  void settle() const {
    // The drop's expansion (on the pool) comes first, then the scan it starts.
    EXPECT_TRUE(testenv::settle([this] { return model().busy().isEmpty(); }));
  }
  QWidget* row(int i) const { return view->table().itemWidget(view->table().item(i)); }
  std::string rowText(int i) const {
    QWidget* r = row(i);
    const auto cell = [&](const char* name) {
      auto* c = r->findChild<QWidget*>(QLatin1String(name));
      // A cell may be a label itself or a container around one, so the inner label is the second
      // try.
      auto* label = qobject_cast<QLabel*>(c);
      if (!label) label = c->findChild<QLabel*>();
      return label->text().toStdString();
    };
    // The name is taken in full, because the label may show it shortened in the middle when the
    // row is narrow.
    return part<MiddleElidedLabel>(QStringLiteral("name"), r)->fullText().toStdString() + " | " + cell("length") +
           " | " + cell("cuts") + " | " + cell("span");
  }
  QString badge() const { return part<StemDocBadge>(QStringLiteral("foundBadge"))->text(); }
};

}  // namespace

TEST(SlicerPane, DropsScanTheWholeListAndTheRowsTellWhatWasFound) {
  Pane pane;
  const std::string f = freshFolder("drops");
  tones(f + "/b.wav", 6, {1, 4});
  tones(f + "/sub/A.WAV", 4, {1});
  tones(f + "/sub/.hidden.wav", 4, {1});
  put(f + "/c.mp3", "not read");
  put(f + "/d.Flac", "not audio");
  std::vector<std::pair<QString, int>> statuses;
  QObject::connect(&pane.model(), &SlicerModel::changed, pane.view.get(), [&] {
    const auto* line = pane.part<ToolStatusLine>(QStringLiteral("statusLine"));
    // A hidden line is recorded as empty text, so the end of the scan appears as a step of its
    // own.
    const std::pair<QString, int> now{line->isVisible() ? line->text() : QString(), line->progress()};
    // The signal may fire without any change to the line; dropping repeats leaves one entry for
    // each visible step.
    if (statuses.empty() || statuses.back() != now) statuses.push_back(now);
  });
  EXPECT_TRUE(pane.part(QStringLiteral("dropZone"))->isVisible());
  EXPECT_FALSE(pane.part<StemDocBadge>(QStringLiteral("foundBadge"))->isVisible());
  pane.drop({f});
  pane.settle();
  // Capitals count, other types and hidden files do not; the folder's files in file-name order.
  EXPECT_EQ(pane.model().urls(), (std::vector<std::string>{f + "/sub/A.WAV", f + "/b.wav", f + "/d.Flac"}));
  EXPECT_FALSE(pane.part(QStringLiteral("dropZone"))->isVisible());
  ASSERT_EQ(pane.view->table().count(), 3);
  EXPECT_EQ(pane.rowText(0), "A | 4.0 s | 1 | " + SlicerModel::spanText(pane.model().jobs()[0]).toStdString());
  EXPECT_EQ(pane.rowText(1), "b | 6.0 s | 2 | " + SlicerModel::spanText(pane.model().jobs()[1]).toStdString());
  // Files are picked by extension and read later. This one is therefore listed, and its failed
  // read keeps a row with no length, no cuts and the error in place of the span.
  EXPECT_EQ(pane.rowText(2), "d | 0.0 s | 0 | " + talvenLocalized(QStringLiteral("sl_err_unreadable")).toStdString());
  EXPECT_EQ(pane.part<ToolSymbolLabel>(QStringLiteral("status"), pane.row(2))->property("symbol").toString(),
            QStringLiteral("xmark.octagon.fill"));
  // The cut of 0.5 s with its 30 ms before and 150 ms after.
  EXPECT_EQ(SlicerModel::spanText(pane.model().jobs()[0]),
            talvenLocalizedFormat(QStringLiteral("sl_span"), {0.68, 0.68, 0.68}));
  // There are three jobs, and also three cuts: 1 + 2 + 0.
  EXPECT_EQ(pane.badge(), talvenLocalizedFormat(QStringLiteral("sl_found"), {3, 3}));
  // One failed recording is enough for the fail verdict, even beside two good ones.
  EXPECT_EQ(pane.part<StemDocBadge>(QStringLiteral("foundBadge"))->verdict(), QStringLiteral("fail"));
  // The scan's steps: its text at 0, each file at i/n, then gone.
  const auto scanning = [](const char* file) {
    return talvenLocalizedFormat(QStringLiteral("sl_p_scan"), {QString::fromLatin1(file)});
  };
  // Progress is in thousandths, rounded: one of three files done is 333, two are 667.
  const std::vector<std::pair<QString, int>> expected = {{talvenLocalized(QStringLiteral("sl_scanning")), 0},
                                                          {scanning("A.WAV"), 0},
                                                          {scanning("b.wav"), 333},
                                                          {scanning("d.Flac"), 667},
                                                          {QString(), 0}};
  EXPECT_EQ(statuses, expected);

  // A listed file dropped again adds nothing and scans nothing; a new one scans the whole list.
  statuses.clear();
  pane.drop({f + "/b.wav"});
  pane.settle();
  // Not even a brief scanning text may appear for a drop that adds nothing.
  EXPECT_TRUE(statuses.empty());
  tones(f + "/e.wav", 3, {1});
  pane.drop({f + "/e.wav", f + "/b.wav"});
  pane.settle();
  // Three files were listed and one of the two dropped is new, so four remain.
  EXPECT_EQ(pane.model().urls().size(), 4u);
  EXPECT_EQ(pane.view->table().count(), 4);

  // Clicking a row selects it; clear empties the pane.
  QTest::mouseClick(pane.view->table().viewport(), Qt::LeftButton, {},
                    pane.view->table().visualItemRect(pane.view->table().item(1)).center());
  // The selection is the job's id and not its row number.
  EXPECT_EQ(pane.model().sel(), pane.model().jobs()[1].id);
  QTest::mouseClick(pane.button("cc_clear"), Qt::LeftButton);
  EXPECT_TRUE(pane.model().urls().empty());
  EXPECT_TRUE(pane.model().jobs().empty());
  EXPECT_FALSE(pane.model().sel());
  EXPECT_TRUE(pane.part(QStringLiteral("dropZone"))->isVisible());
}

TEST(SlicerPane, SettingsFieldsPickersAndTheNameExample) {
  Pane pane;
  SlicerModel& m = pane.model();
  const std::string f = freshFolder("settings");
  // With nothing listed the example uses a stock name; once a recording is dropped, its own name
  // takes that place while the sample times stay.
  const QString take = talvenLocalizedFormat(QStringLiteral("sl_name_example"),
                                             {QStringLiteral("take_00-01-23-456_00-01-24-120_00-00-00-664.wav")});
  EXPECT_EQ(m.nameExample(), take);
  pane.drop({tones(f + "/session.wav", 3, {1})});
  pane.settle();
  auto* example = pane.part<MiddleElidedLabel>(QStringLiteral("nameExample"));
  EXPECT_EQ(example->fullText(), talvenLocalizedFormat(QStringLiteral("sl_name_example"),
                                                       {QStringLiteral("session_00-01-23-456_00-01-24-120_00-00-00-664.wav")}));

  // The frame-rate menu only for timecode, keeping its value.
  auto* fps = pane.part<QComboBox>(QStringLiteral("fps"));
  EXPECT_FALSE(fps->isVisible());
  auto* segments = pane.part<InspectorSegments>(QStringLiteral("timeFormat"));
  QTest::mouseClick(segments->segment(QStringLiteral("tc")), Qt::LeftButton);
  EXPECT_EQ(m.cfg().timeFormat, "tc");
  EXPECT_TRUE(fps->isVisible());
  EXPECT_EQ(fps->currentText(), QStringLiteral("25"));
  EXPECT_EQ(example->fullText(), talvenLocalizedFormat(QStringLiteral("sl_name_example"),
                                                       {QStringLiteral("session_00-01-23-11_00-01-24-03_00-00-00-16.wav")}));
  fps->setFocus();
  // One step down from 25 lands on 29.97, a value that differs from the default and so can prove
  // below that hiding the menu keeps it.
  QTest::keyClick(fps, Qt::Key_Down);
  EXPECT_DOUBLE_EQ(m.cfg().fps, 29.97);
  QTest::mouseClick(segments->segment(QStringLiteral("ms")), Qt::LeftButton);
  EXPECT_FALSE(fps->isVisible());
  EXPECT_DOUBLE_EQ(m.cfg().fps, 29.97);
  auto* bits = pane.part<QComboBox>(QStringLiteral("bits"));
  bits->setFocus();
  QTest::keyClick(bits, Qt::Key_Down);
  EXPECT_EQ(bits->currentText(), QStringLiteral("32f"));
  // The menu shows 32f, while the setup holds the plain number 32.
  EXPECT_EQ(m.cfg().bits, 32);

  // Typed numbers: the value taken on Enter, text that is no number keeps it.
  struct Typed {
    const char* field;
    const char* text;
    double (*value)(const TLVCutSetup&);
    double expected;
  };
  // The cases cover a fraction, a whole number, an accepted negative pre-roll, and two refused
  // texts that leave the defaults 50 and 100. The threshold is a float, so its case uses -48.5,
  // which a float holds exactly; a value such as -48.3 would fail the comparison as doubles.
  const Typed typed[] = {
      {"sl_threshold", "-48.5", [](const TLVCutSetup& s) { return double(s.thresholdDB); }, -48.5},
      {"sl_min_silence", "120", [](const TLVCutSetup& s) { return s.minSilenceMs; }, 120},
      {"sl_pre", "-5", [](const TLVCutSetup& s) { return s.preRollMs; }, -5},
      {"sl_fade_out", "inf", [](const TLVCutSetup& s) { return s.fadeOutMs; }, 50},
      {"sl_min_length", "abc", [](const TLVCutSetup& s) { return s.minLengthMs; }, 100},
  };
  for (const Typed& t : typed) {
    SCOPED_TRACE(t.field);
    auto* field = pane.part<QLineEdit>(QLatin1String(t.field));
    field->setFocus();
    // Selecting the old text makes the typing replace it instead of adding to it.
    field->selectAll();
    QTest::keyClicks(field, QLatin1String(t.text));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(t.value(m.cfg()), t.expected);
    // After Enter the field shows the value in force, so refused text such as abc turns back into
    // 100. The number is written as the user's locale writes it.
    EXPECT_EQ(field->text(), QLocale().toString(t.expected, 'g', QLocale::FloatingPointShortest));
  }
}

TEST(SlicerPane, WritingSavingLogsAndAnAllFailedScan) {
  Pane pane;
  SlicerModel& m = pane.model();
  const std::string f = freshFolder("write");
  pane.drop({put(f + "/broken.wav", "not audio")});
  pane.settle();
  // Every job failed: the fail badge, no write, logs allowed.
  EXPECT_EQ(pane.part<StemDocBadge>(QStringLiteral("foundBadge"))->verdict(), QStringLiteral("fail"));
  EXPECT_FALSE(pane.button("sl_write")->isEnabled());
  EXPECT_TRUE(pane.button("sl_report")->isEnabled());

  pane.drop({tones(f + "/take.wav", 6, {1, 4})});
  pane.settle();
  // One recording with cuts is enough to allow writing, although the broken one is still listed.
  ASSERT_TRUE(pane.button("sl_write")->isEnabled());
  // A cancelled panel writes nothing.
  pane.script.folderAnswers.push_back(std::nullopt);
  QTest::keyClick(pane.view.get(), Qt::Key_E, Qt::ControlModifier);
  // Checked without settling: a cancelled panel must not even start the work.
  EXPECT_TRUE(m.busy().isEmpty());
  const std::string out = f + "/out";
  std::filesystem::create_directories(out);
  // The answer has to be queued before the shortcut, which opens the panel while the key is being
  // handled.
  pane.script.folderAnswers.push_back(QString::fromStdString(out));
  QTest::keyClick(pane.view.get(), Qt::Key_E, Qt::ControlModifier);
  // The busy text is set before the key press returns; after settling it would be gone.
  EXPECT_EQ(m.busy(), talvenLocalized(QStringLiteral("sl_writing")));
  pane.settle();
  EXPECT_TRUE(m.written());
  EXPECT_TRUE(pane.part(QStringLiteral("written"))->isVisible());
  // Stops here unless both jobs exist, since the next line reads the second one. Its snippets lie
  // in a subfolder named after the recording.
  ASSERT_EQ(m.jobs().size(), 2u);
  for (const TLVCut& cut : m.jobs()[1].cuts) EXPECT_TRUE(std::filesystem::exists(out + "/take/" + cut.file));

  // The logs side by side in a chosen folder, the PDF shown.
  pane.script.folderAnswers.push_back(QString::fromStdString(out));
  QTest::keyClick(pane.view.get(), Qt::Key_S, Qt::ControlModifier);
  // Three files are saved but a single path is revealed. No settling is needed, as the logs are
  // complete when the key press returns.
  ASSERT_EQ(pane.revealed.size(), 1);
  const QString pdf = pane.revealed[0];
  EXPECT_TRUE(QFileInfo(pdf).fileName().startsWith(QStringLiteral("talven_slicer_")));
  EXPECT_FALSE(QFileInfo(pdf).fileName().contains(QLatin1Char(':')));
  // Dropping the four characters of .pdf gives the base name that the three logs share.
  const QString base = pdf.chopped(4);
  for (const char* extension : {".json", ".csv", ".pdf"})
    EXPECT_TRUE(QFileInfo::exists(base + QLatin1String(extension))) << extension;

  // A new scan clears the written notice at once.
  QTest::keyClick(pane.view.get(), Qt::Key_R, Qt::ControlModifier);
  // Read before settling, so it proves that the notice goes when the scan starts and not when it
  // ends.
  EXPECT_FALSE(m.written());
  EXPECT_FALSE(pane.part(QStringLiteral("written"))->isVisible());
  // Lets the new scan finish before the fixture is taken down.
  pane.settle();
}

}  // namespace slicer_pane_test
