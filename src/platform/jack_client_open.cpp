#include "platform/jack_client_open.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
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

// A client name as libjack writes it in a file's name.
std::string inPath(const char* clientName) {
  std::string name(clientName);
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}

std::string notificationSocket(const char* clientName) {
  return std::string(kJackDir) + "/jack_" + inPath(clientName) + "_" + std::to_string(getuid()) + "_0";
}

// libjack keeps one table of wake-up files per process, a slot for each client
// number the server hands out, and maps into it the file of every client the
// server tells it of. When a process's first client opens just as another
// client leaves the server, the word that it left can come before the new
// client is ready to act on it: the departed client's file then stays in its
// slot, deleted by the server, for as long as the process keeps a client open.
// A client of ours that the server later gives that number keeps the dead file
// ("Already connected" in libjack's log) and sleeps on it for good (the server
// wakes the client's own file every cycle, reports it "Triggered", and it never
// runs); another program's client given that number and fed by ours is woken
// through the dead file and never runs either. Closing the process's only
// client frees the table, and closing a client empties its own slot, so a
// client opened beside such a slot is opened again.
constexpr int kReopens = 3;

// Whether this process maps the client's own wake-up file, as libjack names it
// (/dev/shm/jack_sem.<uid>_<server>_<name>), and none that the server deleted.
// True when the process maps no wake-up file at all: a JACK that wakes its
// clients by other means has no such table.
bool wakeUpTableIsSound(jack_client_t* client) {
  const char* server = std::getenv("JACK_DEFAULT_SERVER");
  const std::string ofServer = "/jack_sem." + std::to_string(getuid()) + "_" + (server ? server : "default") + "_";
  const std::string own = ofServer + inPath(jack_get_client_name(client));
  std::ifstream maps("/proc/self/maps");
  bool any = false, ownMapped = false;
  for (std::string line; std::getline(maps, line);) {
    if (line.find("/jack_sem.") == std::string::npos) continue;
    if (line.find(ofServer) != std::string::npos && line.ends_with(" (deleted)")) return false;
    any = true;
    ownMapped = ownMapped || line.ends_with(own);
  }
  return ownMapped || !any;
}

jack_client_t* openOnce(const std::string& name, jack_options_t options, jack_status_t* status) {
  jack_client_t* client = jack_client_open(name.c_str(), options, status);
  if (client) {
    const std::string socket = notificationSocket(jack_get_client_name(client));
    const auto deadline = Clock::now() + kSocketWait;
    while (access(socket.c_str(), F_OK) == 0 && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
  }
  return client;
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
  jack_client_t* client = openOnce(name, options, status);
  for (int reopen = 0; client && reopen < kReopens && !wakeUpTableIsSound(client); ++reopen) {
    jack_client_close(client);
    client = openOnce(name, options, status);
  }
  return client;
}
