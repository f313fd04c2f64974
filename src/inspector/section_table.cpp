#include "inspector/section_table.h"

#include "inspector/inspector_sections.h"

const std::vector<InspectorSectionSpec>& inspectorSectionTable() {
  static const std::vector<InspectorSectionSpec> table = [] {
    std::vector<InspectorSectionSpec> sections{objectSection(), positionSection()};
    for (InspectorSectionSpec& spec : motionSectionSpecs()) sections.push_back(std::move(spec));
    sections.insert(sections.end(), {physicsSection(), levelSection(), channelSection()});
    return sections;
  }();
  return table;
}
