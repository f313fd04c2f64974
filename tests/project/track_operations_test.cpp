/*
 * Drives the track operations of EditProject and checks what each one stores and whom it tells.
 * The TrackOperations tests build a RecordedProject from a list of tracks, act through p(), then
 * read the result back from the track itself with at(), from the shared tables behind player(),
 * and from the ordered call list in log.calls. That list is mostly compared whole, so an extra,
 * missing or reordered call fails the test; a test with several steps clears it before the next
 * one. The last test leaves the project out and checks the zone lookup, the role catalogue and the
 * preset fallback directly.
 */
#include "call_log.h"
#include "core/speaker_labels.h"
#include "project/dist_preset.h"
#include "project/edit_project.h"
#include "project/role_catalogue.h"
#include "recording_context.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <cmath>
#include <functional>

namespace track_operations_test {
namespace {

using Calls = std::vector<std::string>;

// The name equals the id, so a test that cares about names, such as one deriving a bed label, must
// set its own. Everything else keeps the defaults of EditTrack.
EditTrack track(const char* id, const char* type = "spatial_object") {
  EditTrack t;
  t.id = id;
  t.name = id;
  t.type = type;
  return t;
}

// Starts without role entries, so every role resolves through the fallback until a test adds an
// entry to roles.
TALVENDistPreset preset(const char* id, const char* name) {
  TALVENDistPreset p;
  p.id = id;
  p.name = name;
  p.kind = "genre";
  return p;
}

// Does not set the speed, which therefore stays at the type's default.
TALVENPlacement placement(const char* zone, const char* motion, float gainDB, std::vector<TALVENModRouteDTO> mod) {
  TALVENPlacement p;
  p.zone = zone;
  p.motion = motion;
  p.gainDB = gainDB;
  p.mod = std::move(mod);
  return p;
}

}  // namespace

// Each limited setter stores the bounded value, hands it on, marks dirty.
TEST(TrackOperations, LimitedValuesAreStoredAndHandedOn) {
  struct Case {
    const char* op;
    float in;
    // For "intensity" this is also the value expected in the player's table.
    float stored;
    Calls calls;
  };
  // Focus ends at 4 and has a gap: 0.5 is raised to 1 while 0 stays 0, so positive values below 1
  // are not kept. Negative input and NaN become 0. Volume and spread are held to 0..1, intensity
  // to 0..4. Volume goes to the engine first and to the mixer second.
  const Case cases[] = {
      {"focus", 0.5f, 1, {"engine.setTrackFocus a 1"}},
      {"focus", 0, 0, {"engine.setTrackFocus a 0"}},
      {"focus", -2, 0, {"engine.setTrackFocus a 0"}},
      {"focus", 7, 4, {"engine.setTrackFocus a 4"}},
      {"focus", 2.5f, 2.5f, {"engine.setTrackFocus a 2.5"}},
      {"focus", NAN, 0, {"engine.setTrackFocus a 0"}},
      {"volume", 1.5f, 1, {"engine.setVolume a 1", "mixer.setGain a 1"}},
      {"volume", -0.2f, 0, {"engine.setVolume a 0", "mixer.setGain a 0"}},
      {"volume", 0.25f, 0.25f, {"engine.setVolume a 0.25", "mixer.setGain a 0.25"}},
      {"spread", 1.5f, 1, {"engine.setSpread a 1"}},
      {"spread", -1, 0, {"engine.setSpread a 0"}},
      {"intensity", 5, 4, {}},
      {"intensity", -1, 0, {}},
      {"intensity", 2, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.in));
    // A new project for each case, so neither dirty nor the call list carries over from the case
    // before.
    RecordedProject f({track("a")});
    const std::string op = c.op;
    // Lies outside every expected result, so an op name that matches no branch below fails instead
    // of passing as 0.
    float stored = -99;
    // The comma keeps both parts under the if and runs the setter before the stored value is read.
    if (op == "focus") f.p().setTrackFocus("a", c.in), stored = f.at(0).focus;
    if (op == "volume") f.p().setTrackVolume("a", c.in), stored = f.at(0).volume;
    if (op == "spread") f.p().setTrackSpread("a", c.in), stored = f.at(0).spread;
    if (op == "intensity") {
      f.p().setTrackDopplerIntensity("a", c.in);
      stored = f.at(0).dopplerIntensity;
      // Intensity makes no engine call; its bounded value is handed on through this table instead.
      EXPECT_EQ(f.player().trackDopplerIntensities->at("a"), c.stored);
    }
    // Exact comparison works because 0, 0.25, 1, 2, 2.5 and 4 all have exact float values.
    EXPECT_EQ(stored, c.stored);
    EXPECT_EQ(f.log.calls, c.calls);
    EXPECT_TRUE(f.p().dirty());
  }
}

