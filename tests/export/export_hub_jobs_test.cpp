// The export hub's jobs: with writers that record what they are handed (the
// progress each mapping shows, the reduction, the scene's gain and name, the
// settings), and with the program's writers on a three-object project judged
// by unzip, the package reader, mediainfo, xmllint and ffprobe.
#include "export_hub_fixture.h"
#include "formats/iab/iab_writer.h"
#include "support/log_capture.h"
#include "tlvd/delivery_reader.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace export_hub_jobs_test {

namespace {

using namespace export_test;

// A reduction that keeps the first `limit` objects and adds one bed.
struct FakeReduction {
  // What the last call was handed, kept for the test to read once the job has ended.
  int calls = 0;
  int limit = 0;
  std::string layout, folder;
  bool folderExisted = false;
  bool fails = false;
  // The closure points back to this object, which therefore has to live until the hub is idle.
  auto writer() {
    return [this](const TALVENNeutralScene& scene, int budget, const std::string& bedLayout, const std::string& in,
                  const TALVENProgress& progress,
                  const std::optional<TALVENPanSnapshot>&) -> std::optional<TALVENNeutralScene> {
      ++calls;
      limit = budget;
      layout = bedLayout;
      folder = in;
      // Looked up during the call, because the folder is removed with the job and could not be
      // checked afterwards.
      folderExisted = QFileInfo(QString::fromStdString(in)).isDir();
      reportThrough(progress);
      // The failure comes after the full progress, so the caller has to go by the empty result and
      // not by a fraction of 1.
      if (fails) return std::nullopt;
      TALVENNeutralScene reduced = scene;
      // Cuts the list from the end. Of 119 objects followed by two beds, a budget of 118 keeps 118
      // objects, drops the last one and both beds, and the new bed then becomes element 119. A
      // budget above the element count would pad the list with blank elements.
      reduced.elements.resize(static_cast<size_t>(budget));
      TALVENNeutralElement bed;
      bed.kind = "bed";
      bed.id = "bed_reduced";
      reduced.elements.push_back(bed);
      return reduced;
    };
  }
};

}  // namespace

TEST_F(HubTest, ADMProgressWithAndWithoutReduction) {
  struct Case {
    int objects;
    std::vector<std::string> events;
  };
  // The reduction fills the first 0.3 of the bar and the writer the rest. The reduction's 0.5
  // shows as 0.3 * 0.5 = 0.15, and the writer's 0.5 as 0.3 + 0.7 * 0.5 = 0.65. Without a reduction
  // the writer still starts at 0.30. Equal values can follow each other because the recorder notes
  // each signal, not each change.
  const Case cases[] = {
      {118, {"busy:ADM BWF", "prog:0.00", "prog:0.30", "prog:0.65", "prog:1.00", "busy:"}},
      {119,
       {"busy:ADM BWF", "prog:0.00", "prog:0.00", "busy:Reducing objects…", "prog:0.15", "prog:0.30", "busy:ADM BWF",
        "prog:0.30", "prog:0.65", "prog:1.00", "busy:"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.objects);
    project->setTracks(hubTracks(c.objects, 2));
    ExportHubModel hub(*project, exportHubJobs());
    FakeReduction reduction;
    // A copy of the scene, so it can be examined after the job has finished with its own.
    std::optional<TALVENNeutralScene> written;
    bool profile = false;
    ExportHubWriters writers;
    writers.reduce = reduction.writer();
    writers.adm = [&](const TALVENNeutralScene& scene, const std::string&, bool dolby, const TALVENProgress& progress) {
      written = scene;
      profile = dolby;
      reportThrough(progress);
      return true;
    };
    hub.setWriters(writers);
    // Connected before the command runs, since the first busy text would otherwise be missed.
    Events events(hub);
    script.fileAnswers = {destination("mix.wav")};
    hub.runCommand("ADM_GO");
    EXPECT_EQ(hub.hasReduceGo(), c.objects > 118);  // the project's object tracks ask first
    // Accepting resumes the parked start, which then takes the queued file name for its save
    // panel.
    if (hub.hasReduceGo()) hub.acceptReduction();
    waitIdle(hub);
    EXPECT_EQ(events.seen, c.events);
    ASSERT_TRUE(written);
    EXPECT_TRUE(profile);
    EXPECT_EQ(reduction.calls, c.objects > 118 ? 1 : 0);
    if (reduction.calls) {
      EXPECT_EQ(reduction.limit, 118);
      EXPECT_EQ(reduction.layout, "7.1.2");
      EXPECT_TRUE(reduction.folderExisted);
      EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(reduction.folder)));  // gone with the job
      // The object count is 118 on both paths: here the reduction cut 119 down to it, below the
      // project had that many to begin with. The added bed does not count as an object.
      EXPECT_EQ(written->objects().size(), 118u);
      EXPECT_EQ(written->elements.back().id, "bed_reduced");
    } else {
      EXPECT_EQ(written->objects().size(), 118u);
    }
    EXPECT_EQ(revealed.back(), destination("mix.wav"));
  }
}

