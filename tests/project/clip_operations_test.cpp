/*
 * Checks how a project splits, trims, moves and deletes clips, and how it keeps its markers and
 * playhead. The tests build a RecordedProject, act on it through EditProject, then compare the
 * tracks with the player's trim and start maps and with the log of outgoing calls. Split and
 * marker operations work at the playhead, so setMarkerTime() has to come before them. Cases that
 * snap depend on the shared snapMode, which they set first. The deletion tests use real files on
 * disk, since what matters there is which file survives.
 */
#include "call_log.h"
#include "core/player_state.h"
#include "project/edit_project.h"
#include "recording_context.h"
#include "support/float_wav.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

namespace clip_operations_test {
namespace {

using Calls = std::vector<std::string>;

// The clip of the examples: start 10, trim 2, to the end of a 30 s file; it
// covers 10 … 38 on the timeline.
EditTrack clip() {
  EditTrack t;
  t.id = "trk_clip";
  t.name = "Clip";
  t.type = "spatial_object";
  t.number = 1;
  t.startOffset = 10;
  t.trimStart = 2;
  // trimEnd keeps its default of 0, which stands for the end of the file. The clip therefore plays
  // 30 - 2 = 28 s, from 10 to 38.
  t.duration = 30;
  t.filename = "clip.wav";
  return t;
}

// A track of another type, used to show that a split takes its new number from all tracks and not
// just from the spatial objects.
EditTrack bedWithNumber(int64_t number) {
  EditTrack t;
  t.id = "trk_bed";
  t.type = "bed";
  t.number = number;
  return t;
}

}  // namespace

TEST(ClipOperations, SplitAtThePlayhead) {
  RecordedProject f({clip(), bedWithNumber(4)});
  f.p().setMarkerTime(20);
  ASSERT_TRUE(f.p().splitClip("trk_clip"));

  ASSERT_EQ(f.p().tracks().size(), 3u);
  const EditTrack& before = f.at(0);
  const EditTrack& after = f.at(1);
  // Timeline 20 lies 10 s into the clip, and with trim 2 that is second 12 of the file. The first
  // part ends there and the second starts there, its open end written out as 30.
  EXPECT_EQ(before.trimEnd, 12);
  EXPECT_EQ(before.startOffset, 10);
  EXPECT_EQ(after.startOffset, 20);
  EXPECT_EQ(after.trimStart, 12);
  EXPECT_EQ(after.trimEnd, 30);
  EXPECT_EQ(after.name, "Clip \u00B72");
  EXPECT_EQ(after.number, 5);  // above the highest, whatever its type
  EXPECT_EQ(after.filename, "clip.wav");
  EXPECT_TRUE(after.id.starts_with("trk_") && after.id.size() == 12) << after.id;
  EXPECT_NE(after.id, before.id);
  // The new part is inserted right behind its source, so the bed moves from index 1 to 2.
  EXPECT_EQ(f.at(2).id, "trk_bed");

  EXPECT_EQ(f.p().selectedID(), after.id);
  EXPECT_EQ(f.player().trackClipTrims->at("trk_clip"), (TALVENClipTrim{2, 12}));
  EXPECT_EQ(f.player().trackClipTrims->at(after.id), (TALVENClipTrim{12, 30}));
  EXPECT_EQ(f.player().trackClipStarts->at(after.id), 20);
  // The whole log is compared without clearing it first, so this also shows that creating the
  // project and setting the playhead log no calls.
  EXPECT_EQ(f.log.calls, (Calls{"selectionChanged " + after.id, "projectChanged", "transportReset"}));
  EXPECT_TRUE(f.p().dirty());

  // Splitting the second part appends the mark once more.
  f.p().setMarkerTime(30);
  ASSERT_TRUE(f.p().splitClip(after.id));
  EXPECT_EQ(f.at(2).name, "Clip \u00B72 \u00B72");
  EXPECT_EQ(f.at(2).number, 6);
}

// The playhead must lie more than 0.05 s inside both edges of the clip.
TEST(ClipOperations, SplitRefusedNearOrOutsideTheEdges) {
  // The clip covers 10 to 38: 10.04 and 37.97 are inside but only 0.04 and 0.03 s from an edge,
  // the next two lie on the edges and the last two outside. 10.06, tried after the loop, is just
  // far enough in.
  for (const double playhead : {10.04, 37.97, 10.0, 38.0, 5.0, 40.0}) {
    SCOPED_TRACE(playhead);
    RecordedProject f({clip()});
    f.p().setMarkerTime(playhead);
    f.log.calls.clear();
    EXPECT_FALSE(f.p().splitClip("trk_clip"));
    EXPECT_EQ(f.p().tracks(), EditTracks{clip()});
    EXPECT_FALSE(f.p().dirty());
    EXPECT_EQ(f.log.calls, Calls{});
    EXPECT_TRUE(f.player().trackClipTrims->empty());
  }
  RecordedProject f({clip()});
  f.p().setMarkerTime(10.06);
  EXPECT_TRUE(f.p().splitClip("trk_clip"));
}

TEST(ClipOperations, TrimEndAndStartBounds) {
  struct Case {
    const char* what;
    std::function<void(EditProject&)> op;
    double trimStart, trimEnd, startOffset;
  };
  // trimClip() takes the trim start, then the timeline start; the flag of setClipStart() turns
  // snapping on. A clip keeps at least 0.05 s: trim start 40 becomes 30 - 0.05 = 29.95, and end 1
  // becomes 2 + 0.05 = 2.05. An expected end of 0 means it is still open.
  const Case cases[] = {
      {"trim start beyond the end", [](EditProject& p) { p.trimClip("trk_clip", 40, 4); }, 29.95, 0, 4},
      {"negative trim and start", [](EditProject& p) { p.trimClip("trk_clip", -1, -3); }, 0, 0, 0},
      {"trim within", [](EditProject& p) { p.trimClip("trk_clip", 5, 13); }, 5, 0, 13},
      {"end beyond the file", [](EditProject& p) { p.setClipEnd("trk_clip", 45); }, 2, 30, 10},
      {"end before the start", [](EditProject& p) { p.setClipEnd("trk_clip", 1); }, 2, 2.05, 10},
      {"end within", [](EditProject& p) { p.setClipEnd("trk_clip", 20); }, 2, 20, 10},
      {"start negative", [](EditProject& p) { p.setClipStart("trk_clip", false, -3); }, 2, 0, 0},
      {"start unsnapped", [](EditProject& p) { p.setClipStart("trk_clip", false, 1.013); }, 2, 0, 1.013},
      {"start snapped to frames", [](EditProject& p) { p.setClipStart("trk_clip", true, 1.013); }, 2, 0, 1.0},
  };
  snapMode = "frames";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordedProject f({clip()});
    c.op(f.p());
    EXPECT_NEAR(f.at(0).trimStart, c.trimStart, 1e-12);
    EXPECT_NEAR(f.at(0).trimEnd, c.trimEnd, 1e-12);
    EXPECT_NEAR(f.at(0).startOffset, c.startOffset, 1e-12);
    // An operation need not write both maps, so an entry is compared only when present; it must
    // then match the track.
    if (f.player().trackClipTrims->contains("trk_clip")) {
      EXPECT_EQ(f.player().trackClipTrims->at("trk_clip"), (TALVENClipTrim{f.at(0).trimStart, f.at(0).trimEnd}));
    }
    if (f.player().trackClipStarts->contains("trk_clip")) {
      EXPECT_EQ(f.player().trackClipStarts->at("trk_clip"), f.at(0).startOffset);
    }
    EXPECT_TRUE(f.p().dirty());
    EXPECT_EQ(f.log.calls, Calls{});
  }
  // A file of unknown length bounds the end only from below.
  EditTrack unknown = clip();
  unknown.duration = 0;
  RecordedProject f({unknown});
  f.p().setClipEnd("trk_clip", 500);
  EXPECT_EQ(f.at(0).trimEnd, 500);
}

