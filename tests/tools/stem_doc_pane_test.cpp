// The stem doctor pane driven as a user drives it: drops of real files and
// folders, clicks, keys and pickers, over the engine on sox-made stems (or,
// where a test must hold a scan or pick a record's facts, an analysis that
// answers from the test). The rules' tables: cells, offsets, candidates,
// automatic expectations, the findings' order, counts and verdict. Then the
// gathering (new files once, the log line for nothing new), the progress of a
// scan, the summary line, the file table and findings of a real set, the
// badge under two themes, writing aligned copies with one that fails, the
// report after a picker change, deleting files, stale scans that must not
// bring files back, and the buttons' states.
#include "app/theme_manager.h"
#include "core/localized_text.h"
#include "core/number_text.h"
#include "support/pane_driver.h"
#include "tools/common/severity.h"
#include "stem_doc_fixtures.h"
#include "support/log_capture.h"
#include "support/scripted_dialogs.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "tools/common/tool_pane_parts.h"
#include "tools/delivery/stem_doc.h"
#include "tools/delivery/stem_doc_model.h"
#include "tools/delivery/stem_doc_rows.h"
#include "tools/delivery/stem_doc_rules.h"
#include "tools/delivery/stem_doc_view.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTest>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

namespace stem_doc_pane_test {

using namespace stemdoctest;

namespace {

// The cell text expected where a file gives no value: a rate or bit depth of 0, loudness at the
// -70 floor, a peak at the -144 floor.
const std::string kDash = "\u2014";

// The tests that count or list what lies in their folder empty it first, since files left by an
// earlier run would be gathered or counted too.
std::string folder(const std::string& name) { return testenv::scratchFolder("stem_doc_pane/" + name); }
QString text(const char* key) { return talvenLocalized(QLatin1String(key)); }

// A readable 6 s stem, 48000 × 6 = 288000 frames. `edit` runs last, so it overrides any default,
// but nothing is recomputed: a record edited to 44100 Hz keeps 288000 frames and 6 seconds.
TLVDocFile record(const std::string& name, std::function<void(TLVDocFile&)> edit = {}) {
  TLVDocFile f;
  f.url = "/stems/" + name;
  f.name = name;
  f.rate = 48000;
  f.bits = 24;
  f.usedBits = 24;
  f.channels = 2;
  f.seconds = 6;
  f.frames = 288000;
  f.lufs = -20;
  f.truePeakDB = -3;
  if (edit) edit(f);
  return f;
}

// An empty `file` stands for a finding about the whole set. The ordering test uses `text` as a tag
// to tell findings with equal severity and file apart.
TLVDocFinding finding(const char* severity, const char* file, const char* text = "") {
  TLVDocFinding f;
  f.severity = severity;
  f.file = file;
  f.text = text;
  return f;
}

// A second of a 440 Hz tone by sox, in the format the options give.
std::string tone(const std::string& path, const std::string& options = "-r 48000 -b 24") {
  // sox does not create folders, so the parent has to exist before it writes.
  QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
  // The options stand before the output path and so describe the output file. The path's extension
  // picks the container, which is how one helper makes WAV, FLAC and AIFF.
  testenv::commandOutput("sox -n " + options + " -c 2 " + shellQuoted(path) + " synth 1 sine 440 gain -12");
  return path;
}

// An analysis the test answers: the engine's unless a path is in `records`;
// holds while `hold` names a part of the path.
struct Analysis {
  // Keyed by the full path. The tests fill it before their first drop, so no scan is reading it
  // while it changes.
  std::map<std::string, TLVDocFile> records;
  // Guards `hold`, which the test's thread changes while a scan polls it from its own thread.
  std::mutex lock;
  std::string hold;
  // Counted on entry, before any wait, so a call that is being held is already included.
  std::atomic<int> calls{0};