// Mute, solo and enable reach the engine and mixer at once and leave dirty as
// it was; the ball flags fill the 3D views' sets and do mark dirty.
TEST(TrackOperations, TogglesAndBallFlags) {
  RecordedProject f({track("a")});
  f.p().toggleTrackMute("a");
  f.p().toggleTrackSolo("a");
  f.p().toggleTrackEnabled("a");
  // Has to be checked before the ball flags are touched, because those do mark the project dirty.
  EXPECT_FALSE(f.p().dirty());
  EXPECT_TRUE(f.at(0).muted && f.at(0).solo && !f.at(0).enabled);
  // Enabling goes to the mixer alone, and each call carries the new state: 1 for muted and solo, 0
  // because the track is now off.
  EXPECT_EQ(f.log.calls, (Calls{"engine.setMuted a 1", "mixer.setMuted a 1", "engine.setSolo a 1", "mixer.setSolo a 1",
                                "mixer.setEnabled a 0"}));
  // The list still holds the earlier calls, so only its last entry is compared.
  f.p().toggleTrackMute("a");
  EXPECT_EQ(f.log.calls.back(), "mixer.setMuted a 0");
  EXPECT_FALSE(f.p().dirty());

  f.log.calls.clear();
  f.p().toggleTrackBallMuted("a");
  f.p().toggleTrackBallSolo("a");
  EXPECT_TRUE(f.p().dirty());
  EXPECT_EQ(*f.player().ballMutedTracks, std::set<std::string>{"a"});
  EXPECT_EQ(*f.player().ballSoloTracks, std::set<std::string>{"a"});
  EXPECT_EQ(f.log.calls, (Calls{"projectChanged", "projectChanged"}));
  // Switching the flag off takes the id out of the set again, rather than leaving an entry behind.
  f.p().toggleTrackBallMuted("a");
  EXPECT_TRUE(f.player().ballMutedTracks->empty());
  EXPECT_FALSE(f.at(0).ballMuted);
}

