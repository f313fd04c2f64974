// The ADM import from files our own ADM writer makes: rows in element order,
// their track files judged by sox, NumPy and ffprobe, the failures, and the
// rows handed on to the editing project.
#include "core/jobs.h"
#include "core/speaker_labels.h"
#include "formats/adm/adm_bwf_writer.h"
#include "import/adm_fixture.h"
#include "import/adm_import.h"
#include "project/edit_project.h"
#include "support/float_wav.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

namespace adm_import_test {

namespace fs = std::filesystem;

namespace {

using admfixture::bed;
using admfixture::object;
using admfixture::writeADM;

std::string freshFolder(const std::string& name) {
  const std::string path = testenv::scratchFolder("admimport/" + name);
  fs::remove_all(path);
  fs::create_directories(path);
  return path;
}

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// Our writer names a nameless element itself; a foreign file may leave the
// name empty. The name is blanked in place (padded, so no chunk size changes).
void blankObjectName(const std::string& adm, const std::string& name) {
  std::string out;
  ASSERT_EQ(testenv::runPython("p = '" + adm + "'\n"
                               "d = open(p, 'rb').read()\n"
                               "old = b'audioObjectName=\"" + name + "\"'\n"
                               "assert d.count(old) == 1\n"
                               "new = b'audioObjectName=\"\"'\n"
                               "open(p, 'wb').write(d.replace(old, new + b' ' * (len(old) - len(new))))\n",
                               &out),
            0)
      << out;
}

struct Result {
  int completions = 0;
  std::vector<TLVADMClass> rows;
};

Result prepare(const std::string& adm, const std::string& tracks, const std::function<void(double)>& progress = {}) {
  Result result;
  const auto caller = std::this_thread::get_id();
  prepareADMImportRows(adm, tracks, progress, [&](std::vector<TLVADMClass> rows) {
    EXPECT_TRUE(std::this_thread::get_id() == caller) << "on the calling thread";
    ++result.completions;
    result.rows = std::move(rows);
  });
  EXPECT_EQ(result.completions, 1);
  return result;
}

// Channel `channel` (zero-based) of a file as raw floats, as sox decodes it.
std::string rawChannel(const std::string& path, int channel, const std::string& out) {
  testenv::commandOutput("sox " + quoted(path) + " -t f32 " + quoted(out) + " remix " + std::to_string(channel + 1));
  return out;
}

// Whether a track file holds the same bits as a channel of the ADM file.
bool sameAsSource(const std::string& track, const std::string& adm, int channel) {
  const std::string a = rawChannel(track, 0, track + ".f32");
  const std::string b = rawChannel(adm, channel, track + ".src.f32");
  std::string out;
  EXPECT_EQ(testenv::runPython("import numpy as np\n"
                               "a = np.fromfile('" + a + "', dtype='<u4')\n"
                               "b = np.fromfile('" + b + "', dtype='<u4')\n"
                               "print('same' if len(a) > 0 and a.shape == b.shape and (a == b).all() else 'differ')\n",
                               &out),
            0);
  return out == "same\n";
}

std::vector<std::string> wavFiles(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  return names;
}

struct CancelReset {
  ~CancelReset() { jobCancelRequested = false; }
};

// A 5.1 bed among objects whose names clean or collide: rows in element order,
// the bed's channels in order at its place, one file per row holding exactly
// its source channel.
TEST(AdmImport, RowsInElementOrderWithTheirOwnFiles) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  LogCapture log(TALVENLogLevel::info);
  const std::string dir = freshFolder("order");
  const std::string tracks = dir + "/tracks";
  fs::create_directories(tracks);
  const std::vector<std::string> labels = {"L", "R", "C", "LFE", "Ls", "Rs"};
  const std::string adm = writeADM(dir,
                                   {object("Vox", 0, {{0, -1, 0, 1, 0}, {0.05, 1, 0.5f, 0, 0}}), bed(labels, 1),
                                    object("vox", 7, {{0, 0.5f, 0.25f, -0.5f, 0}}), object("VOX", 8),
                                    object("a/b:c?", 9), object("", 10)},
                                   11, 4800);
  blankObjectName(adm, "Element 6");
  const Result result = prepare(adm, tracks);
  ASSERT_EQ(result.rows.size(), 11u);
  const std::vector<std::string> names = {"Vox", "L", "R", "C", "LFE", "Ls", "Rs", "vox", "VOX", "a/b:c?", ""};
  const std::vector<std::string> files = {"Vox",  "L",       "R",         "C",    "LFE",    "Ls",
                                          "Rs",   "vox_2",   "VOX_3",     "a_b_c_", "track"};
  std::set<std::string> ids;
  for (size_t i = 0; i < result.rows.size(); ++i) {
    const TLVADMClass& row = result.rows[i];
    const bool isBed = i >= 1 && i <= 6;
    EXPECT_EQ(row.name, names[i]);
    EXPECT_EQ(row.url, tracks + "/" + files[i] + ".wav");
    EXPECT_EQ(row.kind, isBed ? "bed" : "object");
    EXPECT_EQ(row.category, isBed ? "Bed" : (i == 0 || i == 7 || i == 8 ? "Vocals" : "Object")) << row.name;
    EXPECT_EQ(row.id.size(), 12u);
    ids.insert(row.id);
    EXPECT_FALSE(row.features);
    EXPECT_TRUE(row.peaks.empty());
    EXPECT_FALSE(row.excluded);
    EXPECT_TRUE(sameAsSource(row.url, adm, static_cast<int>(i))) << row.url;
    if (isBed) {
      const TALVENNeutralKey at = neutralKeyForSpeakerLabel(labels[i - 1]);
      EXPECT_NEAR(row.x, at.x, 1e-5) << row.name;
      EXPECT_NEAR(row.y, at.y, 1e-5) << row.name;
      EXPECT_NEAR(row.z, at.z, 1e-5) << row.name;
      EXPECT_TRUE(row.trajectory.empty());
    }
  }
  EXPECT_EQ(ids.size(), 11u);
  // Two keys kept whole; one key: the row starts there and keeps it.
  ASSERT_EQ(result.rows[0].trajectory.size(), 2u);
  EXPECT_EQ((std::array{result.rows[0].x, result.rows[0].y, result.rows[0].z}), (std::array{-1.0f, 0.0f, 1.0f}));
  EXPECT_NEAR(result.rows[0].trajectory[1].time, 0.05, 1e-9);
  ASSERT_EQ(result.rows[7].trajectory.size(), 1u);
  EXPECT_EQ((std::array{result.rows[7].x, result.rows[7].y, result.rows[7].z}), (std::array{0.5f, 0.25f, -0.5f}));
  EXPECT_EQ(log.startingWith("AIW prepared: "), std::vector<std::string>{"AIW prepared: 11 rows"});

