#include "core/localized_text.h"
#include "core/prefs.h"
#include "project/edit_project.h"
#include "recording_context.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTest>
#include <QThreadPool>
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace audio_import_test {
namespace {

std::string folder() { return testenv::scratchFolder("import"); }

// Makes a fixture with sox: `format` describes the file, `effects` its content.
std::string soxFile(const std::string& name, const std::string& format, const std::string& effects) {
  const std::string path = folder() + "/" + name;
  testenv::commandOutput("sox -n " + format + " '" + path + "' " + effects);
  return path;
}
std::string ffmpegFile(const std::string& name, const std::string& arguments) {
  const std::string path = folder() + "/" + name;
  testenv::commandOutput("ffmpeg -loglevel error -y -f lavfi " + arguments + " '" + path + "'");
  return path;
}
int64_t soxiFrames(const std::string& path) { return std::stoll(testenv::commandOutput("soxi -s '" + path + "'")); }

// The looked-up text of a key, told apart from the key itself.
struct LanguageStandIn {
  // Each text shows its first two arguments, so a test sees what a message names.
  LanguageStandIn() {
    languageLookup.fill([](const QString& key) { return QStringLiteral("text of ") + key + QStringLiteral(" [%1|%2]"); });
  }
  ~LanguageStandIn() { languageLookup.clear(); }
};

// A project in a folder of its own whose engine counts as prepared, with the
// calls it makes recorded.
struct Importing {
  ContextRecorder rec;
  int transportResets = 0;
  int replaces = 0;
  EditProjectContext context;
  std::unique_ptr<EditProject> project;

  explicit Importing(const TALVENPrefs* prefs = nullptr) {
    rec.prepared = true;
    context = rec.context();
    context.attached = false;  // a folder of its own, removed with the project
    context.prefs = prefs;
    context.callbacks.transportReset.fill([this] { ++transportResets; });
    context.callbacks.beforeProjectReplace.fill([this] { ++replaces; });
    project = std::make_unique<EditProject>(context);
  }
  std::string tracksFolder() const { return project->projectDir().toStdString() + "/tracks"; }
  QStringList tracksEntries() const {
    return QDir(QString::fromStdString(tracksFolder()))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  }
  void import(const std::string& path) { project->importAudioFile(QString::fromStdString(path)); }
  // Runs importRows and waits for its completion.
  bool importRows(std::vector<TLVADMClass> rows) {
    std::optional<bool> result;
    project->importRows(std::move(rows), [&](bool ok) { result = ok; });
    EXPECT_FALSE(result) << "the completion runs later, not inside importRows";
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
    return result.value_or(false);
  }
};

// The chunk ids of a WAVE file as sndfile-info lists them: the unindented
// "id : size" lines between "WAVE" and "End".
std::string chunkIds(const std::string& path) {
  std::istringstream lines(testenv::commandOutput("sndfile-info '" + path + "'"));
  std::string line;
  while (std::getline(lines, line) && line != "WAVE") {
  }
  std::string ids;
  while (std::getline(lines, line) && line != "End")
    if (line.size() > 7 && line[0] != ' ' && line.compare(4, 3, " : ") == 0)
      ids += (ids.empty() ? "" : " ") + line.substr(0, 4);
  return ids;
}

}  // namespace

// Each refused file sets the looked-up text of its key and leaves the tracks,
// the selection, the dirty flag and the tracks folder as they were.
TEST(AudioImport, AFailureChangesNothingButTheError) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  ASSERT_TRUE(testenv::toolInstalled("ffmpeg"));
  LanguageStandIn language;
  Importing im;
  std::ofstream(im.tracksFolder() + "/Kick.wav") << "kept";
  const std::string notAudio = folder() + "/notes.wav";
  std::ofstream(notAudio) << "no audio here";
  // Six seconds announced, 3 kB of them present.
  const std::string whole = soxFile("whole.wav", "-r 48000 -c 1 -b 16", "synth 6 sine 440");
  const std::string cut = folder() + "/cut.wav";
  std::filesystem::copy_file(whole, cut, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::resize_file(cut, 44 + 3000);

  struct Case {
    const char* what;
    std::string path;
    const char* reason;
    QString first, second;  // what the reason names
  };
  for (const Case& c : {
           Case{"44.1 kHz", soxFile("cd.wav", "-r 44100 -c 1", "synth 0.2 sine 440"), "import_reason_rate",
                QLocale().toString(44100), QLocale().toString(48000)},
           Case{"cut short", cut, "import_reason_cut_short", QLocale().toString(6.0, 'g', 4),
                QLocale().toString(3000.0 / 96000.0, 'g', 3)},
           Case{"mp3", ffmpegFile("song.mp3", "-i sine=sample_rate=48000:duration=0.2 -c:a libmp3lame"),
                "import_reason_format", {}, {}},
           Case{"aif", soxFile("loop.aif", "-r 48000 -c 1", "synth 0.2 sine 440"), "import_reason_format", {}, {}},
           Case{"no audio", notAudio, "import_reason_not_audio", {}, {}},
           Case{"no file", folder() + "/missing.wav", "import_reason_missing", {}, {}},
           Case{"a dot-file has no extension", soxFile(".wav", "-r 48000 -c 1 -t wav", "synth 0.2 sine 440"),
                "import_reason_format", {}, {}},
       }) {
    SCOPED_TRACE(c.what);
    im.import(c.path);
    const QString reason = QStringLiteral("text of %1 [%2|%3]").arg(QString::fromLatin1(c.reason), c.first, c.second);
    EXPECT_EQ(im.project->lastError(), QStringLiteral("text of import_refused [%1|%2]")
                                           .arg(QFileInfo(QString::fromStdString(c.path)).fileName(), reason));
    EXPECT_TRUE(im.project->tracks().empty());
    EXPECT_FALSE(im.project->selectedID());
    EXPECT_FALSE(im.project->dirty());
    EXPECT_EQ(im.tracksEntries(), QStringList{QStringLiteral("Kick.wav")});
  }
  im.rec.clock->advance(1);
  EXPECT_TRUE(im.rec.selections.empty());
  EXPECT_TRUE(im.rec.movements.empty());
  EXPECT_EQ(im.transportResets, 0);
}

// Kick.WAV twice into a folder that holds Kick.wav, a stereo file, then Kick.WAV
// again: free names with the lower-cased extension, golden-angle places that
// only mono objects advance, and after each import the new track selected,
// numbered, the project dirty, one live push and one transport reset.
TEST(AudioImport, EachImportIsNamedPlacedAndSelected) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  ASSERT_TRUE(testenv::toolInstalled("soxi"));
  Importing im;
  std::ofstream(im.tracksFolder() + "/Kick.wav") << "kept";
  const std::string kick = soxFile("Kick.WAV", "-r 48000 -c 1 -b 16 -t wav", "synth 1 sine 60");
  const std::string pad = soxFile("Pad.wav", "-r 48000 -c 2 -b 24", "synth 1.5 pinknoise");

  struct Case {
    std::string source;
    const char* filename;
    const char* name;
    const char* type;
    int64_t number;
    float x, z;
    float spread;
    int64_t channels;
  };
  const std::vector<Case> cases = {
      {kick, "Kick_2.wav", "Kick", "spatial_object", 1, 2.0f, 0.0f, 0, 1},
      {kick, "Kick_3.wav", "Kick", "spatial_object", 2, -1.4747373f, 1.3509811f, 0, 1},
      {pad, "Pad.wav", "Pad", "stage", 0, 0.17485015f, -1.9923422f, 0.7f, 2},
      {kick, "Kick_4.wav", "Kick", "spatial_object", 3, 0.17485015f, -1.9923422f, 0, 1},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.filename);
    im.import(c.source);
    ASSERT_EQ(im.project->tracks().size(), i + 1);
    const EditTrack& t = im.project->tracks().back();
    EXPECT_EQ(t.filename, c.filename);
    EXPECT_EQ(t.name, c.name);
    EXPECT_EQ(t.originalName, c.name);
    EXPECT_EQ(t.type, c.type);
    EXPECT_EQ(t.number, c.number);
    EXPECT_NEAR(t.x, c.x, 1e-6);
    EXPECT_EQ(t.y, 0.5f);
    EXPECT_NEAR(t.z, c.z, 1e-6);
    EXPECT_EQ(t.spread, c.spread);
    EXPECT_EQ(t.sourceChannels, c.channels);
    EXPECT_EQ(t.volume, 0.8f);
    EXPECT_EQ(t.duration, static_cast<double>(soxiFrames(c.source)) / 48000);
    EXPECT_EQ(t.peaks.size(), static_cast<size_t>(std::ceil(t.duration * 50)));
    EXPECT_EQ(t.motionBy, "pattern");
    EXPECT_FALSE(t.patternOn);
    EXPECT_EQ(im.project->selectedID(), t.id);
    EXPECT_EQ(im.rec.selections.back(), t.id);
    EXPECT_TRUE(im.project->dirty());
    EXPECT_EQ(im.transportResets, static_cast<int>(i + 1));
    im.rec.clock->advance(0.2);
    EXPECT_EQ(im.rec.movements.size(), i + 1);
  }
  EXPECT_FALSE(im.project->lastError());
  EXPECT_TRUE(*im.context.player.projectWorkStarted);
  EXPECT_EQ(im.tracksEntries(), (QStringList{"Kick.wav", "Kick_2.wav", "Kick_3.wav", "Kick_4.wav", "Pad.wav"}));
  std::ifstream kept(im.tracksFolder() + "/Kick.wav");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
  EXPECT_EQ(soxiFrames(im.tracksFolder() + "/Kick_4.wav"), soxiFrames(kick));
}