// An id no track has changes nothing, announces nothing and calls nothing.
TEST(TrackOperations, UnknownIdIsIgnored) {
  // Every entry names track "x" while the project holds only "a". The fades take an index instead
  // of an id; with one track, 1 is the first index past the end. Splitting must also report
  // failure through its return value.
  const std::vector<std::pair<const char*, std::function<void(EditProject&)>>> ops = {
      {"rename", [](EditProject& p) { p.renameTrack("x", "n"); }},
      {"position", [](EditProject& p) { p.setTrackPosition("x", 1, 2, 3); }},
      {"pattern id", [](EditProject& p) { p.setTrackPatternID("x", "spiral"); }},
      {"pattern params", [](EditProject& p) { p.setTrackPatternParams("x", PatternParams{}); }},
      {"beats", [](EditProject& p) { p.setTrackPatternBeats("x", 8); }},
      {"motion by", [](EditProject& p) { p.setTrackMotionBy("x", "path"); }},
      {"bpm source", [](EditProject& p) { p.setTrackBpmSource("x", "own"); }},
      {"loop", [](EditProject& p) { p.setTrackLoopSeconds("x", 2); }},
      {"own bpm", [](EditProject& p) { p.setTrackOwnBPM("x", 90); }},
      {"routes", [](EditProject& p) { p.setTrackModRoutes("x", {{"lfo", "x", 0.2f}}); }},
      {"interpolation", [](EditProject& p) { p.setTrackInterpolation("x", "linear"); }},
      {"volume", [](EditProject& p) { p.setTrackVolume("x", 0.5f); }},
      {"spread", [](EditProject& p) { p.setTrackSpread("x", 0.5f); }},
      {"focus", [](EditProject& p) { p.setTrackFocus("x", 2); }},
      {"doppler", [](EditProject& p) { p.setTrackDopplerMode("x", "real"); }},
      {"intensity", [](EditProject& p) { p.setTrackDopplerIntensity("x", 2); }},
      {"pattern on", [](EditProject& p) { p.setTrackPatternOn("x", false); }},
      {"anchor", [](EditProject& p) { p.setTrackAnchor("x", "L"); }},
      {"bed label", [](EditProject& p) { p.setTrackBedLabel("x", "L"); }},
      {"type", [](EditProject& p) { p.setTrackType("x", "bed"); }},
      {"fold", [](EditProject& p) { p.setTrackFoldMono("x", false); }},
      {"colour", [](EditProject& p) { p.setTrackColor("x", "#abcdef"); }},
      {"ball mute", [](EditProject& p) { p.toggleTrackBallMuted("x"); }},
      {"ball solo", [](EditProject& p) { p.toggleTrackBallSolo("x"); }},
      {"delete", [](EditProject& p) { p.deleteTrack("x"); }},
      {"mute", [](EditProject& p) { p.toggleTrackMute("x"); }},
      {"solo", [](EditProject& p) { p.toggleTrackSolo("x"); }},
      {"enable", [](EditProject& p) { p.toggleTrackEnabled("x"); }},
      {"fades", [](EditProject& p) { p.pushTrackFades(1); }},
      {"split", [](EditProject& p) { EXPECT_FALSE(p.splitClip("x")); }},
      {"trim", [](EditProject& p) { p.trimClip("x", 1, 1); }},
      {"clip end", [](EditProject& p) { p.setClipEnd("x", 1); }},
      {"clip start", [](EditProject& p) { p.setClipStart("x", false, 1); }},
  };
  for (const auto& [name, op] : ops) {
    SCOPED_TRACE(name);
    EditTrack a = track("a");
    // Gives the clip a length, so a split or trim that wrongly landed on "a" would have something
    // to change.
    a.duration = 30;
    RecordedProject f({a});
    // With "a" selected, an operation that fell back to the selected track for an unknown id would
    // show up as a change. Any call the selection logs is removed before the operation runs.
    f.p().setSelectedID("a");
    f.log.calls.clear();
    // A copy, not a reference; a reference would change along with the project and the comparison
    // below would prove nothing.
    const EditTracks before = f.p().tracks();
    // Attached after the setup, so it counts only signals sent by the operation itself.
    QSignalSpy announced(&f.p(), &EditProject::tracksChanged);
    op(f.p());
    EXPECT_EQ(f.p().tracks(), before);
    EXPECT_EQ(announced.count(), 0);
    EXPECT_FALSE(f.p().dirty());
    EXPECT_EQ(f.log.calls, Calls{});
    // No operation may leave an entry under the unknown id in the tables either.
    EXPECT_TRUE(f.player().trackDopplerModes->empty() && f.player().trackColors->empty() &&
                f.player().bedLabelConflict->empty() && f.player().trackClipTrims->empty());
  }
}

// A label another bed track holds is stored all the same, with a warning; a
// free label empties the conflict; a track of another type is no conflict.
TEST(TrackOperations, BedLabelConflicts) {
  // Three cases in one project: a bed holding L, a bed without a label, and an object that carries
  // R without being a bed.
  EditTrack front = track("front", "bed");
  front.name = "Front Left";
  front.bedLabel = "L";
  EditTrack object = track("obj");
  object.bedLabel = "R";
  RecordedProject f({front, track("other", "bed"), object});
  LogCapture log;

  // The new label wins over the conflict check: "other" gets L although "front" has it. The
  // message names the holder by its name, not by its id.
  f.p().setTrackBedLabel("other", "L");
  EXPECT_EQ(f.at(1).bedLabel, "L");
  EXPECT_EQ(*f.player().bedLabelConflict, "L");
  EXPECT_EQ(log.startingWith("Bett-Kanal"), (Calls{"Bett-Kanal L ist schon von \"Front Left\" belegt"}));
  EXPECT_TRUE(log.has(TALVENLogLevel::warning, "Bett-Kanal L ist schon von \"Front Left\" belegt"));
  EXPECT_TRUE(f.p().dirty());
  EXPECT_EQ(f.player().bedMap->at("other"), "L");

  // The conflict describes the latest label change only, so moving on to the free label C resets
  // it to an empty string.
  f.p().setTrackBedLabel("other", "C");
  EXPECT_EQ(*f.player().bedLabelConflict, "");
  f.p().setTrackBedLabel("front", "R");  // "obj" holds R, but is no bed
  EXPECT_EQ(*f.player().bedLabelConflict, "");
  // Still one message, since the changes to C and R met no conflict.
  EXPECT_EQ(log.startingWith("Bett-Kanal").size(), 1u);
  EXPECT_EQ(f.player().bedMap->at("front"), "R");
}

