// The batch export run over a folder: the packages it lists and their order,
// the rows, job numbers, progress, cancel and clean-up with jobs that only
// record (and packages that cannot be opened), and a run of the program's
// writers over two saved projects judged by ffprobe, with its report judged
// by jq.
#include "core/folders.h"
#include "core/jobs.h"
#include "export/batch/batch_report.h"
#include "export/batch/batch_run.h"
#include "export/export_hub_fixture.h"
#include "platform/dispatch.h"
#include "support/log_capture.h"
#include "support/zip_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace batch_run_test {

namespace {

using namespace export_test;

const TALVENBatchFormat& format(const QString& key) {
  for (const TALVENBatchFormat& f : TALVENBatchFormat::all())
    if (f.key == key) return f;
  throw std::runtime_error("no such format");
}

std::vector<TALVENBatchFormat> formats(std::initializer_list<const char*> keys) {
  std::vector<TALVENBatchFormat> picked;
  for (const char* key : keys) picked.push_back(format(QString::fromLatin1(key)));
  return picked;
}

void touch(const QString& path, const QByteArray& bytes = "x") {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A saved project of mono tracks made by sox, one per sound ("sine 440",
// "pinknoise") and `seconds` long, placed from x = -1 on; the last is a bed.
void saveSoxProject(const std::string& package, const std::vector<std::string>& sounds, int seconds) {
  EditProject edit{makeDetachedEditContext()};
  EditTracks tracks;
  for (size_t i = 0; i < sounds.size(); ++i) {
    EditTrack t = hubTrack(i + 1 == sounds.size() ? "bed" : "spatial_object", "s" + std::to_string(i));
    t.duration = seconds;
    t.x = static_cast<float>(i) - 1;
    t.z = 1;
    QDir().mkpath(edit.projectDir() + "/tracks");
    ASSERT_EQ(testenv::run("sox -n -r 48000 -c 1 -b 24 '" + edit.projectDir().toStdString() + "/tracks/" +
                           t.filename + "' synth " + std::to_string(seconds) + " " + sounds[i] + " vol 0.2"),
              0);
    tracks.push_back(t);
  }
  edit.setTracks(tracks);
  ASSERT_TRUE(edit.savePackage(QString::fromStdString(package)));
}

QStringList batchFolders() {
  return QDir(talvenTempFolder()).entryList({QStringLiteral("talven_batch_*")}, QDir::AllEntries | QDir::Hidden);
}

// A run whose projects open without a package and whose jobs record their
// calls; each job writes its file unless the step says otherwise.
class BatchRun : public ::testing::Test {
 public:
  std::string dir;
  QString output;
  QStringList opened, tempFolders, outURLs;
  std::vector<std::string> starts;
  std::vector<double> progress;
  std::optional<std::vector<TALVENBatchResult>> rows;
  // Job number → what the job does instead of succeeding.
  std::function<TALVENBatchJobResult(int job, const QString& outURL)> step;
  int jobs = 0;

  void SetUp() override {
    dir = freshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    output = QString::fromStdString(dir + "/out/nested");
    jobCancelRequested = false;
  }
  void TearDown() override { EXPECT_FALSE(jobCancelRequested.load()); }

  TALVENBatchCallbacks callbacks(bool realOpen = false) {
    TALVENBatchCallbacks c;
    if (!realOpen)
      c.openProject = [this](const QString& package, const QString& temp) -> std::optional<TALVENBatchProject> {
        opened << QFileInfo(package).fileName();
        tempFolders << temp;
        QDir().mkpath(temp);
        return TALVENBatchProject{{}, temp, {}};
      };
    c.onProgress = [this](double x) { progress.push_back(x); };
    c.onJobStart = [this](int n, int total, const QString& name, const QString& key) {
      starts.push_back(std::to_string(n) + "/" + std::to_string(total) + " " + name.toStdString() + " " +
                       key.toStdString());
    };
    c.onDone = [this](std::vector<TALVENBatchResult> done) {
      EXPECT_TRUE(isMainThread());
      rows = std::move(done);
    };
    c.runJob = [this](const TALVENBatchProject&, const TALVENBatchFormat&, const QString& outURL, bool,
                      const TALVENProgress& report) {
      ++jobs;
      outURLs << outURL;
      touch(outURL, "partial");
      report(0.5);
      if (step) return step(jobs, outURL);
      return TALVENBatchJobResult{true, {}};
    };
    return c;
  }

  QStringList packages(const QStringList& names) const {
    QStringList paths;
    for (const QString& name : names) paths << QString::fromStdString(dir) + QLatin1Char('/') + name;
    return paths;
  }

  // Runs on a worker thread, as the window does, until onDone arrives here.
  void run(const QStringList& projects, const std::vector<TALVENBatchFormat>& picked,
           const TALVENBatchCallbacks& c) {
    std::thread worker([&] { runBatchExport(projects, picked, output, false, c); });
    worker.join();
    ASSERT_TRUE(testenv::processEventsUntil([this] { return rows.has_value(); }));
  }

  std::vector<std::string> rowTexts() const {
    std::vector<std::string> texts;
    for (const TALVENBatchResult& r : *rows)
      texts.push_back((r.project + " " + r.format + (r.ok ? " ok " : " failed ") + r.note).trimmed().toStdString() +
                      (r.seconds == 0 ? " 0s" : ""));
    return texts;
  }
};

TEST(BatchProjects, ListsTheFolderInTheFileManagersOrder) {
  const QString dir = QString::fromStdString(freshFolder("batch_listing"));
  for (const char* name : {"song 10.tlv", "b.tlv", "notes.txt", "A.TLV", "song 2.tlv", ".hidden.tlv"})
    touch(dir + QLatin1Char('/') + QString::fromUtf8(name));
  QDir().mkpath(dir + QStringLiteral("/sub"));
  touch(dir + QStringLiteral("/sub/c.tlv"));
  QStringList names;
  for (const QString& path : listBatchProjects(dir)) names << QFileInfo(path).fileName();
  EXPECT_TRUE(names.removeOne(QStringLiteral(".hidden.tlv")));
  EXPECT_EQ(names, (QStringList{"A.TLV", "b.tlv", "song 2.tlv", "song 10.tlv"}));
  EXPECT_TRUE(listBatchProjects(dir + QStringLiteral("/missing")).isEmpty());

  QStringList paths{"/x/take 11.wav", "/y/Take 9.wav", "/a/take 010.wav", "/b/take 10b.wav"};
  sortURLsByName(paths);
  EXPECT_EQ(paths, (QStringList{"/y/Take 9.wav", "/a/take 010.wav", "/b/take 10b.wav", "/x/take 11.wav"}));
}

TEST_F(BatchRun, TwoProjectsThreeFormatsGiveSixRowsInOrder) {
  LogCapture log;
  step = [](int job, const QString&) {
    return job == 5 ? TALVENBatchJobResult{false, QStringLiteral("write failed")} : TALVENBatchJobResult{true, {}};
  };
  run(packages({"Mix 2.tlv", "B.tlv"}), formats({"adm", "stereo", "iab"}), callbacks());
  EXPECT_EQ(starts, (std::vector<std::string>{"1/6 Mix 2 adm", "2/6 Mix 2 stereo", "3/6 Mix 2 iab", "4/6 B adm",
                                              "5/6 B stereo", "6/6 B iab"}));
  ASSERT_EQ(rows->size(), 6u);
  EXPECT_EQ(rowTexts()[0], "Mix 2 adm ok");
  EXPECT_EQ(rowTexts()[4], "B stereo failed write failed");
  EXPECT_EQ(outURLs[2], output + QStringLiteral("/Mix 2_IAB.iab"));
  EXPECT_EQ(outURLs[1], output + QStringLiteral("/Mix 2_STEREO.wav"));
  EXPECT_TRUE(QFileInfo::exists(outURLs[4]));  // a failure without cancel keeps its file for the user
  // Each job reports its half way and its end.
  std::vector<double> expected;
  for (int n = 1; n <= 6; ++n) expected.insert(expected.end(), {(n - 0.5) / 6, n / 6.0});
  ASSERT_EQ(progress.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(progress[i], expected[i], 1e-12);
  EXPECT_TRUE(log.contains("Batch 1/6: Mix 2 → adm ok"));
  EXPECT_TRUE(log.contains("Batch 5/6: B → stereo FEHLER (write failed)"));
  std::set<QUuid> ids;
  for (const TALVENBatchResult& r : *rows) ids.insert(r.id);
  EXPECT_EQ(ids.size(), 6u);
  EXPECT_EQ(opened, (QStringList{"Mix 2.tlv", "B.tlv"}));
  for (const QString& temp : tempFolders) {
    EXPECT_TRUE(temp.startsWith(talvenTempFolder() + QStringLiteral("talven_batch_")));
    EXPECT_EQ(QFileInfo(temp).fileName().size(), 21);  // the prefix and 8 characters
    EXPECT_FALSE(QFileInfo::exists(temp));
  }
  EXPECT_NE(tempFolders[0], tempFolders[1]);
}

// Packages that cannot be opened: garbage, and an archive whose entry climbs
// out of its folder. Each format gets a row, progress moves on, and nothing is
// written outside the temporary folder.
TEST_F(BatchRun, UnopenablePackagesGiveRowsAndWriteNothing) {
  const QStringList names{"broken.tlv", "climbing.tlv"};
  touch(QString::fromStdString(dir) + QStringLiteral("/broken.tlv"), "not a package");
  makeZip(QString::fromStdString(dir) + QStringLiteral("/climbing.tlv"),
          {{"manifest.json", "{}"}, {"spatial.json", "{\"tracks\":[]}"}, {"../x", "escaped"}});
  const QStringList before = QDir(talvenTempFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  run(packages(names), formats({"adm", "mch", "tlvd"}), callbacks(true));
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{
                            "broken adm failed could not open project 0s", "broken mch failed could not open project 0s",
                            "broken tlvd failed could not open project 0s",
                            "climbing adm failed could not open project 0s",
                            "climbing mch failed could not open project 0s",
                            "climbing tlvd failed could not open project 0s"}));
  EXPECT_EQ(progress, (std::vector<double>{1 / 6.0, 2 / 6.0, 3 / 6.0, 4 / 6.0, 5 / 6.0, 1.0}));
  EXPECT_TRUE(starts.empty());
  EXPECT_EQ(jobs, 0);
  EXPECT_FALSE(QFileInfo::exists(talvenTempFolder() + QStringLiteral("x")));
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir) + QStringLiteral("/x")));
  EXPECT_EQ(QDir(talvenTempFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
  EXPECT_TRUE(batchFolders().isEmpty());
}

// Cancel while job 2 runs: its partial file goes and its row reads
// "cancelled"; no further project is opened and every later job gets a
// "cancelled" row with 0 s.
TEST_F(BatchRun, CancelDuringTheSecondJob) {
  step = [](int job, const QString&) {
    if (job == 2) {
      jobCancelRequested = true;  // the job bar's cancel while the writer runs
      return TALVENBatchJobResult{false, QStringLiteral("write failed")};
    }
    return TALVENBatchJobResult{true, {}};
  };
  run(packages({"One.tlv", "Two.tlv"}), formats({"iamf", "bin", "ambi"}), callbacks());
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{"One iamf ok", "One bin failed cancelled", "One ambi failed cancelled 0s",
                                                  "Two iamf failed cancelled 0s", "Two bin failed cancelled 0s",
                                                  "Two ambi failed cancelled 0s"}));
  EXPECT_EQ(jobs, 2);
  EXPECT_EQ(opened, QStringList{"One.tlv"});
  EXPECT_TRUE(QFileInfo::exists(outURLs[0]));
  EXPECT_FALSE(QFileInfo::exists(outURLs[1]));
  EXPECT_TRUE(batchFolders().isEmpty());
}