  TLVDocFile operator()(const std::string& path) {
    ++calls;
    // Polls until `hold` no longer matches. The guard lives in its own block, so the lock is free
    // during the sleep and holdOn() can get in.
    for (;;) {
      {
        const std::lock_guard guard(lock);
        // The empty string needs its own check: find("") returns 0 for any path, so without it an
        // empty `hold` would hold every scan forever.
        if (hold.empty() || path.find(hold) == std::string::npos) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    {
      const std::lock_guard guard(lock);
      if (const auto found = records.find(path); found != records.end()) {
        // Works on a copy, so the stored record can answer again in the next scan. The copy gets a
        // new id per answer and the path that was asked for, because record() puts "/stems/" in
        // front of the name while the tests drop "/s/" paths.
        TLVDocFile f = found->second;
        f.id = QUuid::createUuid();
        f.url = path;
        return f;
      }
    }
    // Reached only for paths without a record, and outside the lock, so a long real analysis does
    // not block holdOn().
    return stemDocAnalyzeFile(path);
  }
  // Takes effect at the next poll, about 2 ms later. An empty `part` releases whatever is held.
  void holdOn(const std::string& part) {
    const std::lock_guard guard(lock);
    hold = part;
  }
};

// One shown pane with its model, a scripted dialog provider and a log capture. The model's
// callbacks capture `this`, so a Pane must stay where it was built; the mutex inside `analysis`
// already rules out copying and moving.
struct Pane {
  // Fixes the interface language, because tests compare English texts such as "Scanning …". The
  // log lines they look for are German all the same.
  testenv::BundleLanguage language{QStringLiteral("en")};
  LogCapture log{TALVENLogLevel::info};
  ScriptedDialogs::Script script;
  Analysis analysis;
  // Owned by `view` through QObject parenthood, not by this pointer, which dangles once `view` is
  // reset.
  StemDocModel* model = nullptr;
  std::unique_ptr<StemDocView> view;
  std::vector<std::pair<QString, double>> jobs;  // busy and prog at every change

  Pane() {
    // The provider keeps working on `script`, so answers a test puts there later still reach the
    // next dialog, and the panels shown can be read back from it.
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
    StemDocServices services;
    services.analyze = [this](const std::string& path) { return analysis(path); };
    model = new StemDocModel(services);
    view = std::make_unique<StemDocView>(*model);
    // The view is built from a reference to the model, so the model has to exist first. As a child
    // it is deleted by the view's base class destructor, after StemDocView's own destructor has
    // run.
    model->setParent(view.get());
    QObject::connect(model, &StemDocModel::changed, [this] {
      // The signal also comes when neither value moved, so equal neighbours are folded into one
      // entry. A pair that returns later is recorded again. After jobs.clear() the first signal is
      // recorded whatever it carries.
      if (jobs.empty() || jobs.back() != std::pair(model->busy(), model->prog()))
        jobs.emplace_back(model->busy(), model->prog());
    });
    testenv::showPane(*view, QSize(1200, 800));
  }
  // The view goes first and takes the model with it, while the dialogs, `analysis` and `jobs` they
  // refer to still exist. Then the provider is removed, before the `script` it uses is destroyed.
  ~Pane() {
    view.reset();
    setTalvenDialogs(nullptr);
  }
  template <class Widget = QWidget>
  Widget* part(const QString& name) const {
    return testenv::part<Widget>(*view, name);
  }
  // The buttons carry their text keys as object names, so "sd_clear" finds the button in any
  // language.
  QPushButton* button(const char* key) const { return part<QPushButton>(QLatin1String(key)); }
  bool enabled(const char* key) const { return button(key)->isEnabled(); }
  QListWidget* files() const { return part<QListWidget>(QStringLiteral("stemDocFiles")); }
  QListWidget* findings() const { return part<QListWidget>(QStringLiteral("stemDocFindings")); }
  void drop(const std::vector<std::string>& paths) { EXPECT_TRUE(testenv::dropOn(*view, testenv::fileURLs(paths))); }
  // Drops and waits for the scan it starts to end.
  void dropAndScan(const std::vector<std::string>& paths) {
    // Waiting for an empty busy text alone could end before the scan has begun, so the publish
    // count must also have risen. Use it only for drops that add a file: a drop of known files
    // publishes nothing and the wait would time out. ASSERT_TRUE then leaves just this helper, not
    // the calling test.
    const int before = model->published();
    drop(paths);
    ASSERT_TRUE(testenv::processEventsUntil([&] { return model->published() > before && model->busy().isEmpty(); }));
  }
  // Returns at once when nothing is running, so it fits only after calls that set the busy text
  // before they return, such as addDroppedURLs() or a click on the write button.
  bool settle() const {
    return testenv::processEventsUntil([this] { return model->busy().isEmpty(); });
  }
  std::vector<std::string> names() const {
    std::vector<std::string> shown;
    for (const TLVDocFile& f : model->files()) shown.push_back(f.name);
    return shown;
  }
  QWidget* row(QListWidget* list, int i) const { return list->itemWidget(list->item(i)); }
  // A click on the row's middle, received by whatever is drawn there.
  void clickRow(QListWidget* list, int i) const {
    // The item rectangle is in viewport coordinates, and so is childAt(). The click goes to the
    // innermost widget at that point, as a real one would, so its position is mapped into that
    // widget. This also covers labels in a row that have to let clicks through to the list.
    const QPoint at = list->visualItemRect(list->item(i)).center();
    QWidget* under = list->viewport()->childAt(at);
    QWidget* target = under ? under : list->viewport();
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(list->viewport(), at));
  }
  void focus(QWidget* widget) const {
    widget->setFocus();
    // The window system may grant focus later, so the helper waits up to 5 s before the test sends
    // keys.
    EXPECT_TRUE(testenv::processEventsUntil([widget] { return widget->hasFocus(); }, 5000));
  }
  // `name` is the object name of a label in the row. Both the row and the label must exist, as
  // neither lookup is checked.
  QString cell(int i, const char* name) const {
    return row(files(), i)->findChild<QLabel*>(QLatin1String(name))->text();
  }
  // A finished scan logs one such line, even if its result is discarded. The count therefore tells
  // how many scans have ended, which the stale-scan test waits on.
  std::vector<std::string> summaries() const {
    std::vector<std::string> found;
    for (const std::string& line : log.messages())
      if (line.find("Dateien geprueft") != std::string::npos) found.push_back(line);
    return found;
  }
};

}  // namespace

TEST(StemDocRules, CellsOffsetsAndCandidates) {
  const struct {
    TLVDocFile file;
    // The rate is cut to whole Hz, not rounded: 44100.7 shows "44100". A loudness of -69.96 lies
    // above the floor, so it is printed, and rounding makes it "-70.0" where the floor itself
    // shows a dash.
    std::string rate, bits, lufs, peak;
    // Up to 2 samples either way count as aligned, and 3 is the first offset shown. The reference
    // keeps its own kind even with 500 samples and a flip in its record.
    StemDocOffsetCell::Kind kind;
    // Milliseconds are samples / rate × 1000: 3 / 48000 gives 0.0625, shown as +0.06, and -4 gives
    // -0.08. With a rate of 0 there is nothing to divide by, and the cell reads +0.00 ms.
    std::string offset;
    // A flip alone makes a file a candidate although its offset cell says aligned. The reference
    // is not one, whatever its record holds.
    bool candidate;
  } rows[] = {
      {record("a.wav"), "48000", "24", "-20.0", "-3.0", StemDocOffsetCell::Kind::aligned, "", false},
      {record("f.wav", [](TLVDocFile& f) { f.isFloat = true; f.bits = 32; }), "48000", "32f", "-20.0", "-3.0",
       StemDocOffsetCell::Kind::aligned, "", false},
      {record("z.wav", [](TLVDocFile& f) { f.bits = 0; f.lufs = -70; f.truePeakDB = -144; }), "48000", kDash, kDash,
       kDash, StemDocOffsetCell::Kind::aligned, "", false},
      {record("r0.wav", [](TLVDocFile& f) { f.rate = 0; f.offsetSamples = 5; }), kDash, "24", "-20.0", "-3.0",
       StemDocOffsetCell::Kind::offset, "+5 \u00b7 +0.00 ms", true},
      {record("m2.wav", [](TLVDocFile& f) { f.offsetSamples = -2; }), "48000", "24", "-20.0", "-3.0",
       StemDocOffsetCell::Kind::aligned, "", false},
      {record("p2.wav", [](TLVDocFile& f) { f.offsetSamples = 2; f.lufs = -69.96f; }), "48000", "24", "-70.0", "-3.0",
       StemDocOffsetCell::Kind::aligned, "", false},
      {record("p3.wav", [](TLVDocFile& f) { f.offsetSamples = 3; }), "48000", "24", "-20.0", "-3.0",
       StemDocOffsetCell::Kind::offset, "+3 \u00b7 +0.06 ms", true},
      {record("p96.wav", [](TLVDocFile& f) { f.offsetSamples = 96; }), "48000", "24", "-20.0", "-3.0",
       StemDocOffsetCell::Kind::offset, "+96 \u00b7 +2.00 ms", true},
      {record("m4.wav", [](TLVDocFile& f) { f.offsetSamples = -4; }), "48000", "24", "-20.0", "-3.0",
       StemDocOffsetCell::Kind::offset, "-4 \u00b7 -0.08 ms", true},
      {record("flip.wav", [](TLVDocFile& f) { f.polarityFlip = true; }), "48000", "24", "-20.0", "-3.0",
       StemDocOffsetCell::Kind::aligned, "", true},
      {record("44k.wav", [](TLVDocFile& f) { f.rate = 44100.7; }), "44100", "24", "-20.0", "-3.0",
       StemDocOffsetCell::Kind::aligned, "", false},
      {record("ref.wav", [](TLVDocFile& f) { f.isReference = true; f.offsetSamples = 500; f.polarityFlip = true; }),
       "48000", "24", "-20.0", "-3.0", StemDocOffsetCell::Kind::reference, "", false},
  };
  std::vector<TLVDocFile> all;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file.name);
    EXPECT_EQ(stemDocRateCell(row.file), row.rate);
    EXPECT_EQ(stemDocBitsCell(row.file), row.bits);
    // The second argument is the floor that stands for "no value": -70 for loudness, -144 for the
    // peak.
    EXPECT_EQ(stemDocLevelCell(row.file.lufs, -70), row.lufs);
    EXPECT_EQ(stemDocLevelCell(row.file.truePeakDB, -144), row.peak);
    const StemDocOffsetCell offset = stemDocOffsetCell(row.file);
    EXPECT_EQ(offset.kind, row.kind);
    EXPECT_EQ(offset.text, row.offset);
    EXPECT_EQ(needsAligning(row.file), row.candidate);
    // The list form has to agree with the single-file rule when the list holds just that file.
    EXPECT_EQ(needsAlignment({row.file}), row.candidate);
    all.push_back(row.file);
  }
  // The candidates come out in the order of the input, so the expected list follows the table
  // above.
  std::vector<std::string> candidates;
  for (const TLVDocFile& f : alignmentCandidates(all)) candidates.push_back(f.name);
  EXPECT_EQ(candidates, (std::vector<std::string>{"r0.wav", "p3.wav", "p96.wav", "m4.wav", "flip.wav"}));
  EXPECT_FALSE(needsAlignment({}));
}

