// The motion and wobble sections of the inspector's table. They are built
// with the motion folder's views; until those exist the table has no rows
// for them and the inspector shows neither section.
#include "inspector/section_table.h"

std::vector<InspectorSectionEntry> motionSectionEntries() { return {}; }
