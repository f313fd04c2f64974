#pragma once
// Access to the JACK test servers that scripts/test.sh starts (named in
// TALVEN_JACK_SERVERS). Test processes run in parallel, and libjack can
// deadlock in jack_client_close when many processes open and close clients on
// one server at once, so each server serves one test at a time: the guard
// takes the first free one, makes it the process's default server and names
// it in TALVEN_JACK_SERVER (for helper processes the test starts), and holds
// its lock for as long as the test talks to JACK. Outside a guard the
// process's default server is one that does not exist (test_main.cpp), so
// code that merely lists devices falls through to the next audio system.
#include <memory>
#include <string>

namespace testenv {

class JackTestServer {
 public:
  // The guard, waiting until a server is free, or nothing when no test server
  // runs (a failure for the caller: scripts/test.sh always starts them).
  static std::unique_ptr<JackTestServer> acquire();
  ~JackTestServer();
  JackTestServer(const JackTestServer&) = delete;
  JackTestServer& operator=(const JackTestServer&) = delete;

 private:
  explicit JackTestServer(int lockFd) : lockFd_(lockFd) {}
  // Waits up to 10 s until the clients of the test before have left the server.
  static void awaitNoEarlierClients();
  int lockFd_;
};

// A JACK server of a test's own on the dummy driver (at a rate of the test's
// choosing, -C 0, 16 playback ports unless the test asks for fewer), made the default server of this process,
// so that the test may stop it or run it at a rate the mixer's 48 kHz is not.
// It waits its turn with the other tests that talk to JACK (it holds the guard
// above: a test that has one takes no second).
class PrivateJackServer {
 public:
  explicit PrivateJackServer(int rate, int playbackPorts = 16);
  ~PrivateJackServer();
  PrivateJackServer(const PrivateJackServer&) = delete;
  PrivateJackServer& operator=(const PrivateJackServer&) = delete;
  bool running() const;
  void stop();

 private:
  std::unique_ptr<JackTestServer> turn_;
  std::string name_;
  std::string previous_;
  int pid_ = -1;
};

// A shell command that runs a JACK command-line client (jack_lsp, jack_connect)
// under the lock that our own clients open under (platform/jack_client_open.h),
// so that it and a client of another test, opening under one name on another
// server, cannot take each other's socket.
std::string jackTool(const std::string& command);

// The default JACK server name of a test process when no guard is held.
inline constexpr const char* kNoJackServer = "talven-test-no-server";

}  // namespace testenv
