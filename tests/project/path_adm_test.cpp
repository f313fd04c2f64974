// Silent WAV files judged by ffprobe, soxi and sox, and the path ADM export
// through a recording writer.
#include "project/path_adm.h"

#include "core/folders.h"
#include "project/path.h"
#include "project/silent_wav.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace path_adm_test {
namespace {

// Asks ffprobe for one stream entry. The output options drop the section wrapper and the key, so
// only the value and its newline come back, and the loop takes the newline off.
std::string probe(const std::string& file, const char* entry) {
  std::string value = testenv::commandOutput("ffprobe -v error -show_entries stream=" + std::string(entry) +
                                             " -of default=noprint_wrappers=1:nokey=1 '" + file + "'");
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

// Matches by prefix under the shared temp folder, so a tlv_adm_ folder left there by anything else
// would also fail the tests that expect this list to be empty.
QStringList workingFolders() {
  return QDir(talvenTempFolder()).entryList({QStringLiteral("tlv_adm_*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}

// Keys every 0.5 s along a one-second leg: at 0.0, 0.5 and 1.0 s.
std::vector<TALVENNeutralKey> threeKeys() {
  // Default nodes travel for 1 s and count in seconds, so the tempo of 120 has no effect here. At
  // 2 Hz one second gives two steps and three keys.
  TALVENPath::Nodes nodes(2);
  nodes[1].x = 1;
  return TALVENPath::sampleAtRate(false, nodes, 120, 2);
}

// Stands in for the real ADM writer by filling the global hook for as long as it lives. It writes
// no file; it records what each call was given and answers with the chosen result, so a test can
// play a writer that succeeds or fails.
class RecordingWriter {
 public:
  // The hook keeps a pointer to this object, so the object has to stay in place until the
  // destructor has cleared the hook.
  explicit RecordingWriter(bool result) {
    writeADMBWFHook.fill([this, result](const TALVENNeutralScene& scene, const std::string& destination, bool profile) {
      // The scene arrives by reference, so a copy is kept for the checks that run after the export
      // has returned.
      scenes.push_back(scene);
      destinations.push_back(destination);
      profiles.push_back(profile);
      // The silent files exist while the writer reads them.
      for (const auto& element : scene.elements) frames.push_back(testenv::commandOutput("soxi -s '" + element.audio.fileURL + "'"));
      return result;
    });
  }
  // Without this the hook would call into a destroyed object, and the failure test, which asserts
  // an unfilled hook at its start, would depend on test order.
  ~RecordingWriter() { writeADMBWFHook.clear(); }

  // Scenes, destinations and profiles gain one entry per call and share an index. frames gains one
  // entry per scene element, so a single export with a bed and an object adds two.
  std::vector<TALVENNeutralScene> scenes;
  std::vector<std::string> destinations;
  std::vector<bool> profiles;
  std::vector<std::string> frames;
};

}  // namespace

TEST(SilentWAV, FilesAsOutsideToolsSeeThem) {
  const std::string folder = testenv::scratchFolder("silent_wav");
  struct Case {
    int channels;
    const char* layout;  // as ffprobe names the WAVE channel mask
  };
  // Ten channels carry an empty layout, which skips the layout check below; the other counts must
  // come with the named mask.
  for (const Case& c : {Case{1, "mono"}, Case{2, "stereo"}, Case{6, "5.1"}, Case{8, "7.1(wide)"}, Case{10, ""}}) {
    SCOPED_TRACE(c.channels);
    const std::string file = folder + "/silent" + std::to_string(c.channels) + ".wav";
    ASSERT_TRUE(writeSilentWAV(file, c.channels, 1.5, 48000));
    EXPECT_EQ(probe(file, "codec_name"), "pcm_s24le");
    EXPECT_EQ(probe(file, "sample_rate"), "48000");
    EXPECT_EQ(probe(file, "channels"), std::to_string(c.channels));
    if (*c.layout) {
      EXPECT_EQ(probe(file, "channel_layout"), c.layout);
    }
    // 1.5 s at 48000 Hz is 72000 frames, counted per channel, so the number is the same for every
    // channel count.
    EXPECT_EQ(testenv::commandOutput("soxi -s '" + file + "'"), "72000\n");
    std::string stat;  // sox writes its statistics to the error output
    ASSERT_EQ(testenv::run("sox '" + file + "' -n stat 2>&1", &stat), 0);
    EXPECT_NE(stat.find("Maximum amplitude:     0.000000"), std::string::npos) << stat;
  }
}

TEST(SilentWAV, WritesInBlocksOf32768Frames) {
  // 72000 is twice 32768, which is 65536, plus a rest of 6464.
  EXPECT_EQ(silentWAVBlocks(72000), (std::vector<int64_t>{32768, 32768, 6464}));
  // An exact multiple ends with its last full block and adds no block of zero frames.
  EXPECT_EQ(silentWAVBlocks(32768), std::vector<int64_t>{32768});
  EXPECT_TRUE(silentWAVBlocks(0).empty());
}

TEST(SilentWAV, RefusalsAndFailures) {
  const std::string folder = testenv::scratchFolder("silent_wav");
  // Zero channels and zero length are both refused before a file is created. Both calls use the
  // same name, so the one existence check covers them.
  EXPECT_FALSE(writeSilentWAV(folder + "/none.wav", 0, 1, 48000));
  EXPECT_FALSE(writeSilentWAV(folder + "/none.wav", 2, 0, 48000));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(folder + "/none.wav")));

  // Less than one frame: an empty file.
  ASSERT_TRUE(writeSilentWAV(folder + "/empty.wav", 1, 0.00001, 48000));
  // 0.00001 s at 48000 Hz is 0.48 of a frame, which comes out as none. The file still has a header
  // that soxi can read.
  EXPECT_EQ(testenv::commandOutput("soxi -s '" + folder + "/empty.wav'"), "0\n");

  // Started only now, so the count of two belongs to the missing folder and the huge length alone.
  LogCapture log;
  EXPECT_FALSE(writeSilentWAV(folder + "/missing/folder.wav", 1, 1, 48000));
  // 1e300 s is a finite double, but its frame count lies far beyond a 64-bit integer.
  EXPECT_FALSE(writeSilentWAV(folder + "/huge.wav", 10, 1e300, 48000));
  EXPECT_EQ(log.startingWith("Stille-WAV: ").size(), 2u);
}

TEST(PathADM, ExportHandsOneBedAndOneMovingObjectToTheWriter) {
  RecordingWriter writer(true);
  LogCapture log;
  const std::vector<TALVENNeutralKey> keys = threeKeys();
  ASSERT_EQ(keys.size(), 3u);
  // The destination folder need not exist, because the recording writer only notes the name.
  EXPECT_TRUE(exportPathADM(keys, "Orbit", "/somewhere/orbit.wav"));

  ASSERT_EQ(writer.scenes.size(), 1u);
  EXPECT_EQ(writer.destinations[0], "/somewhere/orbit.wav");
  EXPECT_TRUE(writer.profiles[0]);
  const TALVENNeutralScene& scene = writer.scenes[0];
  EXPECT_EQ(scene.meta.title, "Orbit");
  EXPECT_EQ(scene.meta.author, "talven Studio");
  EXPECT_EQ(scene.meta.sampleRate, 48000);
  EXPECT_EQ(scene.meta.bitDepth, 24);
  EXPECT_EQ(scene.meta.frameRate, "24");
  // The last key is at 1.0 s, so the scene runs half a second past the end of the movement.
  EXPECT_DOUBLE_EQ(scene.meta.duration, 1.5);
  ASSERT_EQ(scene.beds().size(), 1u);
  ASSERT_EQ(scene.objects().size(), 1u);

  const TALVENNeutralElement& bed = scene.elements[0];
  EXPECT_EQ(bed.id, "bed_silent");
  EXPECT_EQ(bed.name, "Bed");
  EXPECT_EQ(bed.speakerLabels,
            (std::vector<std::string>{"L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs", "Ltf", "Rtf"}));
  // One file channel for each of the ten speaker labels above, in the same order.
  EXPECT_EQ(bed.audio.channels, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_TRUE(bed.audio.fileURL.ends_with("/tlv_bed_silent.wav"));
  EXPECT_TRUE(bed.trajectory.empty());

  const TALVENNeutralElement& object = scene.elements[1];
  EXPECT_EQ(object.id, "obj_move");
  EXPECT_EQ(object.name, "Orbit");
  EXPECT_EQ(object.audio.channels, std::vector<int>{0});
  EXPECT_TRUE(object.audio.fileURL.ends_with("/tlv_obj_silent.wav"));
  // The keys reach the object unchanged, with no resampling or shift in time.
  EXPECT_EQ(object.trajectory, keys);
  EXPECT_TRUE(object.speakerLabels.empty());
  for (const TALVENNeutralElement& e : scene.elements) {
    SCOPED_TRACE(e.id);
    EXPECT_EQ(e.gainDB, 0.0f);
    EXPECT_EQ(e.size, 0.0f);
    EXPECT_EQ(e.audio.startOffset + e.audio.trimStart + e.audio.clipLen + e.audio.fadeIn + e.audio.fadeOut, 0.0);
    EXPECT_EQ(e.audio.fadeInCurve + e.audio.fadeOutCurve, "linearlinear");
  }
  // Bed and object files both last the full 1.5 s. The counts were taken during the writer call,
  // since the files are gone by now.
  EXPECT_EQ(writer.frames, (std::vector<std::string>{"72000\n", "72000\n"}));

  EXPECT_TRUE(log.has(TALVENLogLevel::info, "ADM-Export Orbit: 3 Punkte, geschrieben"));
  EXPECT_TRUE(workingFolders().isEmpty());
}

TEST(PathADM, FailuresAreReportedAndLeaveNoWorkingFolder) {
  const std::vector<TALVENNeutralKey> keys = threeKeys();
  {
    LogCapture log;  // no writer installed yet
    ASSERT_FALSE(writeADMBWFHook.isFilled());
    EXPECT_FALSE(exportPathADM(keys, "Orbit", "/tmp/x.wav"));
    EXPECT_TRUE(log.has(TALVENLogLevel::error, "ADM-Export Orbit: 3 Punkte, fehlgeschlagen"));
  }
  // Has to come after the block above, which needs an empty hook. Each block opens its own
  // LogCapture so that a message from an earlier export can't satisfy a later check.
  RecordingWriter writer(false);
  {
    LogCapture log;
    EXPECT_FALSE(exportPathADM(keys, "Orbit", "/tmp/x.wav"));
    EXPECT_TRUE(log.has(TALVENLogLevel::error, "ADM-Export Orbit: 3 Punkte, fehlgeschlagen"));
  }
  {
    LogCapture log;
    EXPECT_FALSE(exportPathADM({}, "Orbit", "/tmp/x.wav"));
    EXPECT_TRUE(log.has(TALVENLogLevel::error, "ADM-Export: Szene konnte nicht gebaut werden"));
  }
  // The one scene comes from the export whose writer answered false; that call did reach the hook.
  EXPECT_EQ(writer.scenes.size(), 1u);  // nothing reached the writer without keys
  EXPECT_TRUE(workingFolders().isEmpty());
}

}  // namespace path_adm_test
