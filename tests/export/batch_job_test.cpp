// One job of a batch export with writers that record what they are handed: the
// object reductions and their notes, the fixed values each format's writer
// gets, the progress of a reduced job, and the peak-safe pass judged by
// ffmpeg's meter. The streamable package is written for real from a package
// and judged by unzip, zipinfo and the package reader.
#include "analysis/peak_safe.h"
#include "core/folders.h"
#include "core/player_state.h"
#include "export/batch/batch_job.h"
#include "export/batch/batch_projects.h"
#include "export/export_fixtures.h"
#include "export/export_hub_fixture.h"
#include "support/file_text.h"
#include "tlvd/delivery_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace batch_job_test {

namespace {

using namespace export_test;

// The ids run o0, o1 and so on, and each element is an object, so `objects` is exactly the count
// that a format's object limit is compared with.
TALVENExportScene sceneWithObjects(int objects) {
  TALVENExportScene exported;
  for (int i = 0; i < objects; ++i) {
    TALVENNeutralElement element;
    element.kind = "object";
    element.id = "o" + std::to_string(i);
    exported.scene.elements.push_back(element);
  }
  // This entry is a marker: the recording writers look for "o0" in the snapshot they get, which
  // shows that the scene's own snapshot was passed on and not an empty one.
  exported.snapshot.bedMap["o0"] = "C";
  return exported;
}

// Looks a format up by key. A key missing from the table gives a made-up "mp3" format instead of
// an error, so a test can send an unknown format through the job. A mistyped key in a test
// therefore shows up as a failed job.
const TALVENBatchFormat& format(const QString& key) {
  for (const TALVENBatchFormat& f : TALVENBatchFormat::all())
    if (f.key == key) return f;
  static const TALVENBatchFormat unknown{QStringLiteral("mp3"), QStringLiteral("mp3"), {}, {}};
  return unknown;
}

// A float WAV of a 997 Hz sine on `channels` channels whose true peak is about peakDB.
void writeTone(const std::string& path, int channels, double peakDB) {
  // Decibels to linear: -6 dB gives about 0.501 and 0.5 dB about 1.059. The second is above full
  // scale, which a float WAV can hold without clipping.
  const auto amplitude = static_cast<float>(std::pow(10.0, peakDB / 20.0));
  // One second at 48 kHz. 997 shares no factor with 48000, so the samples fall on 48000 different
  // phases of the sine and the highest comes very close to the amplitude. Each channel is shifted
  // by its index in radians, so the channels differ.
  std::vector<std::vector<float>> planes(static_cast<size_t>(channels), std::vector<float>(48000));
  for (size_t c = 0; c < planes.size(); ++c)
    for (size_t i = 0; i < planes[c].size(); ++i)
      planes[c][i] = amplitude * static_cast<float>(std::sin(2 * M_PI * 997.0 * static_cast<double>(i) / 48000.0 +
                                                              static_cast<double>(c)));
  testenv::writeFloatWav(path, planes);
}

// Writers that record their calls and values, report 0, 0.5 and 1, and write a
// two-channel tone at `peakDB` to the destination unless told to fail.
struct Recorder {
  // One text per reduction or writer call, in call order; the tests compare the whole list, so an
  // extra or missing call fails them.
  std::vector<std::string> calls;
  // What the job reports to its caller, after it has scaled the steps of the reduction and the
  // writer, not the raw steps these send.
  std::vector<double> progress;
  bool writerFails = false;
  bool reductionFails = false;
  double peakDB = -6;

  std::string written;  // the bytes of the last file written

  // The common body of the writers. The call and its three progress steps are recorded before the
  // failure is decided, so a failing writer still appears in `calls`.
  bool write(const std::string& call, const std::string& destination, const TALVENProgress& report) {
    calls.push_back(call);
    for (const double x : {0.0, 0.5, 1.0}) report(x);
    // A failing writer leaves before it touches the destination, so the tests can expect no file
    // after a failed job.
    if (writerFails) return false;
    writeTone(destination, 2, peakDB);
    // Read back at once, before the job can run its peak-safe pass on the file, so a later
    // comparison shows whether that pass changed it.
    written = readFile(destination);
    return true;
  }