// With "strip_import_meta" on the copy keeps only its fmt and data chunks;
// with it off, every chunk of the source.
TEST(AudioImport, StrippingKeepsOnlyFormatAndData) {
  ASSERT_TRUE(testenv::toolInstalled("ffmpeg"));
  ASSERT_TRUE(testenv::toolInstalled("sndfile-info"));
  const std::string source =
      ffmpegFile("tagged.wav", "-i sine=sample_rate=48000:duration=0.5 -write_bext 1 -metadata title=Tagged");
  ASSERT_EQ(chunkIds(source), "fmt  bext LIST data");
  for (const bool strip : {true, false}) {
    SCOPED_TRACE(strip ? "stripped" : "kept");
    TALVENPrefs prefs;
    prefs.setStripImportMeta(strip);
    Importing im(&prefs);
    im.import(source);
    ASSERT_EQ(im.project->tracks().size(), 1u);
    const std::string copy = im.tracksFolder() + "/tagged.wav";
    EXPECT_EQ(chunkIds(copy), strip ? "fmt  data" : "fmt  bext LIST data");
    EXPECT_EQ(soxiFrames(copy), soxiFrames(source));
  }
}

// AAC in an MP4 file and as a raw ADTS stream: the track lasts what ffprobe
// says, within one AAC frame of 1,024 samples.
TEST(AudioImport, AacLastsWhatFfprobeSays) {
  ASSERT_TRUE(testenv::toolInstalled("ffmpeg"));
  ASSERT_TRUE(testenv::toolInstalled("ffprobe"));
  for (const char* name : {"tone.m4a", "tone.aac"}) {
    SCOPED_TRACE(name);
    const std::string path = ffmpegFile(name, "-i sine=sample_rate=48000:duration=1.5 -c:a aac");
    const double probed = std::stod(testenv::commandOutput(
        "ffprobe -v error -show_entries format=duration -of default=noprint_wrappers=1:nokey=1 '" + path + "'"));
    Importing im;
    im.import(path);
    ASSERT_EQ(im.project->tracks().size(), 1u);
    const EditTrack& t = im.project->tracks().front();
    EXPECT_EQ(t.filename, name);
    EXPECT_NEAR(t.duration, probed, 1024.0 / 48000);
    EXPECT_FALSE(t.peaks.empty());
  }
}

