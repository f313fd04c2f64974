#include "core/claim_playback.h"

#include <map>
#include <utility>
#include <vector>

namespace {

// Owner key → its last stop action. Grows by one entry per owner that ever played.
std::map<std::string, std::function<void()>>& playbackOwners() {
  static std::map<std::string, std::function<void()>> owners;
  return owners;
}

}  // namespace

void claimPlayback(const std::string& owner, std::function<void()> stop) {
  auto& owners = playbackOwners();
  owners[owner] = std::move(stop);
  // Walk a copy: a stop action may start another player, which claims in turn.
  std::vector<std::function<void()>> others;
  for (const auto& [key, action] : owners)
    if (key != owner && action) others.push_back(action);
  for (const auto& action : others) action();
}