TEST(ClipOperations, MarkersAndPlayhead) {
  RecordedProject f({});
  f.p().setMarkerTime(5);
  f.p().addMarker("Verse");
  ASSERT_EQ(f.p().markers().size(), 1u);
  // A copy, because the list changes below while the id and time are still needed.
  const EditMarker verse = f.p().markers()[0];
  EXPECT_EQ(verse.id.size(), 36u);
  EXPECT_TRUE(f.p().dirty());

  f.p().setMarkerTime(5.03);  // within 0.05 s: renamed, id and time kept
  f.p().addMarker("Chorus");
  ASSERT_EQ(f.p().markers().size(), 1u);
  EXPECT_EQ(f.p().markers()[0], (EditMarker{verse.id, 5, "Chorus"}));

  // 0.06 s from the marker at 5 is too far to rename it, so a second marker is added.
  f.p().setMarkerTime(5.06);
  f.p().addMarker("Bridge");
  f.p().setMarkerTime(1);
  f.p().addMarker("Intro");
  std::vector<std::pair<double, std::string>> shown;
  for (const EditMarker& m : f.p().markers()) shown.emplace_back(m.time, m.name);
  // Intro was added last yet comes first: the list is ordered by time.
  EXPECT_EQ(shown, (std::vector<std::pair<double, std::string>>{{1, "Intro"}, {5, "Chorus"}, {5.06, "Bridge"}}));

  f.p().removeMarker(verse.id);
  EXPECT_EQ(f.p().markers().size(), 2u);
  EXPECT_EQ(f.p().markers()[1].name, "Bridge");

  // The playhead snaps, and the marker snap follows it; not an edit.
  RecordedProject g({});
  snapMode = "frames";
  g.p().setFps(25);
  // At 25 frames per second, 3.019 s is 75.475 frames; it lands on frame 75, which is 3.0 s.
  g.p().moveMarkerTime(3.019);
  EXPECT_DOUBLE_EQ(g.p().markerTime(), 3.0);
  EXPECT_EQ(*g.player().snapMarkerTime, 3.0);
  g.p().moveMarkerTime(-2);
  EXPECT_EQ(g.p().markerTime(), 0);
  EXPECT_FALSE(g.p().dirty());
}

