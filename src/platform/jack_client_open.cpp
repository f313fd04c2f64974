#include "platform/jack_client_open.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Where libjack (jack2 on Linux) puts its servers' and clients' sockets.
constexpr const char* kJackDir = "/dev/shm";
constexpr auto kLockWait = 10s;
// libjack's notification thread removes the socket path once it has taken the
// server's connection, which on a busy machine can come after the open returned.
constexpr auto kSocketWait = 2s;

std::string notificationSocket(const char* clientName) {
  std::string name(clientName);
  std::replace(name.begin(), name.end(), '/', '_');
  return std::string(kJackDir) + "/jack_" + name + "_" + std::to_string(getuid()) + "_0";
}

// Holds the lock file for its lifetime; holds nothing when the file cannot be
// made or the wait runs out. Each holder opens the file anew, so threads of
// one process wait for each other too.
class OpenLock {
 public:
  OpenLock() : fd_(::open(jackClientOpenLockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_ < 0) return;
    const auto deadline = Clock::now() + kLockWait;
    while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if ((errno != EWOULDBLOCK && errno != EINTR) || Clock::now() >= deadline) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
      std::this_thread::sleep_for(2ms);
    }
  }
  ~OpenLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the file releases the lock
  }
  OpenLock(const OpenLock&) = delete;
  OpenLock& operator=(const OpenLock&) = delete;

 private:
  int fd_;
};

}  // namespace

std::string jackClientOpenLockPath() {
  return std::string(kJackDir) + "/talven-jack-open-" + std::to_string(getuid()) + ".lock";
}

jack_client_t* openJackClient(const std::string& name, jack_options_t options, jack_status_t* status) {
  const OpenLock lock;
  jack_client_t* client = jack_client_open(name.c_str(), options, status);
  if (client) {
    const std::string socket = notificationSocket(jack_get_client_name(client));
    const auto deadline = Clock::now() + kSocketWait;
    while (access(socket.c_str(), F_OK) == 0 && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
  }
  return client;
}