  // Handed to the editing project: bed tracks by canonical label, the moving object with automation.
  const EditTracks built = EditProject::importRowsWorker(result.rows);
  ASSERT_EQ(built.size(), 11u);
  for (size_t j = 0; j < labels.size(); ++j) {
    EXPECT_EQ(built[1 + j].type, "bed");
    EXPECT_EQ(built[1 + j].bedLabel, labels[j]);
  }
  EXPECT_EQ(built[0].type, "spatial_object");
  EXPECT_EQ(built[0].motionBy, "automation");
  EXPECT_EQ(built[0].laneX.size(), 2u);
  EXPECT_TRUE(built[7].laneX.empty());
}

// A two-channel ADM object becomes one two-channel file and, handed to the
// editing project, a track that plays both channels (as sox counts them).
TEST(AdmImport, ATwoChannelObjectBecomesATwoChannelTrack) {
  const std::string dir = freshFolder("stereo");
  const std::string tracks = dir + "/tracks";
  fs::create_directories(tracks);
  TALVENNeutralElement pair = object("Pair", 1);
  pair.audio.channels = {1, 2};
  const Result result = prepare(writeADM(dir, {object("Mono", 0), pair}, 3, 4800), tracks);
  ASSERT_EQ(result.rows.size(), 2u);
  EXPECT_EQ(testenv::commandOutput("soxi -c '" + result.rows[1].url + "'"), "2\n");
  const EditTracks built = EditProject::importRowsWorker(result.rows);
  ASSERT_EQ(built.size(), 2u);
  EXPECT_EQ(built[0].sourceChannels, 1);
  EXPECT_EQ(built[1].sourceChannels, 2);
}

// A bed whose pack names fewer channels than it has: the rest are called by
// their source channel. The writer's pack loses its last channel reference
// (blanked in place, so no chunk size changes).
TEST(AdmImport, UnlabelledBedChannelsAreNamedByChannel) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  const std::string dir = freshFolder("labels");
  const std::string adm = writeADM(dir, {object("Lead", 0), bed({"L", "R", "C"}, 1)}, 4, 4800);
  std::string out;
  ASSERT_EQ(testenv::runPython("import re\n"
                               "p = '" + adm + "'\n"
                               "d = open(p, 'rb').read()\n"
                               "packs = list(re.finditer(rb'<audioPackFormat [^>]*>.*?</audioPackFormat>', d, re.S))\n"
                               "bed = [m for m in packs if d.count(b'<audioChannelFormatIDRef>', m.start(), m.end()) == 3][0]\n"
                               "refs = list(re.finditer(rb'<audioChannelFormatIDRef>[^<]*</audioChannelFormatIDRef>',\n"
                               "                        d[bed.start():bed.end()]))\n"
                               "s, e = bed.start() + refs[-1].start(), bed.start() + refs[-1].end()\n"
                               "open(p, 'wb').write(d[:s] + b' ' * (e - s) + d[e:])\n"
                               "print('ok')\n",
                               &out),
            0)
      << out;
  const Result result = prepare(adm, dir + "/tracks");
  ASSERT_EQ(result.rows.size(), 4u);
  EXPECT_EQ(result.rows[1].name, "L");
  EXPECT_EQ(result.rows[2].name, "R");
  EXPECT_EQ(result.rows[3].name, "ch3");
  EXPECT_EQ(result.rows[3].url, dir + "/tracks/ch3.wav");
  EXPECT_EQ((std::array{result.rows[3].x, result.rows[3].y, result.rows[3].z}), (std::array{0.0f, 0.0f, 0.0f}));
  EXPECT_TRUE(sameAsSource(result.rows[3].url, adm, 3));
}

