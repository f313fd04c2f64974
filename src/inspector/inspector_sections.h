#pragma once
// The sections this folder builds, one file each; section_table.cpp puts
// them in order.
#include "inspector/section_table.h"

InspectorSectionEntry objectSection();
InspectorSectionEntry positionSection();
InspectorSectionEntry physicsSection();
InspectorSectionEntry levelSection();
InspectorSectionEntry channelSection();
