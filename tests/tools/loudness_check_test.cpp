// The loudness check window driven as a user drives it, over a measurement
// that answers from a table of file names and can be held: the verdicts of the
// Part's examples, the channel limit, the length column and the report, a
// change of target, refused and accepted names with their log lines, Clear
// while measuring, Delete on a focused row, the keys, and the report as jq
// reads it, also when it cannot be written.
#include "app/theme_manager.h"
#include "core/localized_text.h"
#include "support/log_capture.h"
#include "support/pane_driver.h"
#include "support/permission_checks.h"
#include "support/scripted_dialogs.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "tools/checks/loudness_check_model.h"
#include "tools/checks/loudness_check_rows.h"
#include "tools/checks/loudness_check_view.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

#include <sys/stat.h>

namespace loudness_check_test {

namespace {

// Loudness and peak have no default, so each table entry gives them; a third value is the channel
// count and a fourth the length. An entry that stops after two values is a stereo file of ten
// seconds.
struct Measured {
  float lufs, truePeak;
  int channels = 2;
  double seconds = 10;
};

// What each file name measures.
const std::map<std::string, Measured> kTable{
    {"pass.wav", {-15.0f, -1.0f}},       {"edge.wav", {-13.0f, -3.0f}},
    {"quiet.wav", {-15.1f, -2.0f}},      {"loud.wav", {-12.9f, -0.5f}},
    {"wide.wav", {-14.0f, -2.0f, 32}},   {"full.wav", {-14.0f, -2.0f, 24}},
    {"short.wav", {-14.0f, -2.0f, 2, 3.9}}, {"mix.WAV", {-14.0f, -2.0f}},
};

// Cuts a path to its last part with the case kept, so the table is looked up without the scratch
// folder and "mix.WAV" has to be spelled there as it is added.
std::string nameOf(const std::string& path) { return QFileInfo(QString::fromStdString(path)).fileName().toStdString(); }

// Builds the window for one test and takes it down again. The measurement captures this object and
// reads held and measured from pool threads, so both have to outlive the pool's work; the
// destructor sees to that.
struct Window {
  testenv::BundleLanguage language{QStringLiteral("en")};
  ScriptedDialogs::Script script;
  std::atomic<bool> held{false};
  std::atomic<int> measured{0};
  // A plain pointer, because the view becomes the parent and deletes the model with itself. It
  // dangles once view is reset.
  LoudnessCheckModel* model = nullptr;
  std::unique_ptr<LoudnessCheckView> view;
  std::string folder;