  // The lambdas hold `this`, so the recorder must outlive the writers it returns. Each puts into
  // its call text just the arguments that the tests check.
  ExportHubWriters writers() {
    ExportHubWriters w;
    w.reduce = [this](const TALVENNeutralScene& scene, int budget, const std::string& layout,
                      const std::string& folder, const TALVENProgress& report,
                      const std::optional<TALVENPanSnapshot>& snapshot) -> std::optional<TALVENNeutralScene> {
      // Checked during the call, because the folder is temporary and is expected to be gone once
      // the job has ended.
      const bool inFolder = QFileInfo(QString::fromStdString(folder)).isDir();
      const bool withSnapshot = snapshot && snapshot->bedMap.contains("o0");
      calls.push_back("reduce " + std::to_string(budget) + " " + layout + (inFolder ? " folder" : "") +
                      (withSnapshot ? " snapshot" : ""));
      for (const double x : {0.0, 0.5, 1.0}) report(x);
      if (reductionFails) return std::nullopt;
      TALVENNeutralScene reduced = scene;
      // Stands in for folding: it keeps the first `budget` elements and adds no bed. With 150
      // objects and a budget of 118, the writer that follows counts 118.
      reduced.elements.resize(static_cast<size_t>(budget));
      return reduced;
    };
    // The count comes from the scene that arrives here, so it tells whether the writer got the
    // reduced scene or the full one.
    w.adm = [this](const TALVENNeutralScene& scene, const std::string& out, bool profile, const TALVENProgress& p) {
      return write("adm " + std::to_string(scene.objects().size()) + (profile ? " profile" : ""), out, p);
    };
    w.iab = [this](const TALVENNeutralScene& scene, const std::string& out, int fps, const TALVENProgress& p) {
      return write("iab " + std::to_string(scene.objects().size()) + " " + std::to_string(fps), out, p);
    };
    w.iamf = [this](const TALVENNeutralScene&, const std::string& out, std::string_view layout,
                    const std::string& target, const TALVENProgress& p) {
      return write("iamf " + std::string(layout) + " " + target, out, p);
    };
    // The quotes keep an empty profile id visible in the record.
    w.binaural = [this](const TALVENNeutralScene&, std::string_view via, const std::string& out,
                        const TALVENBinauralHead& head, const TALVENProgress& p) {
      return write("binaural " + std::string(via) + " '" + head.profileId + "'", out, p);
    };
    w.downfold = [this](const TALVENNeutralScene&, std::string_view layout, const std::string& out,
                        const TALVENProgress& p, const std::optional<TALVENPanSnapshot>& snapshot) {
      return write("downfold " + std::string(layout) + (snapshot && snapshot->bedMap.contains("o0") ? " snapshot" : ""),
                   out, p);
    };
    w.ambisonics = [this](const TALVENNeutralScene&, int order, const std::string& out, const TALVENProgress& p) {
      return write("ambisonics " + std::to_string(order), out, p);
    };
    return w;
  }

