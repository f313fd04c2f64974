// Scene projects judged from outside: jq reads the JSON files (and shows that
// their keys are sorted), soxi the track format, NumPy compares every track
// with sox's own channel extraction of the source, and the package model's
// decoders read the folder as a package.
#include "player/scene_project.h"

#include "core/manifest.h"
#include "core/spatial.h"
#include "core/speaker_labels.h"
#include "support/file_text.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <sstream>

namespace scene_project_test {

namespace {

namespace fs = std::filesystem;

// Builds small neutral scenes over generated tone files, writes them as package folders through
// SceneProject, and judges the results with outside tools and the package decoders. The two
// element helpers put scenes together from source paths and zero-based channel lists, and the
// fixture makes the shared tone files once for the suite. The tests cover a full scene from JSON
// to samples, the naming of track files, the failure paths with their log lines, and the bed
// scenes made from a single multichannel file. Each write goes to its own subfolder of one scratch
// directory, so what one test leaves behind cannot satisfy another.
TALVENNeutralElement bedOf(const std::string& source, std::vector<int> channels, std::vector<std::string> labels = {}) {
  TALVENNeutralElement bed;
  bed.kind = "bed";
  bed.name = "bed";
  bed.audio.fileURL = source;
  bed.audio.channels = std::move(channels);
  bed.speakerLabels = std::move(labels);
  return bed;
}

// Trajectory keys read as time, x, y, z and one more value, which these tests leave at 0. Without
// a trajectory or a gain the object stands still at 0 dB.
TALVENNeutralElement objectOf(const std::string& source, const std::string& name, std::vector<int> channels,
                              std::vector<TALVENNeutralKey> trajectory = {}, float gainDB = 0) {
  TALVENNeutralElement object;
  object.kind = "object";
  object.name = name;
  object.audio.fileURL = source;
  object.audio.channels = std::move(channels);
  object.trajectory = std::move(trajectory);
  object.gainDB = gainDB;
  return object;
}

class SceneProjectTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = testenv::scratchFolder("scene_project");
    // Twelve channels, each a sine of its own pitch, so a swapped channel shows.
    ASSERT_TRUE(testenv::toolInstalled("sox"));
    // Builds one "sine" argument per channel, 100 Hz to 1200 Hz, so zero-based channel k carries
    // 100 * (k + 1) Hz.
    std::string tones;
    for (int k = 1; k <= 12; ++k) tones += " sine " + std::to_string(100 * k);
    // 24-bit samples fit a 32-bit float without rounding, which is what lets the track comparison
    // demand exact equality.
    testenv::commandOutput("sox -n -r 44100 -c 12 -b 24 '" + dir_ + "/mc.wav' synth 3" + tones);
    // A shorter second source, one second against three, shows which lengths follow the source and
    // which follow the whole package.
    testenv::commandOutput("sox -n -r 44100 -c 2 -b 16 '" + dir_ + "/second.wav' synth 1 sine 300 sine 500");
  }

  std::string folder(const std::string& name) const { return dir_ + "/" + name; }
  // The filter is passed to the shell in single quotes, so it must not contain one itself. With -r
  // a string prints without its JSON quotes, and the output keeps its closing newline, hence the
  // "\n" in the expected values.
  static std::string jq(const std::string& filter, const std::string& file) {
    return testenv::commandOutput("jq -r '" + filter + "' '" + file + "'");
  }

  static std::string dir_;
};

std::string SceneProjectTest::dir_;

