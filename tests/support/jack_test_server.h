#pragma once
// Access to the JACK test server that scripts/test.sh starts (named in
// TALVEN_JACK_SERVER). Test processes run in parallel, and libjack can deadlock
// in jack_client_close when many processes open and close clients at once, so
// tests reach the server one at a time: the guard holds a lock shared by every
// test process for as long as the test talks to JACK. Outside a guard the
// process's default server is one that does not exist (test_main.cpp), so
// code that merely lists devices falls through to the next audio system.
#include <memory>

namespace testenv {

class JackTestServer {
 public:
  // The guard, or nothing when no test server runs (a failure for the caller:
  // scripts/test.sh always starts one).
  static std::unique_ptr<JackTestServer> acquire();
  ~JackTestServer();
  JackTestServer(const JackTestServer&) = delete;
  JackTestServer& operator=(const JackTestServer&) = delete;

 private:
  explicit JackTestServer(int lockFd) : lockFd_(lockFd) {}
  int lockFd_;
};

// The default JACK server name of a test process when no guard is held.
inline constexpr const char* kNoJackServer = "talven-test-no-server";

}  // namespace testenv
