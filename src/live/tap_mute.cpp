#include "live/tap_mute.h"

#include "platform/jack_ports.h"

namespace {

// Links into our own clients (a capture of this very program) are not the sound's other destinations.
bool intoOwnClient(const JackLink& link) { return isOwnJackClient(link.to.substr(0, link.to.find(':'))); }

}  // namespace

int TALVENTapMute::apply(const std::vector<std::string>& outputs) {
  for (const JackLink& link : jackLinksFrom(outputs)) {
    if (intoOwnClient(link)) continue;
    if (const int status = jackDisconnect(link); status != 0) {
      restore();
      return status;
    }
    removed_.push_back(link);
  }
  return 0;
}

void TALVENTapMute::restore() {
  for (const JackLink& link : removed_) jackConnect(link);
  removed_.clear();
}