TEST(StemDocRules, AutomaticExpectationsTakeTheMostFrequentValue) {
  const auto rated = [](double rate, int bits, bool isFloat = false) {
    return record("x.wav", [=](TLVDocFile& f) {
      f.rate = rate;
      f.bits = bits;
      f.isFloat = isFloat;
    });
  };
  const struct {
    const char* name;
    std::vector<TLVDocFile> files;
    // 0 means automatic. Any other value is taken as it stands, as the last case shows with 96000
    // against a file at 44100.
    double pickedRate;
    int pickedBits;
    double rate;
    // 0 when no file could vote. Float files are left out of the bit vote but still count for the
    // rate: two 32-bit float files lose to a single 16-bit one, and one float file alone gives
    // 48000 Hz with 0 bits.
    int bits;
  } cases[] = {
      {"48k twice over 44.1k", {rated(48000, 24), rated(48000, 24), rated(44100, 16)}, 0, 0, 48000, 24},
      {"whole rates vote", {rated(44100.4, 16), rated(44100.2, 16), rated(48000, 24)}, 0, 0, 44100, 16},
      {"a tie goes to the first met", {rated(44100, 16), rated(96000, 24)}, 0, 0, 44100, 16},
      {"float files never vote", {rated(48000, 32, true), rated(48000, 32, true), rated(48000, 16)}, 0, 0, 48000, 16},
      {"float files only", {rated(48000, 32, true)}, 0, 0, 48000, 0},
      {"nothing read", {rated(0, 0), rated(0, 0)}, 0, 0, 0, 0},
      {"no files", {}, 0, 0, 0, 0},
      {"the pickers stand", {rated(44100, 16)}, 96000, 32, 96000, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(effectiveExpectRate(c.files, c.pickedRate), c.rate);
    EXPECT_EQ(effectiveExpectBits(c.files, c.pickedBits), c.bits);
  }
}

TEST(StemDocRules, FindingsSortByRankThenFileAndCountOnlyFailAndWarn) {
  // Traced by tag: the failures 8 (a.wav) and 4 (b.wav), then the warnings 5 (whole set), 6
  // (B.wav), 2 and 7 (b.wav), then ok with 9 (whole set) and 1, and last the unknown severity 3.
  // An empty name sorts first, capitals sort before small letters, and 2 stays ahead of 7 because
  // equal entries keep their order.
  const std::vector<TLVDocFinding> scan{
      finding("ok", "b.wav", "1"),   finding("warn", "b.wav", "2"), finding("odd", "a.wav", "3"),
      finding("fail", "b.wav", "4"), finding("warn", "", "5"),      finding("warn", "B.wav", "6"),
      finding("warn", "b.wav", "7"), finding("fail", "a.wav", "8"), finding("ok", "", "9")};
  std::string order;
  for (const TLVDocFinding& f : sortedFindings(scan)) order += f.text;
  EXPECT_EQ(order, "84562791" "3");
  EXPECT_EQ(severityRank("fail"), 0);
  EXPECT_EQ(severityRank("warn"), 1);
  EXPECT_EQ(severityRank("ok"), 2);
  // Severities are matched with their case. Anything unknown gets rank 3 and sorts behind ok.
  EXPECT_EQ(severityRank("FAIL"), 3);

  const struct {
    std::vector<TLVDocFinding> findings;
    // In `scan` the failures are 4 and 8, the warnings 2, 5, 6 and 7. Severities such as "ok" and
    // "odd" add to neither count.
    int fail, warn;
    const char* verdict;
    // Only findings that name the file count here. In the second case the failure belongs to the
    // whole set, so the set's verdict is "fail" while a.wav stays at "warn". A file with no
    // findings of its own is "ok".
    const char* aWav;  // the severity of a.wav's row
  } verdicts[] = {
      {scan, 2, 4, "fail", "fail"},
      {{finding("warn", "a.wav"), finding("fail", ""), finding("odd", "a.wav")}, 1, 1, "fail", "warn"},
      {{finding("odd", "a.wav"), finding("ok", "a.wav")}, 0, 0, "ok", "ok"},
      {{finding("warn", "", "x")}, 0, 1, "warn", "ok"},
      {{}, 0, 0, "ok", "ok"},
  };
  for (const auto& v : verdicts) {
    const StemDocCounts counts = countFindings(v.findings);
    EXPECT_EQ(counts.fail, v.fail);
    EXPECT_EQ(counts.warn, v.warn);
    EXPECT_EQ(stemDocVerdict(counts), v.verdict);
    EXPECT_EQ(fileSeverity(v.findings, "a.wav"), v.aWav);
  }
}

TEST(StemDocPane, DropsGatherNewAudioFilesOnceInFileNameOrder) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  const std::string root = folder("gather");
  // The expected lists are exact, so a file left from an earlier run would break them.
  QDir(QString::fromStdString(root)).removeRecursively();
  // The capital extension checks that audio files are recognised regardless of case.
  const std::string b = tone(root + "/drop/b.WAV");
  // A hidden file with an audio extension, which the gathering has to skip.
  tone(root + "/drop/.c.wav");
  // Sorting by file name puts a.flac before b.WAV. Sorting by path would turn them round, since
  // "b.WAV" comes before "sub/a.flac".
  const std::string flac = tone(root + "/drop/sub/a.flac");
  QFile mp3(QString::fromStdString(root + "/drop/a.mp3"));
  ASSERT_TRUE(mp3.open(QIODevice::WriteOnly));
  mp3.write("ID3");
  mp3.close();
  // Lies beside the dropped folder, not in it, so the first drop cannot pick it up.
  const std::string single = tone(root + "/single.aiff", "-r 48000 -b 16");

  Pane pane;
  pane.dropAndScan({root + "/drop"});
  EXPECT_EQ(pane.model->urls(), (std::vector<std::string>{flac, b}));
  EXPECT_EQ(pane.names(), (std::vector<std::string>{"a.flac", "b.WAV"}));
  EXPECT_EQ(pane.summaries().size(), 1u);

  // Known files again: nothing added, no scan, the line.
  const int analysed = pane.analysis.calls;
  pane.drop({root + "/drop", b});
  // Waits for the log line, because with nothing new there is no publish or busy text to wait for.
  ASSERT_TRUE(testenv::processEventsUntil(
      [&] { return pane.log.has(TALVENLogLevel::info, "Stem Doc: keine neuen Audiodateien im Drop"); }));
  EXPECT_TRUE(pane.model->busy().isEmpty());
  EXPECT_EQ(pane.analysis.calls, analysed);
  EXPECT_EQ(pane.model->urls().size(), 2u);

  // One new file twice in one drop: added once, then all three scanned.
  pane.dropAndScan({single, single});
  EXPECT_EQ(pane.model->urls(), (std::vector<std::string>{flac, b, single}));
  // The scan after a drop covers the whole list, so the two known files are analysed again
  // together with the new one.
  EXPECT_EQ(pane.analysis.calls, analysed + 3);
  EXPECT_EQ(pane.summaries().size(), 2u);
}