TEST_F(HubTest, IABReducesToTheRoomLeftBesideItsBeds) {
  // One object over the 128 that IAB takes without asking.
  project->setTracks(hubTracks(129));
  ExportHubModel hub(*project, exportHubJobs());
  FakeReduction reduction;
  int fps = 0;
  ExportHubWriters writers;
  writers.reduce = reduction.writer();
  writers.iab = [&](const TALVENNeutralScene&, const std::string&, int rate, const TALVENProgress&) {
    fps = rate;
    return true;
  };
  hub.setWriters(writers);
  TALVENExportSettings settings;
  settings.iabFPS = 48;
  hub.setSettings(settings);
  // No answer is queued yet, since the question comes before the save panel. The file is supplied
  // just before the accept.
  hub.runCommand("IAB_GO");
  ASSERT_TRUE(hub.hasReduceGo());
  script.fileAnswers = {destination("mix.iab")};
  hub.acceptReduction();
  waitIdle(hub);
  EXPECT_EQ(fps, 48);
  // IAB asks for a 7.1.4 bed, where the ADM reduction asks for 7.1.2. Its twelve channels use up
  // part of the same budget as the objects, so the limit handed over is lower than the one that
  // raised the question.
  EXPECT_EQ(reduction.layout, "7.1.4");
  EXPECT_EQ(reduction.limit, kIABMaxChannels - 12);  // the new bed's twelve channels beside 116 objects
}

TEST_F(HubTest, FailuresAreLoggedAndNothingIsRevealed) {
  // One object too many for ADM, so both rounds go through the question and the reduction.
  project->setTracks(hubTracks(119));
  // The first round reduces well and fails in the writer. The second fails in the reduction, and
  // the writer must then not be called at all. Both have to end with the same error.
  for (const bool reductionFails : {false, true}) {
    SCOPED_TRACE(reductionFails);
    ExportHubModel hub(*project, exportHubJobs());
    FakeReduction reduction;
    reduction.fails = reductionFails;
    int writerCalls = 0;
    ExportHubWriters writers;
    writers.reduce = reduction.writer();
    writers.adm = [&](const TALVENNeutralScene&, const std::string&, bool, const TALVENProgress&) {
      ++writerCalls;
      return false;
    };
    hub.setWriters(writers);
    LogCapture log;
    script.fileAnswers = {destination("fail.wav")};
    hub.runCommand("ADM_GO");
    hub.acceptReduction();
    waitIdle(hub);
    EXPECT_EQ(writerCalls, reductionFails ? 0 : 1);
    EXPECT_TRUE(log.has(TALVENLogLevel::error, "Export fehlgeschlagen: fail.wav"));
    EXPECT_TRUE(revealed.isEmpty());
  }
}

