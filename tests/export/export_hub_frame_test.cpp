// The export hub's frame: the proposed file names, the commands and their
// panels, the busy guard, the object-limit question, the peak-safe pass
// (judged by ffmpeg's true-peak meter) and a cancelled job.
#include "export/hub/export_file_name.h"
#include "export/hub/peak_safe_pass.h"
#include "export_hub_fixture.h"
#include "support/log_capture.h"

#include <QFile>
#include <QFileInfo>
#include <QUrlQuery>

#include <atomic>
#include <cmath>
#include <thread>

namespace export_hub_frame_test {

namespace {

using namespace export_test;

// A job that writes a partial file and holds until it may go on.
struct HeldJob {
  // Set from the job once the partial data is written and the file is closed, so a test that has
  // seen it knows the job is past its write and sitting in the wait loop. Atomic because the test
  // thread reads it while the job runs.
  std::atomic<bool> started{false};
  // Set by the test to let the job finish. The job looks at it about once a millisecond.
  std::atomic<bool> release{false};
  // pollsCancel: stops and fails at a cancel, as the writers do.
  ExportJob job(bool pollsCancel = true) {
    // The closure keeps a pointer to this HeldJob, so the object has to outlive the job. The tests
    // wait until the hub is idle before it leaves scope.
    return [this, pollsCancel](const QString& destination, JobStages&) {
      QFile file(destination);
      if (file.open(QIODevice::WriteOnly)) file.write("partial");
      file.close();
      started = true;
      // Bounded: a test that never releases fails on its own wait, not here.
      for (int i = 0; i < 120000 && !release && !(pollsCancel && jobCancelRequested); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // False only for a job that polls and sees the cancel flag. With pollsCancel off the job
      // succeeds even while the flag is set, which lets a second job live through the cancel of
      // the first.
      return !(pollsCancel && jobCancelRequested);
    };
  }
};

// A job that copies a prepared file to the destination.
ExportJob copying(const std::string& source) {
  // The source path is copied into the closure, because the job may run after the caller's string
  // is gone.
  return [source](const QString& destination, JobStages&) {
    // QFile::copy refuses to overwrite, so an existing file has to go first or the job would fail.
    QFile::remove(destination);
    return QFile::copy(QString::fromStdString(source), destination);
  };
}

// Six channels of a 997 Hz sine at the given peak, 32-bit float.
void writeSurroundSine(const std::string& path, double peakDB) {
  // Decibels to a linear factor: 0.5 dB gives 10^0.025, about 1.059, which is past full scale and
  // survives only because the samples are float. -3 dB gives about 0.708.
  const float amplitude = static_cast<float>(std::pow(10.0, peakDB / 20.0));
  // One second at 48 kHz. 997 shares no factor with 48000, so the samples of that second fall on
  // 48000 different phases and the highest one comes very close to the amplitude.
  std::vector<std::vector<float>> channels(6, std::vector<float>(48000));
  // Each channel starts one radian after the one before it, so the six channels are not copies of
  // each other.
  for (size_t c = 0; c < channels.size(); ++c)
    for (size_t i = 0; i < channels[c].size(); ++i)
      channels[c][i] = amplitude * static_cast<float>(std::sin(2 * M_PI * 997.0 * static_cast<double>(i) / 48000.0 +
                                                                static_cast<double>(c)));
  testenv::writeFloatWav(path, channels);
}

// The WAV with a "junk" chunk before its data that puts `marker` at the byte offset.
void markAt(const std::string& path, const std::string& marker, size_t offset) {
  std::string out;
  // The new chunk goes in where the data chunk's id stood, at i, and its body starts at i + 8
  // after id and size. With i at 36 and an offset of 300, 256 zero bytes bring the marker to byte
  // 300. The offset must be at least i + 8, since a negative pad adds nothing and the marker would
  // land elsewhere. An odd body gets a pad byte, and the RIFF size is rewritten to cover the
  // inserted bytes.
  ASSERT_EQ(testenv::runPython("import struct\n"
                               "p = '" + path + "'\n"
                               "b = open(p, 'rb').read()\n"
                               "i = b.find(b'data')\n"
                               "pad = " + std::to_string(offset) + " - (i + 8)\n"
                               "body = b'\\0' * pad + b'" + marker + "'\n"
                               "body += b'\\0' * (len(body) % 2)\n"
                               "b = b[:i] + b'junk' + struct.pack('<I', len(body)) + body + b[i:]\n"
                               "b = b[:4] + struct.pack('<I', len(b) - 8) + b[8:]\n"
                               "open(p, 'wb').write(b)\n",
                               &out),
            0)
      << out;
}

}  // namespace

TEST(ExportFileName, TitlesBecomeSafeNames) {
  // Each reserved character becomes one dash and the spaces around it stay, so "A/B: Mix" turns
  // into "A-B- Mix". Line ends at the edge are dropped, and a title with nothing but white space
  // counts as empty and takes the fallback name.
  const std::pair<QString, QString> cases[] = {
      {"Night Drive", "Night Drive"}, {"", "TALVEN"},        {"A/B: Mix", "A-B- Mix"},
      {"My: Mix/1", "My- Mix-1"},     {"/", "-"},             {"Mix\n", "Mix"},
      {" \t \n ", "TALVEN"},          {"a|b<c>d\"e", "a-b-c-d-e"}, {"x\\y*z?", "x-y-z-"},
  };
  for (const auto& [title, name] : cases) {
    SCOPED_TRACE(title.toStdString());
    EXPECT_EQ(exportFileBaseName(title), name);
  }
  // The detail is joined with an underscore, and an empty detail leaves out the underscore too.
  // The fallback for an empty title applies here as well.
  EXPECT_EQ(exportFileName("", "ADM", "wav"), "TALVEN_ADM.wav");
  EXPECT_EQ(exportFileName("Mix", "", "tlv"), "Mix.tlv");
}

TEST_F(HubTest, EveryStartProposesItsName) {
  project->setTitle("Night Drive");
  TALVENExportSettings settings;
  settings.mchLayout = "5.1";
  // With a black picture VIDEO_GO goes straight to its save panel. Otherwise the picture panel
  // would take the one cancelled answer and no save panel would be counted.
  settings.vidBlack = true;
  ExportHubModel hub(*project, exportHubJobs());
  hub.setSettings(settings);
  // Runs one command whose save panel is cancelled and returns the name that panel proposed. One
  // answer is queued per call, so the script is empty again afterwards.
  const auto proposed = [&](const QString& command) {
    script.fileAnswers.push_back(std::nullopt);  // cancelled: nothing starts
    const size_t before = script.savePanelsShown.size();
    hub.runCommand(command);
    EXPECT_EQ(script.savePanelsShown.size(), before + 1) << command.toStdString();
    // The expectation above does not stop the test, so an empty list is handled here instead of
    // calling back() on it.
    return script.savePanelsShown.empty() ? QString() : script.savePanelsShown.back().proposedName;
  };
  // The order matters below: the first panel shown belongs to TLV and the one at index 2 to
  // ADM_GO.
  const std::pair<QString, QString> cards[] = {
      {"TLV", "Night Drive.tlv"},
      {"TLVD_GO", "Night Drive.tlvd"},
      {"ADM_GO", "Night Drive_ADM.wav"},
      {"IAB_GO", "Night Drive_24fps.iab"},
      {"IAMF_GO", "Night Drive_7.1.4.iamf"},
      {"BIN_GO", "Night Drive_binaural.wav"},
      {"VIDEO_GO", "Night Drive.mp4"},
      {"AMBI_GO", "Night Drive_HOA3.wav"},
      {"MCH_GO", "Night Drive_5.1.wav"},
  };
  for (const auto& [command, name] : cards) EXPECT_EQ(proposed(command), name) << command.toStdString();
  // A reference into the list of shown panels. It is read before the next command adds another
  // panel to that list.
  const TALVENFilePanel& panel = script.savePanelsShown.front();
  EXPECT_TRUE(panel.nameFilters.isEmpty());
  EXPECT_EQ(panel.message, "Export as Project package");
  EXPECT_EQ(script.savePanelsShown[2].message, "Export as ADM BWF");

  settings.iabFPS = 25;
  settings.binMode = "stereo";
  hub.setSettings(settings);
  EXPECT_EQ(proposed("IAB_GO"), "Night Drive_25fps.iab");
  // Stereo mode changes what is rendered but not the proposed name.
  EXPECT_EQ(proposed("BIN_GO"), "Night Drive_binaural.wav");
  // Orders outside 1 to 3 are named as third order, shown here by 0 and 7.
  for (const auto& [order, detail] : std::vector<std::pair<int, QString>>{
           {1, "FOA"}, {2, "HOA2"}, {3, "HOA3"}, {0, "HOA3"}, {7, "HOA3"}}) {
    settings.ambiOrder = order;
    hub.setSettings(settings);
    EXPECT_EQ(proposed("AMBI_GO"), "Night Drive_" + detail + ".wav") << order;
  }
  project->setTitle("");
  EXPECT_EQ(proposed("ADM_GO"), "TALVEN_ADM.wav");

  // A cancelled panel changed nothing.
  EXPECT_TRUE(hub.busy().isEmpty());
  EXPECT_EQ(hub.prog(), 0);
  EXPECT_TRUE(revealed.isEmpty());
}

TEST_F(HubTest, TheVideoStartAsksForThePictureUnlessBlack) {
  // The frame rate decides how the frame part of the picture offset below turns into seconds.
  project->setFps(25);
  project->setTracks(hubTracks(1));
  std::vector<std::string> calls;
  ExportHubModel hub(*project, exportHubJobs());
  ExportHubWriters writers;
  writers.downfold = [&](const TALVENNeutralScene&, std::string_view layout, const std::string&,
                         const TALVENProgress&, const std::optional<TALVENPanSnapshot>&) {
    calls.push_back("downfold " + std::string(layout));
    return true;
  };
  writers.binaural = [&](const TALVENNeutralScene&, std::string_view via, const std::string&,
                         const TALVENBinauralHead&, const TALVENProgress&) {
    calls.push_back("binaural " + std::string(via));
    return true;
  };
  writers.blackVideo = [&](const std::string&, int, int, const TALVENProgress&, double) {
    calls.push_back("black");
    return true;
  };
  // The mux reports failure on purpose, so both runs end as failed exports: the error is logged
  // and nothing may be revealed.
  writers.videoMux = [&](const std::string& movie, const std::string&, const std::string&, const TALVENProgress&,
                         double offset) {
    // A generated black picture has no path known to the test, so it is recognised by the prefix
    // of its temporary file name.
    const bool black = QFileInfo(QString::fromStdString(movie)).fileName().startsWith("talven_vb_");
    calls.push_back("mux " + (black ? std::string("black") : movie) + " " + testenv::fixedText(offset, 2));
    return false;
  };
  hub.setWriters(writers);
  TALVENExportSettings settings;
  settings.vidOffset = "-00:00:01:12";
  settings.vidAudio = "5.1";
  settings.binVia = "5.1.4";
  hub.setSettings(settings);

  script.fileAnswers = {std::nullopt};  // the picture panel cancelled: nothing more
  hub.runCommand("VIDEO_GO");
  ASSERT_EQ(script.openPanelsShown.size(), 1u);
  EXPECT_EQ(script.openPanelsShown[0].message, "Choose the movie for the picture");
  EXPECT_TRUE(script.savePanelsShown.empty());

  LogCapture log;
  // Answers are taken in order: the open panel gets the movie, then the save panel gets the
  // destination. runToEnd queues a single file, so this start is written out by hand.
  script.fileAnswers = {QStringLiteral("/movies/picture.mov"), destination("film.mp4")};
  hub.runCommand("VIDEO_GO");
  waitIdle(hub);
  // 1 s and 12 frames at 25 fps, earlier.
  EXPECT_EQ(calls, (std::vector<std::string>{"downfold 5.1", "mux /movies/picture.mov -1.48"}));

  settings.vidBlack = true;
  settings.vidAudio = "binaural";
  hub.setSettings(settings);
  runToEnd(hub, "VIDEO_GO", destination("black.mp4"));
  // The two panels are the cancelled one and the answered one from the earlier starts.
  EXPECT_EQ(script.openPanelsShown.size(), 2u);  // no picture panel with a black picture
  // The sound is rendered first, then the picture, then both are joined. The binaural render takes
  // its layout from binVia, and the offset is 0.00 with a black picture although vidOffset is
  // still set.
  EXPECT_EQ(calls, (std::vector<std::string>{"downfold 5.1", "mux /movies/picture.mov -1.48", "binaural 5.1.4",
                                             "black", "mux black 0.00"}));
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "Export fehlgeschlagen: black.mp4"));
  EXPECT_TRUE(revealed.isEmpty());
}

