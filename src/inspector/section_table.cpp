#include "inspector/section_table.h"

#include "inspector/inspector_sections.h"

const std::vector<InspectorSectionEntry>& inspectorSectionTable() {
  static const std::vector<InspectorSectionEntry> table = [] {
    std::vector<InspectorSectionEntry> sections{objectSection(), positionSection()};
    for (InspectorSectionEntry& entry : motionSectionEntries()) sections.push_back(std::move(entry));
    sections.insert(sections.end(), {physicsSection(), levelSection(), channelSection()});
    return sections;
  }();
  return table;
}