TEST(StemDocPane, AScanReportsItsProgressAndSummary) {
  Pane pane;
  // Three at 48 kHz and 44.1 kHz in 24 bit, one float: the automatic rate is 48000.
  pane.analysis.records = {
      {"/s/a.wav", record("a.wav")},
      {"/s/b.wav", record("b.wav", [](TLVDocFile& f) { f.isFloat = true; f.bits = 32; })},
      {"/s/c.wav", record("c.wav")},
      {"/s/d.wav", record("d.wav", [](TLVDocFile& f) { f.rate = 44100; })}};
  // 0 is automatic. a, b and c vote for 48000 and d for 44100, so 48000 wins three to one and
  // d.wav becomes the mismatch.
  pane.model->setExpectRate(0);
  pane.jobs.clear();
  // Goes straight to the model. The paths need not exist on disk, since the records answer for
  // them.
  pane.model->addDroppedURLs({"/s/a.wav", "/s/b.wav", "/s/c.wav", "/s/d.wav"});
  ASSERT_TRUE(pane.settle());
  // Progress is the number of finished files over the total, so four files step by 0.25. Aligning
  // reports a fixed 0.95, and the end resets both values. The first two entries differ only in
  // their text, which is enough to keep both.
  const std::vector<std::pair<QString, double>> steps{{QStringLiteral("Scanning …"), 0},
                                                      {QStringLiteral("Scanning a.wav …"), 0},
                                                      {QStringLiteral("Scanning b.wav …"), 0.25},
                                                      {QStringLiteral("Scanning c.wav …"), 0.5},
                                                      {QStringLiteral("Scanning d.wav …"), 0.75},
                                                      {QStringLiteral("Aligning to the reference …"), 0.95},
                                                      {QString(), 0}};
  EXPECT_EQ(pane.jobs, steps);
  const StemDocCounts counts = countFindings(pane.model->findings());
  ASSERT_EQ(pane.summaries().size(), 1u);
  // The counts are read from the findings rather than written out, so the line is checked against
  // the model and not against the rules.
  EXPECT_EQ(pane.summaries()[0], "Stem Doc: 4 Dateien geprueft · " + std::to_string(counts.fail) + " Fehler · " +
                                     std::to_string(counts.warn) + " Warnungen · Soll 48000 Hz / 24 Bit");
  // d.wav is judged against 48000.
  EXPECT_TRUE(std::any_of(pane.model->findings().begin(), pane.model->findings().end(),
                          [](const TLVDocFinding& f) { return f.code == "rate_mismatch" && f.file == "d.wav"; }));

  // One file: no aligning step. Float files only with automatic bits: 0 bit.
  QTest::mouseClick(pane.button("sd_clear"), Qt::LeftButton);
  // Automatic bits: the one file left is float and has no vote, which gives the 0 in the summary.
  // Its rate still votes, hence 48000.
  pane.model->setExpectBits(0);
  pane.jobs.clear();
  pane.model->addDroppedURLs({"/s/b.wav"});
  ASSERT_TRUE(pane.settle());
  EXPECT_EQ(pane.jobs, (std::vector<std::pair<QString, double>>{
                           {QStringLiteral("Scanning …"), 0}, {QStringLiteral("Scanning b.wav …"), 0}, {QString(), 0}}));
  EXPECT_TRUE(pane.summaries().back().ends_with("Soll 48000 Hz / 0 Bit")) << pane.summaries().back();
}

// A set as sox writes it: the reference, twins 96 late, 4 early, 2 late, one
// inverted, a 32-bit float copy, and a file that is no audio.
class StemDocPaneSet : public testing::Test {
 protected:
  // Runs once for both tests of the fixture. They share these files, so a test that changes or
  // removes one has to work on copies.
  static void SetUpTestSuite() {
    const std::string at = folder("set");
    QDir(QString::fromStdString(at)).removeRecursively();
    QDir().mkpath(QString::fromStdString(at));
    // The song ends in 0.25 s of silence, 12000 frames, so moving it 96 frames later at the same
    // length cuts off no sound.
    const Channels song = music(6, 11);
    // The order matters: the first file becomes the reference, and the rows keep the order in
    // which the files are dropped one by one.
    paths_ = {soxFile(at, "ref.wav", song, "-b 24"),
              soxFile(at, "late96.wav", shifted(song, 96), "-b 24"),
              soxFile(at, "early4.wav", shifted(song, -4), "-b 24"),
              soxFile(at, "late2.wav", shifted(song, 2), "-b 24"),
              soxFile(at, "flipped.wav", scaled(song, -1), "-b 24"),
              soxFile(at, "float.wav", song, "-e floating-point -b 32")};
    // The name and the first bytes pass for a WAV, so the file is gathered, and only the analysis
    // fails on it. It must stay last in the list, because the writing test drops the last entry.
    QFile broken(QString::fromStdString(at + "/broken.wav"));
    broken.open(QIODevice::WriteOnly);
    broken.write("RIFF....WAVEjunk");
    paths_.push_back(broken.fileName().toStdString());
  }
  static inline std::vector<std::string> paths_;
};

