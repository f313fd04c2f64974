#include "platform/jack_client_open.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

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
std::string inPath(const std::string& clientName) {
  std::string name(clientName);
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}

std::string notificationSocket(const char* clientName) {
  return std::string(kJackDir) + "/jack_" + inPath(clientName) + "_" + std::to_string(getuid()) + "_0";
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

// libjack keeps one table of wake-up files per process, a slot for each client
// number the server hands out, and maps into it the file of every client the
// server tells it of; the table lives while the process keeps a client open.
// When the process's first client opens just as another client leaves the
// server, the word that it left can come before the new client is ready to act
// on it: the departed client's file, deleted by the server, then stays in its
// slot. A client of ours that the server later gives that number keeps the dead
// file and sleeps on it for good (the server reports it "Triggered" every cycle
// and it never runs); another program's client given that number and fed by
// ours is woken through the dead file and never runs either. Once a client of
// the process is open, departures reach it and empty their slots.
//
// Closing and reopening a client beside such a slot cures it, but libjack's
// close of a client that opened beside a departure can hang (it joins a
// notification thread that is gone). So nothing is closed: the process's first
// client on a server is one of these held clients, opened before the caller's,
// and while a dead slot is left, another held client is opened, which the
// server gives the free number. Held clients are never activated, so they cost
// the server's graph nothing; they keep their numbers from everyone until the
// process moves to another server.
constexpr const char* kHeldName = "talven-held";
constexpr int kHeldOpens = 4;

struct HeldClient {
  std::string server;
  std::string name;  // as the server gave it
  jack_client_t* client;
  std::atomic<bool> alive{true};  // writer: JACK's shutdown; reader: under heldGuard
};

std::mutex& heldGuard() {
  static std::mutex guard;
  return guard;
}

std::vector<HeldClient*>& heldClients() {
  static std::vector<HeldClient*> held;  // entries never freed: libjack's threads may still hold them
  return held;
}

std::string defaultServer() {
  const char* server = std::getenv("JACK_DEFAULT_SERVER");
  return server ? server : "default";
}

// The wake-up files of a server's clients that this process maps, by client
// name (/dev/shm/jack_sem.<uid>_<server>_<name>), split into those the server
// still has and those it deleted.
struct WakeUps {
  std::set<std::string> present;
  std::set<std::string> deleted;
};

WakeUps mappedWakeUps(const std::string& server) {
  const std::string prefix = "/jack_sem." + std::to_string(getuid()) + "_" + server + "_";
  constexpr std::string_view kDeleted = " (deleted)";
  WakeUps files;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const size_t at = line.find(prefix);
    if (at == std::string::npos) continue;
    std::string client = line.substr(at + prefix.size());
    if (client.ends_with(kDeleted)) {
      client.resize(client.size() - kDeleted.size());
      files.deleted.insert(client);
    } else {
      files.present.insert(client);
    }
  }
  return files;
}

// Opens held clients on `server` until every dead slot born at the first one's
// open sits under one of them (a held client that does not map its own file).
void holdDeadSlots(const std::string& server) {
  // libjack binds a process's clients to the server of the first one still
  // open: the held clients of a server the process left go, and so do those
  // a stopped server dropped.
  auto& held = heldClients();
  std::erase_if(held, [&](const HeldClient* h) {
    const bool alive = h->alive.load(std::memory_order_acquire);
    if (alive && h->server != server) jack_client_close(h->client);
    return !alive || h->server != server;
  });

  // Deleted files mapped before the first held client opens are those of a
  // stopped server of the same name, not slots of this one's.
  const std::set<std::string> before = mappedWakeUps(server).deleted;
  for (int open = 0; open < kHeldOpens; ++open) {
    jack_status_t status{};
    jack_client_t* client = openOnce(kHeldName, JackNoStartServer, &status);
    if (!client) return;
    auto* kept = new HeldClient{server, jack_get_client_name(client), client};
    jack_on_shutdown(
        client, [](void* self) { static_cast<HeldClient*>(self)->alive.store(false, std::memory_order_release); },
        kept);
    held.push_back(kept);
    const WakeUps now = mappedWakeUps(server);
    const auto dead = std::count_if(now.deleted.begin(), now.deleted.end(),
                                    [&](const std::string& gone) { return !before.contains(gone); });
    const auto filled = std::count_if(held.begin(), held.end(), [&](const HeldClient* other) {
      return !now.present.contains(inPath(other->name));
    });
    if (dead <= filled) return;
  }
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
  {
    const std::lock_guard guard(heldGuard());
    const std::string server = defaultServer();
    const auto& held = heldClients();
    if (std::none_of(held.begin(), held.end(), [&](const HeldClient* h) {
          return h->server == server && h->alive.load(std::memory_order_acquire);
        }))
      holdDeadSlots(server);
  }
  return openOnce(name, options, status);
}

bool isHeldJackClient(const std::string& name) {
  const std::lock_guard guard(heldGuard());
  const auto& held = heldClients();
  return std::any_of(held.begin(), held.end(), [&](const HeldClient* h) { return h->name == name; });
}

void releaseHeldJackClients() {
  const std::lock_guard guard(heldGuard());
  auto& held = heldClients();
  for (HeldClient* h : held)
    if (h->alive.load(std::memory_order_acquire)) jack_client_close(h->client);
  held.clear();
}