TEST_F(SceneProjectTest, ABedAndObjectsBecomeSortedJsonTracksAndMovements) {
  // The scene yields twelve tracks: six from the first bed, one for each of the four objects, and
  // two from the second bed. A bed gives one track per channel, while an object keeps its channels
  // together.
  const std::string mc = dir_ + "/mc.wav", out = folder("golden");
  TALVENNeutralScene scene;
  scene.meta.sampleRate = 44100;
  scene.meta.duration = 0;  // the file's length still sets the package's
  scene.elements = {
      bedOf(mc, {0, 1, 2, 3, 4, 5}, {"L", "R"}),
      objectOf(mc, "Vox", {6}, {{0.0, 1, 2, 3, 0}, {0.5, -1, 0.25f, 2, 0}, {2.0, 0, 0, -1, 0}}, -6),
      objectOf(mc, "vox", {7}, {{0.0, 0.5f, 0, 0.5f, 0}}),  // one key: placed there, no movement
      objectOf(mc, "a/b c", {9, 10}),                       // two channels in one track
      bedOf(mc, {8, 11}),
      objectOf(dir_ + "/second.wav", "", {1}),
  };
  std::vector<double> fractions;
  LogCapture log;
  // The progress callback must never run backwards and must end at exactly 1.0.
  ASSERT_TRUE(SceneProject::write(scene, out, "Golden", [&](double f) { fractions.push_back(f); }));
  EXPECT_TRUE(log.has(TALVENLogLevel::info, "SceneProject: 12 Tracks, 1 Bewegungen, 3.0s"));
  EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
  ASSERT_FALSE(fractions.empty());
  EXPECT_DOUBLE_EQ(fractions.back(), 1.0);

  ASSERT_TRUE(testenv::toolInstalled("jq"));
  for (const char* file : {"manifest.json", "spatial.json", "playerinfo.json"}) {
    SCOPED_TRACE(file);
    const std::string path = out + "/" + file;
    // Compares text, not just content: the file has to match jq's sorted output byte for byte,
    // indentation and final newline included.
    EXPECT_EQ(testenv::commandOutput("jq -S . '" + path + "'"), readFile(path));
  }
  const std::string spatial = out + "/spatial.json", manifest = out + "/manifest.json";
  EXPECT_EQ(jq("[.tracks[].id] | join(\" \")", spatial),
            "trk_0001 trk_0002 trk_0003 trk_0004 trk_0005 trk_0006 trk_0007 trk_0008 trk_0009 trk_0010 trk_0011 "
            "trk_0012\n");
  // Only two labels are given for six bed channels, so the rest are named after their zero-based
  // source channel: ch2 to ch5, then ch8 and ch11 for the second bed. The nameless object keeps an
  // empty name, which leaves the trailing comma.
  EXPECT_EQ(jq("[.tracks[].name] | join(\",\")", spatial), "L,R,ch2,ch3,ch4,ch5,Vox,vox,a/b c,ch8,ch11,\n");
  // Display names stay as given and only file names are altered: "vox" collides with "Vox" when
  // case is ignored and becomes vox_2, and the empty name becomes track.
  EXPECT_EQ(jq("[.tracks[].filename] | join(\",\")", spatial),
            "tracks/L.wav,tracks/R.wav,tracks/ch2.wav,tracks/ch3.wav,tracks/ch4.wav,tracks/ch5.wav,tracks/Vox.wav,"
            "tracks/vox_2.wav,tracks/a_b_c.wav,tracks/ch8.wav,tracks/ch11.wav,tracks/track.wav\n");
  // Bed channels are written as spatial objects too, so the whole package has a single track type.
  EXPECT_EQ(jq("[.tracks[].type] | unique | join(\",\")", spatial), "spatial_object\n");
  // Tracks 2, 5 and 10 are the bed channels ch2, ch5 and ch11, which have no known label and
  // therefore sit at the origin.
  EXPECT_EQ(jq("[.tracks[2,5,10].initial_position[]] | map(tostring) | join(\",\")", spatial), "0,0,0,0,0,0,0,0,0\n");
  EXPECT_EQ(jq(".tracks[7].initial_position | \"\\(.x) \\(.y) \\(.z)\"", spatial), "0.5 0 0.5\n");
  // The volume is linear while the element's gain is in dB: -6 dB gives 10^(-6/20) = 0.501187, and
  // the default 0 dB gives 1.
  EXPECT_NEAR(testenv::numberIn(jq(".tracks[6].initial_volume", spatial)), 0.501187, 1e-6);
  EXPECT_EQ(jq(".tracks[0].initial_volume", spatial), "1\n");
  // The movement lists every key, the first included, without gains.
  EXPECT_EQ(jq(".movements | length", spatial), "1\n");
  // The movement refers to its track by id: Vox is the seventh track, hence trk_0007.
  EXPECT_EQ(jq(".movements[0] | .track_id + \" \" + ([.keyframes[] | \"\\(.time):\\(.position.x),\\(.position.y),"
               "\\(.position.z)\"] | join(\" \"))",
               spatial),
            "trk_0007 0:1,2,3 0.5:-1,0.25,2 2:0,0,-1\n");
  EXPECT_EQ(jq(".environment | \"\\(.reverb_preset) \\(.reverb_mix)\"", spatial), "none 0\n");
  // The scene states a duration of 0, so the 3 seconds come from the longest source, mc.wav.
  EXPECT_EQ(jq("\"\\(.tlv_version) \\(.generator) \\(.package.title) \\(.package.duration)\"", manifest),
            "1.0 TALVEN Studio (SceneProject) Golden 3\n");
  EXPECT_EQ(jq(".audio | \"\\(.codec) \\(.sample_rate) \\(.channels_per_track) \\(.total_tracks)\"", manifest),
            "wav 44100 1 12\n");
  // Objects and beds are counted in tracks, not elements: the two beds contribute 6 + 2 = 8.
  EXPECT_EQ(jq("\"\\(.objects) \\(.beds) \\(.moving)\"", out + "/playerinfo.json"), "4 8 1\n");

  // The package model reads the folder as a package.
  EXPECT_NO_THROW(decodeManifest(readFile(manifest)));
  const TALVENSpatial decoded = decodeSpatial(readFile(spatial));
  EXPECT_EQ(decoded.tracks.size(), 12u);
  ASSERT_EQ(decoded.movements.size(), 1u);
  EXPECT_EQ(decoded.movements[0].keyframes.size(), 3u);

  // Each track holds its source channels as 32-bit float at the source's rate,
  // equal to sox's own extraction of the channel (remix counts from 1).
  ASSERT_TRUE(testenv::toolInstalled("soxi"));
  // Each pair holds a track's file name and the sox channel numbers it must equal. Zero-based
  // channels 9 and 10 of "a/b c" are therefore "10 11" here.
  const std::vector<std::pair<std::string, std::string>> tracks = {
      {"L", "1"}, {"R", "2"}, {"ch2", "3"}, {"ch5", "6"}, {"Vox", "7"}, {"vox_2", "8"}, {"a_b_c", "10 11"},
      {"ch8", "9"}, {"ch11", "12"}};
  std::ostringstream script;
  script << "import numpy as np, scipy.io.wavfile as w, warnings\nwarnings.simplefilter('ignore')\n";
  for (const auto& [name, remix] : tracks) {
    // The reference goes beside the package's JSON files rather than into tracks/, so it cannot
    // overwrite the track it is compared with.
    const std::string track = out + "/tracks/" + name + ".wav", ref = out + "/ref_" + name + ".wav";
    testenv::commandOutput("sox '" + mc + "' -e floating-point -b 32 '" + ref + "' remix " + remix);
    const std::string channels = name == "a_b_c" ? "2\n" : "1\n";
    EXPECT_EQ(testenv::commandOutput("soxi -c '" + track + "'"), channels) << name;
    EXPECT_EQ(testenv::commandOutput("soxi -r '" + track + "'"), "44100\n") << name;
    EXPECT_EQ(testenv::commandOutput("soxi -e '" + track + "'"), "Floating Point PCM\n") << name;
    EXPECT_EQ(testenv::commandOutput("soxi -b '" + track + "'"), "32\n") << name;
    // The peak test guards against a hollow match, since two silent files would also be equal.
    script << "a = w.read('" << track << "')[1]; b = w.read('" << ref << "')[1]\n"
           << "print('" << name << "', a.dtype, len(a), 'exact' if a.shape == b.shape and np.array_equal(a, b) else "
           << "'differs', float(np.max(np.abs(a))) > 0.1)\n";
  }
  std::string numpy;
  ASSERT_EQ(testenv::runPython(script.str(), &numpy), 0) << numpy;
  // 132300 frames are 3 seconds at 44100 Hz.
  for (const auto& [name, remix] : tracks)
    EXPECT_NE(numpy.find(name + " float32 132300 exact True"), std::string::npos) << numpy;
  // The track from second.wav keeps its own one second, 44100 frames, and is not padded to the
  // package's three.
  EXPECT_EQ(testenv::commandOutput("soxi -s '" + out + "/tracks/track.wav'"), "44100\n");
}