// A "Vox.wav" already in the tracks folder is left as it was.
TEST(AdmImport, KeepsFilesAlreadyInTheFolder) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  const std::string dir = freshFolder("keep");
  const std::string tracks = dir + "/tracks";
  fs::create_directories(tracks);
  std::ofstream(tracks + "/Vox.wav") << "the user's take";
  const std::string adm = writeADM(dir, {object("Vox", 0)}, 1, 4800);
  const Result result = prepare(adm, tracks);
  ASSERT_EQ(result.rows.size(), 1u);
  EXPECT_EQ(result.rows[0].url, tracks + "/Vox_2.wav");
  std::ifstream old(tracks + "/Vox.wav");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "the user's take");
  EXPECT_TRUE(sameAsSource(result.rows[0].url, adm, 0));
}

// A 96 kHz file gives tracks at the import rate; the progress is the splitter's.
TEST(AdmImport, TracksComeAtTheImportRate) {
  ASSERT_TRUE(testenv::toolInstalled("ffprobe"));
  const std::string dir = freshFolder("rate");
  const std::string adm = writeADM(dir, {object("Hi", 0), object("Lo", 1)}, 2, 9600, 96000);
  std::vector<double> fractions;
  const Result result = prepare(adm, dir + "/tracks", [&](double f) { fractions.push_back(f); });
  ASSERT_EQ(result.rows.size(), 2u);
  for (const TLVADMClass& row : result.rows) {
    EXPECT_EQ(testenv::commandOutput("ffprobe -v error -show_entries stream=sample_rate,codec_name -of "
                                     "default=nw=1:nk=1 " + quoted(row.url)),
              "pcm_f32le\n48000\n");
    EXPECT_EQ(testenv::commandOutput("soxi -s " + quoted(row.url)), "4800\n");
  }
  ASSERT_FALSE(fractions.empty());
  EXPECT_EQ(fractions.back(), 1.0);
}

// No ADM scene, an object without channels, a cancel during the split.
TEST(AdmImport, FailuresGiveNoRows) {
  LogCapture log(TALVENLogLevel::info);
  const std::string dir = freshFolder("fail");
  const std::string plain = dir + "/plain.wav";
  testenv::writeFloatWav(plain, {std::vector<float>(480)});
  EXPECT_TRUE(prepare(plain, dir + "/tracks").rows.empty());
  EXPECT_EQ(log.startingWith("AIW: "), std::vector<std::string>{"AIW: ADM nicht lesbar"});
  EXPECT_TRUE(log.startingWith("AIW prepared").empty());

  // An object whose channel list is empty is left out, not the whole import.
  const std::string adm = writeADM(dir, {object("Kick", 0), object("Snare", 1)}, 2, 100000);
  std::string out;
  ASSERT_EQ(testenv::runPython("p = '" + adm + "'\n"
                               "d = open(p, 'rb').read()\n"
                               "i = d.index(b'audioObjectName=\"Snare\"')\n"
                               "s = d.index(b'<audioTrackUIDRef>', i)\n"
                               "e = d.index(b'</audioTrackUIDRef>', s) + len(b'</audioTrackUIDRef>')\n"
                               "open(p, 'wb').write(d[:s] + b' ' * (e - s) + d[e:])\n",
                               &out),
            0);
  const std::string tracks = dir + "/tracks";
  const Result kept = prepare(adm, tracks);
  ASSERT_EQ(kept.rows.size(), 1u);
  EXPECT_EQ(kept.rows[0].name, "Kick");
  EXPECT_EQ(log.startingWith("AIW: Objekt"), std::vector<std::string>{"AIW: Objekt Snare ohne Kanäle übersprungen"});
  EXPECT_EQ(wavFiles(tracks), std::vector<std::string>{"Kick.wav"});

  // Cancelled after the first of two blocks: nothing comes back, no file stays.
  CancelReset reset;
  fs::remove_all(tracks);
  fs::create_directories(tracks);
  log.finish();
  LogCapture cancelLog(TALVENLogLevel::info);
  const Result cancelled = prepare(adm, tracks, [](double) { jobCancelRequested = true; });
  EXPECT_TRUE(cancelled.rows.empty());
  EXPECT_TRUE(wavFiles(tracks).empty());
  EXPECT_TRUE(cancelLog.startingWith("AIW prepared").empty());
}

}  // namespace

}  // namespace adm_import_test