TEST_F(BatchRun, NoFormatsStillOpensEachProject) {
  run(packages({"A.tlv", "B.tlv"}), {}, callbacks());
  EXPECT_TRUE(rows->empty());
  EXPECT_EQ(opened, (QStringList{"A.tlv", "B.tlv"}));
  EXPECT_TRUE(progress.empty());
  EXPECT_TRUE(batchFolders().isEmpty());
}

// Two saved projects through the program's writers; ffprobe counts the channels.
TEST_F(BatchRun, RealWritersOverTwoPackages) {
  for (const char* tool : {"sox", "ffprobe", "jq"}) ASSERT_TRUE(testenv::toolInstalled(tool));
  ASSERT_NO_FATAL_FAILURE(saveSoxProject(dir + "/Piece 1.tlv", {"sine 440", "sine 440"}, 1));
  ASSERT_NO_FATAL_FAILURE(saveSoxProject(dir + "/Piece 2.tlv", {"sine 660", "sine 660"}, 1));
  const QStringList projects = listBatchProjects(QString::fromStdString(dir));
  ASSERT_EQ(projects.size(), 2);
  TALVENBatchCallbacks c = callbacks(true);
  c.runJob = nullptr;
  LogCapture log;
  run(projects, formats({"mch", "stereo", "bin", "ambi"}), c);
  ASSERT_EQ(rows->size(), 8u);
  for (const TALVENBatchResult& r : *rows) EXPECT_TRUE(r.ok) << r.project.toStdString() << " " << r.format.toStdString();
  const std::pair<const char*, const char*> channels[] = {
      {"MCH.wav", "12"}, {"STEREO.wav", "2"}, {"BIN.wav", "2"}, {"AMBI.wav", "16"}};
  for (const char* piece : {"Piece 1", "Piece 2"})
    for (const auto& [suffix, count] : channels)
      EXPECT_EQ(ffprobe(output.toStdString() + "/" + piece + "_" + suffix, "channels"), std::string(count) + "\n")
          << piece << suffix;
  EXPECT_TRUE(batchFolders().isEmpty());

  const QString report = output + QStringLiteral("/talven_batch.json");
  ASSERT_TRUE(writeBatchReport(*rows, report));
  const std::string path = report.toStdString();
  EXPECT_EQ(testenv::commandOutput("jq -S . '" + path + "' | diff - '" + path + "'"), "");
  EXPECT_EQ(testenv::commandOutput("jq -r '[.total, .ok, .failed, .tool, .results[0].project] | @tsv' '" + path + "'"),
            "8\t8\t0\ttalven Studio\tPiece 1\n");
  EXPECT_TRUE(log.contains("Batch-Report → talven_batch.json"));
}

