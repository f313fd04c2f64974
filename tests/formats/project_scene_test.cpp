// The editing project as a neutral scene: one table over the bridge's rules.
#include "formats/bridge/project_scene.h"
#include "formats/render/element_eval.h"

#include "project/edit_context.h"
#include "project/edit_project.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace project_scene_test {

namespace {

// Only time and value of each point are set; its other fields keep their defaults. The points stay
// in the order given, unsorted and with duplicate times kept, so a caller lists them by ascending
// time.
Lane lane(std::initializer_list<std::pair<double, float>> points) {
  Lane out;
  for (const auto& [time, value] : points) out.push_back({.time = time, .value = value});
  return out;
}

// Sets the fields a plain playable track needs; the rest keep their defaults and a test changes
// them on its own copy. Volume 1 means 0 dB, and 10 s is the clip length as long as no trim end is
// set. The file name follows the name, so two tracks left at "t" share t.wav.
EditTrack track(const std::string& type, const std::string& name = "t") {
  EditTrack t;
  t.type = type;
  t.name = name;
  t.filename = name + ".wav";
  t.duration = 10;
  t.volume = 1;
  return t;
}

// Holds one project for as many scenes as a test asks for. Each call of scene() first replaces the
// track list, so a table of cases can share the project without one case's tracks showing up in
// the next.
struct Project {
  std::unique_ptr<EditProject> project = std::make_unique<EditProject>(makeDetachedEditContext());
  TALVENNeutralScene scene(EditTracks tracks, const std::string& title = "Mix") {
    project->setTracks(std::move(tracks));
    return projectToNeutralScene(*project, title);
  }
};

std::vector<double> timesOf(const std::vector<TALVENNeutralKey>& keys) {
  std::vector<double> times;
  for (const auto& k : keys) times.push_back(k.time);
  return times;
}

}  // namespace

TEST(ProjectScene, MetaAndDuration) {
  LogCapture log(TALVENLogLevel::info);
  Project p;
  // An empty title falls back to "TALVEN", and the log line below carries the fallback rather than
  // the empty text.
  const TALVENNeutralScene empty = p.scene({}, "");
  EXPECT_TRUE(empty.elements.empty());
  EXPECT_EQ(empty.meta.duration, 0);
  EXPECT_EQ(empty.meta.title, "TALVEN");
  EXPECT_EQ(empty.meta.author, "");
  EXPECT_EQ(empty.meta.sampleRate, 48000);
  EXPECT_EQ(empty.meta.bitDepth, 24);
  EXPECT_EQ(empty.meta.frameRate, "24");
  EXPECT_TRUE(log.has(TALVENLogLevel::info, "Export-Brücke → TALVENNeutralScene \"TALVEN\" — 0 beds, 0 objects, 0ch, 0.0s"));

  // A disabled track gives no element, but its clip still counts in the duration.
  EditTrack off = track("spatial_object", "off");
  off.enabled = false;
  // The disabled clip ends at 30 + 10 = 40 s while the enabled one ends at 10 s, so a duration of
  // 40 can come only from the disabled track.
  off.startOffset = 30;
  const TALVENNeutralScene scene = p.scene({track("spatial_object", "on"), off});
  ASSERT_EQ(scene.elements.size(), 1u);
  EXPECT_EQ(scene.elements[0].name, "on");
  EXPECT_EQ(scene.meta.duration, 40);
  EXPECT_EQ(scene.meta.title, "Mix");
}

