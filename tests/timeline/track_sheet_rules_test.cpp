/*
 * Checks the rules behind the track sheet on projects built in memory, without any widget: which
 * tracks a search matches, how the search filter hides and mutes the others and later undoes that,
 * and how tracks get their places from a speaker layout or a measured rig. Each test fills a
 * project with a few tracks, calls a rule on it and reads the tracks back by id. The filter's
 * record of touched ids is carried from call to call, since it decides what may be undone.
 */
#include "timeline/track_sheet_rules.h"

#include "core/slots.h"
#include "project/edit_context.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <memory>

namespace track_sheet_rules_test {
namespace {

// Position, anchor and mute flags keep their defaults. The type matters to the rules: objects are
// placed by anchor, beds by label or name.
EditTrack makeTrack(std::string id, int64_t number, std::string name, std::string type = "spatial_object") {
  EditTrack track;
  track.id = std::move(id);
  track.number = number;
  track.name = std::move(name);
  track.type = std::move(type);
  return track;
}

// Owns the project and finds tracks by id, so tests do not depend on list order. The reference
// belongs to the project's track list; look the track up again after a change instead of keeping
// it.
struct Sheet {
  std::unique_ptr<EditProject> edit = std::make_unique<EditProject>(makeDetachedEditContext());
  explicit Sheet(EditTracks tracks) { edit->setTracks(std::move(tracks)); }
  const EditTrack& track(const std::string& id) const {
    for (const EditTrack& t : edit->tracks())
      if (t.id == id) return t;
    // An unknown id throws, which fails the test at once instead of comparing some other track.
    throw std::out_of_range(id);
  }
};

// Keep the count below ten where a test searches for "obj 1", as "obj 10" would contain it too.
EditTracks objects(int count) {
  EditTracks tracks;
  for (int i = 1; i <= count; ++i) tracks.push_back(makeTrack("t" + std::to_string(i), i, "obj " + std::to_string(i)));
  return tracks;
}

}  // namespace

TEST(TrackSheetRules, Search) {
  const EditTrack three = makeTrack("a", 3, "Drums");
  const EditTrack named = makeTrack("b", 7, "Take 03 Vox");
  const EditTrack other = makeTrack("c", 13, "Bass");
  struct Case {
    const char* search;
    bool three, named, other;
  };
  // A number matches only as a whole and as written: "3" finds track 3 but not 13, and "03" misses
  // track 3 yet finds "Take 03 Vox" by its name. Blanks around the text are dropped, so blanks
  // alone match everything.
  const Case cases[] = {
      {"", true, true, true},      {" \t ", true, true, true},   {"3", true, true, false},
      {"03", false, true, false},  {" DRU\t", true, false, false}, {"13", false, false, true},
      {"vox", false, true, false}, {"x", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search);
    EXPECT_EQ(matchesSearch(three, c.search), c.three);
    EXPECT_EQ(matchesSearch(named, c.search), c.named);
    EXPECT_EQ(matchesSearch(other, c.search), c.other);
  }
  // Case is ignored beyond ASCII too.
  EXPECT_TRUE(matchesSearch(makeTrack("d", 1, "ÄRGER"), "är"));
}

TEST(TrackSheetRules, FilterPutsBackOnlyWhatItChanged) {
  EditTracks tracks = objects(5);
  tracks[1].ballMuted = true;  // hidden before the search
  tracks[2].muted = true;      // muted before the search
  Sheet sheet(tracks);
  TrackSheetFilter filter;

  // The two flags switch the ball filter and the audio filter, in that order.
  applySearchFilter(*sheet.edit, "obj 1", true, true, filter);
  for (const char* id : {"t2", "t3", "t4", "t5"}) {
    EXPECT_TRUE(sheet.track(id).ballMuted) << id;
    EXPECT_TRUE(sheet.track(id).muted) << id;
  }
  EXPECT_FALSE(sheet.track("t1").ballMuted);
  // Only tracks the filter itself changed are recorded: t2 was already hidden and t3 already
  // muted, so each is missing from one set.
  EXPECT_EQ(filter.touchedBalls, (std::set<std::string>{"t3", "t4", "t5"}));
  EXPECT_EQ(filter.touchedAudio, (std::set<std::string>{"t2", "t4", "t5"}));

  // the user unmutes t4 meanwhile: switching the audio filter off must not mute it again
  sheet.edit->toggleTrackMute("t4");
  applySearchFilter(*sheet.edit, "obj 1", true, false, filter);
  EXPECT_FALSE(sheet.track("t2").muted);
  EXPECT_TRUE(sheet.track("t3").muted);
  EXPECT_FALSE(sheet.track("t4").muted);
  EXPECT_TRUE(filter.touchedAudio.empty());

  // An empty search lifts the ball filter although its flag is still on. Only t2, hidden
  // beforehand, stays hidden.
  applySearchFilter(*sheet.edit, "", true, true, filter);
  EXPECT_EQ(sheet.edit->tracks()[1].ballMuted, true);
  for (size_t i : {0u, 2u, 3u, 4u}) EXPECT_FALSE(sheet.edit->tracks()[i].ballMuted) << i;
  EXPECT_TRUE(filter.touchedBalls.empty());
}

TEST(TrackSheetRules, SpeakerAtPositionIsStrictlyWithinTolerance) {
  // 7.1's Lss stands at (-1, 0, 0): offsets on y and z are exact in single precision there
  const auto speakers = speakerLayout("7.1");
  struct Case {
    float x, y, z;
    const char* expected;
  };
  // The tolerance holds for each axis by itself: offsets of 0.019 on two axes still match, though
  // their distance is about 0.027. Exactly 0.02 no longer matches.
  const Case cases[] = {
      {-1, 0, 0, "Lss"},        {-1, 0.019f, -0.019f, "Lss"}, {-0.981f, 0, 0.019f, "Lss"},
      {-1, 0.02f, 0, ""},       {-1, 0, -0.02f, ""},          {0, 0, 1, "C"},
  };
  for (const Case& c : cases) {
    EditTrack track = makeTrack("a", 1, "a");
    track.x = c.x, track.y = c.y, track.z = c.z;
    SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(c.z));
    EXPECT_EQ(speakerAtPosition(speakers, track), c.expected);
  }
  EXPECT_EQ(speakerAtPosition({}, makeTrack("a", 1, "a")), "");
}

