#pragma once
// The sections this folder builds, one file each; section_table.cpp puts
// them in order.
#include "inspector/section_table.h"

InspectorSectionSpec objectSection();
InspectorSectionSpec positionSection();
InspectorSectionSpec physicsSection();
InspectorSectionSpec levelSection();
InspectorSectionSpec channelSection();
