// Keeping a scene within an object limit: the ranking's rules, the reduced
// scene, cancels, and the progress it reports.
#include "core/jobs.h"
#include "formats/bridge/object_reduction.h"
#include "formats_fixtures.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace object_reduction_test {

using namespace fmt_test;

namespace {

// Checks which objects stay when a scene has more than a limit allows, and what becomes of the
// others. rankObjectsForReduction is judged by scores and order, reduceObjectsToBed by the scene
// it returns, in which the kept objects and the beds hold their order and a bed with a WAV for the
// dropped objects comes last. Files supplies the sounds and an output folder whose entry count
// shows what a run leaves behind. Cancels go through the shared jobCancelRequested flag, which a
// test has to lower again before the next run.
struct Files {
  std::string dir = freshFolder("reduction");
  std::string quiet = dir + "/quiet.wav";  // −20 dB RMS (a constant 0.1)
  std::string silent = dir + "/silent.wav";
  std::string out = freshFolder("reduction/out");
  Files() {
    testenv::writeFloatWav(quiet, {std::vector<float>(4800, 0.1f)});
    testenv::writeFloatWav(silent, {std::vector<float>(4800, 0.0f)});
  }
};

// The objects differ in id alone, so their scores tie and the order in the scene decides which are
// dropped.
TALVENNeutralScene objectsOn(const std::string& file, int count) {
  std::vector<TALVENNeutralElement> elements;
  for (int i = 0; i < count; ++i) elements.push_back(element("o" + std::to_string(i), "object", file));
  return sceneOf(std::move(elements), 0.1);
}

std::vector<std::string> idsOf(const TALVENNeutralScene& scene) {
  std::vector<std::string> ids;
  for (const auto& e : scene.elements) ids.push_back(e.id);
  return ids;
}

}  // namespace

TEST(ObjectReduction, RankingRules) {
  Files files;
  TALVENNeutralElement still = element("still", "object", files.quiet);
  still.trajectory = {{0, 0, 0, 1, 0}};
  TALVENNeutralElement moving = still;
  moving.id = "moving";
  moving.trajectory.push_back({2, 0, 0, 1, 0});  // two keys at one place still count as moving
  TALVENNeutralElement wide = still;
  wide.id = "wide";
  wide.size = 0.1f;
  TALVENNeutralElement lost = element("lost", "object", files.dir + "/absent.wav");
  lost.gainDB = -3;
  TALVENNeutralElement bed = element("bed", "bed", files.quiet);
  TALVENNeutralElement twoChannels = element("two", "object", files.quiet);
  twoChannels.audio.channels = {0, 5};  // a channel the file lacks is not measured

  const auto ranks =
      rankObjectsForReduction(sceneOf({still, bed, moving, wide, lost, twoChannels}), 3);
  ASSERT_EQ(ranks.size(), 5u);
  std::vector<std::string> order;
  for (const auto& r : ranks) order.push_back(r.id + (r.keep ? "+" : ""));
  // The moving object gains 6 dB and the wide one 3 dB over the shared -20, giving -14 and -17.
  // still and two tie at -20; two comes later in the scene, so it falls outside the limit of 3.
  // The bed is not ranked, hence five entries for six elements.
  EXPECT_EQ(order, (std::vector<std::string>{"moving+", "wide+", "still+", "two", "lost"}));
  EXPECT_NEAR(ranks[0].score, -20 + 6, 1e-4);
  EXPECT_NEAR(ranks[1].score, -20 + 3, 1e-4);
  EXPECT_NEAR(ranks[2].rmsDB, -20, 1e-4);
  EXPECT_TRUE(ranks[0].moving);
  EXPECT_FALSE(ranks[2].moving);
  EXPECT_EQ(ranks[4].rmsDB, -144);
  // A file that can't be read counts as -144, like silence, and the object's own gain is added to
  // that: -144 - 3 = -147.
  EXPECT_EQ(ranks[4].score, -147);
  EXPECT_EQ(sampledRMSDB(element("s", "object", files.silent)), -144);

  // Every object kept when the count is below 1.
  for (const auto& r : rankObjectsForReduction(sceneOf({still, moving}), 0)) EXPECT_TRUE(r.keep);
}

