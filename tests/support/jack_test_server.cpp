#include "support/jack_test_server.h"

#include "platform/jack_client_open.h"
#include "platform/jack_ports.h"

#include "support/test_env.h"

#include <jack/jack.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <string>
#include <sstream>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <unistd.h>

extern char** environ;

namespace testenv {

std::unique_ptr<JackTestServer> JackTestServer::acquire() {
  const char* listed = std::getenv("TALVEN_JACK_SERVERS");
  std::vector<std::string> servers;
  std::istringstream names(listed ? listed : "");
  for (std::string name; names >> name;) servers.push_back(name);
  if (servers.empty()) return nullptr;
  // Each server's lock file lives beside the server's own files, keyed by its
  // name, so that parallel runs against different servers do not wait for
  // each other. The first free server is ours.
  for (;;) {
    for (const std::string& server : servers) {
      const std::string lockPath = "/dev/shm/" + server + ".talven-test-lock";
      const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (fd < 0) continue;
      if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
        setenv("TALVEN_JACK_SERVER", server.c_str(), 1);
        awaitNoEarlierClients();
        return std::unique_ptr<JackTestServer>(new JackTestServer(fd));
      }
      ::close(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

namespace {

// The server's port names as `jack_lsp` lists them, or nothing when it did not
// answer within three seconds. A separate process, killed at the limit:
// libjack can hang for good in jack_client_close when the client is being
// told of other clients leaving, which is just when the probe runs.
std::optional<std::string> listPorts(const std::string& server) {
  std::string ports;
  if (run(jackTool("timeout -s KILL 3 jack_lsp -s '" + server + "'") + " 2>/dev/null", &ports) != 0)
    return std::nullopt;
  return ports;
}

// Whether the server holds a client but the dummy driver's own and this
// process's: the server keeps a wake-up file for each client it holds
// (/dev/shm/jack_sem.<uid>_<server>_<name>) and removes it once it dropped the
// client. A client without ports, such as another test's device lister, shows
// only here.
bool holdsEarlierClients(const std::string& server) {
  const std::string prefix = "jack_sem." + std::to_string(getuid()) + "_" + server + "_";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error)) {
    const std::string file = entry.path().filename().string();
    if (file.rfind(prefix, 0) != 0) continue;
    const std::string client = file.substr(prefix.size());
    if (client != "system" && client != "freewheel" && !isOwnJackClient(client)) return true;
  }
  return false;
}

}  // namespace

std::string jackTool(const std::string& command) {
  return "flock -w 10 '" + jackClientOpenLockPath() + "' " + command;
}

void JackTestServer::awaitNoEarlierClients() {
  // The test before ours may have ended a moment ago: on a busy machine the
  // server notices its closed clients only later, and a client of ours that
  // opened under the same name meanwhile would find its ports taken; our first
  // client, opening while one of them leaves, would leave libjack's table of
  // wake-up files with the departed client's (platform/jack_client_open.cpp).
  // Only the dummy driver's own clients and ports ("system:") stay between tests.
  const std::string server = std::getenv("JACK_DEFAULT_SERVER");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    const auto ports = listPorts(server);
    bool leftovers = false;
    std::istringstream lines(ports.value_or(""));
    for (std::string port; std::getline(lines, port);)
      if (port.substr(0, 7) != "system:") leftovers = true;
    if (ports && !leftovers && !holdsEarlierClients(server)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

PrivateJackServer::PrivateJackServer(int rate, int playbackPorts)
    : turn_(JackTestServer::acquire()), name_("talven-own-" + std::to_string(getpid()) + "-" + std::to_string(rate)) {
  const char* previous = std::getenv("JACK_DEFAULT_SERVER");
  if (previous) previous_ = previous;
  // libjack binds a process's clients to the server of the first one still
  // open: the lister an earlier test left on a test server would make this
  // server's clients read that one's ports and buffers. (One that a stopped
  // server dropped binds nothing.)
  closeListingJackClient();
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
  jack_client_t* client = openJackClient("talven-own-probe", JackNoStartServer, &status);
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
  unsetenv("TALVEN_JACK_SERVER");
  setenv("JACK_DEFAULT_SERVER", kNoJackServer, 1);
  flock(lockFd_, LOCK_UN);
  ::close(lockFd_);
}

}  // namespace testenv