TEST_F(HubTest, CommandsOpenSheetsAndNothingRunsWhileBusy) {
  ExportHubModel hub(*project, exportHubJobs());
  hub.runCommand("ADM");
  EXPECT_EQ(hub.sheetKind(), "ADM");
  // An unknown command leaves the open sheet as it was.
  hub.runCommand("not a command");
  EXPECT_EQ(hub.sheetKind(), "ADM");
  hub.runCommand("MAIL");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].scheme(), "mailto");
  EXPECT_FALSE(QUrlQuery(opened[0]).queryItemValue("subject").isEmpty());
  hub.setSheetKind("");

  HeldJob held;
  script.fileAnswers = {destination("held.wav")};
  hub.startExport("wav", "export_mch_job", "5.1", held.job());
  // The hub is busy as soon as startExport returns, so the commands below meet the guard without
  // waiting for the job to begin.
  EXPECT_EQ(hub.busy(), "Multichannel");
  // Every command is ignored and asks nothing (the script has no answers left).
  for (const char* command : {"TLV", "TLVD", "ADM", "IAB", "IAMF", "BIN", "VIDEO", "AMBI", "MCH", "TLVD_GO", "ADM_GO",
                              "IAB_GO", "IAMF_GO", "BIN_GO", "VIDEO_GO", "AMBI_GO", "MCH_GO", "MAIL"})
    hub.runCommand(command);
  EXPECT_EQ(hub.sheetKind(), "");
  // Still the one mail link opened before the job, and below it the one save panel that the held
  // job itself asked for.
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(script.savePanelsShown.size(), 1u);
  EXPECT_TRUE(script.openPanelsShown.empty());
  held.release = true;
  waitIdle(hub);
  EXPECT_EQ(revealed, QStringList{destination("held.wav")});
}

