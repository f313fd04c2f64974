#include "support/jack_test_server.h"

#include <jack/jack.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace testenv {

std::unique_ptr<JackTestServer> JackTestServer::acquire() {
  const char* server = std::getenv("TALVEN_JACK_SERVER");
  if (!server || !*server) return nullptr;
  // The lock file lives beside the server's own files, keyed by its name, so
  // that parallel runs against different servers do not wait for each other.
  const std::string lockPath = std::string("/dev/shm/") + server + ".talven-test-lock";
  const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  while (flock(fd, LOCK_EX) != 0) {
  }
  setenv("JACK_DEFAULT_SERVER", server, 1);
  awaitNoEarlierClients();
  return std::unique_ptr<JackTestServer>(new JackTestServer(fd));
}

void JackTestServer::awaitNoEarlierClients() {
  // The test before ours may have ended a moment ago: on a busy machine the
  // server notices its closed clients only later, and a client of ours that
  // opened under the same name meanwhile would find its ports taken. Only the
  // dummy driver's own ports ("system:") stay between tests.
  jack_status_t status{};
  jack_client_t* probe = jack_client_open("talven-test-turn", JackNoStartServer, &status);
  if (!probe) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    const char** ports = jack_get_ports(probe, nullptr, nullptr, 0);
    bool leftovers = false;
    for (size_t i = 0; ports && ports[i]; ++i)
      if (std::string_view(ports[i]).substr(0, 7) != "system:") leftovers = true;
    jack_free(ports);
    if (!leftovers || std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  jack_client_close(probe);
}

PrivateJackServer::PrivateJackServer(int rate, int playbackPorts)
    : turn_(JackTestServer::acquire()), name_("talven-own-" + std::to_string(getpid()) + "-" + std::to_string(rate)) {
  const char* previous = std::getenv("JACK_DEFAULT_SERVER");
  if (previous) previous_ = previous;
  const std::string rateText = std::to_string(rate);
  const std::string portsText = std::to_string(playbackPorts);
  const char* argv[] = {"jackd", "--no-realtime", "-n", name_.c_str(), "-d", "dummy", "-r", rateText.c_str(),
                        "-p", "512", "-C", "0", "-P", portsText.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, "jackd", &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid = -1;
  pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
  setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
  // A loaded machine can take a while to bring a server up.
  for (int attempt = 0; attempt < 600 && pid_ > 0 && !running(); ++attempt)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

PrivateJackServer::~PrivateJackServer() {
  stop();
  // A client the server dropped keeps its wake-up semaphore; the server is ours, so are they.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error))
    if (entry.path().filename().string().find("_" + name_ + "_") != std::string::npos)
      std::filesystem::remove(entry.path(), error);
  if (previous_.empty())
    unsetenv("JACK_DEFAULT_SERVER");
  else
    setenv("JACK_DEFAULT_SERVER", previous_.c_str(), 1);
}

bool PrivateJackServer::running() const {
  jack_status_t status{};
  jack_client_t* client = jack_client_open("talven-own-probe", JackNoStartServer, &status);
  if (client) jack_client_close(client);
  return client != nullptr;
}

void PrivateJackServer::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

JackTestServer::~JackTestServer() {
  setenv("JACK_DEFAULT_SERVER", kNoJackServer, 1);
  flock(lockFd_, LOCK_UN);
  ::close(lockFd_);
}

}  // namespace testenv