// Bed ↔ object: a bed without a label takes one from its name; back as an
// object it stands where its label's speaker stands. Two-channel objects
// without spread get 0.7; mono ones keep 0.
TEST(TrackOperations, TypeChanges) {
  EditTrack named = track("a");
  named.name = "L";
  // A place of its own, so the later move to the speaker's position can be told from simply
  // keeping the old one.
  named.x = 0.3f;
  EditTrack stereo = track("st", "stage");
  stereo.sourceChannels = 2;
  RecordedProject f({named, stereo, track("mono", "stage")});

  // The track has no label yet, so its name "L" supplies it in canonical form.
  f.p().setTrackType("a", "bed");
  EXPECT_EQ(f.at(0).type, "bed");
  EXPECT_EQ(f.at(0).bedLabel, canonicalSpeakerLabel("L"));
  EXPECT_EQ(f.player().trackTypes->at("a"), TALVENTrackType::bed);
  EXPECT_EQ(f.player().bedMap->at("a"), "L");
  // The beds are routed before the transport is reset, and no spread is sent for a track that
  // becomes a bed.
  EXPECT_EQ(f.log.calls, (Calls{"engine.routeBeds", "transportReset"}));
  EXPECT_TRUE(f.p().dirty());

  // The position comes from the label the track was given as a bed; the old x of 0.3 is not
  // restored.
  f.p().setTrackType("a", "spatial_object");
  const TALVENNeutralKey place = neutralKeyForSpeakerLabel("L");
  EXPECT_EQ(f.at(0).x, place.x);
  EXPECT_EQ(f.at(0).y, place.y);
  EXPECT_EQ(f.at(0).z, place.z);
  // Guards the checks above: if the speaker stood at x = 0.3, they would pass without the track
  // having moved.
  EXPECT_NE(place.x, 0.3f);
  EXPECT_FALSE(f.player().bedMap->contains("a"));
  EXPECT_EQ(f.player().trackTypes->at("a"), TALVENTrackType::spatialObject);
  EXPECT_EQ(f.at(0).spread, 0);  // one channel

  f.log.calls.clear();
  // Two source channels and no spread, so 0.7 is stored and sent between the routing and the
  // transport reset.
  f.p().setTrackType("st", "spatial_object");
  EXPECT_FLOAT_EQ(f.at(1).spread, 0.7f);
  EXPECT_EQ(f.log.calls, (Calls{"engine.routeBeds", "engine.setSpread st 0.7", "transportReset"}));
  f.p().setTrackType("mono", "spatial_object");
  EXPECT_EQ(f.at(2).spread, 0);

  f.p().setTrackType("mono", "ambisonic");  // kept as text, no type code
  EXPECT_EQ(f.at(2).type, "ambisonic");
  EXPECT_EQ(f.player().trackTypes->at("mono"), TALVENTrackType::spatialObject);
}