// Row trajectories: a straight one thins to its ends, a key 0.016 m off the line
// survives and one 0.014 m off does not; fewer than two keys leave a pattern
// track ("circle", off) at the row's place. Every lane point has an id of its
// own. A first row whose file cannot be opened gives every track duration 0.
TEST(AudioImport, RowTrajectoriesBecomeThinnedLanes) {
  const auto key = [](double t, float x, float y, float z) { return TALVENNeutralKey{t, x, y, z, -3}; };
  struct Case {
    const char* what;
    std::vector<TALVENNeutralKey> trajectory;
    std::vector<double> keptTimes;  // empty: a pattern track
  };
  const std::vector<Case> cases = {
      {"no keys", {}, {}},
      {"one key", {key(0, 1, 1, 1)}, {}},
      {"straight", {key(0, 0, 0, 0), key(1, 1, 0, 0), key(2, 2, 0, 0)}, {0, 2}},
      {"0.016 m off", {key(0, 0, 0, 0), key(1, 1, 0.016f, 0), key(2, 2, 0, 0)}, {0, 1, 2}},
      {"0.014 m off", {key(0, 0, 0, 0), key(1, 1, 0, 0.014f), key(2, 2, 0, 0)}, {0, 2}},
      {"two keys", {key(0, 0, 0, 0), key(4, -1, 0.5f, 1)}, {0, 4}},
  };
  std::vector<TLVADMClass> rows;
  for (const Case& c : cases)
    rows.push_back({.name = c.what, .url = folder() + "/absent/" + c.what + ".wav", .x = 0.25f, .y = 0.5f,
                    .z = -0.75f, .trajectory = c.trajectory, .peaks = {0.5f, 0.25f}});

  const EditTracks tracks = EditProject::importRowsWorker(rows);
  ASSERT_EQ(tracks.size(), cases.size());
  std::set<std::string> ids;
  size_t points = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const EditTrack& t = tracks[i];
    SCOPED_TRACE(c.what);
    EXPECT_EQ(t.filename, std::string(c.what) + ".wav");
    EXPECT_EQ(t.type, "spatial_object");
    EXPECT_EQ(t.duration, 0);
    EXPECT_EQ(t.volume, 1.0f);
    EXPECT_EQ(t.sourceChannels, 1);
    EXPECT_EQ(t.peaks, (std::vector<float>{0.5f, 0.25f}));
    EXPECT_EQ(t.patternID, "circle");
    EXPECT_EQ((std::array{t.x, t.y, t.z}), (std::array{0.25f, 0.5f, -0.75f}));
    EXPECT_EQ(t.motionBy, c.keptTimes.empty() ? "pattern" : "automation");
    EXPECT_EQ(t.patternOn, !c.keptTimes.empty());
    std::vector<double> times;
    for (const Breakpoint& p : t.laneX) times.push_back(p.time);
    EXPECT_EQ(times, c.keptTimes);
    ASSERT_EQ(t.laneY.size(), times.size());
    ASSERT_EQ(t.laneZ.size(), times.size());
    for (size_t k = 0; k < times.size(); ++k) {
      const auto source = std::ranges::find(c.trajectory, times[k], &TALVENNeutralKey::time);
      EXPECT_EQ(t.laneX[k].value, source->x);
      EXPECT_EQ(t.laneY[k].value, source->y);
      EXPECT_EQ(t.laneZ[k].value, source->z);
      EXPECT_EQ(t.laneY[k].time, times[k]);
      EXPECT_EQ(t.laneZ[k].time, times[k]);
    }
    for (const Lane* lane : {&t.laneX, &t.laneY, &t.laneZ})
      for (const Breakpoint& p : *lane) {
        ids.insert(p.id);
        ++points;
      }
  }
  EXPECT_EQ(ids.size(), points);
}