TEST(ProjectScene, BedsAndStages) {
  struct Case {
    const char* what;
    EditTrack track;
    std::vector<std::string> labels;
    // Keys are written as time, x, y, z and gain in dB, so {0, -1, 0, 1, 0} is a place at x = -1,
    // y = 0, z = 1 at time 0 with no gain change.
    std::vector<TALVENNeutralKey> positions;
    std::vector<int> channels;
  };
  // Label and name are set separately so that a row shows which one decides: a stored label wins
  // over the name "x", and an empty label lets "M+030" be read as L.
  const auto bed = [](const std::string& label, const std::string& name, int64_t channels = 1) {
    EditTrack t = track("bed", name);
    t.bedLabel = label;
    t.sourceChannels = channels;
    return t;
  };
  const auto stage = [](int64_t channels) {
    EditTrack t = track("stage");
    t.sourceChannels = channels;
    return t;
  };
  // Labels and positions run in parallel, but the channel list has a length of its own. A bed of
  // two channels keeps one label, and a stage of six has the labels L and R yet lists channels 0
  // to 5. A stage of 0 channels is treated like one of 1. An unknown name still gives one entry,
  // an empty label at a default key, so the two lists stay equally long.
  const std::vector<Case> cases = {
      {"stored label", bed("Lss", "x"), {"Lss"}, {{0, -1, 0, 0, 0}}, {0}},
      {"5.1 surround", bed("Ls", "x"), {"Ls"}, {{0, -1, 0, -0.36397f, 0}}, {0}},
      {"label from the name", bed("", "M+030"), {"L"}, {{0, -1, 0, 1, 0}}, {0}},
      {"unknown name", bed("", "Pad"), {""}, {{}}, {0}},
      {"two channels, one label", bed("C", "x", 2), {"C"}, {{0, 0, 0, 1, 0}}, {0, 1}},
      {"stage of 0 channels", stage(0), {"C"}, {{0, 0, 0, 1, 0}}, {0}},
      {"stage of 1 channel", stage(1), {"C"}, {{0, 0, 0, 1, 0}}, {0}},
      {"stage of 2 channels", stage(2), {"L", "R"}, {{0, -1, 0, 1, 0}, {0, 1, 0, 1, 0}}, {0, 1}},
      {"stage of 6 channels", stage(6), {"L", "R"}, {{0, -1, 0, 1, 0}, {0, 1, 0, 1, 0}}, {0, 1, 2, 3, 4, 5}},
  };
  Project p;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TALVENNeutralScene scene = p.scene({c.track});
    ASSERT_EQ(scene.elements.size(), 1u);
    const TALVENNeutralElement& e = scene.elements[0];
    EXPECT_EQ(e.kind, "bed");
    EXPECT_EQ(e.speakerLabels, c.labels);
    EXPECT_EQ(e.bedPositions, c.positions);
    EXPECT_EQ(e.audio.channels, c.channels);
    // A bed's place stands in bedPositions alone; its trajectory stays empty.
    EXPECT_TRUE(e.trajectory.empty());
    EXPECT_EQ(e.size, 0);
  }
}

TEST(ProjectScene, ObjectLevelsAndAudio) {
  Project p;
  EditTrack silent = track("spatial_object", "silent");
  // Volume 0 has no finite level in dB, so the bridge gives the floor of -80 instead of minus
  // infinity.
  silent.volume = 0;
  EditTrack muted = track("spatial_object", "muted");
  muted.volume = 0.5f;
  muted.muted = true;
  muted.spread = 0.25f;
  muted.startOffset = 1.5;
  // The clip length comes from the trims, 8 - 2 = 6 s, and not from the duration of 10 s. The
  // start offset of 1.5 s is passed on unchanged and does not shorten it.
  muted.trimStart = 2;
  muted.trimEnd = 8;
  muted.fadeIn = 0.5;
  muted.fadeOutCurve = "scurve";
  // A type the bridge does not know still becomes an element, of kind "object".
  EditTrack other = track("custom kind", "other");
  EditTrack escaping = track("spatial_object", "escaping");
  escaping.filename = "../outside.wav";
  // A name with a subfolder gets an empty URL just as "../" does, although it points below the
  // tracks folder. Both tracks keep their elements; only the URL is empty.
  EditTrack nested = track("spatial_object", "nested");
  nested.filename = "sub/inner.wav";

  // Elements come in the order of the tracks, which the indexes below rely on.
  const TALVENNeutralScene scene = p.scene({silent, muted, other, escaping, nested});
  ASSERT_EQ(scene.elements.size(), 5u);
  const TALVENNeutralElement& s = scene.elements[0];
  const TALVENNeutralElement& m = scene.elements[1];
  EXPECT_EQ(s.gainDB, -80);
  EXPECT_EQ(s.audio.clipLen, 10);  // no trim end: the duration
  EXPECT_EQ(s.audio.fileURL, p.project->projectDir().toStdString() + "/tracks/silent.wav");
  // Mute does not reach the scene: the track plays at its volume.
  EXPECT_FLOAT_EQ(m.gainDB, 20 * std::log10(0.5f));
  EXPECT_EQ(m.kind, "object");
  EXPECT_EQ(m.id, muted.id);
  EXPECT_EQ(m.size, 0.25f);
  EXPECT_EQ(m.audio.clipLen, 6);
  EXPECT_EQ(m.audio.startOffset, 1.5);
  EXPECT_EQ(m.audio.trimStart, 2);
  EXPECT_EQ(m.audio.fadeIn, 0.5);
  EXPECT_EQ(m.audio.fadeOutCurve, "scurve");
  EXPECT_EQ(m.audio.channels, std::vector<int>{0});
  EXPECT_TRUE(m.audio.fileURLs.empty());
  EXPECT_EQ(scene.elements[2].kind, "object");
  // Names that would leave the tracks folder read nothing.
  EXPECT_EQ(scene.elements[3].audio.fileURL, "");
  EXPECT_EQ(scene.elements[4].audio.fileURL, "");
}