TEST_F(HubTest, ObjectLimitQuestion) {
  struct Case {
    const char* command;
    int objects, beds;
    bool asks;
  };
  // Pairs on both sides of each limit: 118 objects for ADM and 128 for IAB. Bed tracks do not
  // count towards the question, so 118 objects with 4 beds, 122 tracks in all, go straight to the
  // save panel.
  const Case cases[] = {{"ADM_GO", 118, 4, false}, {"ADM_GO", 119, 0, true}, {"IAB_GO", 128, 4, false},
                        {"IAB_GO", 129, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.objects));
    project->setTracks(hubTracks(c.objects, c.beds));
    ExportHubModel hub(*project, exportHubJobs());
    script.savePanelsShown.clear();
    // One cancelled answer per case. Without a question the save panel takes it at once; with one
    // it stays queued until acceptReduction resumes the start.
    script.fileAnswers = {std::nullopt};
    hub.runCommand(c.command);
    EXPECT_EQ(script.savePanelsShown.size(), c.asks ? 0u : 1u);
    EXPECT_EQ(hub.hasReduceGo(), c.asks);
    if (!c.asks) continue;
    const bool adm = std::string(c.command) == "ADM_GO";
    EXPECT_EQ(hub.reduceInfo(), (TALVENReduceInfo{c.objects, adm ? 118 : 128, adm ? "adm" : "iab"}));
    hub.acceptReduction();  // the parked start runs once
    EXPECT_EQ(script.savePanelsShown.size(), 1u);
    EXPECT_FALSE(hub.reduceInfo());
    // The parked start is used up by the first call, so a second one shows no panel.
    hub.acceptReduction();
    EXPECT_EQ(script.savePanelsShown.size(), 1u);

    hub.runCommand(c.command);  // asked again, then cancelled: nothing starts
    EXPECT_TRUE(hub.hasReduceGo());
    // Cancelling drops the parked start together with its info, so the accept that follows has
    // nothing to run.
    hub.cancelReduction();
    EXPECT_FALSE(hub.hasReduceGo());
    EXPECT_FALSE(hub.reduceInfo());
    hub.acceptReduction();
    EXPECT_EQ(script.savePanelsShown.size(), 1u);
  }
}