// The rows replace every track in one step on the main thread: numbered, bed
// labels from the names into the bed map, dirty, pushed and logged, the
// selection untouched, each track as long as the first row's file.
TEST(AudioImport, RowsReplaceTheTracks) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  LogCapture log(TALVENLogLevel::info);
  Importing im;
  im.import(soxFile("old.wav", "-r 48000 -c 1", "synth 0.5 sine 440"));
  const std::string oldID = im.project->tracks().front().id;
  const std::string lead = soxFile("lead.wav", "-r 48000 -c 1", "synth 2.5 sine 440");
  const size_t pushesBefore = (im.rec.clock->advance(1), im.rec.movements.size());

  const bool ok = im.importRows({
      {.name = "Lead", .url = lead, .x = 1, .y = 2, .z = 3},
      {.name = "M+030", .url = folder() + "/bed_l.wav", .kind = "bed"},
      {.name = "Pad", .url = folder() + "/pad.wav", .trajectory = {{0, 0, 0, 0, 0}, {1, 1, 1, 1, 0}}},
  });
  EXPECT_TRUE(ok);
  const EditTracks& tracks = im.project->tracks();
  ASSERT_EQ(tracks.size(), 3u);
  EXPECT_TRUE(std::ranges::none_of(tracks, [&](const EditTrack& t) { return t.id == oldID; }));
  EXPECT_EQ(tracks[0].filename, "lead.wav");
  EXPECT_EQ((std::array{tracks[0].number, tracks[1].number, tracks[2].number}), (std::array<int64_t, 3>{1, 0, 2}));
  EXPECT_EQ(tracks[1].type, "bed");
  EXPECT_EQ(tracks[1].bedLabel, "L");
  EXPECT_EQ(*im.context.player.bedMap, (std::map<std::string, std::string>{{tracks[1].id, "L"}}));
  for (const EditTrack& t : tracks) EXPECT_EQ(t.duration, static_cast<double>(soxiFrames(lead)) / 48000) << t.name;
  EXPECT_EQ(im.replaces, 1);
  EXPECT_EQ(im.project->selectedID(), oldID);
  EXPECT_TRUE(im.project->dirty());
  im.rec.clock->advance(0.2);
  EXPECT_EQ(im.rec.movements.size(), pushesBefore + 1);
  EXPECT_EQ(std::ranges::count_if(talvenLogLines(),
                                  [](const std::string& l) { return l.ends_with("AIW import: 3 tracks"); }),
            1);

  // No rows: an empty project, and still a completion with true.
  EXPECT_TRUE(im.importRows({}));
  EXPECT_TRUE(im.project->tracks().empty());
  EXPECT_EQ(im.replaces, 2);
}