TEST_F(StemDocPaneSet, TheTableShowsEachFileAndTheFindingsInTheirOrder) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  Pane pane;
  // An empty pane shows the drop zone and no badge. The first scan swaps them for the split view.
  EXPECT_TRUE(pane.part(QStringLiteral("dropZone"))->isVisible());
  EXPECT_FALSE(pane.part<StemDocBadge>(QStringLiteral("verdictBadge"))->isVisible());
  pane.dropAndScan(paths_);
  EXPECT_FALSE(pane.part(QStringLiteral("dropZone"))->isVisible());
  EXPECT_TRUE(pane.part<QSplitter>(QStringLiteral("stemDocSplit"))->isVisible());
  ASSERT_EQ(pane.files()->count(), 7);
  const struct {
    const char* rate;
    const char* bits;
    // 96 / 48 = 2.00 ms. The twin that is 2 late stays within the tolerance. The unreadable file
    // has no offset either, so it reads "aligned" beside its dashes.
    const char* offset;
    const char* role;
    // `target` marks the reference and `flip` an inverted file. The flip has a symbol of its own
    // because the offset cell of such a file says only "aligned".
    bool target, flip;
  } rows[] = {{"48000", "24", "Reference", "accent", true, false},
              {"48000", "24", "+96 \u00b7 +2.00 ms", "warn", false, false},
              {"48000", "24", "-4 \u00b7 -0.08 ms", "warn", false, false},
              {"48000", "24", "aligned", "textDim", false, false},
              {"48000", "24", "aligned", "textDim", false, true},
              {"48000", "32f", "aligned", "textDim", false, false},
              {"\u2014", "\u2014", "aligned", "textDim", false, false}};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(pane.model->files()[size_t(i)].name);
    EXPECT_EQ(pane.cell(i, "sd_col_rate"), QString::fromUtf8(rows[i].rate));
    EXPECT_EQ(pane.cell(i, "sd_col_bits"), QString::fromUtf8(rows[i].bits));
    EXPECT_EQ(pane.cell(i, "offsetText"), QString::fromUtf8(rows[i].offset));
    EXPECT_EQ(pane.row(pane.files(), i)->findChild<QLabel*>(QStringLiteral("offsetText"))->property("role").toString(),
              QLatin1String(rows[i].role));
    // Collected in child order. The severity icon is the first symbol in a row, which the front()
    // check below relies on.
    QStringList symbols;
    for (const auto* s : pane.row(pane.files(), i)->findChildren<ToolSymbolLabel*>())
      symbols << s->property("symbol").toString();
    EXPECT_EQ(symbols.contains(QStringLiteral("target")), rows[i].target);
    EXPECT_EQ(symbols.contains(QStringLiteral("plusminus.circle.fill")), rows[i].flip);
    const std::string severity = fileSeverity(pane.model->findings(), pane.model->files()[size_t(i)].name);
    EXPECT_EQ(symbols.front(), severityIcon(QString::fromStdString(severity)));
  }
  EXPECT_EQ(pane.cell(0, "sd_col_len"), QStringLiteral("6.00"));
  EXPECT_EQ(pane.cell(0, "sd_col_ch"), QStringLiteral("2"));
  EXPECT_EQ(pane.cell(6, "LUFS"), QString::fromUtf8("\u2014"));
  EXPECT_EQ(pane.cell(6, "dBTP"), QString::fromUtf8("\u2014"));
  EXPECT_EQ(pane.cell(0, "LUFS").toStdString(), formatC("%.1f", double(pane.model->files()[0].lufs)));

  // The findings: in display order, labelled, the set's as "Whole set".
  const auto sorted = sortedFindings(pane.model->findings());
  ASSERT_EQ(pane.findings()->count(), int(sorted.size()));
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("findingsCount"))->text(),
            talvenLocalizedFormat(QStringLiteral("sd_count"), {int(sorted.size())}));
  for (int i = 0; i < int(sorted.size()); ++i) {
    const TLVDocFinding& f = sorted[size_t(i)];
    QWidget* shown = pane.row(pane.findings(), i);
    const QString label = severityLabel(QString::fromStdString(f.severity));
    // For a finding about the whole set the file part of the accessible name stays empty, while
    // the visible label says "Whole set".
    EXPECT_EQ(shown->accessibleName(), label + QStringLiteral(" · ") + QString::fromStdString(f.file + " · " + f.text));
    EXPECT_EQ(shown->findChild<QLabel*>(QStringLiteral("findingFile"))->text(),
              f.file.empty() ? text("sd_group") : QString::fromStdString(f.file));
  }
  // A failure has rank 0, and broken.wav comes first among this set's file names.
  EXPECT_EQ(sorted.front().code, "read_error");
  // One verdict per file: a file the set checks warn about (late96, early4)
  // is never also listed with "No problems found".
  for (const TLVDocFile& file : pane.model->files()) {
    SCOPED_TRACE(file.name);
    QStringList labels;
    for (int i = 0; i < pane.findings()->count(); ++i) {
      QWidget* shown = pane.row(pane.findings(), i);
      if (shown->findChild<QLabel*>(QStringLiteral("findingFile"))->text() == QString::fromStdString(file.name))
        labels << shown->accessibleName().section(QStringLiteral(" · "), 0, 0);
    }
    // Even a file without problems has a row, its ok finding. An empty list would mean that the
    // file got no verdict at all.
    ASSERT_FALSE(labels.isEmpty());
    const QString verdict = severityLabel(QString::fromStdString(fileSeverity(pane.model->findings(), file.name)));
    if (verdict != severityLabel(QStringLiteral("ok"))) {
      EXPECT_FALSE(labels.contains(severityLabel(QStringLiteral("ok"))));
    }
    EXPECT_TRUE(labels.contains(verdict)) << labels.join(u',').toStdString();
  }
  // The badge: failures and warnings counted, failures drawn in "warn" here.
  const StemDocCounts counts = countFindings(pane.model->findings());
  auto* badge = pane.part<StemDocBadge>(QStringLiteral("verdictBadge"));
  EXPECT_TRUE(badge->isVisible());
  EXPECT_EQ(badge->verdict(), QStringLiteral("fail"));
  EXPECT_EQ(badge->text(), talvenLocalizedFormat(QStringLiteral("sd_verdict_fail"), {counts.fail, counts.warn}));
  EXPECT_GT(counts.warn, 0);
}

