#include "live/tap_mute.h"

#include "core/folders.h"
#include "core/json_input.h"
#include "platform/atomic_file.h"
#include "platform/jack_ports.h"
#include "tlvd/posix_file.h"

#include <QFile>

#include <algorithm>
#include <cstdio>

namespace {

// Links into our own clients (a capture of this very program) are not the sound's other destinations.
bool intoOwnClient(const JackLink& link) { return isOwnJackClient(link.to.substr(0, link.to.find(':'))); }

// The record and the links every mute of the process holds taken, never
// freed: a mute that goes away while the process ends (a static one) still
// gives its links back after them.
const std::string& recordPath() {
  static const auto* path = new std::string((talvenSupportFolder() + QStringLiteral("/tap_links.json")).toStdString());
  return *path;
}

std::vector<JackLink>& takenLinks() {
  static auto* links = new std::vector<JackLink>;
  return *links;
}

// The record as the taken links now stand: written whole before a link is
// taken, so that no moment leaves a taken link unrecorded; gone when none is.
void writeRecord() {
  const std::vector<JackLink>& links = takenLinks();
  if (links.empty()) {
    std::remove(recordPath().c_str());
    return;
  }
  nlohmann::json list = nlohmann::json::array();
  for (const JackLink& link : links) list.push_back({{"from", link.from}, {"to", link.to}});
  writeFileAtomically(QFile::decodeName(QByteArray::fromStdString(recordPath())),
                      QByteArray::fromStdString(nlohmann::json{{"links", list}}.dump()));
}

void forget(const JackLink& link) {
  std::vector<JackLink>& links = takenLinks();
  if (const auto it = std::find(links.begin(), links.end(), link); it != links.end()) links.erase(it);
}

}  // namespace

TALVENTapMute::~TALVENTapMute() { restore(); }

int TALVENTapMute::apply(const std::vector<std::string>& outputs) {
  std::vector<JackLink> taking;
  for (const JackLink& link : jackLinksFrom(outputs))
    if (!intoOwnClient(link)) taking.push_back(link);
  takenLinks().insert(takenLinks().end(), taking.begin(), taking.end());
  writeRecord();
  for (size_t i = 0; i < taking.size(); ++i) {
    if (const int status = jackDisconnect(taking[i]); status != 0) {
      for (size_t j = i; j < taking.size(); ++j) forget(taking[j]);
      writeRecord();
      restore();
      return status;
    }
    removed_.push_back(taking[i]);
  }
  return 0;
}

void TALVENTapMute::restore() {
  if (removed_.empty()) return;
  for (const JackLink& link : removed_) {
    jackConnect(link);
    forget(link);
  }
  removed_.clear();
  writeRecord();
}

void TALVENTapMute::restoreRecorded() {
  const std::optional<std::string> text = readWholeFile(recordPath());
  if (!text || !captureSources().serverUp) return;
  // A link whose port has gone is refused by the server and stays away.
  if (const std::optional<nlohmann::json> record = parseJsonInput(*text); record && record->is_object())
    if (const auto links = record->find("links"); links != record->end() && links->is_array())
      for (const nlohmann::json& link : *links)
        if (link.is_object() && link.value("from", nlohmann::json()).is_string() &&
            link.value("to", nlohmann::json()).is_string())
          jackConnect({link["from"].get<std::string>(), link["to"].get<std::string>()});
  std::remove(recordPath().c_str());
}
