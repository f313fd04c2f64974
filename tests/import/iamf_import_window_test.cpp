// The IAMF import window with real clicks and keys over files of the program's
// IAMF writer, decoded in process: the layout picker, the choice of the file by
// its extension, the folder question declined, the import into a bed of the
// layout with its progress and status, a decode with fewer channels, the
// cancels in the decode and in the split, and a failed hand-over.
#include "core/folders.h"
#include "core/jobs.h"
#include "core/localized_text.h"
#include "core/speaker_layout.h"
#include "import/bed_window_fixture.h"
#include "support/log_capture.h"
#include "support/float_wav.h"

#include <QToolButton>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <semaphore>
#include <thread>

namespace iamf_import_window_test {

using namespace bedwindow;

namespace {

QString tr(const char* key) { return talvenLocalized(QString::fromLatin1(key)); }

// The temporary WAV the job named in its log line, checked against the count of characters it states.
std::string temporaryOf(const LogCapture& log) {
  // The first matching line wins, so a capture has to cover a single import; a second import in
  // the same log would go unseen.
  for (const std::string& line : log.messages()) {
    const std::string head = "IAMF: Ziel (";
    if (!line.starts_with(head)) continue;
    // The marker " Zeichen) " is 10 characters long, so close + 10 is where the path begins; the
    // digits of the count lie between the end of the head and close.
    const size_t close = line.find(" Zeichen) ");
    const std::string path = line.substr(close + 10);
    // QString::size() counts UTF-16 units, so the logged count is compared in those units, not in
    // bytes: an "ä" in the path counts 1 here but takes 2 bytes in the std::string.
    EXPECT_EQ(static_cast<qsizetype>(std::stoul(line.substr(head.size(), close - head.size()))),
              QString::fromStdString(path).size());
    return path;
  }
  // ADD_FAILURE records the failure without stopping the test. This matters because the callers
  // check that the path does not exist, and the empty path returned here would pass that check.
  ADD_FAILURE() << "no temporary file logged";
  return {};
}

}  // namespace

// Walks one window from its empty state through an accepted file, a refused one, a cancelled panel
// and a declined folder. The steps build on each other: the later checks expect the source and
// layout set earlier.
TEST(IAMFImportWindow, PicksIAMFFilesByExtensionAndKeepsTheFileWhenNoFolderIsGiven) {
  const std::string folder = freshFolder("pick");
  const std::string upper = writeIAMF(folder + "/X.IAMF", "2.0", 480);
  const std::string other = folder + "/x.iamf.bak";
  // The copy has the same valid IAMF content, so a refusal can come only from its last extension,
  // ".bak".
  std::filesystem::copy_file(upper, other);
  IAMFWindow w;
  EXPECT_GE(w.view->minimumWidth(), 480);
  EXPECT_GE(w.view->minimumHeight(), 300);
  EXPECT_TRUE(w.shows("noFile"));
  EXPECT_FALSE(w.shows("render"));
  EXPECT_FALSE(w.find("go")->isEnabled());
  EXPECT_TRUE(w.find("close")->isEnabled());
  EXPECT_EQ(w.rowsOf("renderTo"), (std::vector<std::pair<QString, QString>>{
                                      {"7.1.4", "7.1.4"}, {"5.1.4", "5.1.4"}, {"5.1.2", "5.1.2"},
                                      {"7.1", "7.1"}, {"5.1", "5.1"}, {"2.0", "2.0"}}));
  EXPECT_EQ(w.find<QComboBox>("renderTo")->currentData().toString(), "7.1.4");

  // The extension in capitals is accepted; the open panel asks without a filter.
  w.pick(upper);
  // Has to be an ASSERT, since the lines below index the first recorded panel.
  ASSERT_EQ(w.script.openPanelsShown.size(), 1u);
  EXPECT_EQ(w.script.openPanelsShown[0].message, tr("imp_iamf_pick"));
  EXPECT_TRUE(w.script.openPanelsShown[0].nameFilters.isEmpty());
  EXPECT_EQ(w.text("fileName"), "X.IAMF");
  EXPECT_FALSE(w.shows("noFile"));
  EXPECT_TRUE(w.shows("render"));
  EXPECT_TRUE(w.find("go")->isEnabled());
  EXPECT_FALSE(w.shows("status"));

  // Another last extension is refused and the file stays; a cancelled panel changes nothing.
  w.choose("renderTo", "5.1");
  w.pick(other);
  EXPECT_EQ(w.text("status"), tr("imp_iamf_notiamf"));
  EXPECT_EQ(w.model().source(), QString::fromStdString(upper));
  EXPECT_EQ(w.text("fileName"), "X.IAMF");
  // An answer without a value stands for the cancelled panel. It is queued before the click
  // because the panel takes its answer from the script while the click is handled.
  w.script.fileAnswers.push_back(std::nullopt);
  w.click("pick");
  EXPECT_EQ(w.model().source(), QString::fromStdString(upper));
  EXPECT_EQ(w.model().renderTo(), "5.1");

  // Declining the folder question: ready, not busy, the project untouched.
  const QString before = w.edit.projectDir();
  w.script.alertAnswers.push_back(1);
  // Return takes the place of a click on the import button, so this also covers the keyboard path.
  QTest::keyClick(w.window, Qt::Key_Return);
  EXPECT_EQ(w.script.alertsShown.size(), 1u);
  // No event loop runs between the key and this check, so the question must be asked and answered
  // within the key press itself.
  EXPECT_FALSE(w.model().busy());
  EXPECT_EQ(w.edit.projectDir(), before);
  EXPECT_EQ(w.text("fileName"), "X.IAMF");
  EXPECT_TRUE(w.find("go")->isEnabled());
  // Looks through the whole recorded history, not just the final state: a job that started and was
  // then taken back would leave a busy entry here.
  EXPECT_TRUE(std::ranges::none_of(w.states, [](const State& s) { return s.busy; }));
}

// Runs the real decoder and splitter on one stereo source for two layouts, then checks the
// progress, the rows handed over, the written files and the project's tracks against the layout
// table.
TEST(IAMFImportWindow, ImportsOneBedTrackPerSpeakerOfTheLayout) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  const std::string concert = writeIAMF(freshFolder("concert") + "/concert.iamf", "2.0", 4800);
  struct Case {
    const char* layout;
    // Only its sign is read: a positive value turns on the stereo level and position checks, and
    // -1 skips them for 7.1.4.
    double leftPeak;  // of the first track
  };
  for (const Case& c : {Case{"2.0", 0.5}, Case{"7.1.4", -1}}) {
    SCOPED_TRACE(c.layout);
    // A fresh capture for each layout, so that temporaryOf finds the temporary file of this pass
    // and not that of the one before.
    LogCapture log(TALVENLogLevel::info);
    const std::string project = freshFolder(std::string("project-") + c.layout);
    IAMFWindow w;
    QPointer<QWidget> window = w.window;
    w.pick(concert);
    w.choose("renderTo", QString::fromLatin1(c.layout));
    // Queued before the click, because the import asks for a folder as soon as it starts.
    w.answerFolder(project);
    // Drops whatever the pick and the layout choice recorded, so that the exact comparison below
    // begins with the job's own first state.
    w.states.clear();
    w.click("go");
    ASSERT_TRUE(testenv::processEventsUntil([&] { return w.closed(); }));
    EXPECT_EQ(w.projectChanges, 1);
    EXPECT_EQ(w.edit.projectDir(), QString::fromStdString(project));

    // The states of the job, in the order of its steps (one block to split).
    EXPECT_EQ(w.states, (std::vector<State>{{0, tr("imp_iamf_job"), true},
                                            {0.1, tr("imp_iamf_decoding"), true},
                                            {0.4, tr("imp_iamf_decoding"), true},
                                            {0.4, tr("imp_iamf_splitting"), true},
                                            {0.9, tr("imp_iamf_splitting"), true},
                                            {0.95, tr("imp_iamf_building"), true},
                                            {1.0, tr("imp_iamf_ok"), false}}));
    const std::string temporary = temporaryOf(log);
    EXPECT_TRUE(QString::fromStdString(temporary).startsWith(talvenTempFolder() + QStringLiteral("d")));
    EXPECT_EQ(std::filesystem::path(temporary).filename().string().size(), 13u);  // "d" + 8 + ".wav"
    // The temporary file must be gone after a successful import too, not only after a cancel.
    EXPECT_FALSE(std::filesystem::exists(temporary));

    // One bed row per speaker in the layout's order, each with its file and one key at its place.
    ASSERT_EQ(w.imported.size(), 1u);
    // Each entry of imported is one hand-over to the project; the check before this line makes
    // sure there was exactly one.
    const std::vector<TLVADMClass>& rows = w.imported[0];
    const auto speakers = speakerLayout(c.layout);
    ASSERT_EQ(rows.size(), speakers.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      const TLVADMClass& row = rows[i];
      const TLVLayoutSpeaker& speaker = speakers[i];
      SCOPED_TRACE(row.name);
      EXPECT_EQ(row.name, speaker.label);
      // The name is the source's stem, an underscore and the speaker's label, so the left track of
      // concert.iamf is concert_L.wav in the project's tracks folder.
      EXPECT_EQ(row.url, project + "/tracks/concert_" + std::string(speaker.label) + ".wav");
      EXPECT_EQ((std::array{row.x, row.y, row.z}), (std::array{speaker.x, speaker.y, speaker.z}));
      EXPECT_EQ(row.trajectory, (std::vector<TALVENNeutralKey>{{0, speaker.x, speaker.y, speaker.z, 0}}));
      EXPECT_EQ(row.kind, "bed");
      EXPECT_EQ(row.category, "Bed");
      EXPECT_TRUE(row.id.starts_with("adm_"));
      // "adm_" takes 4 of the 12 characters, which leaves 8 for the part that differs.
      EXPECT_EQ(row.id.size(), 12u);
      EXPECT_EQ(soxInfo("-r", row.url), "48000\n");
      EXPECT_EQ(soxInfo("-c", row.url), "1\n");
    }
    ASSERT_EQ(w.edit.tracks().size(), rows.size());
    EXPECT_EQ(w.edit.tracks()[0].bedLabel, std::string(speakers[0].label));
    if (c.leftPeak > 0) {
      // Stereo decodes to itself: the left track holds the left channel, the right the right.
      EXPECT_NEAR(peakOf(rows[0].url), 0.5, 1e-3);
      // The two channels have different peaks, 0.5 and 0.25, so swapped tracks would fail here;
      // the tolerance leaves room for the way through the codec.
      EXPECT_NEAR(peakOf(rows[1].url), 0.25, 1e-3);
      EXPECT_EQ((std::array{rows[0].x, rows[0].y, rows[0].z}), (std::array{-1.f, 0.f, 1.f}));
      EXPECT_EQ((std::array{rows[1].x, rows[1].y, rows[1].z}), (std::array{1.f, 0.f, 1.f}));
    }
  }
}