TEST(StemDocPane, TheBadgeNamesTheVerdictInItsColour) {
  Pane pane;
  // Five facts, each worth one warning: dual mono, RF64, silence at the start, silence at the end,
  // and a true peak of 0 dB. They make up the "5 warnings" below.
  const auto warned = record("w.wav", [](TLVDocFile& f) {
    f.dualMono = true;
    f.isRF64 = true;
    f.leadSilence = 3;
    f.tailSilence = 3;
    f.truePeakDB = 0;
  });
  pane.analysis.records = {{"/s/x.wav", record("x.wav", [](TLVDocFile& f) { f.err = "unreadable"; })},
                           {"/s/y.wav", record("y.wav", [](TLVDocFile& f) { f.err = "unreadable"; })},
                           {"/s/w.wav", warned},
                           {"/s/ok.wav", record("ok.wav")}};
  // With aligning off, the counts rest on the facts in the records alone, not on any comparison
  // between files.
  pane.model->setDoAlign(false);
  auto* badge = pane.part<StemDocBadge>(QStringLiteral("verdictBadge"));
  const auto symbol = [&] { return badge->findChild<ToolSymbolLabel*>()->property("symbol").toString(); };
  const auto colour = [&] { return badge->findChild<QLabel*>(QStringLiteral("verdictText"))->palette().color(QPalette::WindowText); };
  const struct {
    std::vector<std::string> files;
    const char* symbol;
    QString text;
    // The theme in use has no "fail" role, so failures fall back to the "warn" colour. The last
    // part of the test adds the role.
    const char* role;
  } cases[] = {
      {{"/s/x.wav", "/s/y.wav", "/s/w.wav"}, "xmark.octagon.fill", "2 errors · 5 warnings", "warn"},
      {{"/s/w.wav"}, "exclamationmark.triangle.fill", "5 warnings", "warn"},
      {{"/s/ok.wav"}, "checkmark.circle.fill", "All clear", "ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.symbol);
    // Dropped files add to the list, so without clearing, the second case would still contain the
    // two failures of the first.
    pane.model->clearStemDoc();
    pane.model->addDroppedURLs(c.files);
    ASSERT_TRUE(pane.settle());
    EXPECT_EQ(symbol(), QLatin1String(c.symbol));
    EXPECT_EQ(badge->text(), c.text);
    EXPECT_EQ(badge->accessibleName(), c.text);
    EXPECT_EQ(colour(), themeColor(QLatin1String(c.role)));
  }
  // A theme with a "fail" role draws failures in it.
  pane.model->clearStemDoc();
  pane.model->addDroppedURLs(cases[0].files);
  ASSERT_TRUE(pane.settle());
  ThemeManager& themes = ThemeManager::shared();
  // The theme manager is shared by the whole process, so the theme is put back at the end. Between
  // the change and the restore only EXPECT checks are used, as a failing ASSERT would leave the
  // test with the altered theme in place.
  const TLVTheme kept = themes.theme();
  TLVTheme withFail = kept;
  withFail.roles.insert(QStringLiteral("fail"), QStringLiteral("#D01010"));
  themes.setTheme(withFail);
  // Checked right after the theme change and without a new scan, so the badge has to recolour
  // itself.
  EXPECT_EQ(colour(), QColor(QStringLiteral("#D01010")));
  // Row 0 is a failure because the list is sorted by severity.
  const QString failLabel = pane.row(pane.findings(), 0)->findChild<QLabel*>(QStringLiteral("severityLabel"))->text();
  EXPECT_EQ(failLabel, QStringLiteral("FAIL"));
  EXPECT_EQ(pane.row(pane.findings(), 0)->findChild<QLabel*>(QStringLiteral("severityLabel"))->palette().color(QPalette::WindowText),
            QColor(QStringLiteral("#D01010")));
  themes.setTheme(kept);
}

TEST_F(StemDocPaneSet, AlignedCopiesAreWrittenForTheFilesOffOrFlipped) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  Pane pane;
  // The set without the broken file, copied so one source can go.
  const std::string at = folder("write_src");
  QDir(QString::fromStdString(at)).removeRecursively();
  QDir().mkpath(QString::fromStdString(at));
  std::vector<std::string> sources;
  // Stops one short of the end to leave out broken.wav. Copies are needed because one source is
  // removed below, and the originals belong to the whole fixture.
  for (size_t i = 0; i + 1 < paths_.size(); ++i) {
    const std::string copy = at + "/" + QFileInfo(QString::fromStdString(paths_[i])).fileName().toStdString();
    ASSERT_TRUE(QFile::copy(QString::fromStdString(paths_[i]), QString::fromStdString(copy)));
    sources.push_back(copy);
  }
  pane.dropAndScan(sources);
  // Three of the six are candidates: late96 and early4 by offset, flipped by polarity. late2 is
  // within the tolerance, and float matches the reference.
  EXPECT_TRUE(pane.enabled("sd_write_aligned"));
  // A cancelled panel writes nothing.
  pane.script.folderAnswers = {std::nullopt};
  QTest::mouseClick(pane.button("sd_write_aligned"), Qt::LeftButton);
  EXPECT_TRUE(pane.model->busy().isEmpty());

  // early4.wav can no longer be read: 2 of the 3 candidates are written.
  ASSERT_TRUE(QFile::remove(QString::fromStdString(at + "/early4.wav")));
  const std::string out = folder("write_out");
  QDir(QString::fromStdString(out)).removeRecursively();
  QDir().mkpath(QString::fromStdString(out));
  pane.script.folderAnswers = {QString::fromStdString(out)};
  // Taken before the click, to show afterwards that writing publishes no new scan result.
  const int published = pane.model->published();
  pane.jobs.clear();
  QTest::mouseClick(pane.button("sd_write_aligned"), Qt::LeftButton);
  ASSERT_TRUE(pane.settle());
  EXPECT_TRUE(pane.log.has(TALVENLogLevel::info, "Stem Doc: 2 von 3 Dateien ausgerichtet geschrieben"));
  // The exact listing also shows that nothing is left behind for early4.wav, whose source is gone.
  // One failed file does not stop the ones after it.
  EXPECT_EQ(QDir(QString::fromStdString(out)).entryList(QDir::Files),
            (QStringList{QStringLiteral("flipped_aligned.wav"), QStringLiteral("late96_aligned.wav")}));
  ASSERT_GE(pane.jobs.size(), 3u);
  EXPECT_EQ(pane.jobs.front(), std::pair(QStringLiteral("Writing aligned copies …"), 0.0));
  // The candidates are written in list order, so late96 is first, with none finished yet.
  EXPECT_EQ(pane.jobs[1], std::pair(QStringLiteral("Writing late96.wav …"), 0.0));
  EXPECT_EQ(pane.jobs.back(), std::pair(QString(), 0.0));
  // The lists stay; no scan follows.
  EXPECT_EQ(pane.model->published(), published);
  EXPECT_EQ(pane.summaries().size(), 1u);
}

