#include "platform/jack_ports.h"

#include "platform/jack_client_open.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <set>

void silentJackErrors(const char*) {}

bool naturalLess(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
      size_t ei = i, ej = j;
      while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
      while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
      const std::string na = a.substr(i, ei - i), nb = b.substr(j, ej - j);
      const size_t za = na.find_first_not_of('0'), zb = nb.find_first_not_of('0');
      const std::string ta = za == std::string::npos ? "" : na.substr(za);
      const std::string tb = zb == std::string::npos ? "" : nb.substr(zb);
      if (ta.size() != tb.size()) return ta.size() < tb.size();
      if (ta != tb) return ta < tb;
      i = ei;
      j = ej;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  return a.size() - i < b.size() - j;
}

std::vector<JackClientPorts> readJackClients(jack_client_t* client) {
  std::vector<JackClientPorts> clients;
  const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, 0);
  if (!ports) return clients;
  for (size_t i = 0; ports[i]; ++i) {
    const std::string full = ports[i];
    const size_t colon = full.find(':');
    if (colon == std::string::npos) continue;
    const std::string owner = full.substr(0, colon);
    auto found = std::find_if(clients.begin(), clients.end(), [&](const auto& c) { return c.name == owner; });
    if (found == clients.end()) found = clients.insert(clients.end(), JackClientPorts{owner, {}, {}, false, false});
    const jack_port_t* port = jack_port_by_name(client, ports[i]);
    const int flags = port ? jack_port_flags(port) : 0;
    if (flags & JackPortIsInput) found->inputs.push_back(full);
    if (flags & JackPortIsOutput) {
      found->outputs.push_back(full);
      if (jack_port_connected(port) > 0) found->outputConnected = true;
    }
    if (flags & JackPortIsPhysical) found->physical = true;
  }
  jack_free(ports);
  for (auto& c : clients) {
    std::sort(c.inputs.begin(), c.inputs.end(), naturalLess);
    std::sort(c.outputs.begin(), c.outputs.end(), naturalLess);
  }
  return clients;
}

namespace {

std::mutex& ownGuard() {
  static std::mutex guard;
  return guard;
}
std::set<std::string>& ownNames() {
  static std::set<std::string> names;
  return names;
}

}  // namespace

jack_client_t* openOwnJackClient(const std::string& name, jack_status_t* status) {
  jack_status_t ignored{};
  jack_client_t* client = openJackClient(name, JackNoStartServer, status ? status : &ignored);
  if (client) {
    const std::lock_guard lock(ownGuard());
    ownNames().insert(jack_get_client_name(client));
  }
  return client;
}

void forgetOwnJackClient(const std::string& name) {
  const std::lock_guard lock(ownGuard());
  ownNames().erase(name);
}

bool isOwnJackClient(const std::string& name) {
  if (isHeldJackClient(name)) return true;
  const std::lock_guard lock(ownGuard());
  return ownNames().count(name) != 0;
}

namespace {

// Closing a client makes libjack cancel its notification thread asynchronously;
// a cancel that lands while that thread holds libjack's process-wide client
// table lock (it takes it for every client that comes or goes on the server,
// which on a busy server is often) leaves the lock held, and the next close in
// the process, the stream's included, waits forever. So the listing client is
// closed only when the process moves to another server (closeListingJackClient):
// the server drops it when the process ends; one the server dropped is
// replaced, and left as it is.
struct JackLister {
  std::string server;  // JACK_DEFAULT_SERVER when it was opened
  jack_client_t* client = nullptr;
  std::atomic<bool> alive{true};  // writer: JACK's shutdown; reader: any lister caller
};

std::mutex& listerGuard() {
  static std::mutex guard;
  return guard;
}

JackLister*& currentLister() {
  static JackLister* lister = nullptr;  // never freed: libjack's threads may still hold it
  return lister;
}

}  // namespace

jack_client_t* listingJackClient(const std::string& name, jack_status_t* status) {
  const std::lock_guard lock(listerGuard());
  JackLister*& lister = currentLister();
  const char* env = std::getenv("JACK_DEFAULT_SERVER");
  const std::string server = env ? env : "";
  if (lister && lister->alive.load(std::memory_order_acquire) && lister->server == server) return lister->client;
  jack_client_t* client = openOwnJackClient(name, status);
  if (!client) return nullptr;
  lister = new JackLister{server, client};
  jack_on_shutdown(
      client, [](void* self) { static_cast<JackLister*>(self)->alive.store(false, std::memory_order_release); },
      lister);
  return client;
}

void closeListingJackClient() {
  const std::lock_guard lock(listerGuard());
  JackLister*& lister = currentLister();
  if (!lister) return;
  if (lister->alive.load(std::memory_order_acquire)) {
    forgetOwnJackClient(jack_get_client_name(lister->client));
    jack_client_close(lister->client);
  }
  lister = nullptr;
  releaseHeldJackClients();
}