// Bed rows keep the labels of every speaker layout: the surrounds of a 5.1 bed
// and an ADM code's speaker, not only the fourteen labels the pickers offer.
TEST(AudioImport, BedRowsKeepLayoutLabels) {
  const EditTracks tracks = EditProject::importRowsWorker({
      {.name = "Ls", .url = folder() + "/bed_ls.wav", .kind = "bed"},
      {.name = "M-110", .url = folder() + "/bed_rs.wav", .kind = "bed"},
      {.name = "U+030", .url = folder() + "/bed_ltf.wav", .kind = "bed"},
  });
  ASSERT_EQ(tracks.size(), 3u);
  EXPECT_EQ(tracks[0].bedLabel, "Ls");
  EXPECT_EQ(tracks[1].bedLabel, "Rs");
  EXPECT_EQ(tracks[2].bedLabel, "Ltf");
}

// A project released while its rows are built gets nothing, and nothing runs
// on its behalf.
TEST(AudioImport, RowsForAReleasedProjectAreDropped) {
  Importing im;
  bool called = false;
  im.project->importRows({{.name = "Lead", .url = folder() + "/absent.wav"}}, [&](bool) { called = true; });
  im.project.reset();
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(called);
  EXPECT_EQ(im.replaces, 0);
}

}  // namespace audio_import_test