// Ten stems of one song that share no material, written by sox from 0 s on:
// drums, hats, bass, keys, a voice, a pad, a square lead and three noises cut
// from different places of one repeatable noise. Whatever lag correlates best
// between two of them is chance; none is late, none inverted.
TEST(StemDocPane, StemsThatShareNoMaterialStayAlignedAndACopyOfTheReferenceIsPlaced) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  const std::string at = folder("independent");
  QDir(QString::fromStdString(at)).removeRecursively();
  QDir().mkpath(QString::fromStdString(at));
  // Each recipe comes to 6 s: the drums are 0.5 s played 12 times, the hats 0.25 s played 24
  // times. The noises take 6 s from 3, 13 and 23 s on, stretches that do not overlap. The letters
  // in front fix the order and make the drums the reference.
  const std::pair<const char*, const char*> stems[] = {
      {"a_drums", "synth 0.5 sine 150:40 fade q 0.002 0.5 0.45 repeat 11 vol 0.6"},
      {"b_hats", "synth 0.25 whitenoise fade q 0 0.25 0.24 highpass 6000 repeat 23 vol 0.3"},
      {"c_bass", "synth 6 sawtooth 55 lowpass 400 vol 0.4"},
      {"d_keys", "synth 6 sine 233 sine 293 vol 0.3"},
      {"e_voice", "synth 6 sine 310-620 tremolo 5 40 vol 0.3"},
      {"f_pad", "synth 6 triangle 171 tremolo 0.7 60 vol 0.3"},
      {"g_lead", "synth 6 square 123 vol 0.15"},
      {"h_noise", "synth 40 whitenoise trim 3 6 vol 0.2"},
      {"i_pink", "synth 40 pinknoise trim 13 6 vol 0.3"},
      {"j_brown", "synth 40 brownnoise trim 23 6 vol 0.3"},
  };
  std::vector<std::string> paths;
  for (const auto& [name, effects] : stems) {
    const std::string path = at + "/" + name + ".wav";
    // -R makes sox's random numbers repeatable, so the noise, and with it any chance correlation,
    // is the same in each run.
    testenv::commandOutput("sox -R -n -r 48000 -b 24 -c 2 " + shellQuoted(path) + " " + effects);
    // Checks the recipes: 6 s at 48000 Hz is 288000 samples.
    ASSERT_EQ(testenv::commandOutput("soxi -s " + shellQuoted(path)), "288000\n") << name;
    paths.push_back(path);
  }
  Pane pane;
  pane.dropAndScan(paths);
  ASSERT_EQ(pane.model->files().size(), 10u);
  EXPECT_TRUE(pane.model->files()[0].isReference);
  for (const TLVDocFile& f : pane.model->files()) {
    SCOPED_TRACE(f.name);
    // Has to be exactly 0. An offset of 1 or 2 would pass as aligned in the table and go unnoticed
    // there.
    EXPECT_EQ(f.offsetSamples, 0);
    EXPECT_FALSE(f.polarityFlip);
  }
  for (const TLVDocFinding& f : pane.model->findings()) EXPECT_TRUE(f.code != "offset" && f.code != "polarity") << f.file;
  EXPECT_FALSE(pane.enabled("sd_write_aligned"));

  // The reference itself, 37 samples late and inverted by sox, is placed as before.
  const std::string copy = at + "/k_copy.wav";
  // vol -1 inverts, pad puts 37 samples of silence in front, and trim cuts the end back to 288000
  // samples, so the length gives no hint of the shift.
  testenv::commandOutput("sox " + shellQuoted(paths[0]) + " " + shellQuoted(copy) + " vol -1 pad 37s trim 0 288000s");
  pane.dropAndScan({copy});
  ASSERT_EQ(pane.model->files().size(), 11u);
  // The new file is appended, so it is number 11, at index 10, and the drums stay the reference.
  // The reference into the model's list is used only while no further scan runs.
  const TLVDocFile& placed = pane.model->files()[10];
  EXPECT_EQ(placed.name, "k_copy.wav");
  EXPECT_EQ(placed.offsetSamples, 37);
  EXPECT_TRUE(placed.polarityFlip);
  std::vector<std::string> found;
  for (const TLVDocFinding& f : pane.model->findings())
    if (f.code == "offset" || f.code == "polarity") found.push_back(f.code + "@" + f.file);
  EXPECT_EQ(found, (std::vector<std::string>{"offset@k_copy.wav", "polarity@k_copy.wav"}));
  EXPECT_TRUE(pane.enabled("sd_write_aligned"));
}

