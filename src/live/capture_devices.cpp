/*
 * Gives out device ids from one counter and resolves them to port names. A client's own device
 * stands in both maps, a built one only in clients_, and that difference tells them apart. Ports
 * are looked up in the list passed in, so an id stays valid while its client is away.
 */
#include "live/capture_devices.h"

#include <algorithm>

TALVENCaptureDevices& TALVENCaptureDevices::shared() {
  static TALVENCaptureDevices devices;
  return devices;
}

uint32_t TALVENCaptureDevices::idForClient(const std::string& client) {
  if (const auto found = ids_.find(client); found != ids_.end()) return found->second;
  const uint32_t id = nextId_++;
  ids_[client] = id;
  clients_[id] = {client};
  return id;
}

std::string TALVENCaptureDevices::clientOf(uint32_t id) const {
  for (const auto& [client, known] : ids_)
    if (known == id) return client;
  return {};
}

uint32_t TALVENCaptureDevices::addBuilt(std::vector<std::string> clients) {
  const uint32_t id = nextId_++;
  clients_[id] = std::move(clients);
  return id;
}

void TALVENCaptureDevices::removeBuilt(uint32_t id) {
  // An id that clientOf can name is a client's permanent device and is kept. Unknown ids stop here
  // too, so a second removal announces nothing.
  if (!clients_.count(id) || !clientOf(id).empty()) return;
  // The entry still exists during the signal, so a directly connected slot can still resolve the
  // id.
  Q_EMIT deviceEnding(id);
  clients_.erase(id);
}

std::vector<std::string> TALVENCaptureDevices::portsOf(uint32_t id, const CaptureSourceList& list) const {
  const auto device = clients_.find(id);
  if (device == clients_.end()) return {};
  std::vector<std::string> ports;
  for (const auto& client : device->second) {
    const auto source = std::find_if(list.sources.begin(), list.sources.end(),
                                     [&](const CaptureSource& s) { return s.client == client; });
    // One missing client empties the whole result, because skipping it would shift the channel
    // numbers of the clients after it.
    if (source == list.sources.end()) return {};
    ports.insert(ports.end(), source->ports.begin(), source->ports.end());
  }
  return ports;
}