TEST(ObjectReduction, ReducedScenes) {
  LogCapture log(TALVENLogLevel::info);
  Files files;
  {
    SCOPED_TRACE("at the limit, or no limit: unchanged, no file");
    const TALVENNeutralScene scene = objectsOn(files.silent, 118);
    EXPECT_EQ(idsOf(*reduceObjectsToBed(scene, 118, "7.1.2", files.out)), idsOf(scene));
    EXPECT_EQ(idsOf(*reduceObjectsToBed(scene, 0, "7.1.2", files.out)), idsOf(scene));
    EXPECT_EQ(entries(files.out), 0u);
    EXPECT_TRUE(log.startingWith("Reduktion").empty());
  }
  {
    SCOPED_TRACE("one over: the later of tied silent objects drops");
    const auto reduced = reduceObjectsToBed(objectsOn(files.silent, 119), 118, "7.1.2", files.out);
    ASSERT_TRUE(reduced);
    ASSERT_EQ(reduced->elements.size(), 119u);
    EXPECT_EQ(reduced->elements[117].id, "o117");
    const TALVENNeutralElement& bed = reduced->elements.back();
    EXPECT_EQ(bed.id, "bed_reduced");
    EXPECT_EQ(bed.name, "Reduced (1 objects)");
    EXPECT_EQ(bed.kind, "bed");
    EXPECT_EQ(bed.speakerLabels,
              (std::vector<std::string>{"L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs", "Lts", "Rts"}));
    EXPECT_EQ(bed.audio.channels, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(bed.bedPositions[8], (TALVENNeutralKey{0, -1, 1, 0, 0}));
    EXPECT_EQ(bed.audio.clipLen, 0);
    const std::string name = fs::path(bed.audio.fileURL).filename().string();
    EXPECT_EQ(fs::path(bed.audio.fileURL).parent_path(), fs::path(files.out));
    // 12 characters of prefix and 4 of extension leave 8 of the 24 for the part between them.
    EXPECT_TRUE(name.starts_with("reduced_bed_") && name.ends_with(".wav") && name.size() == 24) << name;
    EXPECT_EQ(ffprobe(bed.audio.fileURL, "channels"), "10\n");
    EXPECT_EQ(log.startingWith("Reduktion"),
              (std::vector<std::string>{"Reduktion: 119 Objekte -> 118 + Bett (7.1.2)",
                                        "Reduktion: 1 Objekte ins Bett, 118 bleiben Objekte"}));
  }
  {
    SCOPED_TRACE("beds stay where they were; 22 dropped into a 7.1.4 bed");
    TALVENNeutralScene scene = objectsOn(files.quiet, 140);
    scene.elements.insert(scene.elements.begin() + 5, element("bedA", "bed", files.quiet));
    scene.elements.insert(scene.elements.begin() + 130, element("bedB", "bed", files.quiet));
    // With bedA in front, index 100 is o99, so o0 to o98 keep full level: 99 objects. The other 19
    // places go to the first of the quieter ones, o99 to o117, and 140 - 118 = 22 are dropped.
    for (size_t i = 100; i < scene.elements.size(); ++i)
      if (scene.elements[i].kind == "object") scene.elements[i].gainDB = -10;  // the quieter tail drops
    const auto reduced = reduceObjectsToBed(scene, 118, "7.1.4", files.out);
    ASSERT_TRUE(reduced);
    ASSERT_EQ(reduced->elements.size(), 121u);
    EXPECT_EQ(reduced->elements[5].id, "bedA");
    EXPECT_EQ(reduced->elements.back().name, "Reduced (22 objects)");
    EXPECT_EQ(reduced->elements.back().speakerLabels.size(), 12u);
    const auto bedB = std::ranges::find(reduced->elements, std::string("bedB"), &TALVENNeutralElement::id);
    ASSERT_NE(bedB, reduced->elements.end());
    EXPECT_EQ(bedB - reduced->elements.begin(), 119);  // o0 … o4, bedA, o5 … o117: the rest before it dropped
  }
}

TEST(ObjectReduction, CancelsAndProgress) {
  LogCapture log(TALVENLogLevel::info);
  Files files;
  const TALVENNeutralScene scene = objectsOn(files.quiet, 40);

  std::vector<double> steps;
  const auto reduced = reduceObjectsToBed(scene, 38, "7.1.2", files.out, [&](double f) { steps.push_back(f); });
  ASSERT_TRUE(reduced);
  // One step at the start, 40 for the measured objects, one at 0.2, one for the block and the last
  // at 1.0 make 44.
  ASSERT_GE(steps.size(), 44u);
  EXPECT_DOUBLE_EQ(steps[0], 0.02);
  for (size_t i = 0; i < 40; ++i) EXPECT_DOUBLE_EQ(steps[1 + i], 0.02 + 0.18 * (static_cast<double>(i + 1) / 40));
  EXPECT_DOUBLE_EQ(steps[41], 0.2);
  EXPECT_DOUBLE_EQ(steps[42], 0.2 + 0.75);  // one downfold block
  EXPECT_DOUBLE_EQ(steps.back(), 1.0);
  EXPECT_EQ(entries(files.out), 1u);

  // 0.03 is passed at the third object, 0.02 + 0.18 * 3 / 40 = 0.0335, while measuring still goes
  // on; 0.2 is reached when measuring is done and before the downfold block is reported.
  for (const double cancelAt : {0.03, 0.2}) {
    SCOPED_TRACE(cancelAt);
    // The bed from the run before has to go, or the count of 0 below could not hold.
    fs::remove_all(files.out);
    fs::create_directories(files.out);
    const auto none = reduceObjectsToBed(scene, 38, "7.1.2", files.out, [&](double f) {
      if (f >= cancelAt) jobCancelRequested = true;
    });
    // Without this the second round would start out cancelled and pass without reaching its own
    // point.
    jobCancelRequested = false;
    EXPECT_FALSE(none);
    EXPECT_EQ(entries(files.out), 0u);
  }
}

}  // namespace object_reduction_test