TEST(TrackSheetRules, AutoAssignFillsTheLayoutInTableOrder) {
  EditTracks tracks = objects(8);
  // The bed sits between t2 and t3 to show that it takes no speaker: t3 must still get C.
  tracks.insert(tracks.begin() + 2, makeTrack("bed", 0, "bed L", "bed"));
  Sheet sheet(tracks);
  sheet.edit->setTargetLayout("5.1");
  int changed = 0;
  // The slot is global and the callback refers to a local variable, so it has to be cleared before
  // the test ends.
  onProjectChanged.fill([&] { ++changed; });

  autoAssignToLayout(*sheet.edit, true);
  onProjectChanged.clear();

  const char* labels[] = {"L", "R", "C", "LFE", "Ls", "Rs"};
  for (int i = 0; i < 6; ++i) {
    const EditTrack& t = sheet.track("t" + std::to_string(i + 1));
    SCOPED_TRACE(t.id);
    EXPECT_EQ(t.anchor, labels[i]);
    EXPECT_EQ(speakerAtPosition(speakerLayout("5.1"), t), labels[i]);
  }
  EXPECT_EQ(sheet.track("t4").y, -1.0f);
  EXPECT_EQ(sheet.track("t5").z, -0.36397f);
  for (const char* id : {"t7", "t8", "bed"}) {
    EXPECT_EQ(sheet.track(id).anchor, "") << id;
    EXPECT_EQ(sheet.track(id).x, 0.0f) << id;
  }
  // Six tracks are placed, yet listeners hear of a single change.
  EXPECT_EQ(changed, 1);
}

TEST(TrackSheetRules, PlacingAtALabelOutsideTheLayoutOnlyClearsTheAnchor) {
  EditTrack track = makeTrack("a", 1, "a");
  track.x = 0.5f, track.anchor = "L";
  Sheet sheet({track});
  sheet.edit->setTargetLayout("5.1");

  // The last argument decides whether the anchor is written. Without it an unknown label changes
  // nothing; with it the anchor is emptied and the position stays.
  placeAtSpeaker(*sheet.edit, sheet.track("a"), "Ltf", false);
  EXPECT_EQ(sheet.track("a").anchor, "L");
  placeAtSpeaker(*sheet.edit, sheet.track("a"), "", true);
  EXPECT_EQ(sheet.track("a").anchor, "");
  EXPECT_EQ(sheet.track("a").x, 0.5f);
  // A label the layout does have moves the track, but without the flag it leaves the anchor empty.
  placeAtSpeaker(*sheet.edit, sheet.track("a"), "Rs", false);
  EXPECT_EQ(sheet.track("a").anchor, "");
  EXPECT_EQ(sheet.track("a").z, -0.36397f);
}

TEST(TrackSheetRules, PositionsFromTheRig) {
  EditTrack bedByName = makeTrack("bn", 0, "M+030", "bed");
  EditTrack bedByLabel = makeTrack("bl", 0, "whatever", "bed");
  bedByLabel.bedLabel = "C";
  EditTrack anchored = makeTrack("an", 1, "vox");
  anchored.anchor = "R";
  EditTrack free = makeTrack("fr", 2, "L");  // objects go by anchor, never by name
  EditTrack unplayed = makeTrack("un", 3, "fx");
  unplayed.anchor = "Ltb";
  Sheet sheet({bedByName, bedByLabel, anchored, free, unplayed});
  // Labels are matched without regard to case, and "M+030" finds the left speaker. Channel C is
  // listed twice to show that the first entry wins.
  const std::vector<TALVENRigSpeaker> rig{
      {"l", 1, -2, 0, 3}, {"R", 2, 2, 0, 3}, {"C", 3, 0, 0.5f, 3}, {"c", 3, 9, 9, 9}};

  LogCapture log;
  // The count covers the two beds and the anchored object. The object named "L" has no anchor and
  // "Ltb" is not in the rig, so both keep their places.
  EXPECT_EQ(assignPositionsFromRig(*sheet.edit, rig), 3);
  EXPECT_EQ(sheet.track("bn").x, -2.0f);
  EXPECT_EQ(sheet.track("bl").y, 0.5f);  // the first speaker of the channel
  EXPECT_EQ(sheet.track("an").x, 2.0f);
  EXPECT_EQ(sheet.track("fr").x, 0.0f);
  EXPECT_EQ(sheet.track("un").z, 0.0f);
  // An empty rig moves nothing but still writes its log line, hence two lines below.
  EXPECT_EQ(assignPositionsFromRig(*sheet.edit, {}), 0);
  const auto lines = talvenLogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("Track Sheet: 3 Positionen aus dem Rig gesetzt"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("Track Sheet: 0 Positionen aus dem Rig gesetzt"), std::string::npos) << lines[1];
}

}  // namespace track_sheet_rules_test