// A 5.1 import must still give six tracks when the decoded file has two channels: the targets
// whose channel index lies beyond the source are written as silence.
TEST(IAMFImportWindow, SpeakersTheDecodeDoesNotFillGetSilentTracks) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  const std::string source = writeIAMF(freshFolder("fewer") + "/Live.iamf", "2.0", 960);
  const std::string project = freshFolder("fewer-project");
  // A decoder that writes only two channels whatever the layout.
  IAMFWindow w([](IAMFImportModel::Services& s) {
    s.decode = [](const std::string&, std::string_view, const std::string& destination) {
      testenv::writeFloatWav(destination, {std::vector<float>(960, 0.5f), std::vector<float>(960, -0.25f)});
      return true;
    };
  });
  w.pick(source);
  w.choose("renderTo", "5.1");
  w.answerFolder(project);
  w.click("go");
  ASSERT_TRUE(testenv::processEventsUntil([&] { return w.closed(); }));
  ASSERT_EQ(w.imported.size(), 1u);
  const std::vector<TLVADMClass>& rows = w.imported[0];
  ASSERT_EQ(rows.size(), 6u);
  // Peaks are magnitudes, so the -0.25 channel reads 0.25. Both values are exact in float and no
  // codec is involved, which allows the narrow tolerance of 1e-6.
  const double peaks[] = {0.5, 0.25, 0, 0, 0, 0};
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_NEAR(peakOf(rows[i].url), peaks[i], 1e-6);
  }
}