// The report mixes two moments: the expected values come from the pickers when it is saved, the
// findings from the last scan.
TEST(StemDocPane, TheReportTakesThePickersAsTheyStandWhenSaved) {
  Pane pane;
  pane.analysis.records = {{"/s/a.wav", record("a.wav", [](TLVDocFile& f) { f.rate = 44100; })},
                           {"/s/b.wav", record("b.wav", [](TLVDocFile& f) { f.rate = 44100; })}};
  pane.model->addDroppedURLs({"/s/a.wav", "/s/b.wav"});
  ASSERT_TRUE(pane.settle());
  auto* rate = pane.part<QComboBox>(QStringLiteral("sd_expect_rate"));
  EXPECT_EQ(rate->currentText(), QStringLiteral("48000"));
  // Up to "44100", by the keyboard; nothing scans.
  pane.focus(rate);
  QTest::keyClick(rate, Qt::Key_Up);
  EXPECT_EQ(pane.model->expectRate(), 44100);
  EXPECT_TRUE(pane.model->busy().isEmpty());
  const QString path = QString::fromStdString(folder("report")) + QStringLiteral("/r.json");
  // An old report must not stand in for one that was never written.
  QFile::remove(path);
  pane.script.fileAnswers = {path};
  pane.focus(pane.files());
  QTest::keyClick(pane.files(), Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(pane.script.savePanelsShown.size(), 1u);
  EXPECT_EQ(pane.script.savePanelsShown[0].proposedName, QStringLiteral("talven_stemdoc.json"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const nlohmann::json report = nlohmann::json::parse(file.readAll().toStdString());
  EXPECT_EQ(report["expect_rate"], 44100);
  EXPECT_EQ(report["expect_bits"], 24);
  // The findings still come from the scan at 48000.
  EXPECT_EQ(report["fail_count"], 2);
  // Automatic: resolved against the files now.
  pane.focus(rate);
  // Home jumps to the first entry, which is automatic and stored as 0. The report does not write
  // that 0: it resolves it to 44100, the rate of both files.
  QTest::keyClick(rate, Qt::Key_Home);
  EXPECT_EQ(pane.model->expectRate(), 0);
  EXPECT_EQ(pane.model->report()["expect_rate"], 44100);
}

TEST(StemDocPane, DeletingAFileRescansAndTheLastBringsBackTheDropZone) {
  Pane pane;
  pane.analysis.records = {{"/s/a.wav", record("a.wav")}, {"/s/b.wav", record("b.wav")}};
  pane.model->setDoAlign(false);
  pane.model->addDroppedURLs({"/s/a.wav", "/s/b.wav"});
  ASSERT_TRUE(pane.settle());
  // A finding selected, no file: Delete does nothing.
  pane.clickRow(pane.findings(), 0);
  // Row 0 is the first finding in display order, so the id is looked up in the sorted list and not
  // in the model's own order.
  EXPECT_EQ(pane.model->selFind(), sortedFindings(pane.model->findings())[0].id);
  EXPECT_FALSE(pane.model->selFile());
  pane.focus(pane.files());
  QTest::keyClick(pane.files(), Qt::Key_Delete);
  EXPECT_EQ(pane.model->urls().size(), 2u);

  pane.clickRow(pane.files(), 0);
  ASSERT_EQ(pane.model->selFile(), pane.model->files()[0].id);
  EXPECT_EQ(pane.model->selFind(), sortedFindings(pane.model->findings())[0].id);
  // Holds the rescan that Delete starts, so the state in between can be checked before the result
  // replaces the rows.
  pane.analysis.holdOn("b.wav");
  QTest::keyClick(pane.files(), Qt::Key_Delete);
  // The path leaves the list at once, while the analysed files and their rows follow only with the
  // next result.
  EXPECT_EQ(pane.model->urls(), std::vector<std::string>{"/s/b.wav"});
  EXPECT_FALSE(pane.model->selFile());
  // The row stays until the rescan ends.
  EXPECT_EQ(pane.files()->count(), 2);
  pane.analysis.holdOn("");
  ASSERT_TRUE(pane.settle());
  EXPECT_EQ(pane.names(), std::vector<std::string>{"b.wav"});
  EXPECT_EQ(pane.files()->count(), 1);

  pane.clickRow(pane.files(), 0);
  // Backspace deletes like Delete. With no file left the pane empties at once, so there is no scan
  // to wait for.
  QTest::keyClick(pane.files(), Qt::Key_Backspace);
  EXPECT_TRUE(pane.model->urls().empty());
  EXPECT_TRUE(pane.model->files().empty());
  EXPECT_TRUE(pane.part(QStringLiteral("dropZone"))->isVisible());
  EXPECT_FALSE(pane.part(QStringLiteral("stemDocSplit"))->isVisible());
}

TEST(StemDocPane, AStaleScanNeverBringsBackWhatWasDeletedOrCleared) {
  Pane pane;
  pane.analysis.records = {
      {"/s/a.wav", record("a.wav")}, {"/s/b.wav", record("b.wav")}, {"/s/c.wav", record("c.wav")}};
  pane.model->setDoAlign(false);
  pane.model->addDroppedURLs({"/s/a.wav", "/s/b.wav", "/s/c.wav"});
  ASSERT_TRUE(pane.settle());

  // A rescan holds on b.wav; b.wav is deleted meanwhile and the second scan ends first.
  pane.analysis.holdOn("b.wav");
  pane.focus(pane.files());
  // This scan took its list while b.wav was still in it, so its result would bring the file back
  // if it were published.
  QTest::keyClick(pane.files(), Qt::Key_R, Qt::ControlModifier);
  ASSERT_FALSE(pane.model->busy().isEmpty());
  pane.clickRow(pane.files(), 1);
  // The scan started here covers a.wav and c.wav. Neither matches the hold, so it ends while the
  // older one is still stuck on b.wav.
  QTest::keyClick(pane.files(), Qt::Key_Delete);
  ASSERT_TRUE(pane.settle());
  EXPECT_EQ(pane.names(), (std::vector<std::string>{"a.wav", "c.wav"}));
  pane.analysis.holdOn("");
  // The first scan, the one after deleting, and the stale one make three lines. The stale scan
  // still logs its summary, which is how the test knows that it has ended.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.summaries().size() == 3; }));
  // Gives a result that might still arrive after the log line time to show up in the list.
  QTest::qWait(50);
  EXPECT_EQ(pane.names(), (std::vector<std::string>{"a.wav", "c.wav"}));

  // Clear while a scan runs: the pane stays empty when it ends.
  pane.analysis.holdOn("a.wav");
  QTest::keyClick(pane.files(), Qt::Key_R, Qt::ControlModifier);
  ASSERT_FALSE(pane.model->busy().isEmpty());
  QTest::keyClick(pane.files(), Qt::Key_A, Qt::ControlModifier);
  // Clearing ends the busy state at once, although the scan itself is still held in the analysis.
  EXPECT_TRUE(pane.model->busy().isEmpty());
  pane.analysis.holdOn("");
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.summaries().size() == 4; }));
  QTest::qWait(50);
  EXPECT_TRUE(pane.model->files().empty());
  EXPECT_TRUE(pane.model->urls().empty());
  EXPECT_TRUE(pane.part(QStringLiteral("dropZone"))->isVisible());
}

TEST(StemDocPane, ButtonsFollowTheStateAlsoDuringTheFirstScan) {
  Pane pane;
  pane.analysis.records = {{"/s/ref.wav", record("ref.wav")}, {"/s/b.wav", record("b.wav")}};
  const auto states = [&] {
    std::string shown;
    // The digits follow this order: pick, recheck, write aligned copies, save report, clear.
    for (const char* key : {"sd_pick", "sd_recheck", "sd_write_aligned", "sd_json", "sd_clear"})
      shown += pane.enabled(key) ? "1" : "0";
    return shown;
  };
  EXPECT_EQ(states(), "10000");
  // The first scan: the split view with empty lists, the count at 0 and the progress row.
  pane.analysis.holdOn("b.wav");
  pane.model->setDoAlign(false);
  pane.model->addDroppedURLs({"/s/ref.wav", "/s/b.wav"});
  // During the first scan there are paths but no results, so clearing is possible while recheck,
  // writing and the report are not.
  EXPECT_EQ(states(), "10001");
  EXPECT_TRUE(pane.part(QStringLiteral("stemDocSplit"))->isVisible());
  EXPECT_FALSE(pane.part(QStringLiteral("dropZone"))->isVisible());
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("findingsCount"))->text(), QStringLiteral("0 findings"));
  auto* status = pane.part<ToolStatusLine>(QStringLiteral("statusLine"));
  EXPECT_TRUE(status->isVisible());
  // Still the opening text: no events have been processed since the drop, so no progress for a
  // single file has arrived.
  EXPECT_EQ(status->text(), QStringLiteral("Scanning …"));
  pane.analysis.holdOn("");
  ASSERT_TRUE(pane.settle());
  EXPECT_FALSE(status->isVisible());
  // Nothing off by more than 2 samples: no aligned copies to write.
  EXPECT_EQ(states(), "11011");
  // The align switch and the pickers start nothing.
  QTest::mouseClick(pane.part<QCheckBox>(QStringLiteral("sd_do_align")), Qt::LeftButton);
  EXPECT_TRUE(pane.model->doAlign());
  EXPECT_TRUE(pane.model->busy().isEmpty());
  // Ctrl+A inside the pane clears it; the list selects nothing of its own.
  pane.clickRow(pane.files(), 0);
  pane.focus(pane.files());
  QTest::keyClick(pane.files(), Qt::Key_A, Qt::ControlModifier);
  // Back to the state of a new pane. Ctrl+A cleared the files instead of selecting all rows, the
  // usual meaning of that key in a list.
  EXPECT_EQ(states(), "10000");
  EXPECT_TRUE(pane.model->urls().empty());
  EXPECT_FALSE(pane.model->selFile());
}

}  // namespace stem_doc_pane_test
