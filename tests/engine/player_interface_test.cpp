// The global player interface: the status report, the play-queue steps and the
// loudness-scan inputs of the loaded tracks.
#include "engine/player_interface.h"
#include "engine_fixture.h"

#include <regex>

namespace enginetest::player_interface_test {
namespace {

// Checks the global functions around the engine: the text report, the steps through the play queue
// and the list of inputs for a loudness scan. Each test opens the same small two-track package and
// then sets global player values directly, so the expected results follow from numbers written in
// the test. The queue test is one long sequence in which each step starts from the index, the time
// and the repeat mode the step before has left. Its recorded calls, announced indices and finish
// count together show which steps touch the transport and which are refused.
class PlayerInterfaceTest : public EngineTest {
 protected:
  // A zipped package with a mono track "kick" at (1, 0, 2) and a stereo "pads".
  static fs::path package(const std::string& name) {
    const fs::path folder = packageFolder(name);
    // A tone of 0 Hz stands for a constant sample value, enough here because no test in these
    // cases listens to the sound. Two entries give the second file its two channels.
    writeWav(folder / "tracks" / "kick.wav", {{0, 0.1f}}, 480);
    writeWav(folder / "tracks" / "pads.wav", {{0, 0.1f}, {0, 0.2f}}, 480);
    // The volume 0.9 comes back as the gain in the scan test.
    json kick = track("kick", "spatial_object", "tracks/kick.wav", 0.9f);
    kick["initial_position"] = {{"x", 1}, {"y", 0}, {"z", 2}};
    writeJsonFiles(folder, manifestJson("Night Drive", 754.5, 2),
                   spatialJson(json::array({kick, track("pads", "spatial_object", "tracks/pads.wav")})));
    return zipFolder(folder);
  }