// Three ways an import can end without tracks, each in its own window. A cancel in the decode
// clears the status, while a cancel in the split and a refusal by the project both end with the
// failure text.
TEST(IAMFImportWindow, CancelsInTheDecodeAndTheSplitAndKeepsTheWindowWhenTheProjectRefuses) {
  // 70,000 frames are more than one split block of 65,536, so a second block is still to come when
  // the split is held after its first.
  const std::string source = writeIAMF(freshFolder("cancel") + "/Long.iamf", "2.0", 70000);

  // A slow decoder that has begun its file when the job bar's cancel comes.
  {
    LogCapture log(TALVENLogLevel::info);
    // Set on the job's thread and read in the event loop of the test, hence atomic. It is declared
    // before the window, whose decoder refers to it.
    std::atomic<bool> decoding{false};
    IAMFWindow w([&](IAMFImportModel::Services& s) {
      s.decode = [&](const std::string&, std::string_view, const std::string& destination) {
        // The file is written before the flag is raised, so there is certainly something to remove
        // when the cancel arrives.
        testenv::writeFloatWav(destination, {std::vector<float>(100, 0.5f)});
        decoding = true;
        while (!jobCancelRequested) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return false;
      };
    });
    const std::string project = freshFolder("cancel-decode");
    w.pick(source);
    w.answerFolder(project);
    w.click("go");
    // Waits for both: the decoder can be running before its status text has reached the model in
    // the event loop.
    ASSERT_TRUE(testenv::processEventsUntil([&] { return decoding && w.model().status() == tr("imp_iamf_decoding"); }));
    // Closing stays possible during the import, while the controls that would change or restart
    // the job are locked.
    EXPECT_TRUE(w.find<QPushButton>("close")->isEnabled());
    EXPECT_FALSE(w.find<QPushButton>("pick")->isEnabled());
    EXPECT_FALSE(w.find<QPushButton>("go")->isEnabled());
    EXPECT_FALSE(w.find<QComboBox>("renderTo")->isEnabled());
    EXPECT_TRUE(w.shows("jobBar"));
    w.click(w.find("jobBar")->findChild<QToolButton*>());
    ASSERT_TRUE(testenv::processEventsUntil([&] { return !w.model().busy(); }));
    EXPECT_EQ(w.model().status(), "");
    EXPECT_FALSE(w.shows("status"));
    EXPECT_FALSE(w.shows("jobBar"));
    EXPECT_FALSE(std::filesystem::exists(temporaryOf(log)));
    // The folder was given before the decode began, and the cancel does not take it back: the
    // project stays there, without tracks.
    EXPECT_EQ(w.edit.projectDir(), QString::fromStdString(project));
    EXPECT_TRUE(w.edit.tracks().empty());
    // The flag is shared by all jobs; if it stayed set, the next import would be cancelled at its
    // start.
    EXPECT_FALSE(jobCancelRequested);
    EXPECT_EQ(log.startingWith(tr("job_aborted").toStdString()).size(), 1u);
  }

  // The splitter held after its first block until the cancel is pressed.
  {
    LogCapture log(TALVENLogLevel::info);
    std::atomic<bool> held{false};
    std::counting_semaphore<> release(0);
    // Declared after the semaphore, so it is destroyed first and its reference is still valid
    // then.
    const Releaser atEnd{release};
    IAMFWindow w([&](IAMFImportModel::Services& s) {
      s.split = [&](const std::string& input, const std::vector<TALVENSplitTarget>& targets,
                    const std::function<void(double)>& progress, double rate) {
        // Lives in the frame of this call, which is enough because splitToMonoFiles uses the
        // callback only while it runs.
        bool first = true;
        return splitToMonoFiles(
            input, targets,
            [&](double fraction) {
              progress(fraction);
              // std::exchange yields true once only, so the split waits after the first block and
              // later blocks pass through.
              if (std::exchange(first, false)) {
                held = true;
                release.acquire();
              }
            },
            rate);
      };
    });
    const std::string project = freshFolder("cancel-split");
    w.pick(source);
    w.choose("renderTo", "2.0");
    w.answerFolder(project);
    w.click("go");
    ASSERT_TRUE(testenv::processEventsUntil([&] { return held.load(); }));
    // The cancel must come before the release. The other way round, the splitter could write its
    // second block and finish before it sees the flag.
    w.click(w.find("jobBar")->findChild<QToolButton*>());
    release.release();
    ASSERT_TRUE(testenv::processEventsUntil([&] { return !w.model().busy(); }));
    EXPECT_EQ(w.text("status"), tr("imp_iamf_failed"));
    EXPECT_FALSE(std::filesystem::exists(temporaryOf(log)));
    // The left output was already begun when the split was held, so this shows that partly written
    // tracks are removed.
    EXPECT_FALSE(std::filesystem::exists(project + "/tracks/Long_L.wav"));
    EXPECT_TRUE(w.edit.tracks().empty());
    EXPECT_TRUE(w.imported.empty());
    EXPECT_FALSE(w.closed());
  }

  // The project refuses the rows: the window stays with the failure.
  {
    IAMFWindow w([](IAMFImportModel::Services& s) {
      // Refuses at once by calling the completion with false; decode and split have run for real
      // by then.
      s.importRows = [](std::vector<TLVADMClass>, std::function<void(bool)> completion) { completion(false); };
    });
    w.pick(source);
    w.choose("renderTo", "2.0");
    w.answerFolder(freshFolder("refused"));
    w.click("go");
    ASSERT_TRUE(testenv::processEventsUntil([&] { return !w.model().busy(); }));
    // The progress still reaches 1.0, so the end of a job is told by busy turning false and the
    // outcome by the status text alone.
    EXPECT_EQ(w.states.back(), (State{1.0, tr("imp_iamf_failed"), false}));
    EXPECT_FALSE(w.closed());
    EXPECT_EQ(w.projectChanges, 0);
    EXPECT_TRUE(w.find("go")->isEnabled());
  }
}