  explicit Window(const std::string& name) {
    folder = testenv::scratchFolder("loudness_check") + "/" + name;
    // Leftovers of an earlier run go first, so that a report found here was written by this test.
    // The audio files themselves are not created: the measurement looks at the name alone.
    QDir(QString::fromStdString(folder)).removeRecursively();
    QDir().mkpath(QString::fromStdString(folder));
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
    // Stands in for the real measurement. While held is set the worker sleeps in steps of 5 ms,
    // which keeps the window in its measuring state for as long as a test needs.
    model = new LoudnessCheckModel(nullptr, [this](const std::string& path) {
      while (held) QThread::msleep(5);
      // Counted after the hold, so a measurement that is still held is not in the number yet. A
      // name missing from the table counts too.
      ++measured;
      LoudnessMeasurement m;
      const auto at = kTable.find(nameOf(path));
      if (at == kTable.end()) {
        m.loudness.err = "unreadable";
        return m;
      }
      // Channel count and length come from the table; the other values are the same for each file.
      m.probe = AudioFileInfo{48000, 24, at->second.channels, false, 0, at->second.seconds};
      m.loudness.lufs = at->second.lufs;
      m.truePeak = at->second.truePeak;
      return m;
    });
    view = std::make_unique<LoudnessCheckView>(*model);
    // The model is made without a parent because the view needs it in its constructor. The
    // ownership passes here, before anything can fail between the two.
    model->setParent(view.get());
    testenv::showPane(*view, QSize(900, 520));
  }
  ~Window() {
    // The order matters. A worker still held would keep waitForDone from returning, the workers
    // have to be through before the model goes with the view, and the dialogs are taken out while
    // script still exists.
    held = false;
    QThreadPool::globalInstance()->waitForDone();
    view.reset();
    setTalvenDialogs(nullptr);
  }
  std::string path(const std::string& name) const { return folder + "/" + name; }
  template <class Widget = QWidget>
  Widget* part(const QString& name, QWidget* in = nullptr) const {
    // Labels such as "lufs" and "verdict" carry the same name in each row, so a row has to be
    // passed to reach a certain one; without it the whole view is searched.
    return testenv::part<Widget>(in ? *in : *view, name);
  }
  QPushButton* button(const char* key) const { return part<QPushButton>(QLatin1String(key)); }
  // The files chosen in the open panel of "Add", measured to the end.
  void add(const std::vector<std::string>& names) {
    QStringList files;
    for (const std::string& name : names) files << QString::fromStdString(path(name));
    // One answer for one panel, holding the whole list of files. It is set before the click
    // because the click is what opens the panel.
    script.multiFileAnswers = {files};
    QTest::mouseClick(button("lc_add"), Qt::LeftButton);
    // While held is set the rows cannot get done and the wait would run into its timeout, so the
    // caller gets control back with the measurement still going.
    if (!held) idle();
  }
  void idle() {
    // Asks for an empty busy text and for finished rows; with no rows the second part is true by
    // itself. A timeout leaves just this helper, and the calling test runs on to its own checks.
    ASSERT_TRUE(testenv::processEventsUntil([&] {
      return model->busy().isEmpty() &&
             std::ranges::all_of(model->rows(), [](const TALVENCheckRow& r) { return r.done; });
    }));
  }
  // The index counts the model's rows in their present order. After a removal the same index means
  // another row, so the view is asked again by id and not kept by position.
  LoudnessCheckRowView* rowView(size_t i) const { return view->row(model->rows()[i].id); }
  QString cell(size_t i, const char* name) const { return part<QLabel>(QLatin1String(name), rowView(i))->text(); }
  void chooseTarget(const std::string& id) {
    auto* picker = part<QComboBox>(QStringLiteral("targetPicker"));
    picker->setFocus();
    // findData gives -1 for an unknown id. Without the check below it the loop would press Up at
    // the first entry without end.
    const int wanted = picker->findData(QString::fromStdString(id));
    ASSERT_GE(wanted, 0);
    // Each key moves the choice one entry towards the wanted one, so the entries in between are
    // current for a moment on the way.
    while (picker->currentIndex() != wanted)
      QTest::keyClick(picker, picker->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
  }
};

}  // namespace

TEST(LoudnessCheckRules, TheVerdictsOfTheDeliveryExamples) {
  testenv::BundleLanguage language{QStringLiteral("en")};
  const TALVENLoudnessTarget youtube = chosenLoudnessTarget("youtube");
  // The target is -14 LUFS with a peak limit of -1. A loudness of -15.0 or -13.0 is exactly 1 LU
  // away and passes; -15.1 gives -1.1 LU and fails. A peak of -1.0 sits on the limit and passes,
  // -0.5 is 0.5 over it. With 32 channels the text changes but the symbol stays that of a pass.
  const struct {
    float lufs, truePeak;
    int64_t channels;
    const char* symbol;
    const char* text;
  } cases[] = {
      {-15.0f, -1.0f, 2, "checkmark.circle", "passes"},
      {-13.0f, -3.0f, 2, "checkmark.circle", "passes"},
      {-15.1f, -2.0f, 2, "xmark.circle", "-1.1 LU"},
      {-12.9f, -0.5f, 2, "xmark.circle", "+1.1 LU · TP +0.5"},
      {-14.0f, -2.0f, 32, "checkmark.circle", "More than 24 channels: check the delivery format"},
      {-14.0f, -2.0f, 24, "checkmark.circle", "passes"},
  };
  for (const auto& c : cases) {
    TALVENCheckRow row;
    row.lufs = c.lufs;
    row.truePeak = c.truePeak;
    row.channels = c.channels;
    // A row that is not done gets the pending text and the clock instead of a verdict, whatever
    // its numbers are.
    row.done = true;
    const LoudnessVerdictMark mark = loudnessVerdictMark(row, youtube);
    EXPECT_EQ(mark.symbol, QLatin1String(c.symbol)) << c.lufs;
    EXPECT_EQ(mark.text, QString::fromUtf8(c.text)) << c.lufs;
  }
  // A loudness or peak that is no number fails its test.
  TALVENCheckRow unknown;
  // Comparisons with NaN are false, so a test written as "not above the limit" would let such a
  // peak pass. These two lines hold the rules to the form that fails.
  unknown.lufs = std::nanf("");
  unknown.truePeak = std::nanf("");
  EXPECT_FALSE(loudnessPasses(unknown, youtube));
  EXPECT_FALSE(truePeakPasses(unknown, youtube));
  // An unknown id is the immersive record; the picker's labels cut the loudness toward zero.
  EXPECT_EQ(chosenLoudnessTarget("nope"), (TALVENLoudnessTarget{"atmos", "Dolby Atmos / Apple Spatial", -18, -1, "Standard"}));
  EXPECT_EQ(loudnessPickerLabel(youtube), QStringLiteral("YouTube / IAMF (Eclipsa) · -14"));
}

TEST(LoudnessCheckWindow, TheTableShowsEachExampleAsMeasured) {
  Window w("table");
  EXPECT_TRUE(w.part(QStringLiteral("dropZone"))->isVisible());
  // No target has been chosen yet, so this is the one the window starts with.
  EXPECT_EQ(w.part<QComboBox>(QStringLiteral("targetPicker"))->currentText(), QStringLiteral("YouTube / IAMF (Eclipsa) · -14"));
  EXPECT_EQ(w.part<QComboBox>(QStringLiteral("targetPicker"))->width(), 230);
  // The rows keep this order, and the indexes below rely on it: 2 is quiet.wav, 4 is wide.wav, 6
  // is short.wav.
  w.add({"pass.wav", "edge.wav", "quiet.wav", "loud.wav", "wide.wav", "full.wav", "short.wav"});
  ASSERT_EQ(w.model->rows().size(), 7u);
  EXPECT_FALSE(w.part(QStringLiteral("dropZone"))->isVisible());
  EXPECT_EQ(w.cell(0, "verdict"), QStringLiteral("passes"));
  EXPECT_EQ(w.cell(0, "lufs"), QStringLiteral("-15.0"));
  EXPECT_EQ(w.cell(0, "truePeak"), QStringLiteral("-1.0"));
  EXPECT_EQ(w.cell(2, "verdict"), QStringLiteral("-1.1 LU"));
  EXPECT_EQ(w.cell(3, "verdict"), QStringLiteral("+1.1 LU · TP +0.5"));
  EXPECT_EQ(w.part(QStringLiteral("verdictSymbol"), w.rowView(3))->property("symbol").toString(),
            QStringLiteral("xmark.circle"));
  // 32 channels pass with the limit's text; the cell in "warn" with its tooltip. 24 is normal.
  EXPECT_EQ(w.cell(4, "verdict"), talvenLocalized(QStringLiteral("lc_toomany")));
  EXPECT_EQ(w.part(QStringLiteral("verdictSymbol"), w.rowView(4))->property("symbol").toString(),
            QStringLiteral("checkmark.circle"));
  auto* wide = w.part<QLabel>(QStringLiteral("channels"), w.rowView(4));
  EXPECT_EQ(wide->text(), QStringLiteral("32"));
  EXPECT_EQ(wide->toolTip(), talvenLocalized(QStringLiteral("lc_toomany")));
  EXPECT_EQ(wide->palette().color(QPalette::WindowText), themeColor(QStringLiteral("warn")));
  EXPECT_TRUE(w.part<QLabel>(QStringLiteral("channels"), w.rowView(5))->toolTip().isEmpty());
  EXPECT_EQ(w.cell(5, "verdict"), QStringLiteral("passes"));
  // 3.9 seconds are rounded up to 4 in the column, while the report further down cuts the same
  // length to 3.
  EXPECT_EQ(w.cell(6, "length"), QStringLiteral("4s"));

  const std::string report = w.path("r.json");
  w.script.fileAnswers = {QString::fromStdString(report)};
  // The shortcut is sent to the view, which needs the focus for it.
  w.view->setFocus();
  QTest::keyClick(w.view.get(), Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(w.script.savePanelsShown.size(), 1u);
  EXPECT_EQ(w.script.savePanelsShown[0].proposedName, QStringLiteral("talven_loudness.json"));
  // Filter and path are put between single quotes for the shell, so neither may contain one. With
  // -c the answer is a single compact line and its line break.
  const auto jq = [&](const std::string& filter) { return testenv::commandOutput("jq -c '" + filter + "' '" + report + "'"); };
  EXPECT_EQ(jq("has(\"created\")"), "false\n");
  // keys_unsorted gives the keys in the order of the file, so this also checks that the report is
  // written in sorted order; plain keys would sort them first and hide a difference.
  EXPECT_EQ(jq("keys_unsorted"), "[\"files\",\"target\",\"target_lufs\",\"target_true_peak_db\",\"tool\"]\n");
  EXPECT_EQ(jq("[.tool, .target, .target_lufs, .target_true_peak_db]"), "[\"TALVEN Studio\",\"youtube\",-14,-1]\n");
  EXPECT_EQ(jq(".files[6]"), "{\"channels\":2,\"file\":\"short.wav\",\"lufs\":-14,\"pass\":true,\"seconds\":3,\"true_peak_db\":-2}\n");
  EXPECT_EQ(jq("[.files[] | .pass]"), "[true,true,false,false,true,true,true]\n");
  // The float nearest to -15.1 becomes about -15.10000038 as a double. The expected -15.1 holds
  // only if the report rounds before it writes.
  EXPECT_EQ(jq(".files[2] | [.lufs, .true_peak_db]"), "[-15.1,-2]\n");
}

TEST(LoudnessCheckWindow, AnotherTargetJudgesAgainWithoutMeasuring) {
  Window w("target");
  w.add({"full.wav"});
  ASSERT_EQ(w.measured, 1);
  EXPECT_EQ(w.cell(0, "verdict"), QStringLiteral("passes"));
  w.chooseTarget("ebu");
  EXPECT_EQ(w.model->target(), "ebu");
  // The loudness stays at -14 and the target is now -23, which makes +9.0 LU.
  EXPECT_EQ(w.cell(0, "verdict"), QStringLiteral("+9.0 LU"));
  EXPECT_EQ(w.part<QLabel>(QStringLiteral("lufs"), w.rowView(0))->palette().color(QPalette::WindowText),
            themeColor(QStringLiteral("warn")));
  // A measurement started by mistake would be counted by the time the pool is empty, so the check
  // after this cannot come too early.
  QThreadPool::globalInstance()->waitForDone();
  EXPECT_EQ(w.measured, 1);
}

TEST(LoudnessCheckWindow, NamesAreTakenByTheirExtensionAndOnce) {
  Window w("names");
  LogCapture log(TALVENLogLevel::info);
  // Four names leave one row: the ending is compared without regard to case, a missing or unknown
  // one is refused with a log line, and the second "mix.WAV" is dropped without one.
  w.add({"mix.WAV", "mix", "mix.ogg", "mix.WAV"});
  ASSERT_EQ(w.model->rows().size(), 1u);
  EXPECT_EQ(nameOf(w.model->rows()[0].url), "mix.WAV");
  std::vector<std::string> refusals;
  for (const std::string& line : talvenLogLines())
    if (line.find("Loudness-Check:") != std::string::npos) refusals.push_back(line.substr(line.find("Loudness-Check:")));
  EXPECT_EQ(refusals, (std::vector<std::string>{"Loudness-Check:  muss erst dekodiert werden",
                                                "Loudness-Check: OGG muss erst dekodiert werden"}));
  // A drop of the listed file again keeps one row.
  EXPECT_TRUE(testenv::dropOn(*w.view, testenv::fileURLs(std::vector<std::string>{w.path("mix.WAV")})));
  QCoreApplication::processEvents();
  EXPECT_EQ(w.model->rows().size(), 1u);
}

TEST(LoudnessCheckWindow, ClearWhileMeasuringDropsTheResult) {
  Window w("clear");
  // Set before the file is added; otherwise the worker could be done before the pending state is
  // looked at.
  w.held = true;
  w.add({"pass.wav"});
  EXPECT_EQ(w.cell(0, "lufs"), QStringLiteral("—"));
  EXPECT_EQ(w.cell(0, "channels"), QStringLiteral("—"));
  EXPECT_EQ(w.cell(0, "verdict"), talvenLocalized(QStringLiteral("lc_pending")));
  EXPECT_EQ(w.part(QStringLiteral("verdictSymbol"), w.rowView(0))->property("symbol").toString(), QStringLiteral("clock"));
  EXPECT_EQ(w.model->busy(), QStringLiteral("Measuring pass.wav …"));
  // Remeasure and its Space do nothing while a measurement runs.
  EXPECT_FALSE(w.button("lc_remeasure")->isEnabled());
  QTest::keyClick(w.view.get(), Qt::Key_Space);
  QTest::mouseClick(w.button("lc_clear"), Qt::LeftButton);
  EXPECT_TRUE(w.model->rows().empty());
  EXPECT_TRUE(w.part(QStringLiteral("dropZone"))->isVisible());
  // Released after Clear, so the result arrives for a row that is no longer listed. It must not
  // bring the row back.
  w.held = false;
  ASSERT_TRUE(testenv::processEventsUntil([&] { return w.model->busy().isEmpty(); }));
  EXPECT_TRUE(w.model->rows().empty());
  EXPECT_EQ(w.model->prog(), 0.0);
  // The held measurement is the one counted. Had Space queued another, this would be 2.
  EXPECT_EQ(w.measured, 1);
}

TEST(LoudnessCheckWindow, FilesAddedWhileOneIsMeasuredJoinItsRunAndAreMeasuredOnce) {
  Window w("join");
  w.held = true;
  w.add({"pass.wav"});
  w.add({"loud.wav", "edge.wav"});
  // Removes pass.wav, the very file the held worker is busy with, while two others wait behind it.
  QTest::mouseClick(w.rowView(0), Qt::LeftButton);
  QTest::keyClick(w.rowView(0), Qt::Key_Delete);
  QCoreApplication::processEvents();
  ASSERT_EQ(w.model->rows().size(), 2u);
  w.held = false;
  w.idle();
  // A second run beside the first would measure a file twice, and hold two
  // threads of the shared pool at once.
  EXPECT_EQ(w.measured, 3);
  // With pass.wav gone the indexes have moved up: 0 is loud.wav and 1 is edge.wav.
  EXPECT_EQ(w.cell(0, "lufs"), QStringLiteral("-12.9"));
  EXPECT_EQ(w.cell(1, "lufs"), QStringLiteral("-13.0"));
}

TEST(LoudnessCheckWindow, SpaceMeasuresAgainAndDeleteRemovesTheFocusedRow) {
  Window w("keys");
  w.add({"pass.wav"});
  w.add({"loud.wav"});
  ASSERT_EQ(w.measured, 2);
  QTest::keyClick(w.view.get(), Qt::Key_Space);
  w.idle();
  // Two files from the adding and the same two again from Space, although both rows were done.
  EXPECT_EQ(w.measured, 4);
  QTest::mouseClick(w.rowView(1), Qt::LeftButton);
  // Delete acts on the row that has the focus, so the click has to have given it before the key
  // means anything.
  ASSERT_TRUE(w.rowView(1)->hasFocus());
  QTest::keyClick(w.rowView(1), Qt::Key_Delete);
  QCoreApplication::processEvents();
  ASSERT_EQ(w.model->rows().size(), 1u);
  EXPECT_EQ(nameOf(w.model->rows()[0].url), "pass.wav");
  QTest::mouseClick(w.rowView(0), Qt::LeftButton);
  // Backspace removes a row just as Delete does.
  QTest::keyClick(w.rowView(0), Qt::Key_Backspace);
  QCoreApplication::processEvents();
  EXPECT_TRUE(w.model->rows().empty());
  EXPECT_TRUE(w.part(QStringLiteral("dropZone"))->isVisible());
  EXPECT_FALSE(w.part(QStringLiteral("table"))->isVisible());
  EXPECT_FALSE(w.button("lc_json")->isEnabled());
  EXPECT_FALSE(w.button("lc_remeasure")->isEnabled());
}

TEST(LoudnessCheckWindow, AReportThatCannotBeWrittenIsLoggedAsAFailure) {
  Window w("readonly");
  w.add({"pass.wav"});
  const std::string locked = w.path("locked");
  QDir().mkpath(QString::fromStdString(locked));
  // Without the write permission no file can be created in the folder, though it can still be
  // entered and listed.
  ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
  {
    PermissionChecks asAUser;  // root would write past the permission
    // Lives in the inner block, so that this capture has ended before the one for the successful
    // save begins.
    LogCapture log(TALVENLogLevel::all);
    w.script.fileAnswers = {QString::fromStdString(locked + "/r.json")};
    QTest::mouseClick(w.button("lc_json"), Qt::LeftButton);
    std::vector<std::string> lines;
    for (const std::string& line : talvenLogLines())
      if (line.find("Loudness-Check: JSON") != std::string::npos) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(std::string(talvenLogPrefix(TALVENLogLevel::error))), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("nicht geschrieben"), std::string::npos) << lines[0];
    // A failed save leaves no empty or half-written report behind.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(locked + "/r.json")));
    EXPECT_EQ(w.part<QLabel>(QStringLiteral("warning"))->text(), talvenLocalized(QStringLiteral("tool_report_failed")));
  }
  chmod(locked.c_str(), 0755);
  LogCapture log(TALVENLogLevel::all);
  w.script.fileAnswers = {QString::fromStdString(w.path("r.json"))};
  QTest::mouseClick(w.button("lc_json"), Qt::LeftButton);
  std::vector<std::string> lines;
  for (const std::string& line : talvenLogLines())
    if (line.find("Loudness-Check: JSON") != std::string::npos) lines.push_back(line.substr(line.find("Loudness-Check")));
  // The log line gives the file name without its folder.
  EXPECT_EQ(lines, std::vector<std::string>{"Loudness-Check: JSON nach r.json"});
  // The successful save also takes away the warning that the failed one had put up.
  EXPECT_FALSE(w.part(QStringLiteral("warning"))->isVisible());
}

}  // namespace loudness_check_test
