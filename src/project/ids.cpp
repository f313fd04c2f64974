/*
 * Draws a new UUID for each identifier and keeps no record of earlier ones. Short ids go through
 * shortID, while marker ids take the text whole.
 */
#include "project/ids.h"

#include <QUuid>

#include <cctype>

namespace {

std::string uuidText() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString(); }

// The prefix and the UUID's first group: its first 8 characters, lower-cased.
std::string shortID(const char* prefix) {
  std::string text = uuidText().substr(0, 8);
  // Without the inner cast, a negative char would be undefined behaviour in std::tolower.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return prefix + text;
}

}  // namespace

std::string newTrackID() { return shortID("trk_"); }
std::string newBreakpointID() { return shortID("bp_"); }
std::string newMarkerID() { return uuidText(); }
std::string newPathID() { return shortID("path_"); }
std::string newPathNodeID() { return shortID("pn_"); }
std::string newImportRowID() { return shortID("adm_"); }