// The job must not depend on the window: the decode is held until the window is gone, then the
// real decoder runs and the tracks have to reach the project.
TEST(IAMFImportWindow, ClosingTheWindowLeavesTheImportRunning) {
  const std::string source = writeIAMF(freshFolder("closed") + "/Night.iamf", "2.0", 960);
  std::atomic<bool> started{false};
  std::counting_semaphore<> release(0);
  const Releaser atEnd{release};
  IAMFWindow w([&](IAMFImportModel::Services& s) {
    s.decode = [&](const std::string& input, std::string_view key, const std::string& destination) {
      started = true;
      release.acquire();
      return decodeIAMF(input, key, destination);
    };
  });
  w.pick(source);
  w.choose("renderTo", "2.0");
  w.answerFolder(freshFolder("closed-project"));
  w.click("go");
  ASSERT_TRUE(testenv::processEventsUntil([&] { return started.load(); }));
  EXPECT_TRUE(w.find("close")->isEnabled());
  w.click("close");
  // The release below must wait for this, or the import could end while the window still exists
  // and the test would prove nothing.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !w.window; }));
  release.release();
  // With the window gone, the outcome is read from the project. Tracks and change count are
  // awaited separately, since one may be visible before the other.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return w.edit.tracks().size() == 2; }));
  ASSERT_TRUE(testenv::processEventsUntil([&] { return w.projectChanges == 1; }));
  // Closing must not count as a cancel, so the shared flag stays unset.
  EXPECT_FALSE(jobCancelRequested);
}

}  // namespace iamf_import_window_test