TEST_F(HubTest, TheSceneCarriesTheMixerVolumeAndAName) {
  EditTracks tracks = hubTracks(2, 1);
  // One track gets a level of its own, so the check below shows that the mixer volume is added to
  // each track's gain and does not replace it.
  tracks[1].volume = 0.5f;
  project->setTracks(tracks);
  std::vector<TALVENNeutralScene> scenes;
  ExportHubModel hub(*project, exportHubJobs());
  ExportHubWriters writers;
  writers.downfold = [&](const TALVENNeutralScene& scene, std::string_view, const std::string&, const TALVENProgress&,
                         const std::optional<TALVENPanSnapshot>&) {
    scenes.push_back(scene);
    return true;
  };
  hub.setWriters(writers);
  // Volume to decibels is 20 * log10(volume): 0.5 gives -6.0206 and 2.0 gives +6.0206. Zero has no
  // logarithm and is held at -120 dB.
  const std::pair<float, float> volumes[] = {{1.0f, 0.0f}, {0.5f, -6.0206f}, {0.0f, -120.0f}, {2.0f, 6.0206f}};
  for (const auto& [volume, gain] : volumes) {
    // A global that the job takes into its scene. The fixture sets it back to 1 around each test.
    mixerVolume = volume;
    runToEnd(hub, "MCH_GO", destination("untitled mix.wav"));
  }
  ASSERT_EQ(scenes.size(), 4u);
  for (size_t i = 0; i < scenes.size(); ++i) {
    SCOPED_TRACE(volumes[i].first);
    ASSERT_EQ(scenes[i].elements.size(), 3u);
    // Measured against the first scene, which was rendered at volume 1 and so carries the tracks'
    // gains alone. Only the difference is checked.
    for (size_t e = 0; e < 3; ++e)
      EXPECT_NEAR(scenes[i].elements[e].gainDB, scenes[0].elements[e].gainDB + volumes[i].second, 0.001);
    EXPECT_EQ(scenes[i].meta.title, "untitled mix");  // no title: the destination's name
  }
  project->setTitle("Night Drive");
  runToEnd(hub, "MCH_GO", destination("other.wav"));
  // A project title wins over the file name.
  EXPECT_EQ(scenes.back().meta.title, "Night Drive");
}

TEST_F(HubTest, JobsHandTheirWritersTheSettings) {
  project->setTracks(hubTracks(2));
  ExportHubModel hub(*project, exportHubJobs());
  std::vector<std::string> calls;
  ExportHubWriters writers;
  writers.savePackage = [&](EditProject& p, const QString& to) {
    // The address comparison shows that the package writer gets the open project itself and not a
    // copy.
    calls.push_back("package " + QFileInfo(to).fileName().toStdString() + (&p == project.get() ? " project" : ""));
    return true;
  };
  writers.delivery = [&](EditProject&, const QString&, const TLVDeliveryConfig& c, const TLVExportProgress&) {
    // Of these five values the test sets only the codec.
    calls.push_back("delivery " + c.codec + " " + testenv::fixedText(c.sliceSec, 1) + " " +
                    std::to_string(c.opusKbps) + " " + testenv::fixedText(c.edgeFadeSec, 3) + " " +
                    testenv::fixedText(c.bedDensity, 1));
    return true;
  };
  writers.iamf = [&](const TALVENNeutralScene&, const std::string&, std::string_view layout, const std::string& target,
                     const TALVENProgress&) {
    calls.push_back("iamf " + std::string(layout) + " " + target);
    return true;
  };
  writers.binaural = [&](const TALVENNeutralScene&, std::string_view via, const std::string&,
                         const TALVENBinauralHead& head, const TALVENProgress&) {
    calls.push_back("binaural " + std::string(via) + " " + head.profileId);
    return true;
  };
  writers.downfold = [&](const TALVENNeutralScene&, std::string_view layout, const std::string&,
                         const TALVENProgress&, const std::optional<TALVENPanSnapshot>& snapshot) {
    // Notes whether a pan snapshot came along, not what it holds.
    calls.push_back("downfold " + std::string(layout) + (snapshot ? " snapshot" : ""));
    return true;
  };
  writers.ambisonics = [&](const TALVENNeutralScene&, int order, const std::string&, const TALVENProgress&) {
    calls.push_back("ambisonics " + std::to_string(order));
    return true;
  };
  hub.setWriters(writers);
  TALVENExportSettings settings;
  settings.binVia = "5.1";
  settings.binProfile = "orchestral";
  settings.ambiOrder = 2;
  settings.mchLayout = "5.1.2";
  hub.setSettings(settings);
  // The delivery codec and the two IAMF choices are set on the hub itself, not through the
  // settings struct.
  hub.setTlvdCodec("pcm16");
  hub.setIamfLayout("5.1.4");
  hub.setIamfLoud("ebu");

  runToEnd(hub, "TLV", destination("p.tlv"));
  runToEnd(hub, "TLVD_GO", destination("p.tlvd"));
  runToEnd(hub, "IAMF_GO", destination("p.iamf"));
  runToEnd(hub, "BIN_GO", destination("p_bin.wav"));
  // Stereo mode sends the same command to the downfold writer with layout 2.0, so the second
  // BIN_GO shows up as a downfold and the chosen head profile plays no part.
  settings.binMode = "stereo";
  hub.setSettings(settings);
  runToEnd(hub, "BIN_GO", destination("p_stereo.wav"));
  runToEnd(hub, "AMBI_GO", destination("p_amb.wav"));
  runToEnd(hub, "MCH_GO", destination("p_mch.wav"));
  // One entry per command, in the order of the runs above. Each writer reported success, which is
  // why seven files are revealed.
  EXPECT_EQ(calls, (std::vector<std::string>{"package p.tlv project", "delivery pcm16 4.0 96 0.008 0.9",
                                             "iamf 5.1.4 ebu", "binaural 5.1 orchestral", "downfold 2.0 snapshot",
                                             "ambisonics 2", "downfold 5.1.2 snapshot"}));
  EXPECT_EQ(revealed.size(), 7);
}

