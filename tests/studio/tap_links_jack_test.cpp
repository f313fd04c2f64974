// A muted tap gives the tapped program its sound back however the studio
// ends: a helper process (this executable, running the disabled test below)
// brings the studio up, taps a player of the test muted and either quits as
// Ctrl+Q does or is killed with SIGKILL. jack_lsp judges the player's links:
// back after the quit; after the kill, back once the next start of the studio
// has begun its tap service, which also removes the record it kept (a link
// into a client that has gone meanwhile stays away).
#include "core/folders.h"
#include "live/capture_devices.h"
#include "live/process_tap.h"
#include "program_fixture.h"
#include "support/helper_child.h"
#include "support/jack_links.h"
#include "support/jack_recorder.h"
#include "support/jack_test_server.h"
#include "support/jack_tone_player.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <iostream>

namespace tap_links_jack_test {

namespace {

constexpr const char* kHomeVariable = "TALVEN_TAP_HELPER_DATA";

using Links = std::vector<std::string>;

QString recordFile() { return talvenSupportFolder() + QStringLiteral("/tap_links.json"); }

}  // namespace

// The helper: runs only when the test below starts it, never in a plain run.
// It keeps its data in the test's folder, where the next start looks.
TEST(TapLinksHelper, DISABLED_TapsThePlayerMutedThenEnds) {
  const char* home = std::getenv(kHomeVariable);
  ASSERT_TRUE(home && std::getenv("TALVEN_JACK_SERVER"));
  qputenv("XDG_DATA_HOME", home);
  setenv("JACK_DEFAULT_SERVER", std::getenv("TALVEN_JACK_SERVER"), 1);
  RunningStudio program;
  ASSERT_EQ(TALVENProcessTap::shared().start(TALVENCaptureDevices::shared().idForClient("TappedPlayer"),
                                             "TappedPlayer", "muted"),
            "");
  std::printf("TAPPED\n");
  std::fflush(stdout);
  // Until the test has seen the tap (a test that kills never answers).
  std::string go;
  std::getline(std::cin, go);
  // Ctrl+Q: the quit guard lets a studio without changes go, and the event loop ends.
  QTimer::singleShot(0, [&program] { program.app().appDelegate().requestTermination(); });
  EXPECT_EQ(QApplication::exec(), 0);
}

TEST(TapLinks, AQuitOrTheNextStartAfterAKillGivesTheTappedPlayerItsLinksBack) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  JackTonePlayer player("TappedPlayer", 2);
  JackRecorder speakers("TapSpeakers", 2);
  auto gone = std::make_unique<JackRecorder>("TapGoneMeter", 1);
  ASSERT_TRUE(player.ok() && speakers.ok() && gone->ok());
  ASSERT_TRUE(player.connect(0, "TapSpeakers:in_1") && player.connect(1, "TapSpeakers:in_2") &&
              player.connect(0, "TapGoneMeter:in_1"));
  const Links left{"TapGoneMeter:in_1", "TapSpeakers:in_1"};
  ASSERT_EQ(testenv::jackLinksOf("TappedPlayer:out_1"), left);
  setenv(kHomeVariable, qgetenv("XDG_DATA_HOME").constData(), 1);

  {
    SCOPED_TRACE("a quit");
    testenv::HelperChild helper("TapLinksHelper.DISABLED_TapsThePlayerMutedThenEnds");
    ASSERT_TRUE(helper.waitForLine("TAPPED")) << "the helper never tapped the player";
    EXPECT_EQ(testenv::jackLinksOf("TappedPlayer:out_1"), Links{});
    ASSERT_TRUE(helper.send("quit"));
    const int status = helper.wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(testenv::jackLinksOf("TappedPlayer:out_1"), left);
    EXPECT_EQ(testenv::jackLinksOf("TappedPlayer:out_2"), Links{"TapSpeakers:in_2"});
    EXPECT_FALSE(QFileInfo::exists(recordFile()));
  }
  {
    SCOPED_TRACE("a kill");
    testenv::HelperChild helper("TapLinksHelper.DISABLED_TapsThePlayerMutedThenEnds");
    ASSERT_TRUE(helper.waitForLine("TAPPED")) << "the helper never tapped the player";
    EXPECT_EQ(testenv::jackLinksOf("TappedPlayer:out_1"), Links{});
    helper.kill();
    const int status = helper.wait();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    EXPECT_EQ(testenv::jackLinksOf("TappedPlayer:out_1"), Links{});
    EXPECT_EQ(testenv::jackLinksOf("TappedPlayer:out_2"), Links{});
    EXPECT_TRUE(QFileInfo::exists(recordFile()));
  }
  gone.reset();  // a client the record names is gone by the next start

  RunningStudio next;
  EXPECT_EQ(testenv::jackLinksOf("TappedPlayer:out_1"), Links{"TapSpeakers:in_1"});
  EXPECT_EQ(testenv::jackLinksOf("TappedPlayer:out_2"), Links{"TapSpeakers:in_2"});
  EXPECT_FALSE(QFileInfo::exists(recordFile()));
}

}  // namespace tap_links_jack_test