// Fold to mono off restores a lost spread; the audio is reloaded, or the
// transport reset while streaming.
TEST(TrackOperations, FoldToMono) {
  struct Case {
    float spread;
    bool streaming;
    float stored;
    Calls calls;
  };
  // A spread of 0.0005 counts as lost: it becomes 0.7 and is sent before the audio reload. 0.3 is
  // kept and not sent again. While streaming, the transport reset takes the place of the reload.
  const Case cases[] = {
      {0.0005f, false, 0.7f, {"engine.setSpread a 0.7", "engine.reloadTrackAudio a 0"}},
      {0.3f, false, 0.3f, {"engine.reloadTrackAudio a 0"}},
      {0.3f, true, 0.3f, {"transportReset"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spread);
    EditTrack a = track("a");
    a.spread = c.spread;
    // Starts folded, so switching it off is a real change.
    a.foldMono = true;
    RecordedProject f({a});
    // The player exposes the flag as read-only, so the test casts the const away to set it. This
    // must happen before the call below, which picks reload or reset by it.
    const_cast<std::atomic<bool>*>(f.player().streamingOn)->store(c.streaming);
    f.p().setTrackFoldMono("a", false);
    EXPECT_FALSE(f.at(0).foldMono);
    EXPECT_FLOAT_EQ(f.at(0).spread, c.stored);
    EXPECT_EQ(f.log.calls, c.calls);
    EXPECT_TRUE(f.p().dirty());
  }
}

// Several small operations share one project: "a" has automation switched off, while "b" keeps the
// default mode.
TEST(TrackOperations, ColourDopplerPatternAnchorAndFades) {
  EditTrack a = track("a");
  // Four different values, so a swapped argument would show in the calls expected below.
  a.x = 1, a.y = 2, a.z = 3, a.volume = 0.5f;
  a.automationMode = "off";
  a.fadeIn = 1.5, a.fadeOut = 2, a.fadeInCurve = "exp";
  RecordedProject f({a, track("b")});

  // Lower-case hex digits are stored in upper case, in the track and in the table alike.
  f.p().setTrackColor("a", "#5ce0e0");
  EXPECT_EQ(f.at(0).color, "#5CE0E0");
  EXPECT_EQ(f.player().trackColors->at("a"), "#5CE0E0");
  EXPECT_EQ(f.log.calls, Calls{"projectChanged"});

  // Unlike the colour, the mode text is kept exactly as given, capital letter included.
  f.p().setTrackDopplerMode("a", "Real");
  EXPECT_EQ(f.at(0).dopplerMode, "Real");
  EXPECT_EQ(f.player().trackDopplerModes->at("a"), "Real");

  // Switched off, the object goes back to its stored place; automation "off"
  // holds it there, another mode lets the keyframes move it.
  f.log.calls.clear();
  // The stored place goes to the engine first, then to the object update, which also carries the
  // volume of 0.5.
  f.p().setTrackPatternOn("a", false);
  EXPECT_EQ(f.log.calls, (Calls{"engine.setPosition a 1 2 3", "objectUpdate a 1 2 3 0.5"}));
  EXPECT_EQ(f.player().trackMotionHeld->at("a"), true);
  f.log.calls.clear();
  // Switching a pattern on sends no position, as the pattern now decides where the object is.
  f.p().setTrackPatternOn("b", true);
  EXPECT_TRUE(f.at(1).patternOn);
  EXPECT_EQ(f.log.calls, Calls{});
  (*f.player().trackMotionHeld)["b"] = true;
  // The entry set by hand just before must be erased, not merely turned to false, hence the check
  // with contains.
  f.p().setTrackPatternOn("b", true);
  EXPECT_FALSE(f.player().trackMotionHeld->contains("b"));

  // The anchor enters the bed map; the engine's own position is re-sent when it has one.
  f.log.calls.clear();
  // The engine has reported no position for "b" yet, so only the routing is called.
  f.p().setTrackAnchor("b", "Ltf");
  EXPECT_EQ(f.player().bedMap->at("b"), "Ltf");
  EXPECT_EQ(f.log.calls, Calls{"engine.routeBeds"});
  (*f.player().trackPositions)["b"] = TALVENPosition{0.5f, 0, -1};
  f.log.calls.clear();
  // Now the table has a position for "b", and it is that one which is sent, not the x, y and z
  // stored in the track.
  f.p().setTrackAnchor("b", "Rtf");
  EXPECT_EQ(f.log.calls, (Calls{"engine.routeBeds", "engine.setPosition b 0.5 0 -1"}));

  // Fades reach the table and the mixer (both channels' voices) without marking dirty.
  RecordedProject g({a});
  // Takes the index in the track list. The separate project keeps the dirty check free of the
  // changes made to f.
  g.p().pushTrackFades(0);
  // The fade-out curve was not set on the track, so its default "linear" arrives.
  EXPECT_EQ(g.player().trackFades->at("a"), (TALVENTrackFade{1.5, 2, "exp", "linear"}));
  EXPECT_EQ(g.log.calls, (Calls{"mixer.setFades a 1.5 2 exp linear", "mixer.pushFades a", "mixer.pushFades a#R"}));
  EXPECT_FALSE(g.p().dirty());
}

// The selection is held by id, so it survives when tracks before it disappear and the list moves
// up.
TEST(TrackOperations, DeleteClearsTheSelectionOnlyOfTheDeletedTrack) {
  RecordedProject f({track("a"), track("b"), track("c")});
  f.p().setSelectedID("b");
  f.log.calls.clear();
  f.p().deleteTrack("a");
  EXPECT_EQ(f.p().selectedID(), "b");
  // No selectionChanged here, since the deleted track was not the selected one.
  EXPECT_EQ(f.log.calls, Calls{"transportReset"});
  EXPECT_EQ(f.at(0).number, 1);  // renumbered
  EXPECT_EQ(f.at(1).number, 2);

  f.log.calls.clear();
  f.p().deleteTrack("b");
  EXPECT_EQ(f.p().selectedID(), std::nullopt);
  // The emptied selection is announced before the transport is reset.
  EXPECT_EQ(f.log.calls, (Calls{"selectionChanged none", "transportReset"}));
  // Stops the test if the size is wrong, because the next line reads the first element.
  ASSERT_EQ(f.p().tracks().size(), 1u);
  EXPECT_EQ(f.at(0).id, "c");
  EXPECT_TRUE(f.p().dirty());
}

// Tracks with a stem role go where the preset puts the role; those without stay.
TEST(TrackOperations, LiftPreset) {
  {
    // Without roles nothing moves, yet applying the preset still marks the project dirty. The log
    // shows an empty role as ∅.
    RecordedProject f({track("a"), track("b")});
    EXPECT_FALSE(f.p().hasStemRoles());
    LogCapture log;
    f.p().applyLiftPreset(preset("genre.pop", "Pop"));
    EXPECT_TRUE(log.has(TALVENLogLevel::info, "LIFT preset 'Pop': moved 0/2 — roles: ∅,∅"));
    EXPECT_TRUE(f.p().dirty());
  }

  EditTrack drums = track("d");
  drums.role = "stem.drums";
  drums.patternOn = true;
  EditTrack mid = track("m");
  mid.role = "lrms.mid";
  mid.patternOn = true;
  // A route and a running pattern to begin with, so their removal by a static placement can be
  // seen.
  mid.modRoutes = {{"lfo", "x", 0.3f}};
  EditTrack plain = track("p");
  plain.x = 0.25f;
  RecordedProject f({drums, plain, mid});
  EXPECT_TRUE(f.p().hasStemRoles());
  TALVENDistPreset test = preset("genre.test", "Test");
  // Only the drums get an entry; the mid track has to fall back to the catalogue.
  test.roles["stem.drums"] = placement("grounded", "reactive", 1, {{"onset", "y", 0.15f}});
  LogCapture log;
  f.p().applyLiftPreset(test);
  EXPECT_TRUE(log.has(TALVENLogLevel::info, "LIFT preset 'Test': moved 2/3 — roles: stem.drums,∅,lrms.mid"));
  // Drums: their own entry; reactive motion leaves the pattern on; +1 dB is limited to 1.
  EXPECT_EQ(f.at(0).y, -0.5f);
  EXPECT_EQ(f.at(0).z, 0.3f);
  // +1 dB would be 10^(1/20), about 1.12, which is above the highest volume of 1.
  EXPECT_EQ(f.at(0).volume, 1.0f);
  EXPECT_TRUE(f.at(0).patternOn);
  // The preset's routes replace those of the track.
  EXPECT_EQ(f.at(0).modRoutes, (std::vector<TALVENModRouteDTO>{{"onset", "y", 0.15f}}));
  // Mid: no entry, so its catalogue zone, static, and the catalogue's −9 dB.
  EXPECT_EQ(f.at(2).z, 1.0f);
  // −9 dB is 10^(−9/20), about 0.355. The tolerance covers the step from double to float.
  EXPECT_NEAR(f.at(2).volume, std::pow(10.0, -9.0 / 20), 1e-6);
  EXPECT_FALSE(f.at(2).patternOn);
  EXPECT_TRUE(f.at(2).modRoutes.empty());
  EXPECT_EQ(f.at(1).x, 0.25f);
  EXPECT_EQ(f.log.calls, Calls{});  // volumes are only stored

  f.p().clearRoles();
  EXPECT_FALSE(f.p().hasStemRoles());
  EditTrack blank = track("blank");
  // A single space counts as a role: the text is tested for being empty without being trimmed.
  blank.role = " ";
  f.p().setTracks({blank});
  EXPECT_TRUE(f.p().hasStemRoles());
}

TEST(TrackOperations, ProjectDuration) {
  RecordedProject f({});
  EXPECT_EQ(f.p().projectDuration(), 0);
  EditTrack a = track("a");
  // Ends at 2 + (10 − 1) = 11: without a trim end the clip runs to its full duration.
  a.startOffset = 2, a.trimStart = 1, a.duration = 10;
  EditTrack b = track("b");
  // Ends at 3 + (5 − 0) = 8, because the trim end takes precedence over the duration of 60. The
  // project lasts until the later end, 11.
  b.startOffset = 3, b.trimStart = 0, b.trimEnd = 5, b.duration = 60;
  f.p().setTracks({a, b});
  EXPECT_EQ(f.p().projectDuration(), 11);
  // Replacing the whole list with setTracks does not count as an edit.
  EXPECT_FALSE(f.p().dirty());
}

TEST(StemRoles, CatalogueZonesAndFallbackPlacements) {
  // Zone names are matched with their exact case. An unknown or empty name gives the same place as
  // "center".
  EXPECT_EQ(placementZonePosition("Front-Left"), TALVENZonePosition{});
  EXPECT_EQ(placementZonePosition(""), TALVENZonePosition{});
  EXPECT_EQ(placementZonePosition("center"), TALVENZonePosition{});
  EXPECT_EQ(placementZonePosition("back-wide"), (TALVENZonePosition{0, 0.2f, -0.8f, 0.8f}));
  // The id must match in full; the catalogue knows "lrms.side.l" but not the shorter form.
  EXPECT_EQ(TALVENRole::byID("lrms.l"), std::nullopt);
  EXPECT_EQ(TALVENRole::byID(""), std::nullopt);
  const TALVENRole side = TALVENRole::byID("lrms.side.l").value();
  EXPECT_EQ(side.zone, "wide-l");
  EXPECT_EQ(side.gainDB, -9);
  // Adding or removing a catalogue role means changing this count.
  EXPECT_EQ(TALVENRole::catalogue().size(), 9u);

  TALVENDistPreset rock = preset("genre.rock", "Rock");
  // The preset may hold an entry for an id the catalogue does not know; the entry is still found
  // below.
  rock.roles["lrms.l"] = placement("front-left", "drift", 2, {});
  EXPECT_EQ(rock.resolvePlacement("stem.bass"), placement("center", "static", 0, {}));
  // The fallback takes the zone from the catalogue but has a gain of 0. The −9 dB seen for this
  // role in the LiftPreset test is therefore not part of the placement returned here.
  EXPECT_EQ(rock.resolvePlacement("lrms.mid"), placement("front-center", "static", 0, {}));
  EXPECT_EQ(rock.resolvePlacement("lrms.l"), placement("front-left", "drift", 2, {}));
  // Neither the preset nor the catalogue knows this role, so it ends up static in the centre.
  const TALVENPlacement unknown = rock.resolvePlacement("stem.kazoo");
  EXPECT_EQ(unknown, placement("center", "static", 0, {}));
  EXPECT_EQ(unknown.speed, 0.05f);
}

}  // namespace track_operations_test
