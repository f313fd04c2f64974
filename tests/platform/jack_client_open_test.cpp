// A client open waits for the machine-wide lock that another process's open
// holds, and once it returns its notification socket's path is gone, so that a
// client of the same name opening next, on any server, binds a path of its own.
#include "platform/jack_client_open.h"
#include "support/jack_test_server.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>

TEST(JackClientOpen, WaitsForTheLockHeldElsewhereAndLeavesNoSocketBehind) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  // Another process's open, as far as the lock can tell: an open file of its own.
  const int held = ::open(jackClientOpenLockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);

  auto opened = std::async(std::launch::async, [] {
    jack_status_t status{};
    return openJackClient("talven open/probe", JackNoStartServer, &status);
  });
  EXPECT_EQ(opened.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
      << "the open went ahead while the lock was held";
  ::close(held);
  ASSERT_EQ(opened.wait_for(std::chrono::seconds(9)), std::future_status::ready);
  jack_client_t* client = opened.get();
  ASSERT_NE(client, nullptr);

  // libjack writes '/' in a client name as '_' in its socket's path.
  const std::string socket = "/dev/shm/jack_talven open_probe_" + std::to_string(getuid()) + "_0";
  EXPECT_FALSE(std::filesystem::exists(socket));
  jack_client_close(client);
}