// The program's writers on three objects of a project whose audio sox made.
TEST_F(HubTest, RealWritersJudgedByOtherTools) {
  for (const char* tool : {"sox", "unzip", "mediainfo", "xmllint", "ffprobe"}) ASSERT_TRUE(testenv::toolInstalled(tool));
  project->setTitle("Three");
  EditTracks tracks;
  const char* tones[] = {"sine 440", "sine 550", "sine 660"};
  for (int i = 0; i < 3; ++i) {
    EditTrack t = hubTrack("spatial_object", "obj" + std::to_string(i));
    t.duration = 2;
    // Places the three objects at x = -1, 0 and 1.
    t.x = static_cast<float>(i - 1);
    t.z = 1;
    // The track carries only a file name, and its audio is laid in the project's tracks folder
    // under that name.
    const std::string file = project->projectDir().toStdString() + "/tracks/" + t.filename;
    // sox does not create folders, so this has to come first. mkpath succeeds when the folder is
    // already there.
    QDir().mkpath(project->projectDir() + "/tracks");
    ASSERT_EQ(testenv::run("sox -n -r 48000 -c 1 -b 24 '" + file + "' synth 2 " + tones[i] + " vol 0.3"), 0);
    tracks.push_back(t);
  }
  project->setTracks(tracks);
  ExportHubModel hub(*project, exportHubJobs());
  LogCapture log;

  runToEnd(hub, "TLV", destination("three.tlv"));
  // unzip -t unpacks each entry in memory and compares its checksum, so a damaged package gives a
  // nonzero exit code.
  EXPECT_EQ(testenv::run("unzip -tq '" + dir + "/three.tlv'"), 0);
  runToEnd(hub, "TLVD_GO", destination("three.tlvd"));
  EXPECT_TRUE(openDelivery(dir + "/three.tlvd"));

  runToEnd(hub, "ADM_GO", destination("three_ADM.wav"));
  const std::string adm = dir + "/three_ADM.wav";
  EXPECT_NE(testenv::commandOutput("mediainfo '" + adm + "'").find("ADM"), std::string::npos);
  std::string out;
  // Walks the chunks from byte 12, just after RIFF, size and WAVE. Each step covers the 8 header
  // bytes, the body and a pad byte for an odd size, so a body of 5 bytes moves on by 14. The axml
  // body is saved for xmllint. The else branch of the loop runs only when no break happened, so a
  // file without that chunk exits with 1.
  EXPECT_EQ(testenv::runPython("import struct, sys\n"
                               "b = open('" + adm + "', 'rb').read()\n"
                               "i = 12\n"
                               "while i < len(b):\n"
                               "  cid, size = b[i:i+4], struct.unpack('<I', b[i+4:i+8])[0]\n"
                               "  if cid == b'axml': open('" + dir + "/axml.xml', 'wb').write(b[i+8:i+8+size]); break\n"
                               "  i += 8 + size + (size & 1)\n"
                               "else: sys.exit(1)\n",
                               &out),
            0)
      << out;
  // Without a schema xmllint checks only that the XML is well formed.
  EXPECT_EQ(testenv::run("xmllint --noout '" + dir + "/axml.xml'"), 0);

  TALVENExportSettings settings;
  settings.ambiOrder = 3;
  settings.mchLayout = "7.1.4";
  hub.setSettings(settings);
  runToEnd(hub, "BIN_GO", destination("three_binaural.wav"));
  runToEnd(hub, "AMBI_GO", destination("three_HOA3.wav"));
  runToEnd(hub, "MCH_GO", destination("three_7.1.4.wav"));
  settings.binMode = "stereo";
  hub.setSettings(settings);
  runToEnd(hub, "BIN_GO", destination("three_stereo.wav"));
  // Third order ambisonics has (3 + 1) squared = 16 channels, and 7.1.4 has 7 + 1 + 4 = 12. Both
  // binaural modes give two.
  const std::pair<const char*, const char*> channels[] = {
      {"three_binaural.wav", "2"}, {"three_stereo.wav", "2"}, {"three_HOA3.wav", "16"}, {"three_7.1.4.wav", "12"}};
  for (const auto& [name, count] : channels)
    EXPECT_EQ(ffprobe(dir + "/" + name, "channels"), std::string(count) + "\n") << name;
  EXPECT_FALSE(log.contains("Export fehlgeschlagen"));
  EXPECT_EQ(revealed.size(), 7);
}