TEST(ProjectScene, Trajectories) {
  // The static place 0.1, 0.2, 0.3 differs from both ends of the X lane, so a key at x = 0.1
  // proves that the lane was ignored and one at -1 or 1 that it was used.
  const auto automated = [](bool patternOn, const std::string& by) {
    EditTrack t = track("spatial_object");
    t.x = 0.1f, t.y = 0.2f, t.z = 0.3f;
    t.patternOn = patternOn;
    t.motionBy = by;
    t.laneX = lane({{0, -1}, {10, 1}});
    return t;
  };
  {
    SCOPED_TRACE("automation");
    // Only X has a lane, so each of its two points gives a key, while Y and Z repeat the static
    // place.
    const auto keys = neutralTrajectory(automated(true, "automation"));
    EXPECT_EQ(keys, (std::vector<TALVENNeutralKey>{{0, -1, 0.2f, 0.3f, 0}, {10, 1, 0.2f, 0.3f, 0}}));
  }
  // The position lanes count only when the pattern switch is on and motionBy is "automation". Each
  // of these three tracks misses one of the two conditions and gets a single static key at time 0.
  for (const auto& t : {automated(false, "automation"), automated(true, "pattern"), automated(true, "path")}) {
    SCOPED_TRACE("not automated: " + t.motionBy);
    EXPECT_EQ(neutralTrajectory(t), (std::vector<TALVENNeutralKey>{{0, 0.1f, 0.2f, 0.3f, 0}}));
    // A volume lane gives keys at its points (and between them, see
    // GainFollowsTheLane), all at the static place.
    EditTrack withVolume = t;
    // With a volume lane the keys start at the lane's first point, so there is none at time 0.
    // Lane value 1 equals the track's volume and gives 0 dB; 0.5 gives 20 * log10(0.5) = -6.0206
    // dB.
    withVolume.laneVol = lane({{1, 1}, {3, 0.5f}});
    const auto keys = neutralTrajectory(withVolume);
    // Has to stop the test here, since front() and back() on an empty vector are undefined.
    ASSERT_GE(keys.size(), 2u);
    EXPECT_EQ(keys.front().time, 1);
    EXPECT_EQ(keys.back().time, 3);
    for (const auto& key : keys) EXPECT_EQ((std::array{key.x, key.y, key.z}), (std::array{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(keys.front().gainDB, 0);
    EXPECT_NEAR(keys.back().gainDB, -6.0206, 1e-4);
  }
  {
    SCOPED_TRACE("switched-off lanes count as empty");
    EditTrack t = automated(true, "automation");
    // Both lanes still hold their points; the switches alone make the result the single static key
    // with 0 dB.
    t.laneXOn = false;
    t.laneVolOn = false;
    t.laneVol = lane({{1, 0.5f}});
    EXPECT_EQ(neutralTrajectory(t), (std::vector<TALVENNeutralKey>{{0, 0.1f, 0.2f, 0.3f, 0}}));
  }
  {
    SCOPED_TRACE("merged times");
    EditTrack t = automated(true, "automation");
    t.laneX = lane({{0, 0}, {4, 1}});
    t.laneY = lane({{2, 0.5f}, {4, 1}});
    const auto keys = neutralTrajectory(t);
    // The keys lie at the union of both lanes' times, and the shared time 4 gives one key, not
    // two. The checks below index the vector, so a wrong count must end the test.
    ASSERT_EQ(timesOf(keys), (std::vector<double>{0, 2, 4}));
    EXPECT_EQ(keys[0].y, 0.5f);  // before Y's first point: its first value
    EXPECT_EQ(keys[1].x, 0.5f);  // between X's points: interpolated
    EXPECT_EQ(keys[2].x, 1);
    EXPECT_EQ(keys[2].y, 1);
    EXPECT_EQ(keys[1].z, 0.3f);
  }
  {
    SCOPED_TRACE("a quiet track's volume lane");
    EditTrack t = track("spatial_object");
    // Key gains are relative to the track's own level, which is the -80 dB floor here. Lane value
    // 0 is also -80 dB, hence a key of 0; lane value 1 is 0 dB, hence a key of 0 - (-80) = 80,
    // which brings the sum back to 0 dB.
    t.volume = 0;
    t.laneVol = lane({{0, 0}, {1, 1}});
    const auto keys = neutralTrajectory(t);
    EXPECT_EQ(keys.front().gainDB, 0);
    EXPECT_EQ(keys.back().gainDB, 80);
  }
}

// The studio interpolates a volume lane in linear gain; every exporter
// interpolates key gains in dB. The keys make the two agree within 0.1 dB
// wherever the lane lies above −60 dB, judged at every millisecond against the
// lane's own straight line.
TEST(ProjectScene, GainFollowsTheLane) {
  const struct {
    const char* what;
    float volume;
    std::vector<std::pair<double, float>> points;
  } cases[] = {
      {"a fade from 1 to 0 over 2 s", 1, {{0, 1}, {2, 0}}},
      {"a rise from silence at half volume", 0.5f, {{1, 0}, {1.5, 0.8f}}},
      {"three times, one with two points", 1, {{0, 0.2f}, {1, 1}, {1, 0.05f}, {3, 0.6f}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EditTrack t = track("spatial_object");
    t.volume = c.volume;
    Lane volume;
    for (const auto& [time, value] : c.points) volume.push_back({.time = time, .value = value});
    t.laneVol = volume;
    TALVENNeutralElement element;
    // Has to match the level the bridge gives a track, because gainAt adds it to the key gain. At
    // volume 0.5 the element has -6.02 dB, so a lane value of 0.8 (-1.94 dB) needs a key of +4.08
    // dB.
    element.gainDB = c.volume > 0.0001f ? 20 * std::log10(c.volume) : -80;
    element.trajectory = neutralTrajectory(t);
    double worst = 0;
    for (double time = c.points.front().first; time <= c.points.back().first; time += 0.001) {
      // The lane as the studio plays it: straight between its times, a time of
      // two points having the later one's value.
      size_t i = 0;
      while (i + 1 < c.points.size() && c.points[i + 1].first <= time) ++i;
      while (i + 1 < c.points.size() && c.points[i + 1].first == c.points[i].first) ++i;
      // Point i is the last one at or before this time; if no point follows, its value holds.
      double lane = c.points[i].second;
      if (i + 1 < c.points.size()) {
        // Of several points at the next time the last one is the target. In the third case the
        // line from time 0 runs from 0.2 to 0.05, so at 0.5 s it is 0.125, and the value 1 at the
        // same time is never approached.
        size_t j = i + 1;
        while (j + 1 < c.points.size() && c.points[j + 1].first == c.points[j].first) ++j;
        const auto& [t0, v0] = c.points[i];
        const auto& [t1, v1] = c.points[j];
        // The divisor cannot be zero: i is the last point of its time, so j lies at a later one.
        lane = v0 + (v1 - v0) * (time - t0) / (t1 - t0);
      }
      // 0.001 is -60 dB. Skipping everything at or below it also keeps a lane value of 0 out of
      // the logarithm.
      if (lane <= 0.001) continue;
      worst = std::max(worst, std::fabs(20 * std::log10(gainAt(element, time)) - 20 * std::log10(lane)));
    }
    EXPECT_LE(worst, 0.1);
    EXPECT_LE(element.trajectory.size(), 100u);  // dozens of keys per fade, not one per sample
  }
}

}  // namespace project_scene_test
