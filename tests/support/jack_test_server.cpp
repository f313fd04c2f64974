#include "support/jack_test_server.h"

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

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
  return std::unique_ptr<JackTestServer>(new JackTestServer(fd));
}

JackTestServer::~JackTestServer() {
  setenv("JACK_DEFAULT_SERVER", kNoJackServer, 1);
  flock(lockFd_, LOCK_UN);
  ::close(lockFd_);
}

}  // namespace testenv
