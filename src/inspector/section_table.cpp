/*
 * Holds the one ordered table of inspector sections, built on first use. The motion entries are
 * kept apart so that the table can be rebuilt with them between position and physics.
 */
#include "inspector/section_table.h"

#include "inspector/inspector_sections.h"

namespace {

std::vector<InspectorSectionEntry>& motionEntries() {
  static std::vector<InspectorSectionEntry> entries;
  return entries;
}

std::vector<InspectorSectionEntry> builtTable() {
  std::vector<InspectorSectionEntry> sections{objectSection(), positionSection()};
  sections.insert(sections.end(), motionEntries().begin(), motionEntries().end());
  sections.insert(sections.end(), {physicsSection(), levelSection(), channelSection()});
  return sections;
}

std::vector<InspectorSectionEntry>& table() {
  static std::vector<InspectorSectionEntry> sections = builtTable();
  return sections;
}

}  // namespace

const std::vector<InspectorSectionEntry>& inspectorSectionTable() { return table(); }

void setMotionSectionEntries(std::vector<InspectorSectionEntry> entries) {
  // The entries must be stored first, since builtTable reads them. Rebuilding replaces every
  // entry, so references to earlier entries become invalid.
  motionEntries() = std::move(entries);
  table() = builtTable();
}