// The user's folder after a finished run, then a second run into it cancelled
// while its second job writes: every file of the first run is still there and
// byte for byte the same (cmp), the cancelled job's name included, and nothing
// else (no temporary file) lies beside them.
TEST_F(BatchRun, ACancelledRunKeepsTheFilesOfAnEarlierRun) {
  for (const char* tool : {"sox", "cmp"}) ASSERT_TRUE(testenv::toolInstalled(tool));
  ASSERT_NO_FATAL_FAILURE(saveSoxProject(dir + "/Big.tlv", {"pinknoise", "sine 220", "brownnoise"}, 20));
  const QStringList projects{QString::fromStdString(dir + "/Big.tlv")};
  const std::vector<TALVENBatchFormat> picked = formats({"mch", "stereo", "ambi"});
  TALVENBatchCallbacks c = callbacks(true);
  c.runJob = nullptr;
  run(projects, picked, c);
  for (const TALVENBatchResult& r : *rows) ASSERT_TRUE(r.ok) << r.format.toStdString();
  const QStringList names = QDir(output).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  ASSERT_EQ(names, (QStringList{"Big_AMBI.wav", "Big_MCH.wav", "Big_STEREO.wav"}));
  const QString kept = QString::fromStdString(dir + "/first");
  QDir().mkpath(kept);
  for (const QString& name : names) ASSERT_TRUE(QFile::copy(output + "/" + name, kept + "/" + name));

  // The job bar's cancel at the second job's first progress report.
  rows.reset();
  std::atomic<int> current = 0;
  c.onJobStart = [&current](int n, int, const QString&, const QString&) { current = n; };
  c.onProgress = [&current](double) {
    if (current == 2 && !jobCancelRequested.load()) jobCancelRequested = true;
  };
  LogCapture log;
  run(projects, picked, c);
  EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Big mch ok", "Big stereo failed cancelled",
                                                  "Big ambi failed cancelled 0s"}));
  EXPECT_TRUE(log.contains("job_aborted"));
  EXPECT_EQ(QDir(output).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), names);
  for (const QString& name : names)
    EXPECT_EQ(testenv::run("cmp '" + (kept + "/" + name).toStdString() + "' '" + (output + "/" + name).toStdString() +
                           "'"),
              0)
        << name.toStdString();
  EXPECT_TRUE(batchFolders().isEmpty());
}

}  // namespace

}  // namespace batch_run_test