TEST(PeakSafePass, WhichResultsTakeIt) {
  // Two conditions have to hold: the name ends in .wav, in capitals or not, and the detail is not
  // ADM. "/x/wav" has no extension and is refused.
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"/x/mix.wav", "5.1", true}, {"/x/X.WAV", "HOA3", true}, {"/x/mix.bwf", "5.1", false},
      {"/x/mix.wav", "ADM", false}, {"/x/mix.iab", "24fps", false}, {"/x/wav", "", false},
  };
  for (const auto& [path, detail, takes] : cases) EXPECT_EQ(takesPeakSafePass(path, detail), takes) << path;
  EXPECT_FALSE(holdsADMChunks("/no/such/file.wav"));  // unreadable: the pass goes ahead
}

TEST_F(HubTest, PeakSafePassJudgedByFFmpeg) {
  ASSERT_TRUE(testenv::toolInstalled("ffmpeg"));
  const std::string loud = dir + "/loud.wav";
  const std::string quiet = dir + "/quiet.wav";
  // 0.5 dB lies above the -1 dBTP ceiling and has to be lowered, while -3 dB lies below it and has
  // to stay as it is.
  writeSurroundSine(loud, 0.5);
  writeSurroundSine(quiet, -3.0);
  // Checks the source first: a later reading under the ceiling proves something only if the meter
  // finds this file over 0 dBTP.
  ASSERT_GT(ffmpegTruePeak(loud), 0.0);
  ExportHubModel hub(*project, exportHubJobs());
  // The job merely copies a finished file, so a difference between source and result can come only
  // from the pass.
  const auto exportCopy = [&](const std::string& source, const std::string& name, const QString& detail) {
    script.fileAnswers.push_back(destination(name));
    hub.startExport("wav", "export_mch_job", detail, copying(source));
    waitIdle(hub);
    return dir + "/" + name;
  };

  {
    LogCapture log;
    QStringList busy;
    const QMetaObject::Connection watch =
        QObject::connect(&hub, &ExportHubModel::busyChanged, [&busy](const QString& text) { busy << text; });
    const std::string lowered = exportCopy(loud, "X.WAV", "5.1");  // the extension in capitals still passes
    EXPECT_LE(ffmpegTruePeak(lowered), -1.0);
    QObject::disconnect(watch);
    // The pass shows its own busy text after the job's, and the empty text marks the end of both.
    EXPECT_EQ(busy, (QStringList{"Multichannel", "Peak-safe…", ""}));
    const auto done = log.startingWith("Peak-safe: gain -");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_TRUE(done[0].ends_with(" dB, true peak now at most -1.0 dBTP")) << done[0];
    EXPECT_EQ(revealed.back(), destination("X.WAV"));
  }
  struct Untouched {
    std::string source, name;
    QString detail;
  };
  std::string marked = dir + "/marked.wav";
  writeSurroundSine(marked, 0.5);
  // The four letters are plain bytes inside a junk chunk, not a chunk of their own. Finding them
  // in the first 65536 bytes is enough to leave the file alone, and 60000 lies inside that range.
  markAt(marked, "axml", 60000);
  std::string chna = dir + "/chna.wav";
  writeSurroundSine(chna, 0.5);
  markAt(chna, "chna", 300);
  const Untouched untouched[] = {
      {quiet, "quiet.wav", "5.1"},   // already under the ceiling
      {loud, "mix.bwf", "5.1"},      // not a WAV by name
      {loud, "adm.wav", "ADM"},      // an ADM result
      {marked, "axml.wav", "HOA3"},  // ADM chunks in the first 64 KiB
      {chna, "chna.wav", "HOA3"},
  };
  for (const Untouched& u : untouched) {
    SCOPED_TRACE(u.name);
    LogCapture log;
    const std::string result = exportCopy(u.source, u.name, u.detail);
    // Compared byte for byte, so even a rewrite at unchanged gain would show.
    EXPECT_EQ(readFile(result), readFile(u.source));
    EXPECT_TRUE(log.startingWith("Peak-safe").empty());
  }
  // The same marker past the first 64 KiB does not hold the pass back.
  std::string late = dir + "/late-source.wav";
  writeSurroundSine(late, 0.5);
  markAt(late, "axml", 70000);
  EXPECT_LE(ffmpegTruePeak(exportCopy(late, "late.wav", "HOA3")), -1.0);

  // Switched off, nothing is lowered.
  TALVENExportSettings off;
  // The loud source would be lowered with the pass on, as the first export of this test showed, so
  // equal bytes here come from the switch.
  off.peakSafe = false;
  hub.setSettings(off);
  const std::string kept = exportCopy(loud, "kept.wav", "5.1");
  EXPECT_EQ(readFile(kept), readFile(loud));
}

