/*
 * Keeps the collapsed sections as a comma-separated string and derives from a track which sections
 * it has. Reading and toggling both split the string with the same function, so they agree on what
 * counts as an id.
 */
#include "inspector/section_rules.h"

#include <algorithm>

std::vector<std::string> closedSectionIds(std::string_view closedRaw) {
  std::vector<std::string> ids;
  size_t start = 0;
  while (start <= closedRaw.size()) {
    // Without a further comma, find returns npos and the minimum turns that into the end of the
    // string. "a,,b" gives "a" and "b".
    const size_t comma = std::min(closedRaw.find(',', start), closedRaw.size());
    if (comma > start) ids.emplace_back(closedRaw.substr(start, comma - start));
    start = comma + 1;
  }
  return ids;
}

bool isSectionOpen(std::string_view closedRaw, std::string_view sectionId) {
  const std::vector<std::string> ids = closedSectionIds(closedRaw);
  return std::find(ids.begin(), ids.end(), sectionId) == ids.end();
}

std::string toggleSection(std::string_view closedRaw, std::string_view sectionId) {
  std::vector<std::string> ids = closedSectionIds(closedRaw);
  if (const auto found = std::find(ids.begin(), ids.end(), sectionId); found != ids.end())
    ids.erase(found);
  else
    ids.emplace_back(sectionId);
  // Rejoining also drops empty pieces: toggling "object" in ",level," gives "level,object".
  std::string joined;
  for (const std::string& id : ids) joined += (joined.empty() ? "" : ",") + id;
  return joined;
}

std::vector<std::string> visibleSections(const EditTrack& track) {
  std::vector<std::string> ids{"object"};
  if (track.type == "spatial_object") ids.insert(ids.end(), {"position", "motion", "wobble", "physics"});
  ids.emplace_back("level");
  if (track.sourceChannels >= 2) ids.emplace_back("channel");
  return ids;
}