// Two parts of a split share one file: deleting one part leaves the file to
// the other; the last one takes it along, to the Trash in a folder of the user's.
TEST(ClipOperations, DeletingAPartKeepsTheSharedFile) {
  struct Case {
    const char* what;
    QString folder;
    bool trashed;
  };
  const QString root = testenv::scratchRoot();
  const Case cases[] = {
      {"session folder", editSessionFolder(), false},
      {"user folder", root + "/Music/My Project", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString audio = c.folder + "/tracks/clip.wav";
    testenv::writeFloatWav(audio.toStdString(), {std::vector<float>(48000 * 3, 0.25f)});
    const QString trashCopy = root + "/data/Trash/files/clip.wav";
    // A copy left by an earlier run would falsify the Trash check at the end.
    QFile::remove(trashCopy);

    EditTrack t = clip();
    // Fits the clip to the 3 s file, so the split at 1 gives parts covering 0 to 1 and 1 to 3.
    t.startOffset = 0, t.trimStart = 0, t.duration = 3;
    RecordedProject f({t}, c.folder);
    ASSERT_EQ(f.p().projectDir(), c.folder);
    f.p().setMarkerTime(1);
    ASSERT_TRUE(f.p().splitClip("trk_clip"));
    // Copied as a string, since deleting the first part shifts the track list.
    const std::string second = f.at(1).id;

    f.p().deleteTrack("trk_clip");
    ASSERT_TRUE(QFileInfo::exists(audio));
    // The second part still plays its whole stretch of the file.
    const double seconds = std::stod(testenv::commandOutput("soxi -D '" + audio.toStdString() + "'"));
    EXPECT_NEAR(seconds, 3.0, 1e-9);
    EXPECT_EQ(f.at(0).id, second);
    EXPECT_LE(f.at(0).trimEnd, seconds);

    f.p().deleteTrack(second);
    EXPECT_FALSE(QFileInfo::exists(audio));
    EXPECT_EQ(QFileInfo::exists(trashCopy), c.trashed);
  }
}

// Only a plain file directly inside "tracks" is ever removed.
TEST(ClipOperations, DeleteRemovesNothingOutsideTracks) {
  const QString folder = testenv::scratchRoot() + "/Music/Guarded";
  const QString outside = folder + "/keep.wav";
  testenv::writeFloatWav(outside.toStdString(), {std::vector<float>(480, 0.1f)});
  QDir().mkpath(folder + "/tracks/sub");
  // Joined to the tracks folder, these names lead to a file outside it, to the folder itself, to a
  // subfolder and to the parent. The track still leaves the project; just the disk stays
  // untouched.
  for (const char* name : {"../keep.wav", "", "sub", "..", "."}) {
    SCOPED_TRACE(name);
    EditTrack t = clip();
    t.filename = name;
    RecordedProject f({t}, folder);
    f.p().deleteTrack("trk_clip");
    EXPECT_TRUE(f.p().tracks().empty());
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_TRUE(QFileInfo(folder + "/tracks/sub").isDir());
  }
}

}  // namespace clip_operations_test