TEST_F(SceneProjectTest, TrackNamesAreUniqueSafeFileNames) {
  // The order of the cases matters because they share one set of used names. "..." loses its
  // leading dots, is left empty, falls back to "track" and finds that taken by the "" case, so it
  // becomes track_2.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Vox", "Vox"},
      {"vox", "vox_2"},
      {"VOX", "VOX_3"},
      {"a/b c", "a_b_c"},
      {"", "track"},
      {"\\:*?\"<>|", "________"},
      {"../x", "_x"},
      {".hidden", "hidden"},
      {"...", "track_2"},
      {"tab\there", "tab_here"},
      {std::string("nul\0x", 5), "nul_x"},
      {std::string(300, 'n'), std::string(100, 'n')},
      {std::string(300, 'N'), std::string(100, 'N') + "_2"},
      {[] {
         std::string umlauts;
         for (int i = 0; i < 150; ++i) umlauts += "\xC3\xA4";  // ä, two bytes each
         return umlauts;
       }(),
       [] {
         // 150 umlauts are cut to 100, which is 200 bytes: the limit counts characters, so a
         // multi-byte character is never split. The number for a duplicate is added after the cut,
         // as the 300 N case shows.
         std::string umlauts;
         for (int i = 0; i < 100; ++i) umlauts += "\xC3\xA4";
         return umlauts;
       }()},
  };
  std::set<std::string> used;
  // The used set ignores case, so Vox, vox and VOX get different numbers and cannot overwrite one
  // another on a file system that treats them as equal.
  for (const auto& [name, expected] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(SceneProject::uniqueFileName(name, used), expected);
  }

  // Names from an outside file never fail a build nor leave "tracks/".
  const std::string mc = dir_ + "/mc.wav", out = folder("hostile");
  TALVENNeutralScene scene;
  for (const std::string& name :
       std::vector<std::string>{"../x", ".hidden", "a\tb", std::string(300, 'z'), "../../escape", "/"})
    scene.elements.push_back(objectOf(mc, name, {0}));
  ASSERT_TRUE(SceneProject::write(scene, out, "Hostile"));
  size_t files = 0;
  for (const auto& item : fs::recursive_directory_iterator(out))
    if (item.is_regular_file() && item.path().extension() == ".wav") {
      ++files;
      // The folder is walked recursively, so a track that landed in the package root or in a
      // deeper folder fails here.
      EXPECT_EQ(item.path().parent_path(), fs::path(out) / "tracks");
    }
  // Six names must give six files; a smaller count would mean that one track replaced another.
  EXPECT_EQ(files, scene.elements.size());
  // The walk above cannot see files outside the package. Taken literally, "../../escape" from
  // tracks/ would end up in the scratch folder itself, so that place is checked separately.
  EXPECT_FALSE(fs::exists(dir_ + "/x.wav"));
  EXPECT_FALSE(fs::exists(dir_ + "/escape.wav"));
}