// An export over a file the user chose to replace, cancelled while it writes:
// the older file stays byte for byte (cmp) and no temporary file is left.
TEST_F(HubTest, ACancelledExportKeepsTheFileItWasToReplace) {
  for (const char* tool : {"sox", "cmp"}) ASSERT_TRUE(testenv::toolInstalled(tool));
  EditTracks tracks;
  const char* sounds[] = {"pinknoise", "sine 330", "brownnoise"};
  for (int i = 0; i < 3; ++i) {
    EditTrack t = hubTrack("spatial_object", "long" + std::to_string(i));
    // A minute of audio keeps the render going long enough for a cancel to arrive while it is
    // still writing.
    t.duration = 60;
    t.x = static_cast<float>(i) - 1;
    t.z = 1;
    QDir().mkpath(project->projectDir() + "/tracks");
    ASSERT_EQ(testenv::run("sox -n -r 48000 -c 1 -b 24 '" + project->projectDir().toStdString() + "/tracks/" +
                           t.filename + "' synth 60 " + sounds[i] + " vol 0.2"),
              0);
    tracks.push_back(t);
  }
  project->setTracks(tracks);
  ExportHubModel hub(*project, exportHubJobs());
  const std::string file = dir + "/long_7.1.4.wav";
  // This first export runs to its end and makes the file that the second one is to replace. The
  // copy taken next is the reference for cmp.
  runToEnd(hub, "MCH_GO", QString::fromStdString(file));
  ASSERT_EQ(testenv::run("cp '" + file + "' '" + dir + "/before.wav'"), 0);

  // The job bar's cancel once the job has shown progress.
  QObject::connect(&hub, &ExportHubModel::progChanged, [](double prog) {
    if (prog > 0 && !jobCancelRequested.load()) requestJobCancel();
  });
  LogCapture log;
  runToEnd(hub, "MCH_GO", QString::fromStdString(file));
  EXPECT_TRUE(log.contains("The job was cancelled."));
  EXPECT_FALSE(log.contains("Export fehlgeschlagen"));
  EXPECT_EQ(testenv::run("cmp '" + dir + "/before.wav' '" + file + "'"), 0);
  // Hidden and system entries are listed too, so a leftover whose name starts with a dot would be
  // found. QDir sorts by name unless told otherwise, which fixes the order of the two expected
  // names.
  EXPECT_EQ(QDir(QString::fromStdString(dir)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            (QStringList{"before.wav", "long_7.1.4.wav"}));
}

// A mix that goes 6 dB past full scale in float, exported with the peak-safe
// pass: the written sine keeps its crests, so no run of three samples sits at
// its peak as a clipped and then lowered plateau would (NumPy counts them),
// and its true peak is the pass's ceiling, as ffmpeg's ebur128 filter reads it.
TEST_F(HubTest, ALoudMixIsMadeSafeBeforeItCouldClip) {
  for (const char* tool : {"sox", "ffmpeg"}) ASSERT_TRUE(testenv::toolInstalled(tool));
  EditTrack t = hubTrack("spatial_object", "loud");
  t.duration = 2;
  t.x = -1;
  t.z = 1;
  QDir().mkpath(project->projectDir() + "/tracks");
  std::vector<float> tone(96000);
  // An amplitude of 2.0 is 20 * log10(2), about 6 dB over full scale. The source has to be a float
  // WAV, as integer samples would already clip here.
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = 2.0f * float(std::sin(2 * M_PI * 440.0 * double(i) / 48000.0));
  testenv::writeFloatWav(project->projectDir().toStdString() + "/tracks/" + t.filename, {tone});
  project->setTracks({t});
  ExportHubModel hub(*project, exportHubJobs());
  TALVENExportSettings settings;
  settings.mchLayout = "2.0";
  // The test relies on the pass being on by default, so a changed default stops it here and not in
  // the numbers below.
  ASSERT_TRUE(settings.peakSafe);
  hub.setSettings(settings);
  runToEnd(hub, "MCH_GO", destination("loud_2.0.wav"));
  const std::string file = dir + "/loud_2.0.wav";
  const std::string raw = dir + "/loud.f32";
  // Turns the result into bare 32-bit floats without a header, left and right alternating, which
  // NumPy can read directly and split into two columns.
  ASSERT_EQ(testenv::run("sox '" + file + "' -t f32 '" + raw + "'"), 0);
  std::string out;
  // Counts the longest run of samples within two 24-bit steps of the overall peak. At 440 Hz and
  // 48 kHz the sine moves about 0.058 radians per sample, so a neighbour of the crest is already
  // lower by roughly 0.0017 of the amplitude, thousands of such steps. Only two samples placed
  // evenly around a crest can tie, while a clipped top would hold many in a row.
  ASSERT_EQ(testenv::runPython("import numpy as np\n"
                               "x = np.abs(np.fromfile('" + raw + "', dtype='<f4')).reshape(-1, 2)\n"
                               "longest = 0\n"
                               "for channel in x.T:\n"
                               "  run = 0\n"
                               "  for t in channel >= x.max() - 2 / 8388608:\n"
                               "    run = run + 1 if t else 0\n"
                               "    longest = max(longest, run)\n"
                               "print(longest, 20 * np.log10(x.max()))\n",
                               &out),
            0)
      << out;
  // The script prints the run length and the sample peak in dB with a space between them, so the
  // text is split there.
  EXPECT_LE(testenv::numberIn(out.substr(0, out.find(' '))), 2) << out;
  EXPECT_GT(testenv::numberIn(out.substr(out.find(' '))), -3.0) << out;  // lowered to the ceiling, not far below
  // Checked from both sides: the result must neither exceed the ceiling noticeably nor be turned
  // down further than needed.
  EXPECT_NEAR(ffmpegTruePeak(file), -1.0, 0.2);
}

}  // namespace export_hub_jobs_test
