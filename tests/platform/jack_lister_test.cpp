// The listing client when a process moves from one running server to another,
// as a run of several JACK tests in one process does: what it lists is the new
// server's ports as jack_lsp reads them on that server, not the old one's.
#include "platform/jack_ports.h"
#include "support/jack_test_server.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <jack/jack.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace jack_lister_test {

namespace {

constexpr const char* kName = "talven-lister-test";
constexpr const char* kPlayback = "system:playback_";

int playbackPorts(jack_client_t* client) {
  const char** ports = jack_get_ports(client, kPlayback, nullptr, 0);
  int count = 0;
  for (; ports && ports[count]; ++count) {
  }
  jack_free(ports);
  return count;
}

}  // namespace

TEST(JackLister, AfterATestServerAServerOfOurOwnIsListedAsJackLspReadsIt) {
  {
    const auto jack = testenv::JackTestServer::acquire();
    ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
    jack_client_t* lister = listingJackClient(kName);
    ASSERT_TRUE(lister);
    EXPECT_EQ(playbackPorts(lister), 16);
  }
  testenv::PrivateJackServer server(48000, 2);
  ASSERT_TRUE(server.running());
  const std::string name = std::getenv("JACK_DEFAULT_SERVER");
  std::istringstream lsp(testenv::commandOutput(testenv::jackTool("jack_lsp -s '" + name + "'")));
  int judged = 0;
  for (std::string port; std::getline(lsp, port);) judged += port.rfind(kPlayback, 0) == 0;
  ASSERT_EQ(judged, 2);
  jack_client_t* lister = listingJackClient(kName);
  ASSERT_TRUE(lister);
  EXPECT_EQ(playbackPorts(lister), judged);
}

}  // namespace jack_lister_test