TEST_F(SceneProjectTest, FailuresAreLoggedAndReportedFalse) {
  const std::string mc = dir_ + "/mc.wav";
  // One capture serves all four blocks, which works because each of them expects a different
  // message.
  LogCapture log;
  {
    SCOPED_TRACE("a bed without channels");
    TALVENNeutralScene scene;
    scene.elements = {bedOf(mc, {})};
    EXPECT_FALSE(SceneProject::write(scene, folder("empty"), "Empty"));
    EXPECT_TRUE(log.has(TALVENLogLevel::error, "SceneProject: keine Elemente"));
    // The tracks folder is already there when the scene turns out to hold nothing, but no file has
    // been put into it.
    EXPECT_TRUE(fs::is_empty(folder("empty") + "/tracks"));
  }
  {
    SCOPED_TRACE("a source that does not open");
    TALVENNeutralScene scene;
    scene.elements = {objectOf(dir_ + "/missing.wav", "Gone", {0})};
    EXPECT_FALSE(SceneProject::write(scene, folder("missing"), "Missing"));
    EXPECT_TRUE(log.has(TALVENLogLevel::error, "SceneProject: Split fehlgeschlagen"));
    // Tracks come before the JSON files, so a failed split leaves no manifest that would make the
    // folder look like a package.
    EXPECT_FALSE(fs::exists(folder("missing") + "/manifest.json"));
  }
  {
    SCOPED_TRACE("a manifest that cannot be written");
    const std::string out = folder("blocked");
    // A non-empty directory under that name makes writing the file fail without relying on
    // permissions, which would not stop a root user.
    fs::create_directories(out + "/manifest.json/inside");  // a folder in the manifest's place
    TALVENNeutralScene scene;
    scene.elements = {objectOf(mc, "One", {0})};
    EXPECT_FALSE(SceneProject::write(scene, out, "Blocked"));
    EXPECT_TRUE(log.has(TALVENLogLevel::error, "SceneProject write FAIL: manifest.json"));
    // The JSON files are written in the order spatial, manifest, playerinfo, and the first failure
    // ends the run.
    EXPECT_TRUE(fs::is_regular_file(out + "/spatial.json"));  // written before, as the order says
    EXPECT_FALSE(fs::exists(out + "/playerinfo.json"));
  }
  {
    SCOPED_TRACE("a position that is no number");
    TALVENNeutralScene scene;
    // JSON has no way to express NaN. A single key creates no movement, so the value arrives
    // through the initial position.
    scene.elements = {objectOf(mc, "NaN", {0}, {{0.0, std::nanf(""), 0, 0, 0}})};
    EXPECT_FALSE(SceneProject::write(scene, folder("nan"), "NaN"));
    EXPECT_TRUE(log.has(TALVENLogLevel::error, "SceneProject JSON FAIL: spatial.json"));
    EXPECT_FALSE(fs::exists(folder("nan") + "/manifest.json"));
  }
}