  // Runs one job with no project folder, which these recording writers don't need. `calls` and
  // `progress` grow from run to run, so the tests take a new recorder for each job.
  TALVENBatchJobResult run(const TALVENExportScene& scene, const QString& key, const QString& out,
                           bool peakSafeOn = false) {
    return runBatchJob(scene, format(key), out, peakSafeOn, {}, [this](double x) { progress.push_back(x); },
                       writers());
  }
};

class BatchJob : public ::testing::Test {
 public:
  std::string dir;
  // The folder carries the name of the running test, so tests of this fixture don't share files.
  void SetUp() override { dir = freshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
  QString out(const std::string& name) const { return QString::fromStdString(dir + "/" + name); }
};

TEST(BatchFormats, TheTableAndItsEquality) {
  std::vector<std::string> rows;
  // Joined with blanks and then trimmed, so a format without a loudness target leaves no blank at
  // the end of its row.
  for (const TALVENBatchFormat& f : TALVENBatchFormat::all())
    rows.push_back((f.key + " " + f.ext + " " + f.layout + " " + f.loudness).trimmed().toStdString());
  // The order counts as well as the values; the lines below rely on the first entry being adm.
  EXPECT_EQ(rows, (std::vector<std::string>{"adm wav 7.1.4", "iamf iamf 7.1.4 youtube", "mch wav 7.1.4",
                                            "stereo wav 2.0", "bin wav 7.1.4", "ambi wav 7.1.4", "iab iab 7.1.4",
                                            "tlvd tlvd 7.1.4"}));
  const TALVENBatchFormat adm = TALVENBatchFormat::all()[0];
  QSet<TALVENBatchFormat> set{adm};
  // Changes one field at a time through a member pointer. Each change, such as "adm" to "admx",
  // must make the format unequal and unknown to the set, so no field may be left out of the
  // comparison.
  for (QString TALVENBatchFormat::*field :
       {&TALVENBatchFormat::key, &TALVENBatchFormat::ext, &TALVENBatchFormat::layout, &TALVENBatchFormat::loudness}) {
    TALVENBatchFormat other = adm;
    other.*field += QLatin1Char('x');
    EXPECT_NE(other, adm);
    EXPECT_FALSE(set.contains(other));
  }
  // A separate copy is found, so the set goes by the values and not by the object.
  EXPECT_TRUE(set.contains(TALVENBatchFormat(adm)));
}

// Objects past the limit are folded into a bed first; the note says so, or why nothing was written.
TEST_F(BatchJob, ReductionsAndTheirNotes) {
  struct Case {
    const char* key;
    int objects;
    bool reductionFails, writerFails;
    bool ok;
    const char* note;
    std::vector<std::string> calls;
  };
  // The cases stand on both sides of each limit: ADM writes 118 objects as they are and reduces
  // 119, IAB writes 128 and reduces 129. A failed reduction stops the job before the writer, while
  // a writer failing after a reduction gives both notes, joined by a dot. The 200 objects of the
  // channel mix go through unreduced.
  const Case cases[] = {
      {"adm", 118, false, false, true, "", {"adm 118 profile"}},
      {"adm", 119, false, false, true, "reduced 119 → 118", {"reduce 118 7.1.2 folder snapshot", "adm 118 profile"}},
      {"adm", 119, true, false, false, "reduction failed", {"reduce 118 7.1.2 folder snapshot"}},
      {"adm", 150, false, true, false, "reduced 150 → 118 · write failed",
       {"reduce 118 7.1.2 folder snapshot", "adm 118 profile"}},
      {"adm", 3, false, true, false, "write failed", {"adm 3 profile"}},
      // IAB keeps room for its new 7.1.4 bed: 128 − 12.
      {"iab", 128, false, false, true, "", {"iab 128 25"}},
      {"iab", 129, false, false, true, "reduced 129 → 116", {"reduce 116 7.1.4 folder snapshot", "iab 116 25"}},
      {"mch", 200, false, false, true, "", {"downfold 7.1.4 snapshot"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.objects) + " " + c.note);
    Recorder recorder;
    recorder.reductionFails = c.reductionFails;
    recorder.writerFails = c.writerFails;
    const QString file = out("job." + format(c.key).ext.toStdString());
    // Cases share a file name when their extensions match, so an earlier result has to go before
    // the existence check below can speak for this case.
    QFile::remove(file);
    const TALVENBatchJobResult result = recorder.run(sceneWithObjects(c.objects), c.key, file);
    EXPECT_EQ(result.ok, c.ok);
    EXPECT_EQ(result.note.toStdString(), c.note);
    EXPECT_EQ(recorder.calls, c.calls);
    EXPECT_EQ(QFileInfo::exists(file), c.ok);
  }
  // Looks once after all the cases, so it also covers the jobs whose reduction or writer failed.
  EXPECT_TRUE(QDir(talvenTempFolder()).entryList({QStringLiteral("talven_reduce_*")}, QDir::AllEntries).isEmpty());
}

TEST_F(BatchJob, EachFormatsWriterGetsTheFixedValues) {
  // Two objects stay below both limits, so the writer's call must be the only one recorded.
  const std::pair<const char*, const char*> expected[] = {
      {"iamf", "iamf 7.1.4 youtube"},   {"mch", "downfold 7.1.4 snapshot"}, {"stereo", "downfold 2.0 snapshot"},
      {"bin", "binaural 7.1.4 ''"},     {"ambi", "ambisonics 3"},           {"iab", "iab 2 25"},
  };
  for (const auto& [key, call] : expected) {
    Recorder recorder;
    const TALVENBatchJobResult result = recorder.run(sceneWithObjects(2), key, out(std::string("x_") + key));
    EXPECT_TRUE(result.ok) << key;
    EXPECT_EQ(recorder.calls, std::vector<std::string>{call});
  }
  Recorder recorder;
  // The lookup hands over its made-up format here; the job must refuse it before any writer is
  // called.
  const TALVENBatchJobResult unknown = recorder.run(sceneWithObjects(2), "mp3", out("x.mp3"));
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(unknown.note, QStringLiteral("unknown format"));
  EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(BatchJob, AReducedJobReportsTheReductionThenTheWriter) {
  // The size is asserted first because the loop indexes both lists. A failed assertion leaves only
  // this lambda, not the test.
  const auto expectSteps = [](const std::vector<double>& seen, const std::vector<double>& expected) {
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_NEAR(seen[i], expected[i], 1e-12) << i;
  };
  Recorder reduced;
  reduced.run(sceneWithObjects(150), "adm", out("a.wav"));
  // The reduction fills the first 0.3 and the writer the remaining 0.7: its half way is 0.3 + 0.7
  // × 0.5 = 0.65. The value 0.3 comes twice, as the end of one and the start of the other.
  expectSteps(reduced.progress, {0, 0.15, 0.3, 0.3, 0.65, 1.0});
  Recorder plain;
  plain.run(sceneWithObjects(3), "adm", out("b.wav"));
  expectSteps(plain.progress, {0, 0.5, 1.0});
}

// Peak-safe lowers the WAV results under −1 dBTP, except ADM files, whose
// levels belong to their metadata, and the formats that are no WAV files.
TEST_F(BatchJob, PeakSafeTrimsWavResultsButADM) {
  ASSERT_TRUE(testenv::toolInstalled("ffmpeg"));
  // The trim the pass takes for the tone, from the meter it uses, written with a point.
  writeTone(dir + "/probe.wav", 2, 0.5);
  // For a peak near 0.5 dB the trim is -1.0 - 0.5, so the note reads about "trimmed -1.5 dB".
  // Measuring the probe avoids fixing the meter's exact reading in the test.
  const std::string trim = "trimmed " + testenv::fixedText(-1.0 - fileTruePeak(dir + "/probe.wav"), 1) + " dB";
  // Makes sure by the second meter that the tone really is too loud; otherwise the checks below
  // would prove nothing.
  ASSERT_GT(ffmpegTruePeak(dir + "/probe.wav"), 0.4);
  for (const char* key : {"bin", "ambi", "mch", "stereo"}) {
    Recorder loud;
    loud.peakDB = 0.5;
    const QString file = out(std::string("loud_") + key + ".wav");
    const TALVENBatchJobResult result = loud.run(sceneWithObjects(2), key, file, true);
    EXPECT_TRUE(result.ok) << key;
    EXPECT_EQ(result.note.toStdString(), trim) << key;
    EXPECT_LE(ffmpegTruePeak(file.toStdString()), -1.0) << key;
  }
  struct Untouched {
    const char* key;
    double peakDB;
    const char* file;
  };
  // The stereo tone at -1.2 dB is already below the ceiling, so it needs no trim. The other three
  // are too loud on purpose and must be left alone because of their format.
  const Untouched untouched[] = {{"stereo", -1.2, "quiet.wav"}, {"adm", 0.5, "adm.wav"},
                                 {"iamf", 0.5, "x.iamf"},       {"iab", 0.5, "x.iab"}};
  for (const Untouched& u : untouched) {
    Recorder recorder;
    recorder.peakDB = u.peakDB;
    const QString file = out(u.file);
    const TALVENBatchJobResult result = recorder.run(sceneWithObjects(2), u.key, file, true);
    EXPECT_TRUE(result.ok) << u.file;
    EXPECT_TRUE(result.note.isEmpty()) << u.file;
    EXPECT_EQ(readFile(file.toStdString()), recorder.written) << u.file;  // byte for byte as the writer wrote it
  }
}

// The streamable package of a saved project: a stored archive the package
// reader opens, written with progress 0 → 0.5 → 1; without spatial.json the
// slice writer's failure is the note.
TEST_F(BatchJob, StreamablePackageFromTheUnpackedProject) {
  for (const char* tool : {"sox", "unzip", "zipinfo"}) ASSERT_TRUE(testenv::toolInstalled(tool));
  const std::string package = dir + "/Song.tlv";
  {
    // The edit project lives only in this block, so it is gone before the package is opened and
    // the batch project has to come from the saved file.
    EditProject edit{makeDetachedEditContext()};
    EditTracks tracks;
    for (int i = 0; i < 2; ++i) {
      EditTrack t = hubTrack("spatial_object", "t" + std::to_string(i));
      t.duration = 6;
      t.x = static_cast<float>(i);
      t.z = 1;
      QDir().mkpath(edit.projectDir() + "/tracks");
      // One second of silence, two of tone and three of silence add up to the track's duration of
      // 6 seconds. The folder is made first because sox does not create it.
      ASSERT_EQ(testenv::run("sox -n -r 48000 -c 1 -b 24 '" + edit.projectDir().toStdString() + "/tracks/" +
                             t.filename + "' synth 2 sine 440 vol 0.3 pad 1 3"),
                0);
      tracks.push_back(t);
    }
    edit.setTracks(tracks);
    ASSERT_TRUE(edit.savePackage(QString::fromStdString(package)));
  }
  // The edited project's tables and master level never reach a batch project.
  bedMap["intruder"] = "C";
  // These globals are changed only around the opening and put back before the first assertion on
  // the result, so a failure cannot carry them into other tests. Had the master level leaked in,
  // the object's gain checked below would not be 0 dB.
  mixerVolume = 0.5f;
  const std::optional<TALVENBatchProject> project =
      openBatchProject(QString::fromStdString(package), out("talven_batch_test"));
  bedMap.erase("intruder");
  mixerVolume = 1.0f;
  ASSERT_TRUE(project);
  EXPECT_EQ(project->scene.scene.meta.title, "Song");
  EXPECT_FALSE(project->scene.snapshot.bedMap.contains("intruder"));
  ASSERT_EQ(project->scene.scene.objects().size(), 2u);
  EXPECT_EQ(project->scene.scene.objects()[0].gainDB, 0.0f);

  const QString tlvd = out("Song_TLVD.tlvd");
  QFile old(tlvd);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  // The destination already holds something that is no archive, so the checks below pass only if
  // the job replaces it.
  old.write("an older file");
  old.close();
  std::vector<double> progress;
  // No writers are passed, so the job uses its default ones. It also gets the unpacked project's
  // folder, and peak-safe is on although the empty note shows that nothing is trimmed.
  const TALVENBatchJobResult result = runBatchJob(project->scene, format("tlvd"), tlvd, true, project->folder,
                                                  [&progress](double x) { progress.push_back(x); });
  EXPECT_TRUE(result.ok);
  EXPECT_TRUE(result.note.isEmpty()) << result.note.toStdString();
  const std::string path = tlvd.toStdString();
  EXPECT_EQ(testenv::run("unzip -tq '" + path + "'"), 0);
  const std::string listing = testenv::commandOutput("zipinfo '" + path + "'");
  int entries = 0;
  // zipinfo starts the line of a regular file with "-", so each "\n-" is one entry. The line is
  // cut out without its line break and must say "stor", the method without compression.
  for (size_t at = listing.find("\n-"); at != std::string::npos; at = listing.find("\n-", at + 1)) {
    ++entries;
    const std::string line = listing.substr(at + 1, listing.find('\n', at + 1) - at - 1);
    EXPECT_NE(line.find(" stor "), std::string::npos) << line;
  }
  EXPECT_GE(entries, 5);
  EXPECT_TRUE(openDelivery(path));
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front(), 0.0);
  EXPECT_EQ(progress.back(), 1.0);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  // An exact search is fine here, since 0.5 has an exact binary form.
  EXPECT_NE(std::find(progress.begin(), progress.end(), 0.5), progress.end());
  EXPECT_EQ(QDir(QString::fromStdString(dir)).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral(".part")),
            QStringList());

  // Without spatial.json nothing is split, and the slice writer's text is the note.
  ASSERT_TRUE(QFile::remove(project->folder + QStringLiteral("/spatial.json")));
  const TALVENBatchJobResult missing =
      runBatchJob(project->scene, format("tlvd"), out("Missing_TLVD.tlvd"), false, project->folder);
  EXPECT_FALSE(missing.ok);
  // Calls the slice writer directly on the same folder to get its message, so the test follows the
  // text if its wording changes.
  const std::string expected =
      writeDeliverySlices(project->folder.toStdString(), {}, kBatchDeliveryConfig).error;
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(missing.note.toStdString(), expected);
  EXPECT_FALSE(QFileInfo::exists(out("Missing_TLVD.tlvd")));
}

}  // namespace

}  // namespace batch_job_test