  // Splits the report into lines; the date line is checked and replaced.
  static std::string withoutDate(const std::string& report) {
    // Accepts just the offset +0000, so a report written in local time with another offset fails
    // here.
    static const std::regex date(R"(TALVEN DEBUG DUMP - \d{4}-\d\d-\d\d \d\d:\d\d:\d\d \+0000\n)");
    EXPECT_TRUE(std::regex_search(report, date)) << report;
    // A fixed text takes the place of the date, so the rest of the report can be compared
    // character for character.
    return std::regex_replace(report, date, "TALVEN DEBUG DUMP - <date>\n");
  }
};

TEST_F(PlayerInterfaceTest, StatusReportOfAFixedPackage) {
  ASSERT_TRUE(talvenOpen(package("drive").string()));
  ASSERT_TRUE(talvenPrepare());
  masterVolume = 0.8f;
  playerLoopOn = true;
  // 61.2 s becomes 01:01 with the fraction dropped, and 61.2 / 754.5 = 0.0811 gives the 8.1 %. In
  // the same way 754.5 s shows as 12:34.
  engine().seek(61.2);
  // These files need not exist, because the report counts the entries and nothing here plays them.
  // Setting the index by hand likewise opens nothing.
  for (const char* p : {"/music/a.tlv", "/music/b.tlv", "/music/c.tlv"}) talvenQueueAdd(QString::fromLatin1(p));
  playQueueIndex = 1;

  const std::string bar = "═══════════════════════════════════════";
  // The stereo track appears once under its own name, although it is played as two halves. Without
  // a position in the document it is listed at (0, 0, 1).
  EXPECT_EQ(withoutDate(talvenDebugDump()), bar + "\n"
            "TALVEN DEBUG DUMP - <date>\n" +
            bar + "\n"
            "\n"
            "STATE: stopped\n"
            "PREPARED: true\n"
            "PLAYING: false\n"
            "\n"
            "FILE: drive.tlv\n"
            "TITLE: Night Drive\n"
            "DURATION: 12:34\n"
            "CURRENT: 01:01\n"
            "PROGRESS: 8.1%\n"
            "\n"
            "TRACKS: 2\n"
            "ACTIVE: kick, pads\n"
            "\n"
            "SPATIAL ENABLED: true\n"
            "SPATIAL ACTIVE: true\n"
            "HEADPHONES: false\n"
            "\n"
            "VOLUME: 80%\n"
            "LOOP: true\n"
            "\n"
            "QUEUE: 3 items\n"
            "QUEUE INDEX: 1\n"
            "\n"
            "CPU: 0.0%\n"
            "MEMORY: 0.0 MB\n"
            "\n"
            "TRACK POSITIONS:\n"
            "  kick: (1.00, 0.00, 2.00)\n"
            "  pads: (0.00, 0.00, 1.00)\n"
            "\n" +
            bar);
}

TEST_F(PlayerInterfaceTest, StatusReportWithNothingOpen) {
  const std::string report = withoutDate(talvenDebugDump());
  // The line breaks on both sides tie each text to a whole line, so "TITLE: none" cannot match
  // inside a longer one. The last entry demands that the position heading is followed directly by
  // an empty line.
  for (const char* line : {"\nSTATE: stopped\n", "\nPREPARED: false\n", "\nFILE: none\n", "\nTITLE: none\n",
                           "\nDURATION: 00:00\n", "\nPROGRESS: 0.0%\n", "\nACTIVE: \n", "\nHEADPHONES: false\n",
                           "\nCPU: 0.0%\n", "\nMEMORY: 0.0 MB\n", "\nQUEUE: 0 items\n", "\nQUEUE INDEX: -1\n",
                           "\nTRACK POSITIONS:\n\n"})
    EXPECT_NE(report.find(line), std::string::npos) << line;
}

TEST_F(PlayerInterfaceTest, QueueStepsPlayTheRightEntry) {
  const fs::path a = package("a"), b = package("b");
  talvenQueueAddAll({QString::fromStdString(a.string()), QString::fromStdString(b.string())});
  std::vector<int> announced;
  onQueueIndexChanged.fill([&](int i) { announced.push_back(i); });
  int finished = 0;
  onPlaybackFinished.fill([&] { ++finished; });
  // Reads the global at each call, so it names the package open at that moment; with none open it
  // gives an empty name.
  const auto playing = [] { return fs::path(playerPackageURL.value_or("")).filename().string(); };

  // Two entries make 0 and 1 the valid indices. Both refused calls must announce nothing, which
  // the comparison of the whole list further down proves.
  EXPECT_FALSE(talvenPlayQueueItem(2));
  EXPECT_FALSE(talvenPlayQueueItem(-1));
  ASSERT_TRUE(talvenPlayQueueItem(0));
  EXPECT_EQ(playing(), "a.tlv");
  EXPECT_TRUE(playerPrepared);
  // One slot for the mono track and two for the halves of the stereo one.
  EXPECT_EQ(mixer().objectSlots().size(), 3u);
  EXPECT_EQ(calls, (std::vector<std::string>{"play"}));

  ASSERT_TRUE(talvenNext());
  EXPECT_EQ(playing(), "b.tlv");
  // With repeat off there is no step past the last entry. The wrap to 0 that follows starts from
  // index 1, so the refused step must not have moved the index.
  EXPECT_FALSE(talvenNext());
  repeatMode = TALVENRepeatMode::all;
  ASSERT_TRUE(talvenNext());
  EXPECT_EQ(playQueueIndex, 0);
  ASSERT_TRUE(talvenPrevious());  // before the first, with repeat all: the last
  EXPECT_EQ(playQueueIndex, 1);
  // One announcement for each successful step: play 0, next to 1, wrap to 0, back to 1.
  EXPECT_EQ(announced, (std::vector<int>{0, 1, 0, 1}));

  // More than 3 s in: back to the start of the same entry, neither playing nor
  // pausing (a paused player stays paused).
  calls.clear();
  transportDuration = 60;
  // Five seconds lie past the 3 s limit, so the first step back restarts the entry. That sets the
  // time to 0, and therefore the second one really goes to entry 0.
  transportTime = 5;
  ASSERT_TRUE(talvenPrevious());
  EXPECT_EQ(calls, (std::vector<std::string>{"seek 0"}));
  EXPECT_EQ(transportTime.load(), 0.0);
  ASSERT_TRUE(talvenPrevious());
  EXPECT_EQ(playQueueIndex, 0);
  repeatMode = TALVENRepeatMode::off;
  EXPECT_FALSE(talvenPrevious());

  // The end of an entry: again with repeat one, on to the next, or stop after the last.
  calls.clear();
  repeatMode = TALVENRepeatMode::one;
  // Repeat one seeks and plays without opening the package again, so seek has to come before play.
  talvenItemFinished();
  EXPECT_EQ(calls, (std::vector<std::string>{"seek 0", "play"}));
  repeatMode = TALVENRepeatMode::off;
  talvenItemFinished();
  EXPECT_EQ(playQueueIndex, 1);
  // Two entries have ended by now but the callback came once; the end of the queue below raises
  // the count to 2.
  EXPECT_EQ(finished, 1);
  calls.clear();
  talvenItemFinished();
  // -1 means that no entry is current, the same value the report shows with nothing open.
  EXPECT_EQ(playQueueIndex, -1);
  EXPECT_EQ(calls, (std::vector<std::string>{"stop"}));
  EXPECT_EQ(finished, 2);
  EXPECT_EQ(engineState.load(), TALVENState::stopped);
  EXPECT_FALSE(logLinesWith("Playback finished").empty());

  // A broken entry is not played.
  talvenQueueAdd(QStringLiteral("/nowhere/gone.tlv"));
  // Index 2 is valid now, so the refusal comes from the missing file. The index must stay at -1
  // and not point to an entry that never played.
  EXPECT_FALSE(talvenPlayQueueItem(2));
  EXPECT_EQ(playQueueIndex, -1);
}

TEST_F(PlayerInterfaceTest, ScanInputsOfTheLoadedTracks) {
  EXPECT_TRUE(engineLoadedScanTracks()->empty());
  ASSERT_TRUE(talvenOpen(package("scan").string()));
  ASSERT_TRUE(talvenPrepare());
  // The values are changed after prepare, so the scan has to read the current player state and not
  // what the package stored.
  trackClipStarts["kick"] = 2.5;
  trackClipTrims["kick"] = {0.5, 1.5};
  trackFades["kick"] = {0.1, 0.2, "exp", "scurve"};
  // Removes the entry altogether, to check that a track without a stored volume counts with gain 1
  // and not with 0.
  trackVolumes.erase("pads");
  const std::vector<TALVENScanTrack> scans = *engineLoadedScanTracks();
  ASSERT_EQ(scans.size(), 2u);  // one per track, not per split half
  const TALVENScanTrack& kick = scans[0];
  EXPECT_EQ(kick.url, engine().audioFiles.at("kick")->path);
  EXPECT_TRUE(kick.url.ends_with("/tracks/kick.wav"));
  EXPECT_EQ(kick.offset, 2.5);
  EXPECT_EQ(kick.trimStart, 0.5);
  EXPECT_EQ(kick.trimEnd, 1.5);
  EXPECT_EQ(kick.fadeIn, 0.1);
  EXPECT_EQ(kick.fadeOut, 0.2);
  EXPECT_EQ(kick.fadeInCurve, "exp");
  EXPECT_EQ(kick.fadeOutCurve, "scurve");
  EXPECT_EQ(kick.gain, 0.9f);
  EXPECT_EQ(scans[1].gain, 1.0f);
  // No fade was set for this track, and the curve still needs a usable name.
  EXPECT_EQ(scans[1].fadeInCurve, "linear");
}

}  // namespace
}  // namespace enginetest::player_interface_test