TEST_F(SceneProjectTest, ABedSceneLabelsAndPlacesEveryChannel) {
  EXPECT_EQ(bedLabelsForChannelCount(12),
            (std::vector<std::string>{"L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs", "Ltf", "Rtf", "Ltr", "Rtr"}));
  // Counts without a known layout get generic labels counted from 1, unlike the zero-based chN
  // names a written project gives its unlabelled channels. A count of 0 still yields one label.
  EXPECT_EQ(bedLabelsForChannelCount(3), (std::vector<std::string>{"ch1", "ch2", "ch3"}));
  EXPECT_EQ(bedLabelsForChannelCount(0), (std::vector<std::string>{"ch1"}));

  const auto twelve = makeBedScene(dir_ + "/mc.wav");
  ASSERT_TRUE(twelve);
  ASSERT_EQ(twelve->elements.size(), 1u);
  const TALVENNeutralElement& bed = twelve->elements[0];
  EXPECT_EQ(bed.id, "bed_main");
  EXPECT_EQ(bed.kind, "bed");
  EXPECT_EQ(bed.name, "mc");
  EXPECT_EQ(bed.speakerLabels, bedLabelsForChannelCount(12));
  EXPECT_EQ(bed.audio.channels, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  // With a known label the position comes from the speaker's direction, not from the channel
  // number.
  EXPECT_EQ(bed.bedPositions[0], neutralKeyForSpeakerLabel("L"));
  EXPECT_EQ(twelve->meta.title, "mc");
  EXPECT_EQ(twelve->meta.sampleRate, 44100);
  EXPECT_DOUBLE_EQ(twelve->meta.duration, 3.0);

  // Nine channels: labels without a direction, so the unit circle by channel
  // number, against NumPy's float32 arithmetic.
  const std::string nine = dir_ + "/nine.wav";
  testenv::commandOutput("sox -n -r 48000 -c 9 -b 16 '" + nine + "' synth 0.1 sine 440");
  const auto scene = makeBedScene(nine);
  ASSERT_TRUE(scene);
  const TALVENNeutralElement& circle = scene->elements[0];
  EXPECT_EQ(circle.speakerLabels, bedLabelsForChannelCount(9));
  std::string numpy;
  // The nine channels divide the circle into steps of 40 degrees, with x the sine and z the
  // cosine: channel 0 sits at (0, 1) and channel 1 near (0.643, 0.766). float32 is used to follow
  // the same rounding.
  ASSERT_EQ(testenv::runPython("import numpy as np\n"
                               "a = np.arange(9, dtype=np.float32) * np.float32(6.2831850) / np.float32(9)\n"
                               "for v in a: print('%.9g %.9g' % (np.sin(v), np.cos(v)))\n",
                               &numpy),
            0);
  std::istringstream lines(numpy);
  for (const TALVENNeutralKey& key : circle.bedPositions) {
    double x = 0, z = 0;
    lines >> x >> z;
    EXPECT_NEAR(key.x, x, 1e-6);
    EXPECT_EQ(key.y, 0.0f);
    EXPECT_NEAR(key.z, z, 1e-6);
  }

  const std::string stereo = dir_ + "/stereo.wav";
  testenv::commandOutput("sox -n -r 48000 -c 2 -b 16 '" + stereo + "' synth 0.1 sine 440");
  // Two channels are not taken as a bed, and a file that does not open gives the same empty
  // result.
  EXPECT_FALSE(makeBedScene(stereo));
  EXPECT_FALSE(makeBedScene(dir_ + "/none.wav"));
}

}  // namespace

}  // namespace scene_project_test