TEST_F(HubTest, CancelDeletesThePartialFileAndKeepsItsCancelBesideASecondJob) {
  // The busy guard belongs to one model, so two models can run jobs side by side while they share
  // one cancel flag.
  ExportHubModel first(*project, exportHubJobs());
  ExportHubModel second(*project, exportHubJobs());
  HeldJob cancelled;
  HeldJob other;
  LogCapture log;
  script.fileAnswers = {destination("first.wav"), destination("second.wav")};
  first.startExport("wav", "export_mch_job", "5.1", cancelled.job());
  // The cancel has to meet a job that has already written its partial data. Requested earlier, it
  // could leave nothing to delete.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return cancelled.started.load(); }));
  requestJobCancel();
  // The first job's end reaches the main thread only after this second start.
  second.startExport("wav", "export_bin_job", "binaural", other.job(false));
  EXPECT_TRUE(jobCancelRequested.load());  // the second start did not take the cancel back
  waitIdle(first);
  EXPECT_FALSE(QFile::exists(destination("first.wav")));
  // A cancel is reported as a warning and not as a failed export.
  EXPECT_TRUE(log.has(TALVENLogLevel::warning, "The job was cancelled."));
  EXPECT_FALSE(log.contains("Export fehlgeschlagen"));
  EXPECT_TRUE(revealed.isEmpty());
  EXPECT_TRUE(jobCancelRequested.load());  // the second job still runs

  other.release = true;
  waitIdle(second);
  EXPECT_EQ(revealed, QStringList{destination("second.wav")});
  EXPECT_FALSE(jobCancelRequested.load());  // both ended: the flag is clear
}

}  // namespace export_hub_frame_test
